#include "discs/store/discupdate.h"

#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/copyin.h"
#include "data/database.h"
#include "data/titlelock.h"
#include "discs/scan/archivecontents.h"
#include "discs/store/disctexts.h"

#include <QElapsedTimer>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zel::discs {
namespace {

// How long one attempt waits inside the engine before the caller's waiting hook is asked again.
constexpr int kBusySliceMs = 250;

// The stored rows of a disc, in the order they were added, with a digest of what the comparison reads.
struct StoredRows {
    std::vector<std::string> paths, sizes, types;
    std::vector<qint64> ids;
    qint64 rows = 0;
    quint64 digest = 0xcbf29ce484222325ULL;  // FNV-1a
    QString dataType, comment;  // of the first row

    void mix(const void *data, size_t n)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < n; ++i) {
            digest ^= p[i];
            digest *= 0x100000001b3ULL;
        }
    }
    void mixText(const char *p, int n)
    {
        const qint32 length = p ? n : -1;  // a NULL differs from an empty text
        mix(&length, sizeof length);
        if (p)
            mix(p, size_t(n));
    }
};

// Reads the rows of the disc stored exactly as title; keep: also their numbers, paths, sizes and types.
StoredRows readStored(Connection &c, const QString &title, bool keep)
{
    Statement st(c, "SELECT rowid, LocalArq, tamanho, tipomidia, tipodados, comentarios FROM arquivos "
                    "WHERE titulocd = ? ORDER BY rowid");
    st.bind(1, title);
    StoredRows out;
    while (st.next()) {
        const qint64 id = st.integer(0);
        out.mix(&id, sizeof id);
        if (keep)
            out.ids.push_back(id);
        for (int col = 1; col <= 3; ++col) {
            int n = 0;
            const char *p = st.utf8OrNull(col, &n);
            out.mixText(p, n);
            if (keep) {
                std::vector<std::string> &to = col == 1 ? out.paths : col == 2 ? out.sizes : out.types;
                to.emplace_back(p ? p : "", p ? size_t(n) : 0);
            }
        }
        if (out.rows == 0) {
            out.dataType = st.text(4);
            out.comment = st.text(5);
        }
        ++out.rows;
    }
    return out;
}

// Milliseconds since a wait began: 0 at its first call, which starts the clock.
int waitedMs(QElapsedTimer &waited)
{
    if (waited.isValid())
        return std::max(1, int(waited.elapsed()));
    waited.start();
    return 0;
}

// Begins the update's transaction, waiting while another computer holds the catalogue (the file's write
// lock, or on a server the lock of the disc's folded title, which an include of that title takes too).
// False when the waiting hook gave up.
bool begin(Connection &c, const QString &title, const UpdateHooks &hooks)
{
    QElapsedTimer waited;
    for (;;) {
        try {
            // The file's write lock at once; on a server, the title's lock (as an include of it takes).
            c.exec("BEGIN IMMEDIATE");
            lockTitle(c, title);
            return true;
        } catch (const DbError &e) {
            if (c.inTransaction())
                c.exec("ROLLBACK");
            if (!isBusy(e.code()) || !hooks.waiting)
                throw;
            if (!hooks.waiting(waitedMs(waited)))
                return false;
        }
    }
}

// COMMIT, tried again while readers of another computer keep the file from being written.
bool commit(Connection &c, const UpdateHooks &hooks)
{
    QElapsedTimer waited;
    for (;;) {
        try {
            c.exec("COMMIT");
            return true;
        } catch (const DbError &e) {
            if (c.isServer() || !isBusy(e.code()) || !hooks.waiting)
                throw;
            if (!hooks.waiting(waitedMs(waited)))
                return false;
        }
    }
}

// Writes the listed rows as the disc's inside the open transaction; false when stopped.
bool writeRows(Connection &c, const ListModel &listed, const DiscFields &fields, const QDate &today,
               const UpdateHooks &hooks)
{
    const int n = listed.count();
    const QByteArray title = fields.title.toUtf8(), dataType = fields.dataType.toUtf8(),
                     comment = fields.comment.toUtf8(), date = today.toString(Qt::ISODate).toLatin1();
    auto endOfSlice = [&](int i, const std::function<void()> &send) {
        if (i >= n || !(hooks.sliceDone && hooks.sliceDone()))
            return true;
        if (send)
            send();
        if (hooks.sliceEnded)
            hooks.sliceEnded(i, n);
        return !(hooks.stopRequested && hooks.stopRequested());
    };
    const auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
    BulkInsert out(c, "arquivos", kWrittenColumns, kWrittenColumnCount);
    for (int i = 0; i < n; ++i) {
        if (hooks.progress)
            hooks.progress(i + 1, n);
        out.row({listed.cellUtf8(i, IncName), view(title), listed.cellUtf8(i, IncPath), listed.cellUtf8(i, IncSize),
                 view(date), listed.cellUtf8(i, IncType), view(dataType), view(comment)});
        if (!endOfSlice(i + 1, [&out] { out.send(); })) {
            out.abandon();
            return false;
        }
    }
    out.finish();
    return true;
}

// The folder part of path: up to and with its last separator ("" when it has none).
std::string_view folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The longest folder (ending with a separator) that every path lies in.
std::string_view commonFolder(const std::vector<std::string_view> &paths)
{
    if (paths.empty())
        return {};
    std::string_view common = folderOf(paths.front());
    for (const std::string_view p : paths) {
        size_t n = 0;
        const size_t end = std::min(common.size(), p.size());
        while (n < end && common[n] == p[n])
            ++n;
        common = folderOf(common.substr(0, n));
        if (common.empty())
            break;
    }
    return common;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The folder the stored paths were listed from. Normally the root listed now (the same mount point);
// otherwise the folder they share, less the part that the listed paths share below their own root (a disc
// whose files all lie in DADOS/ shares ".../DADOS/" on both sides).
std::string_view storedRoot(const std::vector<std::string> &stored, std::string_view listedRoot,
                            const std::vector<std::string_view> &listedPaths)
{
    bool allUnderRoot = !listedRoot.empty();
    for (const std::string &p : stored) {
        if (!allUnderRoot)
            break;
        allUnderRoot = startsWith(p, listedRoot);
    }
    if (allUnderRoot)
        return listedRoot;
    std::vector<std::string_view> views(stored.begin(), stored.end());
    const std::string_view shared = commonFolder(views);
    const std::string_view listedShared = commonFolder(listedPaths);
    const std::string_view below = startsWith(listedShared, listedRoot) ? listedShared.substr(listedRoot.size())
                                                                        : std::string_view();
    if (!below.empty() && shared.size() >= below.size() && shared.substr(shared.size() - below.size()) == below)
        return shared.substr(0, shared.size() - below.size());
    return shared;
}

// Whether a stored path (within the disc) is, or lies in, one of the parts that could not be read.
bool inUnread(std::string_view path, const std::unordered_set<std::string_view> &unread)
{
    if (unread.count(path))
        return true;
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        if (unread.count(path.substr(0, slash)))
            return true;
    }
    return false;
}

}  // namespace

DiscComparison compareDisc(Connection &c, const QString &title, const ListModel &listed, const ListingGaps &gaps)
{
    StoredRows stored = readStored(c, title, true);
    DiscComparison out;
    out.disc = {c.path(), title, stored.rows, stored.digest, {}};
    out.lostDisc = gaps.lost;
    // Paths within the disc on both sides: the folder it is mounted on (or the image's name) aside.
    std::vector<std::string_view> listedPaths;
    listedPaths.reserve(size_t(listed.count()));
    for (int row = 0; row < listed.count(); ++row)
        listedPaths.push_back(listed.cellUtf8(row, IncPath));
    const std::string_view listedRoot = gaps.root;
    const std::string_view storedAt = storedRoot(stored.paths, listedRoot, listedPaths);
    const auto within = [](std::string_view path, std::string_view root) {
        return startsWith(path, root) ? path.substr(root.size()) : path;
    };
    // Each path to its first stored row not yet paired; rows of one path chained in their order.
    const size_t n = stored.paths.size();
    std::vector<int> nextOfPath(n, -1);
    std::unordered_map<std::string_view, int> firstOfPath;
    firstOfPath.reserve(n);
    for (size_t i = n; i-- > 0;) {
        auto [at, inserted] = firstOfPath.try_emplace(within(stored.paths[i], storedAt), int(i));
        if (!inserted) {
            nextOfPath[i] = at->second;
            at->second = int(i);
        }
    }
    std::vector<bool> paired(n, false);
    int pairedCount = 0;
    for (int row = 0; row < listed.count(); ++row) {
        const auto at = firstOfPath.find(within(listedPaths[size_t(row)], listedRoot));
        if (at == firstOfPath.end() || at->second < 0) {
            ++out.changes.added;
            continue;
        }
        const int s = at->second;
        at->second = nextOfPath[size_t(s)];
        paired[size_t(s)] = true;
        ++pairedCount;
        if (stored.sizes[size_t(s)] == listed.cellUtf8(row, IncSize) &&
            stored.types[size_t(s)] == listed.cellUtf8(row, IncType))
            ++out.changes.unchanged;
        else
            ++out.changes.changed;
    }
    // What the listing lacks: removed, unless it lies in what could not be read now.
    std::vector<std::string> unreadWithin;
    unreadWithin.reserve(gaps.unreadable.size());
    bool rootUnread = false;
    for (const std::string &u : gaps.unreadable) {
        std::string_view part = within(u, listedRoot);
        while (!part.empty() && part.back() == '/')
            part.remove_suffix(1);
        if (part.empty() || u.size() < listedRoot.size())
            rootUnread = true;
        unreadWithin.emplace_back(part);
    }
    const std::unordered_set<std::string_view> unread(unreadWithin.begin(), unreadWithin.end());
    for (size_t i = 0; i < n; ++i) {
        if (paired[i])
            continue;
        if (rootUnread || (!unread.empty() && inUnread(within(stored.paths[i], storedAt), unread))) {
            ++out.changes.unread;
            out.disc.kept.push_back(stored.ids[i]);
        }
    }
    out.changes.removed = int(n) - pairedCount - out.changes.unread;
    return out;
}

TitleMatch storedTitleFor(Connection &c, const QString &typed)
{
    // Ordered outside: a server takes no collation on a column of a DISTINCT it does not select.
    const std::string sql = std::string("SELECT title FROM (SELECT DISTINCT titulocd AS title FROM arquivos WHERE "
                                        "(titulocd like ?") +
                            kLikeEscape + ")) AS titles ORDER BY title COLLATE ptbr";
    Statement st(c, sql.c_str());
    st.bind(1, likeLiteral(typed));
    TitleMatch out;
    QStringList found;
    while (st.next()) {
        const QString t = st.text(0);
        if (t == typed) {
            out.title = t;
            return out;
        }
        found << t;
    }
    if (found.size() == 1)
        out.title = found.first();
    else
        out.twins = found;
    return out;
}

bool discHasArchiveEntries(Connection &c, const QString &title)
{
    Statement st(c, "SELECT LocalArq, nomearq FROM arquivos WHERE titulocd = ?");
    st.bind(1, title);
    std::unordered_set<std::string> archives, folders;
    while (st.next()) {
        int n = 0;
        const char *p = st.utf8OrNull(0, &n);
        if (!p)
            continue;
        const std::string_view path(p, size_t(n));
        folders.emplace(folderOf(path));
        const char *name = st.utf8OrNull(1, &n);
        if (name && isArchiveName(std::string_view(name, size_t(n))))
            archives.emplace(std::string(path) + '/');
    }
    for (const std::string &a : archives) {
        if (folders.count(a))
            return true;
    }
    return false;
}

namespace {

// Removes the disc's stored rows but those kept (ascending row numbers), a run of row numbers at a time;
// the rows removed.
qint64 removeAllBut(Connection &c, const QString &title, const std::vector<qint64> &ids,
                    const std::vector<qint64> &kept)
{
    if (kept.empty()) {
        Statement remove(c, "DELETE FROM arquivos WHERE titulocd = ?");
        remove.bind(1, title).run();
        return c.changes();
    }
    Statement remove(c, "DELETE FROM arquivos WHERE titulocd = ? AND rowid BETWEEN ? AND ?");
    size_t k = 0;
    // Both ascending: whether a row is kept is read walking the two lists together.
    const auto isKept = [&](qint64 id) {
        while (k < kept.size() && kept[k] < id)
            ++k;
        return k < kept.size() && kept[k] == id;
    };
    qint64 removed = 0;
    for (size_t i = 0; i < ids.size();) {
        if (isKept(ids[i])) {
            ++i;
            continue;
        }
        // A run of rows to remove, up to the next kept one: no row of the disc lies between them but these.
        const qint64 first = ids[i];
        qint64 last = first;
        while (i < ids.size() && !isKept(ids[i]))
            last = ids[i++];
        remove.bind(1, title).bind(2, first).bind(3, last).run();
        removed += c.changes();
        remove.reset();
    }
    return removed;
}

}  // namespace

UpdateResult applyUpdate(const QString &path, const QByteArray &key, const StoredDisc &disc, const ListModel &listed,
                         const QDate &today, const UpdateHooks &hooks)
{
    UpdateResult result;
    result.total = listed.count();
    // The comparison read another catalogue (the location changed meanwhile): its counts say nothing of
    // this one.
    if (path != disc.location || disc.rows == 0) {
        result.status = UpdateResult::Status::DiscGone;
        return result;
    }
    // A connection of its own, as a disc write has: nothing done meanwhile through the program-wide one
    // can take it away.
    Connection c;
    try {
        openCatalogue(c, path, key);
    } catch (const DbError &e) {
        result.status = UpdateResult::Status::OpenFailed;
        result.error = e.description();
        return result;
    }
    if (c.readOnly()) {
        result.status = UpdateResult::Status::ReadOnly;
        result.error = readOnlyDescription(c);
        return result;
    }
    c.setBusyTimeout(kBusySliceMs);
    try {
        if (!begin(c, disc.title, hooks)) {
            result.error = busyDescription();
            return result;
        }
        Transaction t(c, Transaction::Begun);
        // Under the lock: the disc is still the one compared, row for row (removed, renamed, included anew
        // or updated by someone else meanwhile, it is not).
        const StoredRows now = readStored(c, disc.title, true);
        if (now.rows != disc.rows || now.digest != disc.digest) {
            result.status = UpdateResult::Status::DiscGone;
            return result;
        }
        // A stop asked for at any moment before the commit leaves the disc as it was.
        const auto stopped = [&] { return hooks.stopRequested && hooks.stopRequested(); };
        if (stopped()) {
            result.status = UpdateResult::Status::Stopped;
            return result;
        }
        if (removeAllBut(c, disc.title, now.ids, disc.kept) != now.rows - qint64(disc.kept.size())) {
            result.status = UpdateResult::Status::DiscGone;
            return result;
        }
        if (stopped() || !writeRows(c, listed, {disc.title, now.dataType, now.comment}, today, hooks) || stopped()) {
            result.status = UpdateResult::Status::Stopped;
            return result;
        }
        if (!commit(c, hooks)) {
            result.error = busyDescription();
            return result;
        }
        t.release();
    } catch (const DbError &e) {
        result.status = UpdateResult::Status::Failed;
        result.error = e.description();
        result.code = e.code();
        return result;
    }
    result.status = UpdateResult::Status::Applied;
    return result;
}

}  // namespace zel::discs

namespace zel::discs {

QString updateFailureMessage(const UpdateResult &r, const QString &title)
{
    switch (r.status) {
    case UpdateResult::Status::Applied:
        return texts::updated(title);
    case UpdateResult::Status::OpenFailed:
        return openErrorMessage(r.error) + QLatin1Char('\n') + texts::nothingChanged();
    case UpdateResult::Status::DiscGone:
        return QStringLiteral("Ocorreu o seguinte erro: ") + texts::discGone(title) + QLatin1Char('\n') +
               texts::nothingChanged();
    case UpdateResult::Status::Stopped:
        return texts::updateStopped();
    case UpdateResult::Status::ReadOnly:
    case UpdateResult::Status::Failed:
        break;
    }
    return texts::updateFailed(r.error, r.code);
}

}  // namespace zel::discs
