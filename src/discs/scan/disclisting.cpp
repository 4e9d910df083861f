/*
 * Holds the shared half of DiscListing: subclasses fill m_listed with folders in queue order, and
 * this code counts and renders their rows, tracks what could not be read and caps archive entries
 * across one read. startListing must run before each new read, because the unreadable counts and
 * the archive-entry total carry over otherwise. listFolders then turns the finished listing into
 * include-list rows, one folder at a time, driving the progress bar and the cancel check.
 */
#include "discs/scan/disclisting.h"

#include "common/listmodel.h"
#include "discs/scan/discrows.h"

#include <algorithm>
#include <climits>

namespace zel::discs {

size_t DiscListing::fileCount() const
{
    // Counts every row appendRows would produce: each file plus each entry of its listed archives.
    size_t n = 0;
    for (const Folder &f : m_listed) {
        n += f.files.size();
        for (const auto &entries : f.archives)
            n += entries.size();
    }
    return n;
}

void DiscListing::appendRows(size_t i, IconCaller caller, RowBatch &rows) const
{
    const Folder &folder = m_listed[i];
    std::string text;
    for (const File &f : folder.files) {
        appendFileRow(rows, m_sizes, folder.display, f.name, f.size, caller, text);
        // archive 0 means no entries were listed for this file; otherwise its entries are at
        // archive - 1.
        if (f.archive == 0)
            continue;
        const std::string archivePath = joinedPath(folder.display, f.name);
        for (const ArchiveEntry &e : folder.archives[f.archive - 1]) {
            // The entry path is split at its last slash: "2011/praia.jpg" in "/fotos/album.zip"
            // gives folder "/fotos/album.zip/2011" and name "praia.jpg". With no slash the entry
            // sits directly under the archive's path.
            const size_t slash = e.inside.rfind('/');
            if (slash == std::string::npos) {
                appendFileRow(rows, m_sizes, archivePath, e.inside, e.size, caller, text);
            } else {
                const std::string within = joinedPath(archivePath, std::string_view(e.inside).substr(0, slash));
                appendFileRow(rows, m_sizes, within, std::string_view(e.inside).substr(slash + 1), e.size, caller,
                              text);
            }
        }
    }
}

void DiscListing::startListing()
{
    m_listed.clear();
    m_unreadableCount = 0;
    m_unreadablePaths.clear();
    m_unreadableAll.clear();
    m_archiveEntries = 0;
}

ArchiveRead DiscListing::readArchive(const ArchiveBytes &bytes, std::string_view shownPath,
                                     std::vector<ArchiveEntry> &entries, const std::function<bool()> &during)
{
    // The min keeps the subtraction from wrapping once the disc-wide total reaches the cap, so
    // left is 0 instead of huge.
    const size_t left = kMaxArchiveEntries - std::min(m_archiveEntries, kMaxArchiveEntries);
    const ArchiveRead read = listArchive(bytes, shownPath, std::min(left, kMaxEntriesPerArchive), entries, during);
    // Only a Listed read counts toward the total.
    if (read == ArchiveRead::Listed)
        m_archiveEntries += entries.size();
    return read;
}

void DiscListing::attachArchive(File &file, std::vector<std::vector<ArchiveEntry>> &archives,
                                std::vector<ArchiveEntry> entries)
{
    // An empty list leaves archive at 0, so no nested rows follow the file.
    if (entries.empty())
        return;
    archives.push_back(std::move(entries));
    // The size after the push is 1 + the new index, matching the archive field's encoding.
    file.archive = uint32_t(archives.size());
}

void DiscListing::unreadable(const std::string &shownPath)
{
    ++m_unreadableCount;
    // Only the first kUnreadableShown paths are kept for display; gaps() uses the full list.
    if (m_unreadablePaths.size() < kUnreadableShown)
        m_unreadablePaths.push_back(shownPath);
    m_unreadableAll.push_back(shownPath);
}

ListingGaps DiscListing::gaps() const
{
    ListingGaps out;
    if (!m_listed.empty())
        out.root = m_listed.front().display;
    out.unreadable = m_unreadableAll;
    return out;
}

ScanOutcome listFolders(const DiscListing &listing, IconCaller caller, ListModel &list, const ScanHooks &hooks)
{
    hooks.events(true);
    // The count is clamped because the bar takes an int.
    hooks.setRange(int(std::min<size_t>(listing.folderCount(), INT_MAX)));
    hooks.events(true);
    RowBatch rows;
    for (size_t i = 0; i < listing.folderCount(); ++i) {
        hooks.setValue(int(std::min<size_t>(i, INT_MAX)));
        // Cancel is checked before each folder, so rows already appended stay in the list.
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
