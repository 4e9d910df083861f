#pragma once
// The server engine behind Connection and Statement: a libpq connection and its statements. Statements
// arrive in the file's dialect and are read through serverSql(); values travel as parameters, never in
// the statement text. Only the data layer uses this header.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zel {

class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects to the server the URI names; password, when not empty, is offered to the server in
    // place of the ones libpq would find. Throws DbError: unreachable, login refused (SQLITE_AUTH), the
    // password asked for and none given (needsPassword() then true), the database missing.
    void open(const QString &location, const QByteArray &password);
    bool needsPassword() const { return m_needsPassword; }
    // True when the connection is encrypted (TLS).
    bool encrypted() const;
    // True when the server's certificate was checked (sslmode verify-ca or verify-full).
    bool verified() const { return m_verified; }
    // True when the server is on this computer (a socket, localhost, a loopback address).
    bool local() const { return m_local; }
    // False when the login may only read the catalogue (asked of the server at the open).
    bool canWrite() const { return m_canWrite; }
    // False once the connection broke (the server went away): the catalogue must be opened again.
    bool healthy() const;

    // Runs statement text in the file's dialect, without parameters (one or more statements).
    void exec(const char *sql);
    // Runs one statement already in the server's dialect with text parameters (nullptr: NULL); returns
    // the result, owned by the caller (PQclear). Throws DbError with the failure.
    pg_result *run(const QByteArray &sql, const std::vector<const char *> &values, const std::vector<int> &lengths,
                   const std::vector<unsigned> &types);
    // Throws the DbError that tells a failed result apart (it clears the result).
    [[noreturn]] void fail(pg_result *result, const QByteArray &sql);

    bool inTransaction() const;
    int changes() const { return m_changes; }
    void setChanges(int n) { m_changes = n; }
    qint64 lastInsertId();
    // How long a statement waits for another session's lock before it fails as busy.
    void setLockTimeout(int ms);
    // Asks the server to stop the statement running now (from any thread).
    void cancel();
    // While a statement's result is awaited, waiting() runs every few tens of milliseconds (it may let
    // events run); false from it asks the server to stop the statement, which then fails as cancelled.
    // Empty: statements are awaited without a break.
    void setWaiting(std::function<bool()> waiting) { m_waiting = std::move(waiting); }

    // COPY … FROM STDIN: begins it (sql in the server's dialect), sends data in the text format, ends it
    // (error: a reason to abort it with, or nullptr to finish). Each throws DbError.
    void copyBegin(const QByteArray &sql);
    void copyPut(const QByteArray &data);
    void copyEnd(const char *error);

    pg_conn *handle() const { return m_conn; }
    // Closes the connection at once (a server that no longer answers): every later statement fails.
    void drop();

private:
    pg_result *runWaiting(const QByteArray &sql, const std::vector<const char *> &values,
                          const std::vector<int> &lengths, const std::vector<unsigned> &types);
    // The result of the statement sent, awaited as runWaiting says.
    pg_result *awaitResult(const QByteArray &sql);
    // Sends what libpq holds, waiting as for a result.
    void flushWaiting(const QByteArray &sql);

    pg_conn *m_conn = nullptr;
    bool m_needsPassword = false;
    bool m_canWrite = true;
    bool m_verified = false;
    bool m_local = false;
    int m_changes = 0;
    std::function<bool()> m_waiting;
};

class PgStatement {
public:
    PgStatement(PgConnection &connection, const char *sql);
    ~PgStatement();
    PgStatement(const PgStatement &) = delete;
    PgStatement &operator=(const PgStatement &) = delete;

    void bindText(int index, const char *utf8, int bytes);
    void bindInteger(int index, qint64 value);
    void bindNull(int index);

    // The statement runs at the first read (next, or a column asked for) with the values bound then.
    bool next();
    void reset();

    int columnCount();
    const char *columnName(int col);
    const char *value(int col, int *bytes) const;  // nullptr for NULL
    bool isNull(int col) const;
    QByteArray sql() const { return m_original; }

private:
    void execute();
    struct Value {
        QByteArray bytes;
        bool null = true;
        unsigned type = 0;
    };
    PgConnection &m_conn;
    QByteArray m_original;
    QByteArray m_sql;
    std::vector<Value> m_values;
    pg_result *m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
    bool m_ran = false;
};

}  // namespace zel
