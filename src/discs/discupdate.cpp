#include "discs/discupdate.h"

#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/copyin.h"
#include "data/database.h"
#include "discs/disctexts.h"

#include <QElapsedTimer>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel::discs {
namespace {

// How long one attempt waits inside the engine before the caller's waiting hook is asked again.
constexpr int kBusySliceMs = 250;

// The stored rows of a disc, in the order they were added, with a digest of what the comparison reads.
struct StoredRows {
    std::vector<std::string> paths, sizes, types;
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

// Reads the rows of the disc stored exactly as title; keep: also the paths, sizes and types themselves.
StoredRows readStored(Connection &c, const QString &title, bool keep)
{
    Statement st(c, "SELECT rowid, LocalArq, tamanho, tipomidia, tipodados, comentarios FROM arquivos "
                    "WHERE titulocd = ? ORDER BY rowid");
    st.bind(1, title);
    StoredRows out;
    while (st.next()) {
        const qint64 id = st.integer(0);
        out.mix(&id, sizeof id);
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
            if (c.isServer()) {
                c.exec("BEGIN");
                Statement lock(c, "SELECT pg_advisory_xact_lock(hashtext(lower(?)))");
                lock.bind(1, title).run();
            } else {
                c.exec("BEGIN IMMEDIATE");
            }
            return true;
        } catch (const DbError &e) {
            if (c.isServer() && c.inTransaction())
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
    if (c.isServer()) {
        const auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
        CopyIn copy(c, "arquivos", "nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios");
        for (int i = 0; i < n; ++i) {
            if (hooks.progress)
                hooks.progress(i + 1, n);
            copy.row({listed.cellUtf8(i, IncName), view(title), listed.cellUtf8(i, IncPath),
                      listed.cellUtf8(i, IncSize), view(date), listed.cellUtf8(i, IncType), view(dataType),
                      view(comment)});
            if (!endOfSlice(i + 1, [&copy] { copy.send(); })) {
                copy.abandon();
                return false;
            }
        }
        copy.finish();
        return true;
    }
    Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                    "comentarios) VALUES (?,?,?,?,?,?,?,?)");
    auto cell = [&](int row, int column) {
        const std::string_view v = listed.cellUtf8(row, column);
        return QByteArray::fromRawData(v.data(), qsizetype(v.size()));
    };
    for (int i = 0; i < n; ++i) {
        if (hooks.progress)
            hooks.progress(i + 1, n);
        st.bind(1, cell(i, IncName)).bind(2, title).bind(3, cell(i, IncPath)).bind(4, cell(i, IncSize));
        st.bind(5, date).bind(6, cell(i, IncType)).bind(7, dataType).bind(8, comment);
        st.run();
        st.reset();
        if (!endOfSlice(i + 1, {}))
            return false;
    }
    return true;
}

}  // namespace

DiscComparison compareDisc(Connection &c, const QString &title, const ListModel &listed)
{
    StoredRows stored = readStored(c, title, true);
    DiscComparison out;
    out.disc = {c.path(), title, stored.rows, stored.digest};
    // Each path to its first stored row not yet paired; rows of one path chained in their order.
    const size_t n = stored.paths.size();
    std::vector<int> nextOfPath(n, -1);
    std::unordered_map<std::string_view, int> firstOfPath;
    firstOfPath.reserve(n);
    for (size_t i = n; i-- > 0;) {
        auto [at, inserted] = firstOfPath.try_emplace(stored.paths[i], int(i));
        if (!inserted) {
            nextOfPath[i] = at->second;
            at->second = int(i);
        }
    }
    int paired = 0;
    for (int row = 0; row < listed.count(); ++row) {
        const auto at = firstOfPath.find(listed.cellUtf8(row, IncPath));
        if (at == firstOfPath.end() || at->second < 0) {
            ++out.changes.added;
            continue;
        }
        const int s = at->second;
        at->second = nextOfPath[size_t(s)];
        ++paired;
        if (stored.sizes[size_t(s)] == listed.cellUtf8(row, IncSize) &&
            stored.types[size_t(s)] == listed.cellUtf8(row, IncType))
            ++out.changes.unchanged;
        else
            ++out.changes.changed;
    }
    out.changes.removed = int(n) - paired;
    return out;
}

QString storedTitleFor(Connection &c, const QString &typed)
{
    const std::string sql = std::string("SELECT DISTINCT titulocd FROM arquivos WHERE (titulocd like ?") + kLikeEscape +
                            ")";
    Statement st(c, sql.c_str());
    st.bind(1, likeLiteral(typed));
    QString found;
    while (st.next()) {
        const QString t = st.text(0);
        if (t == typed)
            return t;
        if (found.isEmpty())
            found = t;
    }
    return found;
}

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
        const StoredRows now = readStored(c, disc.title, false);
        if (now.rows != disc.rows || now.digest != disc.digest) {
            result.status = UpdateResult::Status::DiscGone;
            return result;
        }
        Statement remove(c, "DELETE FROM arquivos WHERE titulocd = ?");
        remove.bind(1, disc.title).run();
        if (c.changes() != now.rows) {
            result.status = UpdateResult::Status::DiscGone;
            return result;
        }
        if (!writeRows(c, listed, {disc.title, now.dataType, now.comment}, today, hooks)) {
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
