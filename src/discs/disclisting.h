#pragma once
// What reading a disc gives, whether a mounted folder tree (DiscWalk) or an image file (DiscImage):
// its folders in the order they are listed (breadth first, subfolders in name order), the files of each
// as shown, and what could not be read. The listing of those folders into the include list, with its
// progress, events and cancelling, is one loop for both (listFolders).

#include "discs/filetypes.h"

#include <QtGlobal>

#include <functional>
#include <string>
#include <vector>

namespace zel {
class ListModel;
class RowBatch;
}  // namespace zel

namespace zel::discs {

class DiscListing {
public:
    size_t folderCount() const { return m_listed.size(); }
    // The queued folder as shown: the root with its separator ("/media/cdrom/"), others without.
    const std::string &folder(size_t i) const { return m_listed[i].display; }
    size_t fileCount() const;

    // Folders and entries that could not be read, and the first of their paths (as shown).
    size_t unreadableCount() const { return m_unreadableCount; }
    const std::vector<std::string> &unreadablePaths() const { return m_unreadablePaths; }
    static constexpr size_t kUnreadableShown = 5;

    // Rows of folder i for the include list: icon, name, size text, media-type text, full path.
    void appendRows(size_t i, IconCaller caller, RowBatch &rows) const;

protected:
    struct File {
        std::string name;  // as shown
        qint64 size = -1;  // -1: length could not be read
    };
    struct Folder {
        std::string display;  // path as shown
        std::vector<File> files;
    };
    // Empties the listing for a new read.
    void startListing();
    // Counts something that could not be read, keeping the first paths.
    void unreadable(const std::string &shownPath);

    std::vector<Folder> m_listed;

private:
    SizeFormatter m_sizes;
    size_t m_unreadableCount = 0;
    std::vector<std::string> m_unreadablePaths;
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
