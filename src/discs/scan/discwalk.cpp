#include "discs/scan/discwalk.h"

#include "common/listmodel.h"
#include "data/textmatch.h"
#include "discs/scan/discrows.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::discs {
namespace {

std::string joined(const std::string &folder, std::string_view name) { return joinedPath(folder, name); }

}  // namespace

DiscWalk::DiscWalk(const QString &root)
{
    const QByteArray raw = QFile::encodeName(root);
    m_rootRaw.assign(raw.constData(), size_t(raw.size()));
    if (m_rootRaw.empty() || m_rootRaw.back() != '/')
        m_rootRaw.push_back('/');
    if (char *real = ::realpath(m_rootRaw.c_str(), nullptr)) {
        m_canonicalRoot = real;
        std::free(real);
    }
    struct stat st {};
    if (::stat(m_rootRaw.c_str(), &st) == 0) {
        m_rootDevice = st.st_dev;
        m_rootInode = st.st_ino;
        m_rootKnown = true;
    }
}

bool DiscWalk::stillThere() const
{
    struct stat st {};
    if (!m_rootKnown || ::stat(m_rootRaw.c_str(), &st) != 0)
        return false;
    return st.st_dev == m_rootDevice && st.st_ino == m_rootInode && readable();
}

bool DiscWalk::readable() const
{
    DIR *d = ::opendir(m_rootRaw.c_str());
    if (!d)
        return false;
    ::closedir(d);
    return true;
}

bool DiscWalk::walk(const std::function<void(size_t)> &beforeFolder, const std::function<bool()> &afterQueued,
                    const std::function<bool()> &during)
{
    startListing();
    m_places.clear();
    m_listed.push_back({displayName(m_rootRaw), {}});
    m_places.push_back({m_rootRaw, 0, {}});
    std::vector<Queued> subfolders;
    for (size_t i = 0; i != m_listed.size(); ++i) {
        if (beforeFolder)
            beforeFolder(i);
        subfolders.clear();
        if (!read(i, subfolders, during))
            return false;
        for (Queued &sub : subfolders) {
            m_listed.push_back({std::move(sub.display), {}});
            m_places.push_back(std::move(sub.place));
            if (afterQueued && !afterQueued())
                return false;
        }
    }
    return true;
}

int DiscWalk::openFolder(size_t i) const
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    const Place &f = m_places[i];
    // Well below PATH_MAX: the path is opened at once.
    if (i == 0 || f.raw.size() < 3000)
        return ::open(f.raw.c_str(), kFlags);
    const int parent = openFolder(f.parent);
    if (parent < 0)
        return -1;
    const int fd = ::openat(parent, f.rawName.c_str(), kFlags);
    ::close(parent);
    return fd;
}

namespace {

// Sorts in runs and merges them, calling during() between steps; false when it asked to stop.
template <class T, class Less>
bool sortInSteps(std::vector<T> &items, Less less, const std::function<bool()> &during)
{
    constexpr size_t kRun = 2048;
    if (items.size() <= kRun || !during) {
        std::sort(items.begin(), items.end(), less);
        return true;
    }
    for (size_t at = 0; at < items.size(); at += kRun) {
        std::sort(items.begin() + ptrdiff_t(at), items.begin() + ptrdiff_t(std::min(items.size(), at + kRun)), less);
        if (!during())
            return false;
    }
    for (size_t width = kRun; width < items.size(); width *= 2) {
        for (size_t at = 0; at + width < items.size(); at += 2 * width) {
            const auto first = items.begin() + ptrdiff_t(at);
            std::inplace_merge(first, first + ptrdiff_t(width),
                               items.begin() + ptrdiff_t(std::min(items.size(), at + 2 * width)), less);
            if (!during())
                return false;
        }
    }
    return true;
}

}  // namespace

bool DiscWalk::read(size_t i, std::vector<Queued> &subfolders, const std::function<bool()> &during)
{
    const std::string raw = m_places[i].raw;
    const std::string display = m_listed[i].display;
    const int fd = openFolder(i);
    if (fd < 0) {
        unreadable(display);  // skipped, and said so
        return true;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        unreadable(display);
        return true;
    }
    std::vector<File> files;
    std::vector<std::vector<ArchiveEntry>> archives;
    struct Sub {
        std::string rawName, shown;
    };
    std::vector<Sub> subs;
    // The archives of the folder (shown name to the system's), read once the files are in name order: which
    // archive meets the disc's bound on entries must not depend on the order the file system gives.
    std::unordered_map<std::string, std::string> archiveNames;
    const int folderFd = ::dup(fd);
    size_t entries = 0;
    bool stopped = false;
    for (;;) {
        // A big folder is read in steps: events run and "Cancelar" is seen within it too.
        if (during && ++entries % 256 == 0 && !during()) {
            stopped = true;
            break;
        }
        errno = 0;
        dirent *e = ::readdir(dir);
        if (!e) {
            if (errno != 0)
                unreadable(display);  // the rest of this folder could not be read
            break;
        }
        const char *name = e->d_name;
        if (name[0] == '.')
            continue;  // ".", ".." and hidden entries
        unsigned char type = e->d_type;
        struct stat st {};
        bool haveStat = false;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)  // gone since the folder was listed: nothing to tell
                    unreadable(joined(display, displayName(name)));
                continue;
            }
            haveStat = true;
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            subs.push_back({name, displayName(name)});
        } else if (type == DT_REG) {
            qint64 size = -1;
            if (haveStat || ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                size = st.st_size;
            files.push_back({displayName(name), size});
            if (archiveContents() && isArchiveName(name))
                archiveNames.emplace(files.back().name, name);
        } else if (type == DT_LNK && !m_canonicalRoot.empty()) {
            // A link is listed only as a file whose target stays on the disc.
            const std::string path = joined(raw, name);
            char *real = ::realpath(path.c_str(), nullptr);
            if (!real) {
                if (errno == ENAMETOOLONG)
                    unreadable(joined(display, displayName(name)));
                continue;  // a dangling link or a loop: no file to list
            }
            const std::string target = real;
            std::free(real);
            const bool inside = m_canonicalRoot == "/" ||
                                target.compare(0, m_canonicalRoot.size() + 1, m_canonicalRoot + "/") == 0;
            if (inside && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                files.push_back({displayName(name), qint64(st.st_size)});
        }
    }
    ::closedir(dir);
    const auto closeFolder = [folderFd] {
        if (folderFd >= 0)
            ::close(folderFd);
    };
    if (stopped) {
        closeFolder();
        return false;
    }
    if (!sortInSteps(
            subs, [](const Sub &a, const Sub &b) { return folderLess(a.shown, a.rawName, b.shown, b.rawName); },
            during) ||
        !sortInSteps(
            files, [](const File &a, const File &b) { return nameLess(a.name, b.name); }, during)) {
        closeFolder();
        return false;
    }
    if (!archiveNames.empty()) {
        for (File &f : files) {
            const auto at = archiveNames.find(f.name);
            if (at != archiveNames.end() &&
                !readArchiveAt(folderFd, at->second.c_str(), display, f, archives, during)) {
                closeFolder();
                return false;
            }
        }
    }
    closeFolder();
    m_listed[i].files = std::move(files);
    m_listed[i].archives = std::move(archives);
    for (Sub &s : subs)
        subfolders.push_back({{joined(raw, s.rawName), i, std::move(s.rawName)}, joined(display, s.shown)});
    return true;
}

bool DiscWalk::readArchiveAt(int folderFd, const char *name, const std::string &folderDisplay, File &file,
                             std::vector<std::vector<ArchiveEntry>> &archives, const std::function<bool()> &during)
{
    const std::string shown = joined(folderDisplay, file.name);
    // Without waiting: a FIFO or device put in the file's place meanwhile must not block the walk.
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = fd >= 0 && !S_ISREG(st.st_mode) ? EINVAL : errno;
        if (fd >= 0)
            ::close(fd);
        if (error != ENOENT)  // gone since the folder was listed: nothing to tell
            unreadable(shown);
        return true;
    }
    std::vector<ArchiveEntry> entries;
    const ArchiveRead read = readArchive({fd, nullptr, qint64(st.st_size)}, shown, entries, during);
    ::close(fd);
    switch (read) {
    case ArchiveRead::Listed:
        attachArchive(file, archives, std::move(entries));
        break;
    case ArchiveRead::Unreadable:
        unreadable(shown);
        break;
    case ArchiveRead::Plain:
        break;
    case ArchiveRead::Cancelled:
        return false;
    }
    return true;
}

ScanOutcome scanDisc(DiscWalk &walk, IconCaller caller, ListModel &list, const ScanHooks &hooks)
{
    // Folder walk, breadth first. Events run here too, as they come due: an optical
    // drive can take seconds to list a folder. A "Cancelar" seen during the walk stops
    // it with the outcome it would have at the listing's first folder: nothing listed.
    const bool complete = walk.walk(
        [&](size_t i) {
            hooks.setValue(int(std::min<size_t>(i, INT_MAX)));
            hooks.events(false);
        },
        [&] { return !hooks.cancelled(); },
        [&] {
            hooks.events(false);
            return !hooks.cancelled();
        });
    if (!complete)
        return ScanOutcome::Cancelled;
    return listFolders(walk, caller, list, hooks);
}

}  // namespace zel::discs
