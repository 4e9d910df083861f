#pragma once
// A small RAII layer over the two engines a catalogue can live in: a SQLCipher file (the sqlite3
// handle) or a PostgreSQL server (a libpq connection). One connection object owns the handle, statements
// are prepared with placeholders and values are always bound, never spliced into the SQL text. The
// statements are written in the file's dialect; what differs on the server lives in serverdialect.h.

#include <QByteArray>
#include <QDate>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// The data layer's log: every DbError with the statement that failed, the engine's own texts, and the
// failures the program deliberately carries on after without a message.
Q_DECLARE_LOGGING_CATEGORY(zelData)

namespace zel {

// A failure of the store, with a description a person can read and the SQL text of the statement that
// failed (empty when the failure is not a statement's). Each one is logged to zelmora.data when it is made.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &description, int code = 0, const QByteArray &statement = {});
    QString description() const { return m_description; }
    int code() const { return m_code; }
    QByteArray statement() const { return m_statement; }

private:
    QString m_description;
    int m_code;
    QByteArray m_statement;
};

// A description a person understands of an engine failure (disk full, locked
// by another computer, no permission, not a catalogue, damaged...). The
// engine's own text goes to the log. A trigger's own message is kept as it is.
QString describeEngineError(int code, int extendedCode, const QString &engineText);

// The description of a statement run on a connection that is not open.
QString notOpenDescription();
// The description of a write refused because the catalogue could only be opened for reading.
QString readOnlyDescription();
// The description of a write refused because the server's login may only read the catalogue.
QString serverReadOnlyDescription();
// The description of a write that could not wait any longer for another computer's lock.
QString busyDescription();
// The description of a write to a file that another program replaced or moved meanwhile (a restore).
QString fileReplacedDescription();

// The password a person gave for a server location, kept in memory until the program ends (never in the
// settings); empty to forget it.
void rememberServerPassword(const QString &location, const QByteArray &password);
QByteArray rememberedServerPassword(const QString &location);

// True for the codes that mean another connection holds the file's lock.
bool isBusy(int code);
// True for the code of a statement stopped at the caller's request.
bool isInterrupted(int code);

// While another program holds the file's lock longer than a connection waits by itself (an opening: a
// quarter second; any other statement on a connection with the usual timeout: five seconds): called with
// the milliseconds waited so far about every tenth of a second, and returns whether to go on waiting.
// Without one (the default), the statement fails as busy. Set per thread: a command line sets it for its
// own run, so that its reads and writes wait for another program as the windows' writes do.
void setOpeningWait(std::function<bool(int waitedMs)> wait);

// While a server's answer to a statement is awaited (on a connection without a waiting hook of its own):
// called with the milliseconds waited so far about every 40 ms, and returns whether to go on waiting; false
// asks the server to stop the statement, and a server that does not answer even that within a few seconds
// has its connection closed: the statement then fails as interrupted. Per thread, as setOpeningWait.
void setServerWait(std::function<bool(int waitedMs)> wait);
const std::function<bool(int waitedMs)> &serverWait();

class PgConnection;
class PgStatement;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing catalogue file; never creates one. A file that can be read but not written (its
    // permissions, its folder's, or a read-only medium) opens for reading only: readOnly() is then true and
    // every statement that would write is refused with readOnlyDescription() before it runs. Throws DbError.
    // The same holds on a server whose login may only read the catalogue (serverReadOnlyDescription()).
    // A location that names a server (postgresql://…) connects to it instead, and key is not used: the
    // password is the one remembered for the location in this process (rememberServerPassword), or one
    // of libpq's own ways (the address, ~/.pgpass, PGPASSWORD). A server that asks for a password none
    // of them gives fails with needsPassword() true.
    void open(const QString &path, const QByteArray &key);
    // Creates a new, empty encrypted file (the creation command only). Throws DbError.
    void create(const QString &path, const QByteArray &key);
    void close();

    bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    // True when the catalogue lives on a server rather than in a file.
    bool isServer() const { return m_server != nullptr; }
    // False once a server connection broke (the server went away or restarted): open it again.
    bool healthy() const;
    // The last open of a server failed because the server asked for a password that was not given.
    bool needsPassword() const { return m_needsPassword; }
    // True on a server connection encrypted with TLS (the address's sslmode decides whether it must be,
    // and whether the server's certificate is checked).
    bool encrypted() const;
    // The server engine of an open server catalogue (data layer only), or nullptr.
    PgConnection *server() const { return m_server.get(); }
    // Asks the server to stop the statement running now; nothing for a file.
    void cancel();
    // On a server: while a statement's result is awaited, waiting() runs every few tens of milliseconds
    // (events may run there, so only on a connection nothing else uses meanwhile); false from it stops the
    // statement at the server, which then fails as cancelled (SQLITE_INTERRUPT). Nothing for a file.
    void setWaiting(std::function<bool()> waiting);
    bool readOnly() const { return m_readOnly; }
    QString path() const { return m_path; }
    QByteArray key() const { return m_key; }
    // Changes at every successful open: tells a reopened connection from the one a result was read on.
    quint64 generation() const { return m_generation; }
    sqlite3 *handle() const;  // throws DbError when not open, or open on a server

    // True while a transaction is open on this connection.
    bool inTransaction() const;
    // How long a statement waits for another connection's lock before it fails as busy. With the usual
    // timeout, the thread's waiting hook (setOpeningWait) may extend the wait; a shorter one is the
    // caller's own bounded try.
    void setBusyTimeout(int ms);
    static constexpr int kUsualBusyMs = 5000;

    // Sizes the page cache to the file as it is now, within kCacheCapBytes: a scan of every row then reads
    // and decrypts the file once, not at every search. Pages are taken only as they are read.
    void fitCache();
    static constexpr qint64 kCacheFloorBytes = 256LL << 20;
    static constexpr qint64 kCacheCapBytes = 2048LL << 20;

    // Runs SQL text without parameters (schema, pragmas, transaction control).
    void exec(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;

private:
    void openHandle(const QString &path, const QByteArray &key, bool create);
    void openServer(const QString &location, const QByteArray &password);
    static int busyWait(void *connection, int count);

    // The file's lock waits: the limit of the wait in progress, whether the thread's hook may extend it,
    // and when that wait began (a monotonic clock's milliseconds).
    int m_busyMs = kUsualBusyMs;
    bool m_busyHandedOver = true;
    qint64 m_busySince = 0;

    sqlite3 *m_db = nullptr;
    std::unique_ptr<PgConnection> m_server;
    bool m_needsPassword = false;
    QString m_path;
    QByteArray m_key;
    quint64 m_generation = 0;
    bool m_readOnly = false;
};

class Statement {
public:
    Statement(Connection &connection, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binding (1-based like SQLite). Text is always bound as text, never NULL:
    // a text column compared with like '%%' must hold a value.
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const QByteArray &utf8);
    Statement &bind(int index, const char *utf8);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, const QDate &date);  // stored as yyyy-MM-dd
    // A NULL (a copy of rows that hold one).
    Statement &bindNull(int index);

    // Binds every argument in order, from index 1.
    template <typename... Args>
    Statement &bindAll(const Args &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool next();  // steps; true while a row is available
    void run();  // runs a statement that returns no rows
    void reset();  // ready to run again with new bindings

    int columnCount() const;
    int column(const char *name) const;  // index of a column by exact name; throws when absent
    QString text(int col) const;
    QString text(const char *name) const { return text(column(name)); }
    const char *utf8(int col, int *bytes = nullptr) const;
    // The same, but nullptr for a NULL (one call tells the text and whether there is one).
    const char *utf8OrNull(int col, int *bytes = nullptr) const;
    qint64 integer(int col) const;
    qint64 integer(const char *name) const { return integer(column(name)); }
    bool isNull(int col) const;
    // Date columns are ISO text; other forms read as an invalid date.
    QDate date(int col) const;
    QDate date(const char *name) const { return date(column(name)); }
    // The name of a result column, as the statement gives it.
    QString columnName(int col) const;

    sqlite3_stmt *handle() const { return m_stmt; }  // nullptr on a server

private:
    void check(int rc) const;
    Connection &m_conn;
    sqlite3_stmt *m_stmt = nullptr;
    std::unique_ptr<PgStatement> m_server;
};

// readOnlyDescription() or serverReadOnlyDescription(), as the connection's catalogue lives.
QString readOnlyDescription(const Connection &c);

// Rolls back unless commit() was called. Never commits in the destructor.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    // Takes over a transaction already begun on the connection.
    enum BegunTag { Begun };
    Transaction(Connection &connection, BegunTag) : m_conn(connection) {}
    // The transaction was ended by other means (a COMMIT run directly): nothing to roll back.
    void release() { m_done = true; }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// Escapes '%', '_' and the escape character itself so that the text matches
// literally in "col like ? escape '\'".
QString likeLiteral(const QString &text);

// The SQL fragment to append after a like placeholder that takes likeLiteral().
inline constexpr const char *kLikeEscape = " escape '\\'";

}  // namespace zel
