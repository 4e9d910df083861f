#pragma once
// Walking a disc: folders breadth first (subfolders in name order), then the
// ordinary files of each folder as rows of the include list.
//
// Choices for what a CD-ROM of the old days never had:
//  - names beginning with "." are hidden: such files are not listed and such
//    folders are not walked;
//  - a symbolic link to a folder is never followed (no loops, nothing outside
//    the disc); a symbolic link to a file is listed as a file, with its
//    target's length, only when the target lies on the disc;
//  - folders are opened relative to their open parent, so a path longer than
//    the system takes (4096 bytes) is walked like any other;
//  - folders and entries that cannot be read are skipped and counted, with
//    the first few of their paths, so the user is told what the list lacks;
//    a file whose length cannot be read is listed with a size text that says so;
//  - a name that is not valid UTF-8 keeps its valid parts and shows each
//    stray byte as \xHH, so it stays readable and nothing is lost; a name
//    that spells \xHH itself has the backslashes before it doubled, so the
//    two never read alike (see displayName);
//  - a folder of many entries is read in steps: events run and "Cancelar"
//    is seen within the read and the sorting of one big folder too;
//  - with archive contents asked for, the entries of each archive met are
//    listed after it (see DiscListing::setArchiveContents);
//  - folders and files are taken in the catalogue's name order (Portuguese
//    alphabetical order, letter case ignored), as a disc's own directory
//    lists them, whatever order the file system returns.

#include "data/storedname.h"
#include "discs/scan/disclisting.h"

#include <QString>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zel {
class ListModel;
class RowBatch;
}  // namespace zel

namespace zel::discs {

// A name as the catalogue stores it (data/storedname.h).
using zel::displayName;

class DiscWalk : public DiscListing {
public:
    explicit DiscWalk(const QString &root);

    // The root can be listed (a drive without a disc cannot).
    bool readable() const;
    // The root is still the folder it was when the walk was made: a disc taken out (or unmounted) meanwhile
    // leaves its mount point, another folder, in its place.
    bool stillThere() const;

    // Breadth-first folder walk. beforeFolder(i) runs before queued folder i
    // is read; afterQueued() runs right after each subfolder is queued and
    // returns false to stop the walk, which then returns false. during() runs
    // every few hundred entries while one folder is read and sorted, and
    // returns false to stop the walk too.
    bool walk(const std::function<void(size_t)> &beforeFolder, const std::function<bool()> &afterQueued,
              const std::function<bool()> &during = {});

private:
    // Where a queued folder lies for the file system (beside its listing entry).
    struct Place {
        std::string raw;  // path for the file system
        size_t parent = 0;  // index of the parent folder (the root is its own)
        std::string rawName;  // name within the parent
    };
    struct Queued {
        Place place;
        std::string display;
    };
    // Reads folder i; false when during() asked to stop.
    bool read(size_t i, std::vector<Queued> &subfolders, const std::function<bool()> &during);
    // Lists the archive name of the open folder folderFd into archives, for file (the folder's last);
    // false when during() asked to stop.
    bool readArchiveAt(int folderFd, const char *name, const std::string &folderDisplay, File &file,
                       std::vector<std::vector<ArchiveEntry>> &archives, const std::function<bool()> &during);
    // Opens folder i, through its parents when its path is too long to open at once; -1 on failure.
    int openFolder(size_t i) const;

    std::string m_rootRaw;
    std::string m_canonicalRoot;
    dev_t m_rootDevice = 0;
    ino_t m_rootInode = 0;
    bool m_rootKnown = false;
    std::vector<Place> m_places;  // one per listed folder, in the same order
};

// Walk and listing: the folder walk, then each folder's files appended to the list.
// Cancelled during the walk: nothing is listed. Cancelled during the listing:
// the rows of the folders already listed stay.
ScanOutcome scanDisc(DiscWalk &walk, IconCaller caller, ListModel &list, const ScanHooks &hooks);

}  // namespace zel::discs
