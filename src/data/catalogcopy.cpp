#include "data/catalogcopy.h"
#include "data/catalogversion.h"

#include "data/catalog.h"
#include "data/copyin.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/serverdialect.h"
#include "data/storedname.h"

#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace zel {
namespace {

// Rows read from the source per statement: each page is read whole before it is written.
constexpr int kPageRows = 20000;

bool hasColumn(const CatalogueTable &t, std::string_view name)
{
    for (const char *c : t.columns)
        if (sameName(c, name))
            return true;
    return false;
}

// The key that orders a table's rows as they were added: the item's code where the table has one, the row
// number (the server's identity key) elsewhere.
std::string keyOf(const CatalogueTable &t) { return hasColumn(t, "código") ? "\"código\"" : "rowid"; }

// The table's columns for a statement; a name beyond ASCII is quoted (unquoted, the server would fold the
// others' letter case as the catalogue's schema did when it made them).
std::string columnList(const CatalogueTable &t)
{
    std::string out;
    for (const char *c : t.columns) {
        if (!out.empty())
            out += ", ";
        const std::string_view name(c);
        const bool ascii = std::all_of(name.begin(), name.end(), [](char ch) { return (unsigned char)ch < 0x80; });
        out += ascii ? std::string(name) : "\"" + std::string(name) + "\"";
    }
    return out;
}

// A text as the server takes it: valid UTF-8 without NUL. A file written by another program may hold
// other bytes; they are stored as the lists show them (\xHH).
std::string_view serverText(std::string_view v, std::string &buffer)
{
    bool plain = true;
    for (const char ch : v)
        if ((unsigned char)ch >= 0x80 || ch == '\0') {
            plain = false;
            break;
        }
    if (plain ||
        (v.find('\0') == std::string_view::npos && QUtf8StringView(v.data(), qsizetype(v.size())).isValidUtf8()))
        return v;
    buffer = displayName(v);
    for (size_t at = buffer.find('\0'); at != std::string::npos; at = buffer.find('\0', at))
        buffer.replace(at, 1, "\\x00");
    return buffer;
}

// A read of every table from one snapshot of the source, ended (never committed) when it goes.
class Snapshot {
public:
    explicit Snapshot(Connection &c) : m_conn(c)
    {
        m_conn.exec(c.isServer() ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN");
    }
    ~Snapshot()
    {
        try {
            if (m_conn.isOpen() && m_conn.inTransaction())
                m_conn.exec("ROLLBACK");
        } catch (const DbError &e) {
            qCWarning(zelData) << "ending the copy's read failed, carrying on:" << e.description();
        }
    }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    Connection &m_conn;
};

qint64 total(const TableCounts &counts)
{
    qint64 sum = 0;
    for (const qint64 n : counts)
        sum += n;
    return sum;
}

// Copies one table's rows, page by page in the key's order.
void copyTable(Connection &from, Connection &to, const CatalogueTable &t, qint64 &copied, qint64 all,
               const CopyProgress &progress)
{
    const std::string columns = columnList(t);
    const std::string key = keyOf(t);
    const int n = int(t.columns.size());
    const std::string select = "SELECT " + key + ", " + columns + " FROM " + t.name + " WHERE " + key +
                               " > ? ORDER BY " + key + " LIMIT " + std::to_string(kPageRows);
    Statement page(from, select.c_str());

    std::optional<CopyIn> copy;
    std::optional<Statement> insert;
    if (to.isServer()) {
        copy.emplace(to, t.name, columns.c_str());
    } else {
        std::string sql = "INSERT INTO " + std::string(t.name) + " (" + columns + ") VALUES (";
        for (int i = 0; i < n; ++i)
            sql += i ? ", ?" : "?";
        insert.emplace(to, (sql + ")").c_str());
    }
    std::vector<std::optional<std::string_view>> cells(static_cast<size_t>(n));
    std::vector<std::string> buffers(static_cast<size_t>(n));
    for (qint64 after = LLONG_MIN;;) {
        page.reset();
        page.bind(1, after);
        int rows = 0;
        while (page.next()) {
            ++rows;
            after = page.integer(0);
            for (int i = 0; i < n; ++i) {
                int bytes = 0;
                const char *p = page.utf8OrNull(i + 1, &bytes);
                if (!p)
                    cells[size_t(i)].reset();
                else if (copy)
                    cells[size_t(i)] = serverText(std::string_view(p, size_t(bytes)), buffers[size_t(i)]);
                else
                    cells[size_t(i)] = std::string_view(p, size_t(bytes));
            }
            if (copy) {
                copy->row(cells);
            } else {
                insert->reset();
                for (int i = 0; i < n; ++i) {
                    if (cells[size_t(i)])
                        insert->bind(i + 1, QByteArray::fromRawData(cells[size_t(i)]->data(),
                                                                    qsizetype(cells[size_t(i)]->size())));
                    else
                        insert->bindNull(i + 1);
                }
                insert->run();
            }
        }
        copied += rows;
        if (copy)
            copy->send();
        if (progress)
            progress(copied, all);
        if (rows < kPageRows)
            break;
    }
    if (copy)
        copy->finish();
}

bool sameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                       std::filesystem::path(QFile::encodeName(b).toStdString()), ec) &&
           !ec;
}

}  // namespace

TableCounts countRows(Connection &c)
{
    TableCounts counts{};
    const auto tables = catalogueTables();
    for (size_t i = 0; i < tables.size() && i < counts.size(); ++i) {
        Statement st(c, (std::string("SELECT count(*) FROM ") + tables[i].name).c_str());
        counts[i] = st.next() ? st.integer(0) : 0;
    }
    return counts;
}

QString describeCounts(const TableCounts &c)
{
    const qint64 lookups = c[3] + c[4] + c[5] + c[6] + c[7] + c[8] + c[9];
    return QStringLiteral("%1 %2 de cd/dvd/vhs, %3 %4, %5 %6 de cd/dvd e %7 %8 nas listas")
        .arg(c[0])
        .arg(c[0] == 1 ? QStringLiteral("item") : QStringLiteral("itens"))
        .arg(c[1])
        .arg(c[1] == 1 ? QStringLiteral("livro") : QStringLiteral("livros"))
        .arg(c[2])
        .arg(c[2] == 1 ? QStringLiteral("arquivo") : QStringLiteral("arquivos"))
        .arg(lookups)
        .arg(lookups == 1 ? QStringLiteral("nome") : QStringLiteral("nomes"));
}

TableCounts copyCatalogueRows(Connection &from, Connection &to, CopyInto mode, const CopyProgress &progress)
{
    const auto tables = catalogueTables();
    // The write lock of the destination first: on a server, other computers' writes wait for the copy's end
    // and their reads go on; a file takes its write lock at the transaction's start.
    Transaction written(to);
    if (to.isServer()) {
        std::string names;
        for (const CatalogueTable &t : tables)
            names += (names.empty() ? "" : ", ") + std::string(t.name);
        to.exec(("LOCK TABLE " + names + " IN EXCLUSIVE MODE").c_str());
    }
    if (mode == CopyInto::EmptyCatalogue) {
        const TableCounts there = countRows(to);
        if (total(there) > 0)
            throw DbError(QStringLiteral("o catálogo de destino não está vazio (tem %1); nada foi copiado.")
                              .arg(describeCounts(there)),
                          kDestinationNotEmpty);
    } else {
        for (const CatalogueTable &t : tables)
            to.exec((std::string("DELETE FROM ") + t.name).c_str());
    }
    const bool marks = hasCatalogueTable(to, "discos_em_gravacao");
    if (marks)
        to.exec("DELETE FROM discos_em_gravacao");

    // Into an empty server catalogue, the trigram indexes are made once over every row instead of row by row
    // (the copy of a million files takes about two thirds of the time): dropped here, made again before the
    // commit. Not on a restore: dropping an index would keep other computers' reads waiting.
    QList<QByteArray> remake;
    if (to.isServer() && mode == CopyInto::EmptyCatalogue) {
        Statement gin(to, "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() AND "
                          "tablename = 'arquivos' AND indexdef like '% USING gin %'");
        QList<QByteArray> names;
        while (gin.next()) {
            names << QByteArray(gin.utf8(0));
            remake << QByteArray(gin.utf8(1));
        }
        for (QByteArray name : names)
            to.exec(("DROP INDEX \"" + name.replace('"', "\"\"") + '"').constData());
    }

    Snapshot read(from);
    const TableCounts counts = countRows(from);
    const qint64 all = total(counts);
    qint64 copied = 0;
    for (const CatalogueTable &t : tables)
        copyTable(from, to, t, copied, all, progress);
    // The marks of discs whose write never ended go along: the copy of such a disc is as unfinished.
    if (marks && hasCatalogueTable(from, "discos_em_gravacao")) {
        Statement read(from, "SELECT titulocd, gravador, visto FROM discos_em_gravacao");
        Statement write(to, "INSERT INTO discos_em_gravacao (titulocd, gravador, visto) VALUES (?, ?, ?)");
        while (read.next()) {
            write.bind(1, read.text(0)).bind(2, read.text(1)).bind(3, read.text(2)).run();
            write.reset();
        }
    }
    for (const QByteArray &definition : remake)
        to.exec(definition.constData());

    alignServerCodes(to);
    const TableCounts stored = countRows(to);
    if (stored != counts)
        throw DbError(QStringLiteral("a cópia não confere com a origem (a origem tem %1; a cópia teria %2); nada foi "
                                     "gravado.")
                          .arg(describeCounts(counts), describeCounts(stored)));
    written.commit();
    if (to.isServer()) {
        // The planner's figures and the visibility map for the rows just written, now rather than when the
        // server's own cleaning comes round to them.
        try {
            std::string names;
            for (const CatalogueTable &t : tables)
                names += (names.empty() ? "" : ", ") + std::string(t.name);
            to.exec(("VACUUM (ANALYZE) " + names).c_str());
        } catch (const DbError &e) {
            qCWarning(zelData) << "VACUUM after the copy failed, carrying on:" << e.description();
        }
    }
    return counts;
}

TableCounts copyCatalogue(const QString &fromLocation, const QString &toLocation, const CopyProgress &progress,
                          const QByteArray &newFileKey)
{
    const bool fromServer = isServerLocation(fromLocation), toServer = isServerLocation(toLocation);
    if ((fromServer && toServer && locationForDisplay(fromLocation) == locationForDisplay(toLocation)) ||
        (!fromServer && !toServer && sameFile(fromLocation, toLocation)))
        throw DbError(QStringLiteral("a origem e o destino são o mesmo catálogo; nada foi copiado."));

    Connection from;
    openCatalogue(from, fromLocation, catalogueKey(fromLocation));

    Connection to;
    bool created = false;
    if (toServer) {
        try {
            openCatalogue(to, toLocation, {});
        } catch (const DbError &e) {
            // A database without the catalogue's tables gets them; one holding other tables is refused by
            // the creation, which names why.
            if (e.code() != SQLITE_NOTADB)
                throw;
            createCatalogue(toLocation, {});
            openCatalogue(to, toLocation, {});
        }
    } else {
        if (QFileInfo(toLocation).isDir())
            throw DbError(QStringLiteral("\"%1\" é uma pasta; informe o nome do arquivo do catálogo de destino.")
                              .arg(toLocation));
        // The copy keeps the source's password (a server's catalogue has none of its own: the program's).
        const QByteArray key = !newFileKey.isEmpty() ? newFileKey : fromServer ? defaultDatabaseKey() : from.key();
        if (!QFileInfo::exists(toLocation)) {
            createCatalogue(toLocation, key);
            created = true;
            // The owner's alone before any row is in it (its journal takes the same permissions).
            if (::chmod(QFile::encodeName(toLocation).constData(), 0600) != 0)
                qCWarning(zelData) << "making" << toLocation << "private failed:" << std::strerror(errno);
        }
        openCatalogue(to, toLocation, key);
    }
    try {
        return copyCatalogueRows(from, to, CopyInto::EmptyCatalogue, progress);
    } catch (...) {
        if (created) {
            to.close();
            QFile::remove(toLocation);
            QFile::remove(toLocation + QStringLiteral("-journal"));
        }
        throw;
    }
}

}  // namespace zel
