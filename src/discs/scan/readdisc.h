#pragma once
// A disc read into the include list, wherever it comes from: an image file (DiscImage) or a folder tree such
// as a mount point (DiscWalk). The disc window and zelmora-cli both read a disc through readDisc; each shows
// its progress and its refusals in its own way.

#include "discs/scan/disclisting.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace zel {
class ListModel;
}

namespace zel::discs {

struct DiscRead {
    enum class Outcome {
        Listed,  // list holds the disc's rows (perhaps without what could not be read)
        Cancelled,  // the hooks asked to stop
        Unreadable,  // the folder is not there or cannot be read: nothing was listed
        ImageRefused,  // the image cannot be read (imageError says why): nothing is listed
    };
    Outcome outcome = Outcome::Listed;
    QString imageError;  // the image's reason, for imageErrorMessage
    size_t unreadable = 0;  // folders, files and archives that could not be read
    std::vector<std::string> unreadablePaths;  // the first of them, as shown
    ListingGaps gaps;  // every one of them, the root, and whether the disc went away meanwhile
};

// Reads the disc at location into list (emptied first, once the disc can be read): an image when location
// names one, otherwise the folder tree, its archives' entries too when archives is set. there: the disc is
// still in its drive (the window's check); false reads nothing. starting() runs once the disc can be read,
// right before the reading, and gives the hooks it reports through (the caller's loading dialog may open
// there).
DiscRead readDisc(const QString &location, bool there, bool archives, IconCaller caller, ListModel &list,
                  const std::function<ScanHooks()> &starting);

}  // namespace zel::discs
