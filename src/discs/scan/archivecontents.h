#pragma once
// The entries of an archive met on a disc (zip, tar, tar.gz, 7z, rar), listed as files of the disc
// when the include asks for them: read through libarchive, headers only (each entry's data is
// skipped, never extracted), one level deep (an archive inside an archive is an entry like any other).
//
// Which files are archives, and of which kind, is told by the name, letter case ignored: .zip (zip),
// .7z (7z), .rar (rar 4 and 5), .tar, .tgz and .gz (tar, plain or compressed with gzip, bzip2 or xz); a
// file of another name is never opened (a .docx, .jar or .odt is a zip, but a document, not an archive
// of files), and a file is read only as its name's kind (a file of zeros is an empty tar to libarchive,
// not a zip). A .gz that holds one compressed file rather than a tar is no archive of files: it stays a
// plain file and is not reported.
//
// Bounds, so that no archive can make a read long or large:
//  - at most kMaxEntriesPerArchive entries listed from one archive, and kMaxArchiveEntries from all the
//    archives of one disc; an archive beyond either lists none of its entries and is reported;
//  - an entry declaring a negative size, or more than kMaxExpansion times the archive's own length
//    (beyond what any compressor packs into it), marks the archive as damaged;
//  - the reading lets events run and reads the stop flag every kEntriesBetweenChecks entries and
//    every kBytesBetweenChecks bytes read; in a compressed tar, whose entries are decompressed to be
//    passed over, also every kBlock bytes decompressed, and no more than kMaxUnpacked plus
//    kMaxUnpackedRatio times the archive's length is decompressed (a small file of a huge entry of
//    zeros is a bomb, not an archive);
//  - paths inside are kept inside: "." and empty parts are dropped, ".." parts taken back within the
//    archive (never above it), backslashes read as separators.
// An archive that is damaged, encrypted (any entry), of a kind libarchive cannot read or beyond the
// bounds is kept as the plain file it is and reported among what could not be read; none of its
// entries is listed (an archive is listed whole or not at all).

#include <QtGlobal>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct archive;

namespace zel::discs {

struct ArchiveLibrary;

constexpr size_t kMaxEntriesPerArchive = 100'000;
constexpr size_t kMaxArchiveEntries = 1'000'000;
constexpr qint64 kMaxExpansion = 65'536;
constexpr size_t kEntriesBetweenChecks = 64;
constexpr qint64 kBytesBetweenChecks = qint64(1) << 20;
constexpr qint64 kMaxUnpacked = qint64(64) << 20;
constexpr qint64 kMaxUnpackedRatio = 256;
// An archive inside a disc image is copied out of the image to be read: into memory up to this
// length, into an unlinked temporary file beyond.
constexpr qint64 kMaxArchiveInMemory = qint64(64) << 20;

// The file name (its last part) names an archive whose entries are listed.
bool isArchiveName(std::string_view name);

// An entry's path as it is listed inside its archive: backslashes read as separators, "." and empty parts
// dropped, each ".." taking back the part before it (a ".." with none before it is dropped: nothing lies
// above the archive). Empty when nothing is left.
std::string pathInside(std::string_view path);

// One entry: its path inside the archive as shown (stray bytes as \xHH, see displayName), and its
// declared size (-1: not declared).
struct ArchiveEntry {
    std::string inside;
    qint64 size = -1;
};

// The bytes of an archive: an open file, read at positions (length its size), or memory.
struct ArchiveBytes {
    int fd = -1;
    const char *data = nullptr;
    qint64 length = 0;
};

enum class ArchiveRead {
    Listed,  // entries holds its files
    Plain,  // a single compressed file (.gz): no entries, nothing to report
    Unreadable,  // damaged, encrypted, not readable or beyond the bounds
    Cancelled,  // during() asked to stop
};

// Lists the files of the archive named name (its shown path, for the log and the .gz rule), at most
// limit of them, into entries (emptied first). during() runs every few entries and megabytes and
// returns false to stop.
ArchiveRead listArchive(const ArchiveBytes &bytes, std::string_view name, size_t limit,
                        std::vector<ArchiveEntry> &entries, const std::function<bool()> &during);

// The data of the entry reader a stands on (an archive inside an image), copied out so that it can be
// read on its own.
class CopiedArchive {
public:
    CopiedArchive() = default;
    ~CopiedArchive();
    CopiedArchive(const CopiedArchive &) = delete;
    CopiedArchive &operator=(const CopiedArchive &) = delete;

    enum class Copy { Done, Failed, Cancelled };
    // declared: the entry's declared length (memory or a temporary file is chosen by it).
    Copy copy(const ArchiveLibrary &lib, archive *a, qint64 declared, const std::function<bool()> &during);
    ArchiveBytes bytes() const;

private:
    std::string m_memory;
    int m_fd = -1;
    qint64 m_length = 0;
};

}  // namespace zel::discs
