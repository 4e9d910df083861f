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
//
// A hostile image lists in bounded work: a symbolic link is resolved as the
// system resolves one (at most 40 links followed in all, however nested) and
// in at most a few thousand steps, each link's outcome kept for the next that
// passes through it; a link beyond those limits is counted as unreadable, a
// link that leads back to itself is a loop (no file, as on a mounted disc).
// Entries that share a name (a file and a folder, or two files) are each
// listed.

#include "discs/scan/discwalk.h"
#include "discs/scan/filetypes.h"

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

// Why an image could not be opened or read, for the user (Portuguese), from the
// system's or libarchive's error number; recognised: the reader took the file
// for an ISO 9660 image before it failed.
QString imageFailureReason(int error, bool recognised);

class DiscImage : public DiscListing {
public:
    explicit DiscImage(const QString &file);

    // Checks that the file is a whole ISO 9660 image: false, with error() set, otherwise.
    bool check();

    enum class Read { Done, Cancelled, Failed };
    // Reads the image's directory and queues its folders breadth first.
    // afterFolder() runs after each folder entry read and returns false to
    // stop; tick() runs after every entry; during() runs every few hundred
    // steps while symbolic links are resolved, and every few entries and
    // megabytes while an archive is read, and returns false to stop.
    Read read(const std::function<bool()> &afterFolder, const std::function<void()> &tick = {},
              const std::function<bool()> &during = {});

    // Why the image cannot be read (Portuguese, for the user).
    QString error() const { return m_error; }

    // The folders, files and unreadable entries of the last read: see DiscListing.
    // Steps taken resolving symbolic links in the last read (a path part looked up is one).
    size_t linkSteps() const { return m_linkSteps; }

private:
    enum class Kind : uint8_t { Folder, File, Link, Other };
    struct Node {
        std::string path;  // as stored, without "./" or a trailing "/"; the root is empty
        std::string name;  // the last part of the path
        Kind kind = Kind::Folder;
        bool hardLink = false;  // link holds the path of the file whose data it shares
        qint64 size = 0;
        std::string link;  // symbolic link target, or hard link path
        std::vector<uint32_t> children;
    };
    // What a symbolic link leads to.
    enum class Outcome : uint8_t {
        Unknown,  // not resolved yet
        Found,  // node
        Missing,  // leaves the disc, is missing or passes through a file
        Loop,  // needs itself
        TooLong,  // beyond the limits on links followed or steps
        Cancelled,  // during() asked to stop
    };
    struct Target {
        Outcome outcome;
        uint32_t node = 0;
    };
    // A link's outcome once known, with what it cost: a later resolution
    // through the same link counts that cost again instead of redoing it.
    struct Resolved {
        Outcome outcome = Outcome::Unknown;
        uint32_t node = 0;
        uint32_t links = 0;
        uint32_t steps = 0;
    };
    // One resolution under way, from a link listed in a folder.
    struct Budget {
        uint32_t links = 0;
        uint32_t steps = 0;
        std::vector<uint32_t> following;  // the links being resolved, outermost first
    };

    // The folder node of a path, made (with its parents) when there is none yet.
    uint32_t folderFor(const std::string &path);
    uint32_t addNode(uint32_t parent, const std::string &path, Kind kind);
    // Where link node `link` leads.
    Target follow(uint32_t link, Budget &budget);
    // Where target leads from folder, following links on the way.
    Target walkPath(std::string at, std::string_view target, Budget &budget);
    qint64 fileSize(uint32_t node, int depth) const;
    // false when during() asked to stop.
    bool queueFolders(const std::function<bool()> &during);
    std::string rootDisplay() const;

    QString m_file;
    QString m_error;
    std::vector<Node> m_nodes;
    // Stored path without "./" or trailing "/" -> the node a path leads to: its
    // folder if it has one, else its first entry. Entries sharing a path are
    // all children of their folder.
    std::unordered_map<std::string, uint32_t> m_byPath;
    std::vector<Resolved> m_resolved;  // by node, for links
    // The archives read (archive contents asked for), by node.
    struct ArchiveResult {
        ArchiveRead read = ArchiveRead::Unreadable;
        std::vector<ArchiveEntry> entries;
    };
    std::unordered_map<uint32_t, ArchiveResult> m_archives;
    // The node whose data a file has (itself, or the file a hard link shares them with).
    uint32_t dataNode(uint32_t node) const;
    const std::function<bool()> *m_during = nullptr;
    size_t m_linkSteps = 0;
};

enum class ImageOutcome { Listed, Cancelled, Failed };

// The walk and listing of an image, at the same points as scanDisc: the
// directory read (events as they come due, Cancelar seen after each folder;
// a cancel there lists nothing), then each folder's files appended to the list.
// Failed: the image could not be read; nothing was listed.
ImageOutcome scanImage(DiscImage &image, IconCaller caller, ListModel &list, const ScanHooks &hooks);

}  // namespace zel::discs
