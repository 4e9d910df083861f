#include "discs/store/discstore.h"

#include "data/catalogversion.h"
#include "discs/store/unfinished.h"

#include "common/listmodel.h"
#include "data/copyin.h"
#include "data/database.h"
#include "data/serverdialect.h"
#include "data/textmatch.h"
#include "data/titlelock.h"
#include "discs/scan/filetypes.h"

#include <QElapsedTimer>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <optional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace zel::discs {

QStringList fileListHeaders()
{
    return {QStringLiteral("Nome do Arquivo"), QStringLiteral("Título do CD"),   QStringLiteral("Comentarios"),
            QStringLiteral("Tipo de dados"),   QStringLiteral("Tipo de Mídia"),  QStringLiteral("Local do arquivo"),
            QStringLiteral("Tamanho"),         QStringLiteral("Data da criação")};
}

QStringList includeListHeaders()
{
    return {QStringLiteral("Nome do arquivo"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
            QStringLiteral("Local do arquivo")};
}

std::pair<qint64, qint64> rowNumberSpan(Connection &c)
{
    // Each in its own subquery: together in one they would cost a pass over the table.
    Statement span(c, "SELECT (SELECT min(rowid) FROM arquivos), (SELECT max(rowid) FROM arquivos)");
    if (!span.next() || span.isNull(0))
        return {1, 0};
    return {span.integer(0), span.integer(1)};
}

namespace {

// On a file, a title equal to title but for letter case as like() folds it (letter by letter, all of Unicode),
// found through the title index one seek per stored prefix: the letter cases of the title are walked letter
// by letter, and a prefix goes on only while some stored title begins with it. like() itself, the program's
// own function, can use no index: it read every file's entry (about a second at ten million files).
bool storedInAnyCase(Connection &c, const QString &title, const QByteArray &except)
{
    Statement first(c, "SELECT titulocd FROM arquivos WHERE titulocd >= ? ORDER BY titulocd LIMIT 1");
    Statement exact(c, "SELECT 1 FROM arquivos WHERE titulocd = ? LIMIT 1");
    const QList<uint> letters = title.toUcs4();
    const auto utf8 = [](char32_t cp) { return QString::fromUcs4(&cp, 1).toUtf8(); };
    // Whether a stored title begins with prefix.
    const auto begun = [&](const QByteArray &prefix) {
        first.reset();
        first.bind(1, prefix);
        if (!first.next())
            return false;
        int n = 0;
        const char *stored = first.utf8OrNull(0, &n);
        return stored && n >= prefix.size() && std::memcmp(stored, prefix.constData(), size_t(prefix.size())) == 0;
    };
    const std::function<bool(QByteArray, qsizetype)> from = [&](QByteArray prefix, qsizetype i) -> bool {
        std::u32string cases;
        for (; i < letters.size(); ++i) {
            cases = sameFold(letters[i]);
            if (cases.size() > 1)
                break;
            prefix += utf8(letters[i]);
        }
        if (i == letters.size()) {
            if (prefix == except)
                return false;
            exact.reset();
            exact.bind(1, prefix);
            return exact.next();
        }
        for (const char32_t letter : cases) {
            const QByteArray next = prefix + utf8(letter);
            if (begun(next) && from(next, i + 1))
                return true;
        }
        return false;
    };
    return from(QByteArray(), 0);
}

}  // namespace

bool titleExists(Connection &c, const QString &title, const QString &exceptTitle)
{
    if (!c.isServer())
        return storedInAnyCase(c, title, exceptTitle.isNull() ? QByteArray() : exceptTitle.toUtf8());
    // A server told "limit 1" scans the table, hoping to meet a match early: a title not stored yet (every
    // include's) then reads every row, about 2.4 s at three million. Planned apart, the condition goes through
    // the title's trigram index (under 5 ms).
    std::string sql = "WITH found AS MATERIALIZED (SELECT titulocd FROM arquivos WHERE (titulocd like ?";
    sql += kLikeEscape;
    sql += ")";
    if (!exceptTitle.isNull())
        sql += " AND titulocd <> ?";
    sql += ") SELECT 1 FROM found LIMIT 1";
    Statement st(c, sql.c_str());
    st.bind(1, likeLiteral(title));
    if (!exceptTitle.isNull())
        st.bind(2, exceptTitle);
    return st.next();
}

namespace {
int batchRows = 50000;
}  // namespace

int writeBatchRows() { return batchRows; }
void setWriteBatchRows(int rows) { batchRows = rows > 0 ? rows : 50000; }

QString titleTakenMessage()
{
    return QStringLiteral("Já existe um cd-rom cadastrado com este nome, selecione outro nome!");
}

namespace {

// Milliseconds since a wait began, for WriteHooks::busy: 0 at its first call (which starts the clock).
int waitedMs(QElapsedTimer &waited)
{
    if (waited.isValid())
        return std::max(1, int(waited.elapsed()));
    waited.start();
    return 0;
}

// Runs a transaction control statement, waiting while another connection holds the lock.
void execWaiting(Connection &c, const char *sql, const WriteHooks &hooks)
{
    QElapsedTimer waited;
    for (;;) {
        try {
            c.exec(sql);
            return;
        } catch (const DbError &e) {
            if (!isBusy(e.code()) || !hooks.busy || !hooks.busy(waitedMs(waited)))
                throw;
        }
    }
}

// The texts a disc gives every one of its rows, in UTF-8, as both engines' writes send them.
struct DiscTexts {
    DiscTexts(const DiscFields &fields, const QDate &today)
        : title(fields.title.toUtf8()),
          dataType(fields.dataType.toUtf8()),
          comment(fields.comment.toUtf8()),
          date(today.toString(Qt::ISODate).toLatin1())
    {
    }
    const QByteArray title, dataType, comment, date;
};

std::string_view view(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }

}  // namespace

namespace {

// On a server a writer blocks no reader: the whole disc goes in one transaction, through COPY, so that it
// is stored whole or not at all (a killed process, a lost connection or an error leaves nothing). Two
// writers of one title (in any letter case) take turns on a lock of the folded title; the second finds
// the title taken. Events run between the chunks sent; stopping abandons the copy.
WriteOutcome writeDiscOnServer(Connection &c, const ListModel &rows, const DiscFields &fields, const QDate &today,
                               const WriteHooks &hooks)
{
    WriteOutcome out;
    const int n = rows.count();
    const int batchSize = std::max(1, hooks.batchSize);
    const DiscTexts texts(fields, today);
    QElapsedTimer waited;
    for (;;) {
        try {
            c.exec("BEGIN");
            Transaction t(c, Transaction::Begun);
            lockTitle(c, texts.title);
            if (hooks.newTitle && titleExists(c, fields.title)) {
                if (!hooks.replaceUnfinished || !isUnfinished(c, fields.title)) {
                    out.titleTaken = true;
                    throw DbError(titleTakenMessage());
                }
                removeDisc(c, fields.title);
                out.replaced = true;
            }
            BulkInsert copy(c, "arquivos", kWrittenColumns, kWrittenColumnCount);
            for (int i = 0; i < n; ++i) {
                if (hooks.progress)
                    hooks.progress(i + 1, n);
                copy.row({rows.cellUtf8(i, IncName), view(texts.title), rows.cellUtf8(i, IncPath),
                          rows.cellUtf8(i, IncSize), view(texts.date), rows.cellUtf8(i, IncType), view(texts.dataType),
                          view(texts.comment)});
                // A chunk ends every batch's rows, or when the time slice is over.
                const bool chunkEnd = (i + 1) % batchSize == 0 || (hooks.sliceDone && hooks.sliceDone());
                if (i + 1 < n && chunkEnd) {
                    copy.send();
                    if (hooks.committed)
                        hooks.committed(i + 1);
                    if (hooks.stop && hooks.stop()) {
                        copy.abandon();
                        out.stopped = true;
                        return out;
                    }
                }
            }
            copy.finish();
            // A stop that comes before the commit is a stop: the transaction is rolled back.
            if (hooks.stop && hooks.stop()) {
                out.stopped = true;
                return out;
            }
            c.exec("COMMIT");
            t.release();
            out.written = n;
            if (hooks.committed)
                hooks.committed(n);
            return out;
        } catch (const DbError &e) {
            // Another writer of the same title holds its lock: nothing was sent yet, wait and begin again.
            if (isBusy(e.code()) && !out.titleTaken && hooks.busy && hooks.busy(waitedMs(waited)))
                continue;
            out.failed = true;
            out.error = e.description();
            out.code = e.code();
            return out;
        }
    }
}

}  // namespace

WriteOutcome writeDisc(Connection &c, const ListModel &rows, const DiscFields &fields, const QDate &today,
                       const WriteHooks &hooks)
{
    if (c.isServer())
        return writeDiscOnServer(c, rows, fields, today, hooks);
    WriteOutcome out;
    const int n = rows.count();
    const int batchSize = std::max(1, hooks.batchSize);
    try {
        BulkInsert insert(c, "arquivos", kWrittenColumns, kWrittenColumnCount);
        const DiscTexts texts(fields, today);
        int i = 0;
        while (i < n) {
            execWaiting(c, "BEGIN IMMEDIATE", hooks);
            Transaction t(c, Transaction::Begun);
            if (i == 0 && hooks.newTitle && titleExists(c, fields.title)) {
                if (!hooks.replaceUnfinished || !isUnfinished(c, fields.title)) {
                    out.titleTaken = true;
                    throw DbError(titleTakenMessage());
                }
                removeDisc(c, fields.title);
                out.replaced = true;
            }
            // The disc is marked as under way from its first slice to its last: a write that never ends is
            // known by its mark. Each slice finds its mark still there (nobody removed the disc as
            // unfinished meanwhile).
            if (i == 0)
                out.mark = markWriteBegun(c, fields.title);
            else if (!markWriteSeen(c, out.mark))
                throw DbError(texts::markGone());
            const int end = std::min(n, i + batchSize);
            while (i < end) {
                if (hooks.progress)
                    hooks.progress(i + 1, n);
                insert.row({rows.cellUtf8(i, IncName), view(texts.title), rows.cellUtf8(i, IncPath),
                            rows.cellUtf8(i, IncSize), view(texts.date), rows.cellUtf8(i, IncType),
                            view(texts.dataType), view(texts.comment)});
                if (i == 0)
                    out.firstRowId = c.lastInsertId();
                ++i;
                if (hooks.sliceDone && hooks.sliceDone())
                    break;
            }
            // A stop that comes before this slice's commit is a stop: the slice is rolled back (and the caller
            // removes the slices committed before it).
            if (hooks.stop && hooks.stop()) {
                out.stopped = true;
                if (out.written == 0)
                    out.mark = 0;  // its mark goes with the first slice
                break;
            }
            if (i == n) {
                markWriteEnded(c, out.mark);
                out.mark = 0;
            }
            // A busy COMMIT leaves the transaction open: it is tried again, nothing is dropped.
            execWaiting(c, "COMMIT", hooks);
            t.release();
            out.written = i;
            if (hooks.committed)
                hooks.committed(i);
            if (i < n && hooks.stop && hooks.stop()) {
                out.stopped = true;
                break;
            }
        }
    } catch (const DbError &e) {
        out.failed = true;
        out.error = e.description();
        out.code = e.code();
        if (out.written == 0)
            out.mark = 0;  // rolled back with the first slice
    }
    return out;
}

QStringList discTitles(Connection &c)
{
    // The distinct titles of a big catalogue: from each title straight to the next one through the title
    // index (a few pages per disc), not through every file's entry; a title left NULL is listed as DISTINCT
    // would list it.
    // Ordered outside: a server takes no collation on the column number of a compound statement. A NULL
    // title comes first, as the file orders it (a server puts it last unless told).
    Statement st(c, "SELECT title FROM (WITH RECURSIVE t(title) AS ("
                    " SELECT (SELECT min(titulocd) FROM arquivos)"
                    " UNION ALL"
                    " SELECT (SELECT min(titulocd) FROM arquivos WHERE titulocd > t.title) FROM t"
                    "  WHERE t.title IS NOT NULL)"
                    " SELECT title FROM t WHERE title IS NOT NULL"
                    " UNION ALL SELECT NULL WHERE EXISTS (SELECT 1 FROM arquivos WHERE titulocd IS NULL)) AS titles"
                    " ORDER BY title IS NOT NULL, title COLLATE ptbr");
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

QList<QPair<QString, qint64>> discFileCounts(Connection &c)
{
    Statement st(c, "SELECT titulocd, count(*) FROM arquivos GROUP BY titulocd "
                    "order by titulocd IS NOT NULL, titulocd collate ptbr");
    QList<QPair<QString, qint64>> out;
    while (st.next())
        out.append({st.text(0), st.integer(1)});
    return out;
}

namespace {

// The listed columns, in the file lists' order.
enum ListedColumn : unsigned { Name, Title, Comment, DataType, Media, Path, Size, Date };

// A row of a select * on arquivos in the file lists' column order, with its icon.
struct ListedRow {
    ListedRow(Statement &st, IconCaller caller)
        : columns{st.column("nomearq"),   st.column("titulocd"), st.column("comentarios"), st.column("tipodados"),
                  st.column("tipomidia"), st.column("LocalArq"), st.column("tamanho"),     st.column("criacao")},
          // The icon comes from the name, or on a disc's list from the media type: the cell already read.
          iconFrom(caller == IconCaller::DiscFiles ? Media : Name),
          caller(caller)
    {
    }
    // Appends the statement's current row, unless one of the columns marked in notNull (bit n: ListedColumn
    // n) is NULL; returns whether it did.
    bool append(RowBatch &rows, const Statement &st, unsigned notNull) const
    {
        std::string_view cells[std::extent_v<decltype(columns)>];
        unsigned nulls = 0;
        for (size_t i = 0; i < std::size(columns); ++i) {
            int n = 0;
            const char *p = st.utf8OrNull(columns[i], &n);
            nulls |= unsigned(p == nullptr) << i;
            cells[i] = p ? std::string_view(p, size_t(n)) : std::string_view();
        }
        if (nulls & notNull)
            return false;
        for (const std::string_view cell : cells)
            rows.add(cell);
        rows.endRow(iconOf(cells[iconFrom], caller));
        return true;
    }
    const int columns[8];
    const size_t iconFrom;
    const IconCaller caller;
};

// Appends the rows of a select * on arquivos in the file lists' column order, but those with a NULL in one
// of the columns marked in notNull; tick() runs every 4,096 rows and false from it stops the reading.
// Returns the rows the statement gave.
size_t readRowsInto(RowBatch &rows, Statement &st, IconCaller caller, const ReadTick &tick, unsigned notNull = 0)
{
    const ListedRow listed(st, caller);
    size_t read = 0;
    while (st.next()) {
        ++read;
        if (listed.append(rows, st, notNull) && (rows.size() & 4095) == 0 && tick && !tick())
            break;
    }
    return read;
}

// Two bytes drawn from a row's name and path: a row number the file gave again to a row added since (the
// rows of a removed disc with the highest numbers) is told from the row found (all but one in 65,536). A disc renamed
// or given another comment keeps its rows' marks.
quint16 rowMark(std::string_view name, std::string_view path)
{
    quint32 h = 2166136261u;
    for (const char ch : name)
        h = (h ^ uint8_t(ch)) * 16777619u;
    h = (h ^ 0xFFu) * 16777619u;
    for (const char ch : path)
        h = (h ^ uint8_t(ch)) * 16777619u;
    return quint16(h ^ (h >> 16));
}

// The keys of found rows and, on a file, each row's mark (rowMark).
struct FoundKeys {
    RowKeys keys;
    std::vector<quint16> marks;
};

// Appends the keys (first column) a statement gives and, when it gives them, the marks of the name and
// path (second and third columns); tick() as readRowsInto. Returns the rows read.
size_t readKeysInto(FoundKeys &found, Statement &st, const ReadTick &tick)
{
    const bool marked = st.columnCount() >= 3;
    size_t read = 0;
    while (st.next()) {
        ++read;
        found.keys.append(st.integer(0));
        if (marked) {
            int n = 0, p = 0;
            const char *name = st.utf8OrNull(1, &n);
            const char *path = st.utf8OrNull(2, &p);
            found.marks.push_back(rowMark({name ? name : "", size_t(n)}, {path ? path : "", size_t(p)}));
        }
        if ((found.keys.size() & 4095) == 0 && tick && !tick())
            break;
    }
    return read;
}

RowBatch readRows(Statement &st, IconCaller caller, const ReadTick &tick)
{
    RowBatch rows;
    readRowsInto(rows, st, caller, tick);
    return rows;
}

// Rows a cursor gives per page on a server.
int &cursorPage()
{
    static int rows = 8192;
    return rows;
}

// The connection a server's searches read through, kept between searches: opening one costs the start of a
// session at the server, many times the statement that finds a rare name through the trigram index. It is
// opened again when the catalogue's connection was (another location, or a reconnection).
struct SearchReader {
    Connection connection;
    quint64 generation = 0;
    bool inUse = false;
};

SearchReader &searchReader()
{
    static SearchReader reader;
    return reader;
}

// A pattern the trigram indexes can serve: three characters in a row, none of them a wildcard.
bool trigramHelps(const QString &pattern)
{
    int run = 0;
    for (const QChar ch : pattern) {
        run = (ch == u'%' || ch == u'_') ? 0 : run + 1;
        if (run >= 3)
            return true;
    }
    return false;
}

}  // namespace

void readServerCursor(Connection &c, const std::string &select, const QStringList &values, const PageReader &read,
                      const ReadTick &tick, const std::vector<std::string> &settings)
{
    SearchReader &kept = searchReader();
    // A search begun while another one reads (from another window) gets a connection of its own.
    std::optional<Connection> own;
    Connection *reader = &kept.connection;
    if (kept.inUse) {
        reader = &own.emplace();
        reader->open(c.path(), {});
    } else if (!kept.connection.isOpen() || !kept.connection.healthy() || kept.connection.path() != c.path() ||
               kept.generation != c.generation()) {
        kept.connection.close();
        kept.connection.open(c.path(), {});
        kept.generation = c.generation();
    }
    bool stopped = false;
    const ReadTick once = [&] {
        stopped = stopped || (tick && !tick());
        return !stopped;
    };
    struct Use {
        SearchReader &kept;
        Connection *reader;
        bool shared;
        ~Use()
        {
            reader->setWaiting({});
            // The cursor and its transaction end here, whatever happened; a connection that cannot end them
            // is not used again.
            try {
                if (reader->isOpen() && reader->inTransaction())
                    reader->exec("ROLLBACK");
            } catch (const DbError &) {
                reader->close();
            }
            if (shared)
                kept.inUse = false;
        }
    } use{kept, reader, !own};
    if (!own)
        kept.inUse = true;
    reader->setWaiting(once);
    const quint64 generation = c.generation();
    try {
        reader->exec("BEGIN READ ONLY");
        // Every page is read: plan for the whole result, not for its first rows.
        reader->exec("SET LOCAL cursor_tuple_fraction = 1");
        for (const std::string &setting : settings)
            reader->exec(setting.c_str());
        Statement declare(*reader, ("DECLARE busca NO SCROLL CURSOR FOR " + select).c_str());
        for (int i = 0; i < values.size(); ++i)
            declare.bind(i + 1, values.at(i));
        declare.run();
        const int pageRows = cursorPage();
        const std::string fetch = "FETCH " + std::to_string(pageRows) + " FROM busca";
        Statement page(*reader, fetch.c_str());
        // The catalogue opened again elsewhere meanwhile: what follows is not this search's.
        while (read(page, once) == size_t(pageRows) && once() && c.generation() == generation)
            page.reset();
    } catch (const DbError &e) {
        if (!stopped)
            throw;
        qCDebug(zelData) << "reading stopped at the server:" << e.description();
    }
}

namespace {

// A pattern without three plain characters in a row gets nothing from the trigram indexes but a scan of a
// whole index: reading the table is quicker.
std::vector<std::string> searchSettings(const QStringList &patterns)
{
    std::vector<std::string> settings;
    if (!patterns.isEmpty() && std::none_of(patterns.begin(), patterns.end(), trigramHelps))
        settings.emplace_back("SET LOCAL enable_bitmapscan = off");
    return settings;
}

// On a server: one statement (the patterns bound in order) read through a cursor, page by page, on a
// connection of its own (readServerCursor).
RowBatch readThroughCursor(Connection &c, const std::string &select, const QStringList &patterns, IconCaller caller,
                           const ReadTick &tick, unsigned notNull = 0)
{
    RowBatch rows;
    readServerCursor(
        c, select, patterns,
        [&](Statement &page, const ReadTick &once) { return readRowsInto(rows, page, caller, once, notNull); }, tick,
        searchSettings(patterns));
    return rows;
}

// The same, appending the rows' keys to found.
void readKeysThroughCursor(Connection &c, const std::string &select, const QStringList &patterns, FoundKeys &found,
                           const ReadTick &tick)
{
    readServerCursor(
        c, select, patterns, [&](Statement &page, const ReadTick &once) { return readKeysInto(found, page, once); },
        tick, searchSettings(patterns));
}

}  // namespace

RowBatch discFiles(Connection &c, const QString &title, const ReadTick &tick)
{
    // The list shows the stored titles, and titles are unique ignoring letter case: the stored title matched
    // exactly finds the same rows, through the title index.
    // In the order the files were stored (the file gives it through the title index for free).
    Statement st(c, "select * from arquivos where titulocd = ? order by rowid");
    st.bind(1, title);
    return readRows(st, IconCaller::DiscFiles, tick);
}

RowBatch allFiles(Connection &c, const ReadTick &tick)
{
    if (c.isServer() && tick)
        return readThroughCursor(c, "SELECT * FROM arquivos ORDER BY rowid", {}, IconCaller::ShowAll, tick);
    // No count first: on a cold file it reads the whole title index (0.13 s at a million rows), more than
    // the list's regrowing costs.
    c.fitCache();
    // Room for every row at once, from the row numbers' span (two steps down the table's tree; exact unless
    // rows were removed), so the row list is not copied as it grows.
    const auto [first, last] = rowNumberSpan(c);
    Statement st(c, "SELECT * FROM arquivos ORDER BY rowid");
    RowBatch rows;
    if (last >= first)
        rows.reserve(size_t(std::min<quint64>(quint64(last) - quint64(first) + 1, 16 * 1024 * 1024)));
    readRowsInto(rows, st, IconCaller::ShowAll, tick);
    return rows;
}

bool Criteria::empty() const
{
    return title.trimmed().isEmpty() && comment.trimmed().isEmpty() && name.trimmed().isEmpty() &&
           dataType.trimmed().isEmpty();
}

namespace {

// The conditions of a search, the patterns they bind in order, and the fields left empty.
struct SearchWhere {
    explicit SearchWhere(const Criteria &k)
    {
        // Contains: the typed text between wildcards; a "%" or "_" the user typed stays a wildcard. A field
        // left empty is no condition (its "%%" matched every text, never a NULL).
        const struct {
            const char *column;
            ListedColumn listed;
            const QString &typed;
        } fields[] = {{"titulocd", Title, k.title},
                      {"comentarios", Comment, k.comment},
                      {"nomearq", Name, k.name},
                      {"tipodados", DataType, k.dataType}};
        // Only the typed texts are conditions of the statement. A NULL in a field left empty still excludes
        // the row, as "%%" did: that is checked on the rows the statement gives, whose columns are read
        // anyway (or, where only keys are read, by the statement: nullConditions).
        std::vector<std::string> conditions;
        for (const auto &field : fields) {
            if (field.typed.isEmpty()) {
                notNull |= 1u << field.listed;
                nullConditions += std::string(" AND ") + field.column + " IS NOT NULL";
                continue;
            }
            conditions.push_back(std::string("(") + field.column + " like ?)");
            patterns << QStringLiteral("%") + field.typed + QStringLiteral("%");
        }
        if (conditions.empty())
            conditions.emplace_back("1 = 1");  // nothing typed: every row whose four fields are not NULL
        for (size_t i = 0; i < conditions.size(); ++i)
            where += (i > 0 ? " AND " : "") + conditions[i];
    }
    std::string where;
    std::string nullConditions;
    QStringList patterns;
    unsigned notNull = 0;
};

// A search that finds little steps once through the whole table: read in slices of row numbers (the
// table's own order, so the same rows in the same order), events run between slices, when no statement is
// open, and "Cancelar" is answered within a slice. readSlice(statement, tick) reads one slice's statement,
// bound.
void searchInSlices(Connection &c, const std::string &select, const std::string &where, const QStringList &patterns,
                    const ReadTick &tick, const std::function<void(Statement &, const ReadTick &)> &readSlice)
{
    const auto [first, last] = rowNumberSpan(c);
    if (last < first)
        return;
    const quint64 generation = c.generation();
    Statement st(c, (select + " FROM arquivos WHERE rowid BETWEEN ? AND ? AND " + where + " ORDER BY rowid").c_str());
    // About 65,536 rows a slice; row numbers far apart (rows removed, or written by another program) make the
    // slices wider, never more than 4,096 of them.
    const quint64 span = quint64(last) - quint64(first);
    const quint64 slice = std::max<quint64>(65536, span / 4096 + 1);
    for (qint64 from = first;;) {
        const qint64 to = quint64(last) - quint64(from) < slice ? last : qint64(quint64(from) + slice - 1);
        st.reset();
        st.bind(1, from).bind(2, to);
        for (int i = 0; i < patterns.size(); ++i)
            st.bind(i + 3, patterns.at(i));
        bool stopped = false;
        readSlice(st, [&] {
            stopped = !tick();
            return !stopped;
        });
        st.reset();
        // The catalogue opened again on another file meanwhile: its rows are not this search's.
        if (to == last || stopped || !tick() || c.generation() != generation)
            break;
        from = to + 1;
    }
}

}  // namespace

RowBatch searchFiles(Connection &c, const Criteria &k, const ReadTick &tick)
{
    const SearchWhere w(k);
    c.fitCache();
    RowBatch rows;
    if (!tick) {
        Statement st(c, ("SELECT * FROM arquivos WHERE " + w.where + " ORDER BY rowid").c_str());
        for (int i = 0; i < w.patterns.size(); ++i)
            st.bind(i + 1, w.patterns.at(i));
        readRowsInto(rows, st, IconCaller::Search, tick, w.notNull);
        return rows;
    }
    if (c.isServer())
        return readThroughCursor(c, "SELECT * FROM arquivos WHERE " + w.where + " ORDER BY rowid", w.patterns,
                                 IconCaller::Search, tick, w.notNull);
    searchInSlices(c, "SELECT *", w.where, w.patterns, tick, [&](Statement &st, const ReadTick &sliceTick) {
        readRowsInto(rows, st, IconCaller::Search, sliceTick, w.notNull);
    });
    return rows;
}

// ---- Lists read on demand -------------------------------------------------------

namespace {

// The rows of a list by their keys, a page at a time, from the catalogue's connection. Made before its keys
// are read (into found()), so that a write meanwhile is noticed; finish() once they are all in.
class FoundRows {
public:
    FoundRows(Connection &c, std::function<void()> changed)
        : m_c(c), m_generation(c.generation()), m_location(c.path()), m_changed(std::move(changed))
    {
        m_dataVersion = dataVersion();
    }
    FoundKeys &found() { return m_found; }
    // While the keys are read: the rows expected, those read and the row numbers from the last one read to
    // last (an upper bound, exact unless rows were removed).
    void expect(qint64 first, qint64 last)
    {
        m_first = first;
        m_last = last;
    }
    void finish()
    {
        m_reading = false;
        m_found.keys.squeeze();
        m_found.marks.shrink_to_fit();
#ifdef Q_OS_LINUX
        // The room the keys grew through goes back to the system now, not at some later free.
        ::malloc_trim(0);
#endif
    }
    size_t ready() const { return m_found.keys.size(); }
    // While the keys are read: those read, and the row numbers left past the last one read (exact unless rows
    // were removed), at most kMostAhead of them: a row number written far off by another program makes the list
    // expect no trillion rows (it then grows as they come).
    size_t count() const
    {
        const size_t read = m_found.keys.size();
        if (!m_reading || m_last < m_first)
            return read;
        const qint64 from = read == 0 ? m_first - 1 : m_lastRead;
        return read + (m_last > from ? size_t(std::min<quint64>(quint64(m_last) - quint64(from), kMostAhead)) : 0);
    }
    void noteRead() { m_lastRead = m_found.keys.size() > 0 ? m_found.keys.at(m_found.keys.size() - 1) : 0; }

    void read(size_t first, size_t n, RowBatch &out)
    {
        const RowKeys &keys = m_found.keys;
        keys.read(first, n, m_page);
        n = m_page.size();
        if (n == 0)
            return;
        m_whole = true;
        // A server's connection that broke (or was closed for it) gives empty rows for now, said once; they are
        // read again once it is made again. A server gives no row number twice: the keys hold on a new
        // connection to the same server.
        if (m_c.isServer() ? !m_c.healthy() : (!m_c.isOpen() && isServerLocation(m_location))) {
            lost(out, n);
            return;
        }
        if (m_c.isServer() && m_c.path() == m_location)
            m_generation = m_c.generation();
        // The catalogue opened again elsewhere (another file or server): these keys are not its rows.
        if (!m_c.isOpen() || m_c.generation() != m_generation) {
            tell();
            return;
        }
        try {
            // Another connection wrote to the file since the keys were read: a removed disc's row numbers may
            // have gone to rows added since. The rows are still read by key, and the list says it is out of date.
            if (dataVersion() != m_dataVersion)
                tell();
            const qint64 low = m_page.front(), high = m_page.back();
            // Keys close together are read as one range of the table; keys far apart one by one.
            const bool range = quint64(high) - quint64(low) < 4 * n + 64;
            std::string sql = "SELECT rowid AS zel_chave, * FROM arquivos WHERE rowid ";
            if (range) {
                sql += "BETWEEN ? AND ?";
            } else {
                sql += "IN (?";
                for (size_t i = 1; i < n; ++i)
                    sql += ", ?";
                sql += ")";
            }
            sql += " ORDER BY rowid";
            Statement st(m_c, sql.c_str());
            if (range) {
                st.bind(1, low).bind(2, high);
            } else {
                for (size_t i = 0; i < n; ++i)
                    st.bind(int(i) + 1, m_page[i]);
            }
            const ListedRow listed(st, IconCaller::Search);
            const std::vector<quint16> &marks = m_found.marks;
            size_t k = 0;
            bool missing = false;
            while (k < n && st.next()) {
                const qint64 key = st.integer(0);
                for (; k < n && m_page[k] < key; ++k) {
                    emptyRow(out);
                    missing = true;
                }
                if (k < n && m_page[k] == key) {
                    if (marks.empty() || marks[first + k] == markOf(st, listed))
                        listed.append(out, st, 0);
                    else
                        emptyRow(out), missing = true;  // not the row found under this number
                    ++k;
                }
            }
            if (k < n)
                missing = true;  // the model gives the rows left empty cells
            if (missing)
                tell();
            m_lostTold = false;
        } catch (const DbError &e) {
            qCInfo(zelData).noquote() << "rows of a found list not read:" << e.description();
            if (m_c.isServer() && !m_c.healthy()) {
                out.clear();
                lost(out, n);
            } else {
                tell();
            }
        }
    }
    bool lastReadWhole() const { return m_whole; }

private:
    static quint16 markOf(const Statement &st, const ListedRow &listed)
    {
        int n = 0, p = 0;
        const char *name = st.utf8OrNull(listed.columns[Name], &n);
        const char *path = st.utf8OrNull(listed.columns[Path], &p);
        return rowMark({name ? name : "", size_t(n)}, {path ? path : "", size_t(p)});
    }
    qint64 dataVersion()
    {
        if (m_c.isServer())
            return 0;  // a server gives no row number twice
        Statement st(m_c, "PRAGMA data_version");
        return st.next() ? st.integer(0) : 0;
    }
    static void emptyRow(RowBatch &out)
    {
        for (size_t i = 0; i < std::size(kListedColumns); ++i)
            out.add(std::string_view());
        out.endRow(0);
    }
    // The rows asked for could not be reached: given empty, not kept, and the list told once until a read
    // reaches them again.
    void lost(RowBatch &out, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            emptyRow(out);
        m_whole = false;
        if (m_lostTold)
            return;
        m_lostTold = true;
        if (m_changed)
            m_changed();
    }
    void tell()
    {
        if (m_told)
            return;
        m_told = true;
        if (m_changed)
            m_changed();
    }
    static constexpr ListedColumn kListedColumns[] = {Name, Title, Comment, DataType, Media, Path, Size, Date};
    static constexpr size_t kMostAhead = size_t(1) << 24;
    Connection &m_c;
    quint64 m_generation;
    const QString m_location;
    FoundKeys m_found;
    std::function<void()> m_changed;
    qint64 m_dataVersion = 0;
    bool m_told = false;
    bool m_lostTold = false;
    bool m_whole = true;
    bool m_reading = true;
    qint64 m_first = 1, m_last = 0, m_lastRead = 0;
    std::vector<qint64> m_page;
};

// A list's hold on found rows that may still be being read.
class SharedRows final : public RowSource {
public:
    explicit SharedRows(std::shared_ptr<FoundRows> rows) : m_rows(std::move(rows)) {}
    size_t count() const override { return m_rows->count(); }
    size_t ready() const override { return m_rows->ready(); }
    void read(size_t first, size_t n, RowBatch &out) override { m_rows->read(first, n, out); }
    bool lastReadWhole() const override { return m_rows->lastReadWhole(); }

private:
    std::shared_ptr<FoundRows> m_rows;
};

}  // namespace

std::unique_ptr<RowSource> allFilesOnDemand(Connection &c, const ReadTick &tick, std::function<void()> changed,
                                            const std::function<void(std::unique_ptr<RowSource>)> &shown)
{
    auto rows = std::make_shared<FoundRows>(c, std::move(changed));
    FoundKeys &found = rows->found();
    const auto [first, last] = rowNumberSpan(c);
    rows->expect(first, last);
    // The list is handed over once its first rows are read; from then on, each tick tells how far the keys got.
    bool handed = false;
    const ReadTick reading = [&]() -> bool {
        rows->noteRead();
        if (shown && !handed) {
            handed = true;
            shown(std::make_unique<SharedRows>(rows));
        }
        return !tick || tick();
    };
    if (c.isServer()) {
        readKeysThroughCursor(c, "SELECT rowid FROM arquivos ORDER BY rowid", {}, found, reading);
    } else {
        // Room for every key at once, from the row numbers' span (exact unless rows were removed), so the
        // keys are not copied as they grow.
        const size_t room = last >= first
                                ? size_t(std::min<quint64>(quint64(last) - quint64(first) + 1, 64 * 1024 * 1024))
                                : 0;
        found.keys.reserve(room);
        found.marks.reserve(room);
        // In slices of row numbers, the statement reset between them, as a search reads: no read lock is
        // held on the file for the whole reading, so another program's write gets in between two slices.
        searchInSlices(c, "SELECT rowid, nomearq, LocalArq", "1", {},
                       tick || shown ? reading : ReadTick([] { return true; }),
                       [&](Statement &st, const ReadTick &sliceTick) { readKeysInto(found, st, sliceTick); });
    }
    rows->finish();
    return std::make_unique<SharedRows>(rows);
}

std::unique_ptr<RowSource> searchFilesOnDemand(Connection &c, const Criteria &k, const ReadTick &tick,
                                               std::function<void()> changed)
{
    const SearchWhere w(k);
    const std::string where = w.where + w.nullConditions;
    c.fitCache();
    auto rows = std::make_shared<FoundRows>(c, std::move(changed));
    FoundKeys &found = rows->found();
    if (c.isServer()) {
        readKeysThroughCursor(c, "SELECT rowid FROM arquivos WHERE " + where + " ORDER BY rowid", w.patterns, found,
                              tick ? tick : ReadTick([] { return true; }));
    } else if (!tick) {
        Statement st(c, ("SELECT rowid, nomearq, LocalArq FROM arquivos WHERE " + where + " ORDER BY rowid").c_str());
        for (int i = 0; i < w.patterns.size(); ++i)
            st.bind(i + 1, w.patterns.at(i));
        readKeysInto(found, st, tick);
    } else {
        searchInSlices(c, "SELECT rowid, nomearq, LocalArq", where, w.patterns, tick,
                       [&](Statement &st, const ReadTick &sliceTick) { readKeysInto(found, st, sliceTick); });
    }
    rows->finish();
    return std::make_unique<SharedRows>(rows);
}

void setServerPageRows(int rows) { cursorPage() = std::max(rows, 1); }

int removeWrittenRows(Connection &c, const QString &title, qint64 firstRowId)
{
    Statement st(c, "DELETE FROM arquivos WHERE titulocd = ? AND rowid >= ?");
    st.bind(1, title).bind(2, firstRowId);
    st.run();
    return c.changes();
}

int rewriteDisc(Connection &c, const QString &oldTitle, const DiscFields &fields)
{
    // The write lock first (BEGIN IMMEDIATE): the new title is checked where no other computer can take it
    // meanwhile.
    Transaction t(c);
    // An include of the new title takes this lock too: one of the two waits for the other, and the title is
    // checked once the other has committed.
    lockTitle(c, fields.title);
    if (fields.title != oldTitle && titleExists(c, fields.title, oldTitle))
        throw DbError(titleTakenMessage());
    Statement st(c, "UPDATE arquivos SET titulocd = ?, tipodados = ?, comentarios = ? WHERE titulocd = ?");
    st.bindAll(fields.title, fields.dataType, fields.comment, oldTitle);
    st.run();
    const int changed = c.changes();
    if (hasCatalogueTable(c, "discos_em_gravacao")) {
        Statement marks(c, "UPDATE discos_em_gravacao SET titulocd = ? WHERE titulocd = ?");
        marks.bind(1, fields.title).bind(2, oldTitle).run();
    }
    t.commit();
    return changed;
}

int removeDisc(Connection &c, const QString &title)
{
    // The rows and the marks of a write under way go together.
    std::optional<Transaction> t;
    if (!c.inTransaction())
        t.emplace(c);
    Statement st(c, "DELETE FROM arquivos WHERE titulocd = ?");
    st.bind(1, title);
    st.run();
    const int removed = c.changes();
    forgetMarks(c, title);
    if (t)
        t->commit();
    return removed;
}

}  // namespace zel::discs
