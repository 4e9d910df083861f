#pragma once
// What reading a disc gives, whether a mounted folder tree (DiscWalk) or an image file (DiscImage):
// its folders in the order they are listed (breadth first, subfolders in name order), the files of each
// as shown, and what could not be read. The listing of those folders into the include list, with its
// progress, events and cancelling, is one loop for both (listFolders).

#include "discs/scan/archivecontents.h"
#include "discs/scan/filetypes.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {
class ListModel;
class RowBatch;
}  // namespace zel

namespace zel::discs {

// What a listing of a disc left out: its root as shown ("/media/cdrom/"), every path (as shown) of a
// folder, file or archive that could not be read, and whether the disc itself went away during the read.
struct ListingGaps {
    std::string root;
    std::vector<std::string> unreadable;
    bool lost = false;
};

class DiscListing {
public:
    size_t folderCount() const { return m_listed.size(); }
    // The queued folder as shown: the root with its separator ("/media/cdrom/"), others without.
    const std::string &folder(size_t i) const { return m_listed[i].display; }
    // Rows listed: files, and the entries of the archives read.
    size_t fileCount() const;

    // Whether the entries of the archives met are listed, each archive's right after its own row, in
    // the archive's order, with the archive's path before the entry's (/fotos/album.zip/2011/praia.jpg);
    // off unless asked for. See archivecontents.h for what is an archive and the bounds.
    void setArchiveContents(bool on) { m_archiveContents = on; }
    bool archiveContents() const { return m_archiveContents; }

    // Folders and entries that could not be read, and the first of their paths (as shown).
    size_t unreadableCount() const { return m_unreadableCount; }
    const std::vector<std::string> &unreadablePaths() const { return m_unreadablePaths; }
    static constexpr size_t kUnreadableShown = 5;
    // What an update needs to keep the stored rows of what was not read: the root and every such path.
    ListingGaps gaps() const;

    // Rows of folder i for the include list: icon, name, size text, media-type text, full path.
    void appendRows(size_t i, IconCaller caller, RowBatch &rows) const;

protected:
    struct File {
        std::string name;  // as shown
        qint64 size = -1;  // -1: length could not be read
        uint32_t archive = 0;  // 1 + its index in the folder's archives when its entries are listed
    };
    struct Folder {
        std::string display;  // path as shown
        std::vector<File> files;
        std::vector<std::vector<ArchiveEntry>> archives = {};  // the entries of the archives listed
    };
    // Empties the listing for a new read.
    void startListing();
    // Counts something that could not be read, keeping the first paths.
    void unreadable(const std::string &shownPath);
    // Lists an archive within the disc's bound on archive entries; entries holds them when Listed.
    ArchiveRead readArchive(const ArchiveBytes &bytes, std::string_view shownPath, std::vector<ArchiveEntry> &entries,
                            const std::function<bool()> &during);
    // Gives file (the last of files) the entries of its archive.
    static void attachArchive(File &file, std::vector<std::vector<ArchiveEntry>> &archives,
                              std::vector<ArchiveEntry> entries);

    std::vector<Folder> m_listed;

private:
    SizeFormatter m_sizes;
    size_t m_unreadableCount = 0;
    bool m_archiveContents = false;
    size_t m_archiveEntries = 0;  // listed from the archives of this read
    std::vector<std::string> m_unreadablePaths;
    std::vector<std::string> m_unreadableAll;
};

// Where the listing lets the interface run and reads the cancel flag.
struct ScanHooks {
    std::function<void(int)> setRange;  // the bar's end (its start is 0)
    std::function<void(int)> setValue;  // the bar's value
    std::function<void(bool now)> events;  // let pending events run: now, or when due
    std::function<bool()> cancelled;
};

enum class ScanOutcome { Listed, Cancelled };

// The listing of folders already read: events run, the bar's range becomes the folder count, and each
// folder's files are appended to the list in queue order, the bar following and "Cancelar" read before
// each folder. Cancelled: the rows of the folders already listed stay.
ScanOutcome listFolders(const DiscListing &listing, IconCaller caller, ListModel &list, const ScanHooks &hooks);

}  // namespace zel::discs
