/*
 * Rows for one table go out either as COPY text on a server (CopyIn) or as a prepared INSERT run
 * per row on a file (BulkInsert, which picks one when it is built). CopyIn escapes each row into a
 * buffer, sends it in chunks once it passes about 256 KiB, and sends the rest with finish.
 * abandon, or the destructor of an unfinished copy, ends the COPY with an error so none of its
 * rows are stored.
 */
#include "data/copyin.h"

#include "data/database.h"
#include "data/pgengine.h"

namespace zel {
namespace {

// The buffer is sent once it reaches this size, so a chunk may exceed it by one row; the
// constructor reserves 4096 bytes of slack.
constexpr qsizetype kChunkBytes = 256 * 1024;

// A text in COPY's text format: backslash, tab, newline and carriage return escaped.
void appendEscaped(QByteArray &out, std::string_view text)
{
    // A tab or newline inside a cell would otherwise end the column or row: "a<tab>b" becomes the
    // six bytes a\tb.
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

}  // namespace

CopyIn::CopyIn(Connection &c, const char *table, const char *columns) : m_conn(c)
{
    if (!c.server())
        throw DbError(QStringLiteral("esta operação só se aplica a um catálogo em um servidor."));
    c.server()->copyBegin(QByteArray("COPY ") + table + " (" + columns + ") FROM STDIN");
    // Set only after copyBegin returned, so the destructor never ends a COPY that never started.
    m_open = true;
    m_buffer.reserve(kChunkBytes + 4096);
}

CopyIn::~CopyIn()
{
    if (m_open)
        abandon();
}

void CopyIn::row(std::initializer_list<std::string_view> cells)
{
    bool first = true;
    for (std::string_view cell : cells) {
        if (!first)
            m_buffer += '\t';
        first = false;
        appendEscaped(m_buffer, cell);
    }
    m_buffer += '\n';
    if (m_buffer.size() >= kChunkBytes)
        send();
}

void CopyIn::row(std::span<const std::optional<std::string_view>> cells)
{
    bool first = true;
    for (const std::optional<std::string_view> &cell : cells) {
        if (!first)
            m_buffer += '\t';
        first = false;
        if (cell)
            appendEscaped(m_buffer, *cell);
        else
            m_buffer += "\\N";
    }
    m_buffer += '\n';
    if (m_buffer.size() >= kChunkBytes)
        send();
}

void CopyIn::send()
{
    if (m_buffer.isEmpty())
        return;
    m_conn.server()->copyPut(m_buffer);
    m_buffer.clear();
}

void CopyIn::finish()
{
    send();
    // Cleared before copyEnd, so a copyEnd that throws is not followed by abandon from the
    // destructor.
    m_open = false;
    m_conn.server()->copyEnd(nullptr);
}

void CopyIn::abandon()
{
    m_open = false;
    m_buffer.clear();
    try {
        if (m_conn.server())
            m_conn.server()->copyEnd("abandonada");
    } catch (const DbError &) {
        // The connection is gone: so is the copy.
    }
}

BulkInsert::BulkInsert(Connection &c, const char *table, const char *columns, int count)
{
    if (c.isServer()) {
        m_copy.emplace(c, table, columns);
        return;
    }
    QByteArray sql = QByteArray("INSERT INTO ") + table + " (" + columns + ") VALUES (";
    for (int i = 0; i < count; ++i)
        sql += i == 0 ? "?" : ",?";
    sql += ')';
    m_insert = std::make_unique<Statement>(c, sql.constData());
}

BulkInsert::~BulkInsert() = default;

void BulkInsert::row(std::initializer_list<std::string_view> cells)
{
    if (m_copy) {
        m_copy->row(cells);
        return;
    }
    int i = 0;
    // Parameters are numbered from 1, in the order of columns.
    for (const std::string_view cell : cells)
        m_insert->bind(++i, QByteArray::fromRawData(cell.data(), qsizetype(cell.size())));
    m_insert->run();
    // The reset lets the same prepared statement run again for the next row.
    m_insert->reset();
}

void BulkInsert::send()
{
    if (m_copy)
        m_copy->send();
}

void BulkInsert::finish()
{
    if (m_copy)
        m_copy->finish();
}

void BulkInsert::abandon()
{
    if (m_copy)
        m_copy->abandon();
}

}  // namespace zel
