#pragma once
// Reading a disc image file (.iso) without mounting it: ISO 9660 with its
// Joliet and Rock Ridge names, through libarchive. The image gives the same
// rows the folder walk gives for the same disc mounted: folders breadth first
// in the same name order, the same hidden-name and symbolic-link rules, sizes,
// media types and icons. Paths are rooted at the image as if it were the
// drive: /discos/backup.iso/fotos/praia.jpg.
//
// An image that is not ISO 9660, is shorter than its own volume says (a
// truncated copy or download) or whose directory cannot be read is refused
// with a reason, before anything is listed.

#include "discs/discwalk.h"
#include "discs/filetypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel {
class ListModel;
class RowBatch;
}  // namespace zel

namespace zel::discs {

// True when the chosen location is a file (an image to read) rather than a folder or drive.
bool isDiscImage(const QString &location);

// The message for an image that cannot be read.
QString imageErrorMessage(const QString &file, const QString &reason);

class DiscImage {
public:
    explicit DiscImage(const QString &file);

    // Checks that the file is a whole ISO 9660 image: false, with error() set, otherwise.
    bool check();

    enum class Read { Done, Cancelled, Failed };
    // Reads the image's directory and queues its folders breadth first.
    // afterFolder() runs after each folder entry read and returns false to
    // stop; tick() runs after every entry.
    Read read(const std::function<bool()> &afterFolder, const std::function<void()> &tick = {});

    // Why the image cannot be read (Portuguese, for the user).
    QString error() const { return m_error; }

    size_t folderCount() const { return m_queue.size(); }
    // The queued folder as shown: the root with its separator, others without.
    const std::string &folder(size_t i) const { return m_queue[i].display; }
    size_t fileCount() const;
    // Rows of folder i for the include list: icon, name, size text, media-type text, full path.
    void appendRows(size_t i, IconCaller caller, RowBatch &rows) const;

private:
    enum class Kind : uint8_t { Folder, File, Link, Other };
    struct Node {
        std::string path;  // as stored, without "./" or a trailing "/"; the root is empty
        std::string name;  // the last part of the path
        Kind kind = Kind::Folder;
        bool hardLink = false;  // link holds the path of the file whose data it shares
        qint64 size = 0;
        std::string link;       // symbolic link target, or hard link path
        std::vector<uint32_t> children;
    };
    struct File {
        std::string name;  // as shown
        qint64 size;
    };
    struct Folder {
        std::string display;
        std::vector<File> files;
    };

    uint32_t nodeFor(const std::string &path);
    // The node a link's target leads to from the link's folder, following
    // links on the way; -1 when it leaves the disc, is missing or loops.
    int64_t resolve(const std::string &folder, std::string_view target, int depth) const;
    qint64 fileSize(uint32_t node, int depth) const;
    void queueFolders();

    QString m_file;
    QString m_error;
    std::vector<Node> m_nodes;
    std::unordered_map<std::string, uint32_t> m_byPath;  // stored path without "./" or trailing "/" -> node
    std::vector<Folder> m_queue;
    SizeFormatter m_sizes;
};

enum class ImageOutcome { Listed, Cancelled, Failed };

// The walk and listing of an image, at the same points as scanDisc: the
// directory read (events as they come due, Cancelar seen after each folder;
// a cancel there lists nothing), then each folder's files appended to the list.
// Failed: the image could not be read; nothing was listed.
ImageOutcome scanImage(DiscImage &image, IconCaller caller, ListModel &list, const ScanHooks &hooks);

}  // namespace zel::discs
