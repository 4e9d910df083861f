#include "discs/discstore.h"

#include "common/listmodel.h"
#include "data/copyin.h"
#include "data/database.h"
#include "discs/filetypes.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <iterator>
#include <string>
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

bool titleExists(Connection &c, const QString &title, const QString &exceptTitle)
{
    if (exceptTitle.isNull()) {
        const std::string sql = std::string("SELECT titulocd FROM arquivos WHERE (titulocd like ?") + kLikeEscape +
                                ") limit 1";
        Statement st(c, sql.c_str());
        st.bind(1, likeLiteral(title));
        return st.next();
    }
    const std::string sql = std::string("SELECT titulocd FROM arquivos WHERE (titulocd like ?") + kLikeEscape +
                            ") AND titulocd <> ? limit 1";
    Statement st(c, sql.c_str());
    st.bindAll(likeLiteral(title), exceptTitle);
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
            Statement lock(c, "SELECT pg_advisory_xact_lock(hashtext(lower(?)))");
            lock.bind(1, texts.title).run();
            if (hooks.newTitle && titleExists(c, fields.title)) {
                out.titleTaken = true;
                throw DbError(titleTakenMessage());
            }
            CopyIn copy(c, "arquivos",
                        "nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios");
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
        Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                        "comentarios) VALUES (?,?,?,?,?,?,?,?)");
        const DiscTexts texts(fields, today);
        auto cell = [&](int row, int column) {
            const std::string_view v = rows.cellUtf8(row, column);
            return QByteArray::fromRawData(v.data(), qsizetype(v.size()));
        };
        int i = 0;
        while (i < n) {
            execWaiting(c, "BEGIN IMMEDIATE", hooks);
            Transaction t(c, Transaction::Begun);
            if (i == 0 && hooks.newTitle && titleExists(c, fields.title)) {
                out.titleTaken = true;
                throw DbError(titleTakenMessage());
            }
            const int end = std::min(n, i + batchSize);
            while (i < end) {
                if (hooks.progress)
                    hooks.progress(i + 1, n);
                st.bind(1, cell(i, IncName)).bind(2, texts.title).bind(3, cell(i, IncPath)).bind(4, cell(i, IncSize));
                st.bind(5, texts.date).bind(6, cell(i, IncType)).bind(7, texts.dataType).bind(8, texts.comment);
                st.run();
                st.reset();
                if (i == 0)
                    out.firstRowId = c.lastInsertId();
                ++i;
                if (hooks.sliceDone && hooks.sliceDone())
                    break;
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

// Appends the rows of a select * on arquivos in the file lists' column order, but those with a NULL in one
// of the columns marked in notNull (bit n: ListedColumn n); tick() runs every 4,096 rows and false from it
// stops the reading. Returns the rows the statement gave.
size_t readRowsInto(RowBatch &rows, Statement &st, IconCaller caller, const ReadTick &tick, unsigned notNull = 0)
{
    const int name = st.column("nomearq"), title = st.column("titulocd"), comment = st.column("comentarios"),
              dataType = st.column("tipodados"), media = st.column("tipomidia"), path = st.column("LocalArq"),
              size = st.column("tamanho"), date = st.column("criacao");
    const int columns[] = {name, title, comment, dataType, media, path, size, date};
    // The icon comes from the name, or on a disc's list from the media type: the cell already read.
    const size_t iconFrom = caller == IconCaller::DiscFiles ? Media : Name;
    std::string_view cells[std::size(columns)];
    size_t read = 0;
    while (st.next()) {
        ++read;
        unsigned nulls = 0;
        for (size_t i = 0; i < std::size(columns); ++i) {
            int n = 0;
            const char *p = st.utf8OrNull(columns[i], &n);
            nulls |= unsigned(p == nullptr) << i;
            cells[i] = p ? std::string_view(p, size_t(n)) : std::string_view();
        }
        if (nulls & notNull)
            continue;
        for (const std::string_view cell : cells)
            rows.add(cell);
        rows.endRow(iconOf(cells[iconFrom], caller));
        if ((rows.size() & 4095) == 0 && tick && !tick())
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

// On a server: one statement (the patterns bound in order) read through a cursor, page by page, on a
// connection of its own (readServerCursor).
RowBatch readThroughCursor(Connection &c, const std::string &select, const QStringList &patterns, IconCaller caller,
                           const ReadTick &tick, unsigned notNull = 0)
{
    // A pattern without three plain characters in a row gets nothing from the trigram indexes but a scan
    // of a whole index: reading the table is quicker.
    std::vector<std::string> settings;
    if (!patterns.isEmpty() && std::none_of(patterns.begin(), patterns.end(), trigramHelps))
        settings.emplace_back("SET LOCAL enable_bitmapscan = off");
    RowBatch rows;
    readServerCursor(
        c, select, patterns,
        [&](Statement &page, const ReadTick &once) { return readRowsInto(rows, page, caller, once, notNull); }, tick,
        settings);
    return rows;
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
    Statement span(c, "SELECT (SELECT max(rowid) FROM arquivos) - (SELECT min(rowid) FROM arquivos) + 1");
    const qint64 expected = span.next() && !span.isNull(0) ? span.integer(0) : 0;
    span.reset();
    Statement st(c, "SELECT * FROM arquivos ORDER BY rowid");
    RowBatch rows;
    rows.reserve(size_t(std::clamp<qint64>(expected, 0, 16 * 1024 * 1024)));
    readRowsInto(rows, st, IconCaller::ShowAll, tick);
    return rows;
}

bool Criteria::empty() const
{
    return title.trimmed().isEmpty() && comment.trimmed().isEmpty() && name.trimmed().isEmpty() &&
           dataType.trimmed().isEmpty();
}

RowBatch searchFiles(Connection &c, const Criteria &k, const ReadTick &tick)
{
    // Contains: the typed text between wildcards; a "%" or "_" the user typed stays a wildcard. A field left
    // empty is no condition (its "%%" matched every text, never a NULL).
    const struct {
        const char *column;
        ListedColumn listed;
        const QString &typed;
    } fields[] = {{"titulocd", Title, k.title},
                  {"comentarios", Comment, k.comment},
                  {"nomearq", Name, k.name},
                  {"tipodados", DataType, k.dataType}};
    // Only the typed texts are conditions of the statement. A NULL in a field left empty still excludes the
    // row, as "%%" did: that is checked on the rows the statement gives, whose columns are read anyway.
    std::vector<std::string> conditions;
    QStringList patterns;
    unsigned notNull = 0;
    for (const auto &field : fields) {
        if (field.typed.isEmpty()) {
            notNull |= 1u << field.listed;
            continue;
        }
        conditions.push_back(std::string("(") + field.column + " like ?)");
        patterns << QStringLiteral("%") + field.typed + QStringLiteral("%");
    }
    if (conditions.empty())
        conditions.emplace_back("1 = 1");  // nothing typed: every row whose four fields are not NULL
    std::string where;
    for (size_t i = 0; i < conditions.size(); ++i)
        where += (i > 0 ? " AND " : "") + conditions[i];
    c.fitCache();
    if (!tick) {
        Statement st(c, ("SELECT * FROM arquivos WHERE " + where + " ORDER BY rowid").c_str());
        for (int i = 0; i < patterns.size(); ++i)
            st.bind(i + 1, patterns.at(i));
        RowBatch rows;
        readRowsInto(rows, st, IconCaller::Search, tick, notNull);
        return rows;
    }
    if (c.isServer())
        return readThroughCursor(c, "SELECT * FROM arquivos WHERE " + where + " ORDER BY rowid", patterns,
                                 IconCaller::Search, tick, notNull);
    // A search that finds little steps once through the whole table: read in slices of row numbers (the
    // table's own order, so the same rows in the same order), events run between slices, when no statement is
    // open, and "Cancelar" is answered within a slice.
    // Each in its own subquery: together in one they would cost a pass over the table.
    Statement bounds(c, "SELECT (SELECT min(rowid) FROM arquivos), (SELECT max(rowid) FROM arquivos)");
    if (!bounds.next() || bounds.isNull(0))
        return {};
    const qint64 first = bounds.integer(0), last = bounds.integer(1);
    bounds.reset();
    const quint64 generation = c.generation();
    Statement st(c, ("SELECT * FROM arquivos WHERE rowid BETWEEN ? AND ? AND " + where + " ORDER BY rowid").c_str());
    RowBatch rows;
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
        readRowsInto(
            rows, st, IconCaller::Search,
            [&] {
                stopped = !tick();
                return !stopped;
            },
            notNull);
        st.reset();
        // The catalogue opened again on another file meanwhile: its rows are not this search's.
        if (to == last || stopped || !tick() || c.generation() != generation)
            break;
        from = to + 1;
    }
    return rows;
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
    if (fields.title != oldTitle && titleExists(c, fields.title, oldTitle))
        throw DbError(titleTakenMessage());
    Statement st(c, "UPDATE arquivos SET titulocd = ?, tipodados = ?, comentarios = ? WHERE titulocd = ?");
    st.bindAll(fields.title, fields.dataType, fields.comment, oldTitle);
    st.run();
    const int changed = c.changes();
    t.commit();
    return changed;
}

int removeDisc(Connection &c, const QString &title)
{
    Statement st(c, "DELETE FROM arquivos WHERE titulocd = ?");
    st.bind(1, title);
    st.run();
    return c.changes();
}

}  // namespace zel::discs
