#include "discs/discimage.h"

#include "common/listmodel.h"
#include "discs/discrows.h"
#include "data/sharedlibrary.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <type_traits>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

namespace zel::discs {
namespace {

// libarchive, loaded the first time an image is read rather than with the program: it and the
// compression and XML libraries it brings cost several milliseconds at every start, for a feature few
// starts use.
// The functions used, by the name used here and the library's own.
#define ZEL_ARCHIVE_FUNCTIONS(X) \
    X(read_new, archive_read_new) \
    X(read_free, archive_read_free) \
    X(support_iso9660, archive_read_support_format_iso9660) \
    X(open_filename, archive_read_open_filename) \
    X(next_header, archive_read_next_header) \
    X(error_string, archive_error_string) \
    X(entry_pathname, archive_entry_pathname) \
    X(entry_pathname_utf8, archive_entry_pathname_utf8) \
    X(entry_filetype, archive_entry_filetype) \
    X(entry_hardlink, archive_entry_hardlink) \
    X(entry_size, archive_entry_size) \
    X(entry_size_is_set, archive_entry_size_is_set) \
    X(entry_symlink, archive_entry_symlink)

struct Archive {
#define ZEL_ARCHIVE_POINTER(member, symbol) decltype(&::symbol) member = nullptr;
    ZEL_ARCHIVE_FUNCTIONS(ZEL_ARCHIVE_POINTER)
#undef ZEL_ARCHIVE_POINTER
    QString failure;  // why it could not be loaded; empty when it was
};

const Archive &archiveLibrary()
{
    static const Archive loaded = [] {
        Archive a;
        // The library of the version 3 interface (the one compiled against); the development link as a
        // last resort.
        SharedLibrary lib = SharedLibrary::open({"libarchive.so.13", "libarchive.so"}, QStringLiteral("libarchive"));
        if (lib.handle) {
#define ZEL_ARCHIVE_TAKE(member, symbol) lib.take(a.member, #symbol);
            ZEL_ARCHIVE_FUNCTIONS(ZEL_ARCHIVE_TAKE)
#undef ZEL_ARCHIVE_TAKE
        }
        a.failure = lib.failure;
        return a;
    }();
    return loaded;
}

constexpr qint64 kSector = 2048;
constexpr int kMaxLinkDepth = 40;  // as the system's own limit on links followed

// The stored form of a path: no leading "./" or "/", no trailing "/"; the root is empty.
std::string normalised(const char *p)
{
    std::string_view s(p);
    for (;;) {
        if (s.starts_with("./"))
            s.remove_prefix(2);
        else if (s.starts_with('/'))
            s.remove_prefix(1);
        else
            break;
    }
    while (s.ends_with('/'))
        s.remove_suffix(1);
    if (s == ".")
        return {};
    return std::string(s);
}

std::string_view lastPart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parentOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Names read from an image come in the encoding of the locale that reads
// them: Joliet names are converted from UTF-16, Rock Ridge names are kept as
// stored. The image is read in a UTF-8 locale on this thread only, whatever
// the program's own, so the names are those the folder walk sees.
class Utf8Names {
public:
    Utf8Names()
    {
        m_utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (m_utf8)
            m_previous = ::uselocale(m_utf8);
    }
    ~Utf8Names()
    {
        if (m_utf8) {
            ::uselocale(m_previous);
            ::freelocale(m_utf8);
        }
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t m_utf8 = nullptr;
    locale_t m_previous = nullptr;
};

struct ArchiveReader {
    explicit ArchiveReader(const Archive &library) : lib(library), a(library.read_new()) {}
    ~ArchiveReader()
    {
        if (a)
            lib.read_free(a);
    }
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;
    const Archive &lib;
    archive *a;
};

}  // namespace

bool isDiscImage(const QString &location)
{
    return !location.isEmpty() && QFileInfo(location).isFile();
}

QString imageErrorMessage(const QString &file, const QString &reason)
{
    return QStringLiteral("Não foi possível ler a imagem de cd/dvd %1: %2. Nada foi listado nem incluído no banco de "
                          "dados.")
        .arg(file, reason);
}

DiscImage::DiscImage(const QString &file) : m_file(file) {}

bool DiscImage::check()
{
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("o arquivo não pode ser aberto (%1)").arg(f.errorString());
        return false;
    }
    const qint64 length = f.size();
    // Volume descriptors from sector 16 on; the primary one tells the volume's size.
    for (qint64 sector = 16; sector < 16 + 64; ++sector) {
        if (!f.seek(sector * kSector)) {
            break;
        }
        const QByteArray d = f.read(kSector);
        if (d.size() < 7 || d.mid(1, 5) != "CD001")
            break;
        const auto type = uchar(d[0]);
        if (type == 255)
            break;
        if (type != 1 || d.size() < 132)
            continue;
        auto u32 = [&](int at) {
            return quint32(uchar(d[at])) | quint32(uchar(d[at + 1])) << 8 | quint32(uchar(d[at + 2])) << 16 |
                   quint32(uchar(d[at + 3])) << 24;
        };
        const qint64 blocks = u32(80);
        const qint64 blockSize = quint16(uchar(d[128]) | uchar(d[129]) << 8);
        const qint64 expected = blocks * (blockSize > 0 ? blockSize : kSector);
        if (length < expected) {
            m_error = QStringLiteral("a imagem está incompleta (tem %L1 bytes e deveria ter %L2)").arg(length).arg(expected);
            return false;
        }
        return true;
    }
    m_error = QStringLiteral("o arquivo não é uma imagem de cd/dvd no formato ISO 9660");
    return false;
}

uint32_t DiscImage::nodeFor(const std::string &path)
{
    const auto found = m_byPath.find(path);
    if (found != m_byPath.end())
        return found->second;
    // Parents first: an image need not list a folder before its contents.
    const uint32_t parent = path.empty() ? 0 : nodeFor(std::string(parentOf(path)));
    const auto index = uint32_t(m_nodes.size());
    Node n;
    n.path = path;
    n.name = std::string(lastPart(path));
    n.kind = Kind::Folder;
    m_nodes.push_back(std::move(n));
    m_byPath.emplace(path, index);
    if (!path.empty())
        m_nodes[parent].children.push_back(index);
    return index;
}

DiscImage::Read DiscImage::read(const std::function<bool()> &afterFolder, const std::function<void()> &tick)
{
    m_nodes.clear();
    m_byPath.clear();
    m_queue.clear();
    nodeFor(std::string());  // the root

    const Archive &lib = archiveLibrary();
    if (!lib.failure.isEmpty()) {
        m_error = lib.failure;
        return Read::Failed;
    }
    Utf8Names utf8;
    ArchiveReader reader(lib);
    archive *a = reader.a;
    if (!a) {
        m_error = QStringLiteral("não há memória para ler a imagem");
        return Read::Failed;
    }
    lib.support_iso9660(a);
    auto failure = [&] {
        const char *why = lib.error_string(a);
        m_error = QStringLiteral("a imagem está danificada ou não é suportada (%1)")
                      .arg(why ? QString::fromLocal8Bit(why) : QStringLiteral("erro desconhecido"));
        m_nodes.clear();
        m_byPath.clear();
        return Read::Failed;
    };
    const QByteArray file = QFile::encodeName(m_file);
    if (lib.open_filename(a, file.constData(), 64 * 1024) != ARCHIVE_OK)
        return failure();
    archive_entry *e = nullptr;
    for (;;) {
        const int r = lib.next_header(a, &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_FATAL || r == ARCHIVE_RETRY)
            return failure();
        const char *name = lib.entry_pathname(e);
        if (!name)
            name = lib.entry_pathname_utf8(e);
        if (!name)
            return failure();
        const std::string path = normalised(name);
        const mode_t type = lib.entry_filetype(e);
        const bool folder = type == AE_IFDIR;
        if (!path.empty()) {
            const uint32_t index = nodeFor(path);
            Node &n = m_nodes[index];
            if (folder) {
                n.kind = Kind::Folder;
            } else if (const char *hard = lib.entry_hardlink(e)) {
                n.kind = Kind::File;
                n.hardLink = true;
                n.link = normalised(hard);
                n.size = lib.entry_size(e);
            } else if (type == AE_IFREG) {
                n.kind = Kind::File;
                n.size = lib.entry_size_is_set(e) ? lib.entry_size(e) : -1;
            } else if (type == AE_IFLNK) {
                n.kind = Kind::Link;
                const char *target = lib.entry_symlink(e);
                n.link = target ? target : "";
            } else {
                n.kind = Kind::Other;
            }
        }
        if (tick)
            tick();
        if (folder && afterFolder && !afterFolder()) {
            m_nodes.clear();
            m_byPath.clear();
            return Read::Cancelled;
        }
    }
    queueFolders();
    return Read::Done;
}

int64_t DiscImage::resolve(const std::string &folder, std::string_view target, int depth) const
{
    if (depth > kMaxLinkDepth || target.starts_with('/'))
        return -1;  // an absolute target points at the machine's own folders, not the disc's
    std::string at = folder;
    while (!target.empty()) {
        const size_t slash = target.find('/');
        const std::string_view part = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (at.empty())
                return -1;  // above the disc's root
            at = std::string(parentOf(at));
            continue;
        }
        if (!at.empty())
            at.push_back('/');
        at.append(part);
        const auto found = m_byPath.find(at);
        if (found == m_byPath.end())
            return -1;
        const Node &n = m_nodes[found->second];
        if (n.kind == Kind::Link) {
            const int64_t to = resolve(std::string(parentOf(at)), n.link, depth + 1);
            if (to < 0)
                return -1;
            at = m_nodes[size_t(to)].path;
        } else if (n.kind != Kind::Folder && !target.empty()) {
            return -1;
        }
    }
    const auto found = m_byPath.find(at);
    return found == m_byPath.end() ? -1 : int64_t(found->second);
}

qint64 DiscImage::fileSize(uint32_t node, int depth) const
{
    const Node &n = m_nodes[node];
    if (!n.hardLink || depth > kMaxLinkDepth)
        return n.size;
    // A hard link's data, and so its length, lie with the file it shares them with.
    const auto found = m_byPath.find(n.link);
    if (found == m_byPath.end() || m_nodes[found->second].kind != Kind::File)
        return n.size;
    return fileSize(found->second, depth + 1);
}

void DiscImage::queueFolders()
{
    const QByteArray root = QFile::encodeName(m_file);
    std::string rootDisplay = displayName(std::string_view(root.constData(), size_t(root.size())));
    rootDisplay.push_back('/');
    std::vector<uint32_t> nodes{0};
    m_queue.push_back({rootDisplay, {}});
    struct Sub {
        uint32_t node;
        std::string shown;
    };
    std::vector<Sub> subs;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node &folder = m_nodes[nodes[i]];
        std::vector<File> files;
        subs.clear();
        for (uint32_t c : folder.children) {
            const Node &n = m_nodes[c];
            if (n.name.empty() || n.name[0] == '.')
                continue;  // hidden, as on a mounted disc
            if (n.kind == Kind::Folder) {
                subs.push_back({c, displayName(n.name)});
            } else if (n.kind == Kind::File) {
                files.push_back({displayName(n.name), fileSize(c, 0)});
            } else if (n.kind == Kind::Link) {
                // A link is listed only as a file whose target stays on the disc, with the target's length.
                const int64_t to = resolve(folder.path, n.link, 0);
                if (to >= 0 && m_nodes[size_t(to)].kind == Kind::File)
                    files.push_back({displayName(n.name), fileSize(uint32_t(to), 0)});
            }
        }
        std::sort(subs.begin(), subs.end(), [this](const Sub &a, const Sub &b) {
            return folderLess(a.shown, m_nodes[a.node].name, b.shown, m_nodes[b.node].name);
        });
        std::sort(files.begin(), files.end(), [](const File &a, const File &b) { return nameLess(a.name, b.name); });
        m_queue[i].files = std::move(files);
        const std::string display = m_queue[i].display;
        for (Sub &s : subs) {
            nodes.push_back(s.node);
            m_queue.push_back({joinedPath(display, s.shown), {}});
        }
    }
}

size_t DiscImage::fileCount() const
{
    size_t n = 0;
    for (const Folder &f : m_queue)
        n += f.files.size();
    return n;
}

void DiscImage::appendRows(size_t i, IconCaller caller, RowBatch &rows) const
{
    const Folder &folder = m_queue[i];
    std::string text;
    for (const File &f : folder.files)
        appendFileRow(rows, m_sizes, folder.display, f.name, f.size, caller, text);
}

ImageOutcome scanImage(DiscImage &image, IconCaller caller, ListModel &list, const ScanHooks &hooks)
{
    // The directory read stands for the folder walk: the bar counts the folders
    // read, events run as they come due, and Cancelar is seen after each folder.
    size_t folders = 0;
    const DiscImage::Read read = image.read(
        [&] {
            hooks.setValue(int(std::min<size_t>(++folders, INT_MAX)));
            return !hooks.cancelled();
        },
        [&] { hooks.events(false); });
    if (read == DiscImage::Read::Cancelled)
        return ImageOutcome::Cancelled;
    if (read == DiscImage::Read::Failed)
        return ImageOutcome::Failed;
    hooks.events(true);
    hooks.setRange(int(std::min<size_t>(image.folderCount(), INT_MAX)));
    hooks.events(true);
    RowBatch rows;
    for (size_t i = 0; i < image.folderCount(); ++i) {
        hooks.setValue(int(std::min<size_t>(i, INT_MAX)));
        if (hooks.cancelled())
            return ImageOutcome::Cancelled;
        rows.clear();
        image.appendRows(i, caller, rows);
        list.append(std::move(rows));
        hooks.events(false);
    }
    return ImageOutcome::Listed;
}

}  // namespace zel::discs
