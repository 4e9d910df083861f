/*
 * Reads a disc into the include list, either from an image file through DiscImage or from a folder
 * tree through DiscWalk. Either way the list is cleared only once the source is known to be
 * readable, and then starting() gives the hooks the scan reports through. The unreadable count and
 * paths and the gaps are taken from the reader after the scan.
 */
#include "discs/scan/readdisc.h"

#include "common/listmodel.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"

namespace zel::discs {

DiscRead readDisc(const QString &location, bool there, bool archives, IconCaller caller, ListModel &list,
                  const std::function<ScanHooks()> &starting)
{
    DiscRead read;
    // A refused image returns before list.clear(), so the list keeps its earlier rows.
    if (there && isDiscImage(location)) {
        DiscImage image(location);
        image.setArchiveContents(archives);
        if (!image.check()) {
            read.outcome = DiscRead::Outcome::ImageRefused;
            read.imageError = image.error();
            return read;
        }
        list.clear();
        const ImageOutcome outcome = scanImage(image, caller, list, starting());
        read.unreadable = image.unreadableCount();
        read.unreadablePaths = image.unreadablePaths();
        read.gaps = image.gaps();
        // Any outcome other than listed or cancelled counts as refused and carries the image's
        // error.
        read.outcome = outcome == ImageOutcome::Listed      ? DiscRead::Outcome::Listed
                       : outcome == ImageOutcome::Cancelled ? DiscRead::Outcome::Cancelled
                                                            : DiscRead::Outcome::ImageRefused;
        if (read.outcome == DiscRead::Outcome::ImageRefused)
            read.imageError = image.error();
        return read;
    }
    DiscWalk walk(location);
    walk.setArchiveContents(archives);
    // Not there, no location or a root that cannot be opened: nothing is read and the list is left
    // as it was.
    if (!there || location.isEmpty() || !walk.readable()) {
        read.outcome = DiscRead::Outcome::Unreadable;
        return read;
    }
    list.clear();
    const ScanOutcome outcome = scanDisc(walk, caller, list, starting());
    read.unreadable = walk.unreadableCount();
    read.unreadablePaths = walk.unreadablePaths();
    read.gaps = walk.gaps();
    // stillThere() compares the root's device and inode with those recorded when the walk was
    // made; a cancelled scan is never marked lost.
    read.gaps.lost = outcome != ScanOutcome::Cancelled && !walk.stillThere();
    read.outcome = outcome == ScanOutcome::Cancelled ? DiscRead::Outcome::Cancelled : DiscRead::Outcome::Listed;
    return read;
}

}  // namespace zel::discs
