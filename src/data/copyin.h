#pragma once
// Many rows into one table of a server catalogue through COPY: the way a server takes a disc's files fast
// (a statement per row costs a round trip each). Values travel as data, never in statement text. Use it
// inside a transaction: rows sent before a failure are kept only if it commits.

#include <QByteArray>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zel {

class Connection;

class CopyIn {
public:
    // Starts COPY table (columns) FROM STDIN on a server connection (columns: "a, b, c"; fixed names of the
    // program's). Throws DbError, also on a file connection.
    CopyIn(Connection &c, const char *table, const char *columns);
    // Abandons a copy that was not finished (its rows are not stored).
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    // One row: its texts, in the columns' order. Sent when enough have gathered.
    void row(std::initializer_list<std::string_view> cells);
    // The same with cells that may be NULL (nullopt).
    void row(std::span<const std::optional<std::string_view>> cells);
    // Sends the rows gathered so far (between chunks, events may run).
    void send();
    // Sends the rest and ends the copy; the rows are in the table (within the transaction). Throws DbError.
    void finish();
    // Ends the copy, storing none of its rows; the transaction is then failed and must be rolled back.
    void abandon();

private:
    Connection &m_conn;
    QByteArray m_buffer;
    bool m_open = false;
};

class Statement;

// Many rows into one table of either catalogue, inside a transaction: an INSERT prepared once and run for each
// row on a file, COPY on a server (CopyIn). Values travel as data, never in statement text.
class BulkInsert {
public:
    // columns: "a, b, c", count of them (fixed names of the program's). Throws DbError.
    BulkInsert(Connection &c, const char *table, const char *columns, int count);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // One row: its texts, in the columns' order (written at once on a file, gathered for the server).
    void row(std::initializer_list<std::string_view> cells);
    // Between slices: what gathered goes to the server (a file has each row written already).
    void send();
    // Ends the rows; they are in the table (within the transaction). Throws DbError.
    void finish();
    // Ends without finishing: the transaction must be rolled back.
    void abandon();

private:
    std::optional<CopyIn> m_copy;
    std::unique_ptr<Statement> m_insert;
};

}  // namespace zel
