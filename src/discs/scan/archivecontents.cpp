#include "discs/scan/archivecontents.h"

#include "data/database.h"
#include "data/storedname.h"
#include "discs/scan/archivelibrary.h"
#include "discs/scan/discrows.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zel::discs {
namespace {

bool endsWithFolded(std::string_view name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

// A .gz that is not named as a compressed tar may hold one compressed file.
bool maybeSingleFile(std::string_view name) { return endsWithFolded(name, ".gz") && !endsWithFolded(name, ".tar.gz"); }

// Where libarchive reads from: positioned reads of a file, or memory; the stop flag is read every
// megabyte or so.
struct Source {
    ArchiveBytes bytes;
    qint64 position = 0;
    qint64 sinceCheck = 0;
    const std::function<bool()> *during = nullptr;
    bool stopped = false;
    int error = 0;  // the system's, of a failed read
    std::vector<char> buffer;
};

constexpr size_t kBlock = 64 * 1024;

la_ssize_t readBlock(archive *, void *data, const void **block)
{
    auto &s = *static_cast<Source *>(data);
    if (s.stopped)
        return -1;
    if (s.sinceCheck >= kBytesBetweenChecks) {
        s.sinceCheck = 0;
        if (s.during && *s.during && !(*s.during)()) {
            s.stopped = true;
            return -1;
        }
    }
    const qint64 left = std::max<qint64>(0, s.bytes.length - s.position);
    const size_t want = size_t(std::min<qint64>(left, qint64(kBlock)));
    if (want == 0) {
        *block = nullptr;
        return 0;
    }
    if (s.bytes.data) {
        *block = s.bytes.data + s.position;
        s.position += qint64(want);
        s.sinceCheck += qint64(want);
        return la_ssize_t(want);
    }
    s.buffer.resize(kBlock);
    for (;;) {
        const ssize_t n = ::pread(s.bytes.fd, s.buffer.data(), want, off_t(s.position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            s.error = errno;
            return -1;
        }
        *block = s.buffer.data();
        s.position += n;
        s.sinceCheck += n;
        return la_ssize_t(n);
    }
}

la_int64_t seekTo(archive *, void *data, la_int64_t offset, int whence)
{
    auto &s = *static_cast<Source *>(data);
    qint64 to = offset;
    if (whence == SEEK_CUR)
        to += s.position;
    else if (whence == SEEK_END)
        to += s.bytes.length;
    if (to < 0)
        return ARCHIVE_FATAL;
    s.position = std::min(to, s.bytes.length);
    return s.position;
}

la_int64_t skipOver(archive *, void *data, la_int64_t request)
{
    auto &s = *static_cast<Source *>(data);
    const qint64 skipped = std::clamp<qint64>(request, 0, s.bytes.length - s.position);
    s.position += skipped;
    return skipped;
}

// Reads length bytes at offset of the archive; false when they are not all there.
bool readAt(const ArchiveBytes &bytes, qint64 offset, size_t length, std::string &out)
{
    out.resize(length);
    if (offset < 0 || offset > bytes.length || qint64(length) > bytes.length - offset)
        return false;
    if (bytes.data) {
        std::memcpy(out.data(), bytes.data + offset, length);
        return true;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(bytes.fd, out.data() + done, length - done, off_t(offset + qint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

unsigned little16(const std::string &b, size_t at) { return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8; }
quint32 little32(const std::string &b, size_t at) { return quint32(little16(b, at)) | quint32(little16(b, at + 2)) << 16; }

// A zip stores each name with its length, so a name may hold a NUL byte, which libarchive's names end at.
// When some do, the names of the central directory, grouped by what libarchive makes of them (the bytes
// up to the first NUL) and, in each group, in the order of their entries in the file (the order in which
// libarchive hands them over): a name read is then taken back whole from its group. Empty when no name
// holds a NUL, or the directory cannot be read (the names are then as libarchive gives them).
std::map<std::string, std::deque<std::string>> zipNamesCutAtNul(const ArchiveBytes &bytes)
{
    std::map<std::string, std::deque<std::string>> groups;
    // The end record: 22 bytes and a comment of at most 65,535, at the end of the file.
    constexpr qint64 kEndRecord = 22;
    const qint64 tailLength = std::min<qint64>(bytes.length, kEndRecord + 65535);
    std::string tail;
    if (tailLength < kEndRecord || !readAt(bytes, bytes.length - tailLength, size_t(tailLength), tail))
        return groups;
    size_t end = std::string::npos;
    for (size_t i = size_t(tailLength - kEndRecord) + 1; i-- > 0;)
        if (little32(tail, i) == 0x06054b50) {
            end = i;
            break;
        }
    if (end == std::string::npos)
        return groups;
    const quint32 directoryLength = little32(tail, end + 12), directoryOffset = little32(tail, end + 16);
    // A zip64 directory (its offset or length kept elsewhere) is left to libarchive.
    if (directoryLength == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return groups;
    std::string directory;
    if (!readAt(bytes, directoryOffset, directoryLength, directory))
        return groups;
    std::vector<std::pair<quint32, std::string>> names;  // local header offset, name
    bool anyNul = false;
    for (size_t at = 0; at + 46 <= directory.size() && little32(directory, at) == 0x02014b50;) {
        const size_t nameLength = little16(directory, at + 28), extraLength = little16(directory, at + 30),
                     commentLength = little16(directory, at + 32);
        if (at + 46 + nameLength > directory.size())
            break;
        std::string name = directory.substr(at + 46, nameLength);
        anyNul = anyNul || name.find('\0') != std::string::npos;
        names.emplace_back(little32(directory, at + 42), std::move(name));
        at += 46 + nameLength + extraLength + commentLength;
    }
    if (!anyNul)
        return groups;
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[offset, name] : names)
        groups[name.substr(0, name.find('\0'))].push_back(std::move(name));
    // Only the groups a cut name belongs to are needed.
    std::erase_if(groups, [](const auto &group) {
        return std::none_of(group.second.begin(), group.second.end(),
                            [](const std::string &name) { return name.find('\0') != std::string::npos; });
    });
    return groups;
}

// A part of the path that no disc shows: hidden (a name beginning with "."), or empty.
bool hiddenOrEmptyPart(std::string_view path)
{
    if (path.empty())
        return true;
    size_t at = 0;
    for (;;) {
        const size_t slash = path.find('/', at);
        const std::string_view part = path.substr(at, slash == std::string_view::npos ? path.npos : slash - at);
        if (part.empty() || part.front() == '.')
            return true;
        if (slash == std::string_view::npos)
            return false;
        at = slash + 1;
    }
}

}  // namespace

std::string pathInside(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string_view part : parts) {
        if (!out.empty())
            out.push_back('/');
        out.append(part);
    }
    return out;
}

bool isArchiveName(std::string_view name)
{
    for (std::string_view ending : {".zip", ".tar", ".tgz", ".gz", ".7z", ".rar"})
        if (endsWithFolded(name, ending))
            return true;
    return false;
}

ArchiveRead listArchive(const ArchiveBytes &bytes, std::string_view name, size_t limit,
                        std::vector<ArchiveEntry> &entries, const std::function<bool()> &during)
{
    entries.clear();
    const ArchiveLibrary &lib = archiveLibrary();
    auto refused = [&](const char *why) {
        qCWarning(zelData).nospace() << "archive " << QString::fromUtf8(name.data(), qsizetype(name.size()))
                                     << " is kept as a plain file: " << why;
        entries.clear();
        return ArchiveRead::Unreadable;
    };
    if (!lib.failure.isEmpty()) {
        qCWarning(zelData) << "archives cannot be read:" << lib.failure;
        return ArchiveRead::Unreadable;
    }
    if (limit == 0)
        return refused("the disc's bound on archive entries was reached");
    const Utf8Names utf8;
    ArchiveReader reader(lib);
    archive *a = reader.a;
    if (!a)
        return refused("no memory");
    // The name says which formats are tried: a file of zeros, say, is an empty tar to libarchive, not a
    // valid zip or rar.
    const bool single = maybeSingleFile(name);
    if (endsWithFolded(name, ".zip")) {
        lib.support_zip(a);
    } else if (endsWithFolded(name, ".7z")) {
        lib.support_7zip(a);
    } else if (endsWithFolded(name, ".rar")) {
        lib.support_rar(a);
        lib.support_rar5(a);
    } else {
        lib.support_tar(a);
        lib.support_gzip(a);
        lib.support_bzip2(a);
        lib.support_xz(a);
        if (single)
            lib.support_raw(a);
    }
    Source source;
    source.bytes = bytes;
    source.during = &during;
    lib.set_read_callback(a, readBlock);
    lib.set_seek_callback(a, seekTo);
    lib.set_skip_callback(a, skipOver);
    lib.set_callback_data(a, &source);
    auto failed = [&] {
        if (source.stopped)
            return ArchiveRead::Cancelled;
        const char *why = lib.error_string(a);
        std::string text = why ? why : "no reason given";
        if (source.error != 0)
            text += std::string(" (") + std::strerror(source.error) + ")";
        return refused(text.c_str());
    };
    if (lib.open1(a) != ARCHIVE_OK)
        return failed();
    auto cutNames = endsWithFolded(name, ".zip") ? zipNamesCutAtNul(bytes)
                                                 : std::map<std::string, std::deque<std::string>>{};
    const qint64 largest = bytes.length > (std::numeric_limits<qint64>::max() / kMaxExpansion)
                               ? std::numeric_limits<qint64>::max()
                               : std::max<qint64>(bytes.length, 1) * kMaxExpansion;
    // What may be decompressed to pass over the entries of a compressed tar.
    const qint64 unpackBound = bytes.length > (std::numeric_limits<qint64>::max() - kMaxUnpacked) / kMaxUnpackedRatio
                                   ? std::numeric_limits<qint64>::max()
                                   : kMaxUnpacked + bytes.length * kMaxUnpackedRatio;
    qint64 unpacked = 0, sinceCheck = 0;
    std::vector<char> block;
    archive_entry *e = nullptr;
    for (size_t seen = 0;; ++seen) {
        if (seen % kEntriesBetweenChecks == 0 && during && !during())
            return ArchiveRead::Cancelled;
        const int r = lib.next_header(a, &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return failed();
        if (lib.format(a) == ARCHIVE_FORMAT_RAW) {
            // One compressed file, not an archive of files; anything else read as raw is no archive at all.
            if (lib.filter_code(a, 0) == ARCHIVE_FILTER_GZIP)
                return ArchiveRead::Plain;
            return refused("not an archive");
        }
        if (lib.entry_is_encrypted(e))
            return refused("encrypted");
        if (lib.entry_filetype(e) == AE_IFREG) {
            const bool declared = lib.entry_size_is_set(e);
            const qint64 size = declared ? lib.entry_size(e) : -1;
            if (declared && (size < 0 || size > largest))
                return refused("an entry declares an impossible size");
            const char *path = lib.entry_pathname(e);
            if (!path)
                path = lib.entry_pathname_utf8(e);
            if (!path)
                return refused("an entry has no name");
            std::string whole = path;
            if (const auto group = cutNames.find(whole); group != cutNames.end() && !group->second.empty()) {
                whole = std::move(group->second.front());
                group->second.pop_front();
            }
            const std::string inside = pathInside(whole);
            if (!hiddenOrEmptyPart(inside)) {
                if (entries.size() == limit)
                    return refused("more entries than the bound");
                entries.push_back({displayName(inside), size});
            }
        }
        if (lib.filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
            if (lib.data_skip(a) != ARCHIVE_OK)
                return failed();
            continue;
        }
        // Passing over an entry of a compressed tar decompresses it: done here, a block at a time, so that a
        // stop is read and the work stays bounded.
        block.resize(kBlock);
        for (;;) {
            const la_ssize_t n = lib.read_data(a, block.data(), block.size());
            if (n < 0)
                return failed();
            if (n == 0)
                break;
            unpacked += n;
            if (unpacked > unpackBound)
                return refused("more data to decompress than the bound");
            sinceCheck += n;
            if (sinceCheck >= qint64(kBlock)) {
                sinceCheck = 0;
                if (during && !during())
                    return ArchiveRead::Cancelled;
            }
        }
    }
    return ArchiveRead::Listed;
}

CopiedArchive::~CopiedArchive()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ArchiveBytes CopiedArchive::bytes() const
{
    if (m_fd >= 0)
        return {m_fd, nullptr, m_length};
    return {-1, m_memory.data(), qint64(m_memory.size())};
}

CopiedArchive::Copy CopiedArchive::copy(const ArchiveLibrary &lib, archive *a, qint64 declared,
                                        const std::function<bool()> &during)
{
    m_memory.clear();
    m_length = 0;
    if (declared > kMaxArchiveInMemory) {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        // Only where the temporary folder has the room, with some to spare (it may be memory: a tmpfs);
        // otherwise the archive is one that could not be read.
        struct statvfs room {};
        if (::statvfs(folder.constData(), &room) != 0 ||
            qint64(room.f_bavail) * qint64(room.f_frsize) < declared + kMaxArchiveInMemory) {
            qCWarning(zelData) << "an archive inside an image of" << declared
                               << "bytes does not fit in the temporary folder" << QDir::tempPath();
            return Copy::Failed;
        }
        m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            qCWarning(zelData) << "no temporary file for an archive inside an image:" << std::strerror(errno);
            return Copy::Failed;
        }
    } else if (declared > 0) {
        m_memory.reserve(size_t(declared));
    }
    std::vector<char> block(kBlock);
    qint64 sinceCheck = 0;
    for (;;) {
        const la_ssize_t n = lib.read_data(a, block.data(), block.size());
        if (n < 0)
            return Copy::Failed;
        if (n == 0)
            return Copy::Done;
        // No more than the room chosen for it: memory up to its bound, a file up to the length declared.
        if (m_length + n > (m_fd >= 0 ? declared : kMaxArchiveInMemory)) {
            qCWarning(zelData) << "an archive inside an image holds more than it declared";
            return Copy::Failed;
        }
        if (m_fd >= 0) {
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(m_fd, block.data() + done, size_t(n - done), off_t(m_length + done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    qCWarning(zelData) << "an archive inside an image cannot be copied out:" << std::strerror(errno);
                    return Copy::Failed;
                }
                done += w;
            }
        } else {
            m_memory.append(block.data(), size_t(n));
        }
        m_length += n;
        sinceCheck += n;
        if (sinceCheck >= kBytesBetweenChecks) {
            sinceCheck = 0;
            if (during && !during())
                return Copy::Cancelled;
        }
    }
}

}  // namespace zel::discs
