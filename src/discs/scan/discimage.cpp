#include "discs/scan/discimage.h"

#include "common/listmodel.h"
#include "data/database.h"
#include "discs/scan/archivelibrary.h"
#include "discs/scan/discrows.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

namespace zel::discs {
namespace {

constexpr qint64 kSector = 2048;
constexpr int kMaxLinkDepth = 40;  // hard links: as the system's own limit on links followed
// A symbolic link's resolution: at most as many links followed in all as the
// system follows (the link itself included), and at most this many path parts
// looked up, so that no image can make it long.
constexpr uint32_t kMaxLinks = 40;
constexpr uint32_t kMaxSteps = 4096;
constexpr size_t kStepsBetweenEvents = 256;

// The stored form of a path: no leading "./" or "/", no trailing "/"; the root is empty.
std::string normalised(const char *p) { return std::string(trimmedPath(p)); }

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

// A path with a part beginning with ".": not shown on a mounted disc.
bool hiddenPart(std::string_view path) { return path.starts_with('.') || path.find("/.") != std::string_view::npos; }

// A stored path with an empty part ("a//b"): no mounted disc shows such a name.
bool hasEmptyPart(std::string_view path)
{
    return path.starts_with('/') || path.ends_with('/') || path.find("//") != std::string_view::npos;
}

// The failures of the system a person can act on, by error number; empty for the others.
QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("o arquivo não foi encontrado");
    case EACCES:
    case EPERM:
        return QStringLiteral("não há permissão para ler o arquivo");
    case EIO:
        return QStringLiteral("houve um erro de leitura no disco onde o arquivo está");
    case ENOMEM:
        return QStringLiteral("não há memória para ler a imagem");
    default:
        return {};
    }
}

}  // namespace

bool isDiscImage(const QString &location) { return !location.isEmpty() && QFileInfo(location).isFile(); }

QString imageErrorMessage(const QString &file, const QString &reason)
{
    return QStringLiteral("Não foi possível ler a imagem de cd/dvd %1: %2. Nada foi listado nem incluído no banco de "
                          "dados.")
        .arg(file, reason);
}

QString imageFailureReason(int error, bool recognised)
{
    if (const QString known = systemReason(error); !known.isEmpty())
        return known;
    // The numbers libarchive gives to an image it cannot make sense of (its
    // ARCHIVE_ERRNO_MISC, _FILE_FORMAT and _PROGRAMMER, not in its public
    // header); any other is the system's.
    const bool ofTheImage = error == 0 || error == -1 || error == EILSEQ || error == EINVAL;
    if (!ofTheImage)
        return QStringLiteral("o arquivo não pôde ser lido");
    if (!recognised)
        return QStringLiteral("não é uma imagem de cd/dvd reconhecida");
    return QStringLiteral("a imagem está danificada ou incompleta");
}

DiscImage::DiscImage(const QString &file) : m_file(file) {}

bool DiscImage::check()
{
    const QByteArray name = QFile::encodeName(m_file);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        qCWarning(zelData) << "disc image" << m_file << "cannot be opened:" << std::strerror(error);
        const QString known = systemReason(error);
        m_error = known.isEmpty() ? QStringLiteral("o arquivo não pode ser aberto") : known;
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCWarning(zelData) << "disc image" << m_file << "cannot be opened:" << f.errorString();
        m_error = QStringLiteral("o arquivo não pode ser aberto");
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
            m_error =
                QStringLiteral("a imagem está incompleta (tem %L1 bytes e deveria ter %L2)").arg(length).arg(expected);
            return false;
        }
        return true;
    }
    m_error = QStringLiteral("o arquivo não é uma imagem de cd/dvd no formato ISO 9660");
    return false;
}

uint32_t DiscImage::addNode(uint32_t parent, const std::string &path, Kind kind)
{
    const auto index = uint32_t(m_nodes.size());
    Node n;
    n.path = path;
    n.name = std::string(lastPart(path));
    n.kind = kind;
    m_nodes.push_back(std::move(n));
    m_byPath.emplace(path, index);  // the first entry of a path stays the one it leads to
    m_nodes[parent].children.push_back(index);
    return index;
}

uint32_t DiscImage::folderFor(const std::string &path)
{
    const auto found = m_byPath.find(path);
    if (found != m_byPath.end() && m_nodes[found->second].kind == Kind::Folder)
        return found->second;
    // Parents first: an image need not list a folder before its contents. A
    // folder sharing its name with a file is a node of its own, beside the file,
    // and the one its path leads to.
    const uint32_t parent = folderFor(std::string(parentOf(path)));
    const uint32_t index = addNode(parent, path, Kind::Folder);
    m_byPath[path] = index;
    return index;
}

std::string DiscImage::rootDisplay() const
{
    const QByteArray root = QFile::encodeName(m_file);
    std::string display = displayName(std::string_view(root.constData(), size_t(root.size())));
    display.push_back('/');
    return display;
}

DiscImage::Read DiscImage::read(const std::function<bool()> &afterFolder, const std::function<void()> &tick,
                                const std::function<bool()> &during)
{
    m_nodes.clear();
    m_byPath.clear();
    startListing();
    m_resolved.clear();
    m_archives.clear();
    m_linkSteps = 0;
    m_nodes.push_back(Node{});  // the root
    m_byPath.emplace(std::string(), 0);

    const ArchiveLibrary &lib = archiveLibrary();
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
    // libarchive's own text is for the log; the user is told in Portuguese what it means.
    auto failure = [&] {
        const int error = lib.error_number(a);
        const char *why = lib.error_string(a);
        qCWarning(zelData).nospace() << "disc image " << m_file << " cannot be read: "
                                     << (why ? QString::fromLocal8Bit(why) : QStringLiteral("no reason given"))
                                     << " (error " << error << ")";
        m_error = imageFailureReason(error, lib.format(a) != 0);
        m_archives.clear();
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
        if (path.empty()) {
            // the root
        } else if (hasEmptyPart(path)) {
            unreadable(joinedPath(rootDisplay(), displayName(path)));
        } else if (folder) {
            folderFor(path);
        } else {
            // Every entry is a node of its own, even one whose path another entry has.
            const uint32_t parent = folderFor(std::string(parentOf(path)));
            const uint32_t index = addNode(parent, path, Kind::Other);
            Node &n = m_nodes[index];
            if (const char *hard = lib.entry_hardlink(e)) {
                n.kind = Kind::File;
                n.hardLink = true;
                n.link = normalised(hard);
                n.size = lib.entry_size(e);
            } else if (type == AE_IFREG) {
                n.kind = Kind::File;
                n.size = lib.entry_size_is_set(e) ? lib.entry_size(e) : -1;
                if (archiveContents() && isArchiveName(n.name) && !hiddenPart(path)) {
                    ArchiveResult result;
                    CopiedArchive copied;
                    const std::string shown = joinedPath(rootDisplay(), displayName(path));
                    switch (copied.copy(lib, a, n.size, during)) {
                    case CopiedArchive::Copy::Done:
                        result.read = readArchive(copied.bytes(), shown, result.entries, during);
                        break;
                    case CopiedArchive::Copy::Failed:
                        qCWarning(zelData)
                            << "archive" << QString::fromStdString(shown) << "cannot be copied out of the image";
                        result.read = ArchiveRead::Unreadable;
                        break;
                    case CopiedArchive::Copy::Cancelled:
                        result.read = ArchiveRead::Cancelled;
                        break;
                    }
                    if (result.read == ArchiveRead::Cancelled) {
                        m_nodes.clear();
                        m_byPath.clear();
                        m_archives.clear();
                        return Read::Cancelled;
                    }
                    m_archives.emplace(index, std::move(result));
                }
            } else if (type == AE_IFLNK) {
                n.kind = Kind::Link;
                const char *target = lib.entry_symlink(e);
                n.link = target ? target : "";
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
    const bool queued = queueFolders(during);
    m_archives.clear();  // their entries are in the listing now
    if (!queued) {
        m_nodes.clear();
        m_byPath.clear();
        m_listed.clear();
        return Read::Cancelled;
    }
    return Read::Done;
}

DiscImage::Target DiscImage::follow(uint32_t link, Budget &budget)
{
    const Resolved known = m_resolved[link];
    if (known.outcome != Outcome::Unknown) {
        budget.links += known.links;
        budget.steps += known.steps;
        if (budget.links > kMaxLinks || budget.steps > kMaxSteps)
            return {Outcome::TooLong};
        return {known.outcome, known.node};
    }
    if (std::find(budget.following.begin(), budget.following.end(), link) != budget.following.end())
        return {Outcome::Loop};
    const uint32_t links = budget.links;
    const uint32_t steps = budget.steps;
    if (++budget.links > kMaxLinks)
        return {Outcome::TooLong};
    budget.following.push_back(link);
    const Node &n = m_nodes[link];
    const Target to = walkPath(std::string(parentOf(n.path)), n.link, budget);
    budget.following.pop_back();
    // What a link leads to, and the cost, are the same wherever the way to it
    // passes: kept, unless it came of the links around it (a loop through them,
    // their share of the limits) or of a stop.
    const bool settled = to.outcome == Outcome::Found || to.outcome == Outcome::Missing ||
                         (budget.following.empty() && (to.outcome == Outcome::Loop || to.outcome == Outcome::TooLong));
    if (settled)
        m_resolved[link] = {to.outcome, to.node, budget.links - links, budget.steps - steps};
    return to;
}

DiscImage::Target DiscImage::walkPath(std::string at, std::string_view target, Budget &budget)
{
    if (target.starts_with('/'))
        return {Outcome::Missing};  // an absolute target points at the machine's own folders, not the disc's
    while (!target.empty()) {
        if (++budget.steps > kMaxSteps)
            return {Outcome::TooLong};
        // The first step and every few hundred after: even a few links see "Cancelar" once.
        if (m_linkSteps++ % kStepsBetweenEvents == 0 && m_during && !(*m_during)())
            return {Outcome::Cancelled};
        const size_t slash = target.find('/');
        const std::string_view part = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (at.empty())
                return {Outcome::Missing};  // above the disc's root
            at = std::string(parentOf(at));
            continue;
        }
        if (!at.empty())
            at.push_back('/');
        at.append(part);
        const auto found = m_byPath.find(at);
        if (found == m_byPath.end())
            return {Outcome::Missing};
        const Node &n = m_nodes[found->second];
        if (n.kind == Kind::Link) {
            const Target to = follow(found->second, budget);
            if (to.outcome != Outcome::Found)
                return to;
            at = m_nodes[to.node].path;
        } else if (n.kind != Kind::Folder && !target.empty()) {
            return {Outcome::Missing};
        }
    }
    const auto found = m_byPath.find(at);
    if (found == m_byPath.end())
        return {Outcome::Missing};
    return {Outcome::Found, found->second};
}

uint32_t DiscImage::dataNode(uint32_t node) const
{
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        const Node &n = m_nodes[node];
        if (!n.hardLink)
            return node;
        const auto found = m_byPath.find(n.link);
        if (found == m_byPath.end() || m_nodes[found->second].kind != Kind::File)
            return node;
        node = found->second;
    }
    return node;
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

bool DiscImage::queueFolders(const std::function<bool()> &during)
{
    m_resolved.assign(m_nodes.size(), Resolved{});
    m_during = during ? &during : nullptr;
    std::vector<uint32_t> nodes{0};
    m_listed.push_back({rootDisplay(), {}});
    struct Sub {
        uint32_t node;
        std::string shown;
    };
    std::vector<Sub> subs;
    bool stopped = false;
    for (size_t i = 0; i < nodes.size() && !stopped; ++i) {
        const Node &folder = m_nodes[nodes[i]];
        std::vector<File> files;
        std::vector<std::vector<ArchiveEntry>> archives;
        subs.clear();
        for (uint32_t c : folder.children) {
            const Node &n = m_nodes[c];
            if (n.name.empty() || n.name[0] == '.')
                continue;  // hidden, as on a mounted disc
            if (n.kind == Kind::Folder) {
                subs.push_back({c, displayName(n.name)});
            } else if (n.kind == Kind::File) {
                files.push_back({displayName(n.name), fileSize(c, 0)});
                if (!m_archives.empty() && isArchiveName(n.name)) {
                    // A hard link shares the archive read with the file whose data it shares.
                    const auto read = m_archives.find(dataNode(c));
                    const ArchiveRead outcome = read == m_archives.end() ? ArchiveRead::Plain : read->second.read;
                    if (outcome == ArchiveRead::Listed)
                        attachArchive(files.back(), archives, read->second.entries);
                    else if (outcome == ArchiveRead::Unreadable)
                        unreadable(joinedPath(m_listed[i].display, files.back().name));
                }
            } else if (n.kind == Kind::Link) {
                // A link is listed only as a file whose target stays on the disc, with the target's length.
                Budget budget;
                const Target to = follow(c, budget);
                if (to.outcome == Outcome::Found && m_nodes[to.node].kind == Kind::File)
                    files.push_back({displayName(n.name), fileSize(to.node, 0)});
                else if (to.outcome == Outcome::TooLong)
                    unreadable(joinedPath(m_listed[i].display, displayName(n.name)));
                else if (to.outcome == Outcome::Cancelled) {
                    stopped = true;
                    break;
                }
            }
        }
        std::sort(subs.begin(), subs.end(), [this](const Sub &a, const Sub &b) {
            return folderLess(a.shown, m_nodes[a.node].name, b.shown, m_nodes[b.node].name);
        });
        // Entries of one name keep the image's order.
        std::stable_sort(files.begin(), files.end(),
                         [](const File &a, const File &b) { return nameLess(a.name, b.name); });
        m_listed[i].files = std::move(files);
        m_listed[i].archives = std::move(archives);
        const std::string display = m_listed[i].display;
        for (Sub &s : subs) {
            nodes.push_back(s.node);
            m_listed.push_back({joinedPath(display, s.shown), {}});
        }
    }
    m_during = nullptr;
    return !stopped;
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
        [&] { hooks.events(false); },
        [&] {
            hooks.events(false);
            return !hooks.cancelled();
        });
    if (read == DiscImage::Read::Cancelled)
        return ImageOutcome::Cancelled;
    if (read == DiscImage::Read::Failed)
        return ImageOutcome::Failed;
    return listFolders(image, caller, list, hooks) == ScanOutcome::Listed ? ImageOutcome::Listed
                                                                          : ImageOutcome::Cancelled;
}

}  // namespace zel::discs
