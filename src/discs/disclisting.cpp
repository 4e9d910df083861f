/*
 * Holds a disc's folders as read and their files, counts what could not be read while keeping only
 * the first paths, and appends each folder's rows to the include list. startListing empties this
 * state before a new read fills m_listed; listFolders then goes through the folders in queue
 * order.
 */
#include "discs/disclisting.h"

#include "common/listmodel.h"
#include "discs/discrows.h"

#include <algorithm>
#include <climits>

namespace zel::discs {

size_t DiscListing::fileCount() const
{
    size_t n = 0;
    for (const Folder &f : m_listed)
        n += f.files.size();
    return n;
}

void DiscListing::appendRows(size_t i, IconCaller caller, RowBatch &rows) const
{
    const Folder &folder = m_listed[i];
    std::string text;
    for (const File &f : folder.files)
        appendFileRow(rows, m_sizes, folder.display, f.name, f.size, caller, text);
}

void DiscListing::startListing()
{
    m_listed.clear();
    m_unreadableCount = 0;
    m_unreadablePaths.clear();
}

void DiscListing::unreadable(const std::string &shownPath)
{
    ++m_unreadableCount;
    // The count keeps growing past the limit; only the first kUnreadableShown paths are kept, in
    // the order they were reported.
    if (m_unreadablePaths.size() < kUnreadableShown)
        m_unreadablePaths.push_back(shownPath);
}

ScanOutcome listFolders(const DiscListing &listing, IconCaller caller, ListModel &list, const ScanHooks &hooks)
{
    hooks.events(true);
    hooks.setRange(int(std::min<size_t>(listing.folderCount(), INT_MAX)));
    hooks.events(true);
    RowBatch rows;
    for (size_t i = 0; i < listing.folderCount(); ++i) {
        hooks.setValue(int(std::min<size_t>(i, INT_MAX)));
        // Checked before each folder, so the rows of folders already appended stay in the list.
        if (hooks.cancelled())
            return ScanOutcome::Cancelled;
        rows.clear();
        listing.appendRows(i, caller, rows);
        list.append(std::move(rows));
        hooks.events(false);
    }
    return ScanOutcome::Listed;
}

}  // namespace zel::discs
