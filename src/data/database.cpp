#include "data/database.h"

#include "data/pgengine.h"
#include "data/schema.h"
#include "data/secret.h"
#include "data/serverdialect.h"
#include "data/sqlitelibrary.h"
#include "data/textmatch.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include <sqlite3.h>

// Defines the category that DbError and the engine-failure helpers below write their warnings to.
Q_LOGGING_CATEGORY(zelData, "zelmora.data")

namespace zel {

DbError::DbError(const QString &description, int code, const QByteArray &statement)
    : std::runtime_error(description.toStdString()), m_description(description), m_code(code), m_statement(statement)
{
    // Logging happens at construction, so every DbError is recorded even when a caller catches it
    // and carries on.
    if (m_statement.isEmpty())
        qCWarning(zelData).noquote() << "error" << code << description;
    else
        qCWarning(zelData).noquote() << "error" << code << description << "in:" << QString::fromUtf8(m_statement);
}

namespace {

// The SQL text of a prepared statement.
QByteArray sqlOf(sqlite3_stmt *stmt)
{
    // Returns an empty array when there is no statement or the engine has no SQL text for it, so
    // DbError can be built either way.
    const char *sql = stmt ? sqlite3_sql(stmt) : nullptr;
    return sql ? QByteArray(sql) : QByteArray();
}

QString engineText(sqlite3 *db, int rc)
{
    // With a handle, the text is the connection's last error message; without one (a failed open),
    // it is the engine's generic text for rc.
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// The description of a failure of a statement on db.
QString engineMessage(sqlite3 *db, int rc)
{
    // Without a handle there is no extended code to ask for, so rc stands in for both codes.
    return describeEngineError(rc, db ? sqlite3_extended_errcode(db) : rc, engineText(db, rc));
}

// True when the file and its folder (where a write puts its journal) may be written.
bool canWrite(const QString &path)
{
    // Uses POSIX access() with W_OK on both the absolute file path and its folder; both must
    // succeed, or the file opens read-only.
    const QFileInfo info(path);
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
}

// Translates the engine's codes into descriptions a person understands.
QString describeOpenFailure(const QString &path, int rc)
{
    qCWarning(zelData) << "opening" << path << "failed:" << sqlite3_errstr(rc) << rc;
    // Masking with 0xFF reduces an extended code to its primary code, so, for example, every
    // SQLITE_READONLY variant lands in the same case.
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
        return QStringLiteral(
                   "o arquivo \"%1\" não é um banco de dados do software ou a senha do banco de dados está incorreta.")
            .arg(path);
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        return QStringLiteral("sem permissão para ler e gravar o arquivo \"%1\".").arg(path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o arquivo \"%1\" está em uso por outro programa; tente novamente.").arg(path);
    case SQLITE_CORRUPT:
        return QStringLiteral("o arquivo \"%1\" está danificado. Restaure um backup (menu Backup, \"Restaurar "
                              "backup\").")
            .arg(path);
    default:
        // Any other code falls back to the general description, with rc passed as both the primary
        // and the extended code.
        return QStringLiteral("não foi possível abrir o arquivo \"%1\": %2")
            .arg(path, describeEngineError(rc, rc, QString()));
    }
}

}  // namespace

QString notOpenDescription() { return QStringLiteral("o banco de dados não está aberto."); }

QString readOnlyDescription()
{
    return QStringLiteral("o banco de dados está aberto somente para leitura (o arquivo, a sua pasta ou o disco não "
                          "permitem gravação); nada foi alterado.");
}

QString serverReadOnlyDescription()
{
    return QStringLiteral("o usuário do servidor só tem permissão para ler o catálogo; nada foi alterado.");
}

QString readOnlyDescription(const Connection &c)
{
    // Lets a caller build the refusal message without checking which engine the catalogue uses.
    return c.isServer() ? serverReadOnlyDescription() : readOnlyDescription();
}

QString fileReplacedDescription()
{
    return QStringLiteral("o arquivo do banco de dados foi substituído ou movido por outro programa durante a "
                          "operação (por exemplo, por uma restauração de backup); nada mais foi gravado nele.");
}

QString busyDescription()
{
    return QStringLiteral("o banco de dados está em uso por outro computador ou programa; tente novamente em "
                          "instantes.");
}

namespace {
// thread_local: each thread sees only the hook it set itself, and a thread that never called
// setOpeningWait holds an empty function.
std::function<bool(int)> &openingWait()
{
    thread_local std::function<bool(int)> wait;
    return wait;
}
}  // namespace

void setOpeningWait(std::function<bool(int waitedMs)> wait) { openingWait() = std::move(wait); }

namespace {
std::function<bool(int)> &serverWaitHook()
{
    thread_local std::function<bool(int)> wait;
    return wait;
}
}  // namespace

void setServerWait(std::function<bool(int waitedMs)> wait) { serverWaitHook() = std::move(wait); }
const std::function<bool(int waitedMs)> &serverWait() { return serverWaitHook(); }

// Masked to the primary code, so extended busy or locked variants count as well.
bool isBusy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }
bool isInterrupted(int code) { return (code & 0xFF) == SQLITE_INTERRUPT; }

QString describeEngineError(int code, int extendedCode, const QString &text)
{
    if (!text.isEmpty())
        qCWarning(zelData).noquote() << "engine error" << code << extendedCode << text;
    // The masked primary code picks the case; the extended code only narrows SQLITE_READONLY and
    // SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("o disco está cheio; libere espaço no disco do banco de dados e tente novamente.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return busyDescription();
    case SQLITE_CANTOPEN:
        return QStringLiteral("não foi possível abrir o arquivo do banco de dados; verifique se ele e a sua pasta "
                              "existem e estão acessíveis.");
    case SQLITE_READONLY:
        // The file this connection wrote to was replaced (a restore of a backup) or moved away meanwhile.
        if (extendedCode == SQLITE_READONLY_DBMOVED)
            return fileReplacedDescription();
        return QStringLiteral("sem permissão para gravar no arquivo do banco de dados.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("sem permissão para gravar no arquivo do banco de dados.");
    case SQLITE_NOTADB:
        return QStringLiteral("o arquivo não é um banco de dados do software ou a senha do banco de dados está "
                              "incorreta.");
    case SQLITE_CORRUPT:
        return QStringLiteral("o arquivo do banco de dados está danificado.");
    case SQLITE_IOERR:
        return QStringLiteral("erro de leitura ou gravação no disco do banco de dados (o disco ou a rede não "
                              "responderam).");
    case SQLITE_NOMEM:
        return QStringLiteral("não há memória suficiente para a operação.");
    case SQLITE_CONSTRAINT:
        // A trigger's RAISE carries a message of our own.
        if (extendedCode == SQLITE_CONSTRAINT_TRIGGER && !text.isEmpty())
            return text;
        return QStringLiteral("o banco de dados recusou o valor informado.");
    default:
        // The number shown is the code as passed in, before masking.
        return QStringLiteral("o banco de dados não conseguiu realizar a operação (erro %1).").arg(code);
    }
}

namespace {
std::mutex passwordsLock;
quint64 nextGeneration()
{
    // The first call returns 1, so a generation of 0 means the connection was never opened.
    static quint64 opened = 0;
    return ++opened;
}
QHash<QString, QByteArray> &passwords()
{
    static QHash<QString, QByteArray> p;
    return p;
}
}  // namespace

void rememberServerPassword(const QString &location, const QByteArray &password)
{
    // One mutex guards the map in both the remember and read paths.
    const std::lock_guard lock(passwordsLock);
    // The password kept before is wiped, not only dropped; the one kept now has a buffer of its own.
    if (auto found = passwords().find(location.trimmed()); found != passwords().end())
        secureZero(*found);
    // An empty password forgets the location; keys are trimmed, so " host " and "host" share one
    // entry.
    if (password.isEmpty())
        passwords().remove(location.trimmed());
    else
        passwords().insert(location.trimmed(), privateCopy(password));
}

QByteArray rememberedServerPassword(const QString &location)
{
    const std::lock_guard lock(passwordsLock);
    const QByteArray kept = passwords().value(location.trimmed());
    // Built from the raw pointer and size, so the caller gets a buffer of its own rather than one
    // shared with the stored password.
    return QByteArray(kept.constData(), kept.size());
}

Connection::Connection() = default;
Connection::~Connection() { close(); }

void Connection::close()
{
    if (m_db) {
        // sqlite3_close_v2 lets the handle close later, once statements still open on it are
        // finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_server.reset();
    m_path.clear();
    // The key is wiped, not only cleared, before the connection is reused; m_needsPassword and
    // m_generation keep their values.
    secureZero(m_key);
    m_readOnly = false;
}

sqlite3 *Connection::handle() const
{
    // A server connection has no sqlite3 handle, so callers that need one are stopped here rather
    // than given nullptr.
    if (m_server)
        throw DbError(QStringLiteral("esta operação só se aplica a um banco de dados em arquivo."));
    if (!m_db)
        throw DbError(notOpenDescription());
    return m_db;
}

void Connection::open(const QString &path, const QByteArray &key)
{
    // The location alone chooses the engine; for a server, the key argument is ignored and the
    // remembered password is used (empty if none).
    if (isServerLocation(path))
        openServer(path, rememberedServerPassword(path));
    else
        openHandle(path, key, false);
}

void Connection::openServer(const QString &location, const QByteArray &password)
{
    // Any previous catalogue is closed first, so a failed open leaves the connection closed rather
    // than still on the old one.
    close();
    auto server = std::make_unique<PgConnection>();
    try {
        server->open(location, password);
    } catch (const DbError &) {
        // Recorded only on failure, so needsPassword() describes the last attempt; success clears
        // it.
        m_needsPassword = server->needsPassword();
        throw;
    }
    m_needsPassword = false;
    // A login that may not write makes the whole connection read-only, checked later by exec and
    // Statement before any SQL is sent.
    m_readOnly = !server->canWrite();
    if (m_readOnly)
        qCInfo(zelData) << "the server's login may only read the catalogue";
    m_server = std::move(server);
    m_path = location;
    m_generation = nextGeneration();
}

bool Connection::encrypted() const { return m_server && m_server->encrypted(); }

void Connection::setWaiting(std::function<bool()> waiting)
{
    if (m_server)
        m_server->setWaiting(std::move(waiting));
}

// A file handle counts as healthy whenever it is open; only a server connection can become
// unhealthy while open.
bool Connection::healthy() const { return m_db || (m_server && m_server->healthy()); }

void Connection::cancel()
{
    if (m_server)
        m_server->cancel();
}

void Connection::create(const QString &path, const QByteArray &key)
{
    // Refuses an existing path, so create never opens or overwrites a catalogue that is already
    // there.
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("o arquivo \"%1\" já existe.").arg(path));
    openHandle(path, key, true);
}

void Connection::openHandle(const QString &path, const QByteArray &key, bool create)
{
    close();
    const QFileInfo info(path);
    // These checks give a precise message (missing, folder, unreadable) before the engine would
    // report a generic open failure; create skips them because the file does not exist yet.
    if (!create) {
        if (path.isEmpty())
            throw DbError(QStringLiteral("nenhum arquivo de banco de dados foi informado."));
        if (!info.exists())
            throw DbError(QStringLiteral("o arquivo \"%1\" não foi encontrado.").arg(path), SQLITE_CANTOPEN);
        if (info.isDir())
            throw DbError(QStringLiteral("\"%1\" é uma pasta, não um arquivo de banco de dados.").arg(path),
                          SQLITE_CANTOPEN);
        if (!info.isReadable())
            throw DbError(QStringLiteral("sem permissão para ler o arquivo \"%1\".").arg(path), SQLITE_PERM);
    }
    // A file that cannot be written, or whose folder cannot take the journal a write needs, is opened for
    // reading: lists, searches, reports and exports work, and writes are refused before they run.
    const bool readOnly = !create && !canWrite(path);
    // Each connection is used by one thread at a time (the window's one, or a writer's own): the engine's
    // per-connection mutex around every call is not needed.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                      (create ? SQLITE_OPEN_CREATE : 0);
    // A library that failed to load is reported as a failed open of this path.
    if (const QString failure = sqliteLibraryFailure(); !failure.isEmpty())
        throw DbError(QStringLiteral("não foi possível abrir o arquivo \"%1\": %2.").arg(path, failure),
                      SQLITE_CANTOPEN);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // sqlite3_open_v2 may return a handle even when it fails, so every failure path closes db
    // before throwing; CANTOPEN on an existing, readable file is reported as a permission problem.
    auto fail = [&](int code) {
        QString text = (code & 0xFF) == SQLITE_CANTOPEN && !create
                           ? QStringLiteral("sem permissão para abrir o arquivo \"%1\".").arg(path)
                           : describeOpenFailure(path, code);
        // On create, the message is always "could not create" followed by the engine's own
        // description, replacing the texts above.
        if (create)
            text = QStringLiteral("não foi possível criar o arquivo \"%1\": %2").arg(path, engineMessage(db, code));
        sqlite3_close_v2(db);
        throw DbError(text, code);
    };
    if (rc != SQLITE_OK)
        fail(rc);
    // Turns extended result codes off, so rc values from this handle are primary codes;
    // sqlite3_extended_errcode can still report the extended one.
    sqlite3_extended_result_codes(db, 0);
    // Another computer's write is waited for from the first read on; the key is checked by that read.
    // Another program holding the whole file is waited for as long as the thread's waiting hook agrees,
    // from a quarter second on.
    m_busyMs = openingWait() ? 250 : kUsualBusyMs;
    // Installed before the key and the first read, because the first read is the first step that
    // can meet another program's lock.
    m_busyHandedOver = true;
    sqlite3_busy_handler(db, &Connection::busyWait, this);
    // The key must be set before anything reads the file; a wrong key shows up only at the first
    // read below, as SQLITE_NOTADB.
    rc = sqlite3_key(db, key.constData(), key.size());
    if (rc != SQLITE_OK)
        fail(rc);
    // 4 KB pages: a full scan of the file list costs about what a plain file does.
    const char *setup = "PRAGMA cipher_page_size = 4096;"
                        "PRAGMA temp_store = MEMORY;";
    rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    // The first real read of the file: it checks the key and waits out any lock held on the file.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Restored before rc is checked, so the short opening limit never carries over to later
    // statements.
    m_busyMs = kUsualBusyMs;
    if (rc != SQLITE_OK)
        fail(rc);
    // Member state is written only from here on, so every fail() above leaves the connection
    // closed.
    registerTextFunctions(db);
    m_db = db;
    m_path = path;
    m_key = privateCopy(key);
    // A medium mounted read-only is only found out by the engine.
    m_readOnly = readOnly || sqlite3_db_readonly(db, "main") == 1;
    if (m_readOnly)
        qCInfo(zelData) << "opened for reading only:" << path;
    // Sized now so that the first full scan already fits in the cache.
    fitCache();
    // Increments on every successful open, so results read under an earlier open can be told
    // apart.
    m_generation = nextGeneration();
}

void Connection::fitCache()
{
    if (!m_db)
        return;
    // The file plus an eighth for its growth, never below the floor nor above the cap.
    const qint64 size = QFileInfo(m_path).size();
    // Example: an 800 MB file gives 900 MB, which is within range, and cache_size = -921600; a 10
    // MB file clamps to the 256 MB floor, giving -262144.
    const qint64 bytes = std::clamp(size + size / 8, kCacheFloorBytes, kCacheCapBytes);
    const QByteArray sql = "PRAGMA cache_size = -" + QByteArray::number(bytes / 1024);
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

bool Connection::inTransaction() const
{
    if (m_server)
        return m_server->inTransaction();
    // SQLite leaves autocommit mode while a transaction is open, so a zero here means one is in
    // progress.
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Connection::setBusyTimeout(int ms)
{
    if (m_server) {
        m_server->setLockTimeout(ms);
        return;
    }
    // Called only for its throw: setting a timeout on a closed file connection fails here.
    handle();
    m_busyMs = ms;
    // Only the usual timeout lets the thread's hook extend the wait; a shorter one is a bounded
    // try that fails as busy once it runs out.
    m_busyHandedOver = ms == kUsualBusyMs;
}

int Connection::busyWait(void *connection, int count)
{
    auto *self = static_cast<Connection *>(connection);
    // One monotonic clock shared by every connection; only differences between its readings are
    // used.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const qint64 now = clock.elapsed();
    // The engine passes count 0 on the first retry of a new wait, so the start time is reset
    // there.
    if (count == 0)
        self->m_busySince = now;
    const qint64 waited = now - self->m_busySince;
    if (waited >= self->m_busyMs) {
        const std::function<bool(int)> &wait = openingWait();
        // Returning 0 makes the statement fail as busy: the limit was reached and either the hook
        // may not extend the wait, there is none, or it declined.
        if (!self->m_busyHandedOver || !wait || !wait(int(waited)))
            return 0;
    }
    // Short sleeps first (a commit of another connection takes milliseconds), then a tenth of a second.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    // Example: retries 0 to 10 sleep 1 to 50 ms, and retry 11 and later sleep 100 ms; near the
    // limit, the sleep is cut to what is left.
    const qint64 delay = count < int(std::size(kDelays)) ? kDelays[count] : 100;
    const qint64 left = self->m_busyMs - waited;
    // After a hook has extended the wait, left is zero or negative, so the full delay is slept and
    // the hook is asked again about every tenth of a second.
    usleep(useconds_t(1000 * (left > 0 ? std::min(delay, left) : delay)));
    return 1;
}

void Connection::exec(const char *sql)
{
    if (m_server) {
        // A server connection cannot refuse writes itself, so statements that write are checked
        // before they are sent.
        if (m_readOnly && serverStatementWrites(sql))
            throw DbError(serverReadOnlyDescription(), SQLITE_READONLY, sql);
        m_server->exec(sql);
        return;
    }
    if (!m_db)
        throw DbError(notOpenDescription(), 0, sql);
    char *err = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The error string from sqlite3_exec is preferred and must be freed with sqlite3_free; the
        // handle's last message is the fallback.
        const QString text = err ? QString::fromUtf8(err) : engineText(m_db, rc);
        sqlite3_free(err);
        // A write transaction begun on a catalogue opened for reading.
        if (m_readOnly && (rc & 0xFF) == SQLITE_READONLY)
            throw DbError(readOnlyDescription(), rc, sql);
        throw DbError(describeEngineError(rc, sqlite3_extended_errcode(m_db), text), rc, sql);
    }
}

qint64 Connection::lastInsertId() const
{
    if (m_server)
        return m_server->lastInsertId();
    // handle() throws when the connection is closed.
    return sqlite3_last_insert_rowid(handle());
}

int Connection::changes() const
{
    if (m_server)
        return m_server->changes();
    return sqlite3_changes(handle());
}

Statement::Statement(Connection &connection, const char *sql) : m_conn(connection)
{
    if (!connection.isOpen())
        throw DbError(notOpenDescription(), 0, sql);
    // A server catalogue gets its own statement object, and every method below forwards to it.
    if (PgConnection *server = connection.server()) {
        if (connection.readOnly() && serverStatementWrites(sql))
            throw DbError(serverReadOnlyDescription(), SQLITE_READONLY, sql);
        m_server = std::make_unique<PgStatement>(*server, sql);
        return;
    }
    // With -1, the SQL is read up to its terminating NUL.
    int rc = sqlite3_prepare_v2(connection.handle(), sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The message is taken before the failed statement is finalized.
        QString text = engineMessage(connection.handle(), rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(text, rc, sql);
    }
    // sqlite3_stmt_readonly tells whether running the statement could write, so a write on a
    // read-only catalogue is refused at preparation.
    if (connection.readOnly() && !sqlite3_stmt_readonly(m_stmt)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(readOnlyDescription(), SQLITE_READONLY, sql);
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw DbError(engineMessage(sqlite3_db_handle(m_stmt), rc), rc, sqlOf(m_stmt));
}

Statement &Statement::bind(int index, const QString &value) { return bind(index, value.toUtf8()); }

Statement &Statement::bind(int index, const QByteArray &utf8)
{
    if (m_server) {
        // On a server, a null array is likewise bound as empty text rather than NULL.
        m_server->bindText(index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()));
        return *this;
    }
    // An empty QByteArray has a null data pointer; bind "" so the value is text, not NULL.
    check(sqlite3_bind_text(m_stmt, index, utf8.isNull() ? "" : utf8.constData(), utf8.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, const char *utf8)
{
    if (m_server) {
        m_server->bindText(index, utf8 ? utf8 : "", -1);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away right after
    // bind.
    check(sqlite3_bind_text(m_stmt, index, utf8 ? utf8 : "", -1, SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    if (m_server) {
        m_server->bindInteger(index, value);
        return *this;
    }
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, const QDate &date)
{
    // An invalid or default-constructed date is stored as NULL rather than as text.
    if (!date.isValid())
        return bindNull(index);
    return bind(index, date.toString(Qt::ISODate).toLatin1());
}

Statement &Statement::bindNull(int index)
{
    if (m_server)
        m_server->bindNull(index);
    else
        check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::next()
{
    if (m_server)
        return m_server->next();
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is read before sqlite3_reset, and the statement is reset so it can run again.
    QString text = engineMessage(sqlite3_db_handle(m_stmt), rc);
    sqlite3_reset(m_stmt);
    throw DbError(text, rc, sqlOf(m_stmt));
}

void Statement::run()
{
    // Steps until SQLITE_DONE; any rows returned are skipped.
    while (next()) {}
}

void Statement::reset()
{
    if (m_server) {
        m_server->reset();
        return;
    }
    sqlite3_reset(m_stmt);
    // Clearing the bindings after reset means a value left unbound in the next run is NULL, not
    // the previous value.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    if (m_server)
        return m_server->columnCount();
    return sqlite3_column_count(m_stmt);
}

int Statement::column(const char *name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // Compared by sameName in column order, so the first matching column wins when names
        // repeat.
        if (sameName(m_server ? m_server->columnName(i) : sqlite3_column_name(m_stmt, i), name))
            return i;
    }
    throw DbError(QStringLiteral("a coluna \"%1\" não existe.").arg(QString::fromUtf8(name)), 0,
                  m_server ? m_server->sql() : sqlOf(m_stmt));
}

QString Statement::columnName(int col) const
{
    return QString::fromUtf8(m_server ? m_server->columnName(col) : sqlite3_column_name(m_stmt, col));
}

const char *Statement::utf8(int col, int *bytes) const
{
    const char *p = utf8OrNull(col, bytes);
    // NULL reads as "", so callers of utf8 never get a null pointer.
    return p ? p : "";
}

const char *Statement::utf8OrNull(int col, int *bytes) const
{
    if (m_server)
        return m_server->value(col, bytes);
    auto p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // Taken after sqlite3_column_text, so the byte count matches the text conversion just made.
    if (bytes)
        *bytes = sqlite3_column_bytes(m_stmt, col);
    return p;
}

QString Statement::text(int col) const
{
    int n = 0;
    const char *p = utf8(col, &n);
    return QString::fromUtf8(p, n);
}

qint64 Statement::integer(int col) const
{
    if (m_server) {
        const char *p = m_server->value(col, nullptr);
        // A server returns values as text, parsed in base 10: "42" gives 42, and NULL gives 0.
        return p ? std::strtoll(p, nullptr, 10) : 0;
    }
    return sqlite3_column_int64(m_stmt, col);
}

bool Statement::isNull(int col) const
{
    if (m_server)
        return m_server->isNull(col);
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

QDate Statement::date(int col) const
{
    if (isNull(col))
        return {};
    // Only the first ten characters are parsed, so a value holding yyyy-MM-dd followed by a time
    // still reads as its date.
    return QDate::fromString(text(col).left(10), Qt::ISODate);
}

// IMMEDIATE takes the write lock at BEGIN, so any wait for another writer happens here, under
// busyWait, before work is done.
Transaction::Transaction(Connection &connection) : m_conn(connection) { m_conn.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction()
{
    // Only a transaction that never committed or was never released is rolled back.
    if (!m_done && m_conn.isServer()) {
        // A lost connection ends its transaction on the server.
        try {
            // Checked first because a server that dropped the connection has already ended the
            // transaction.
            if (m_conn.inTransaction())
                m_conn.exec("ROLLBACK");
        } catch (const DbError &e) {
            qCWarning(zelData) << "ROLLBACK failed, carrying on:" << e.description();
        }
    } else if (!m_done && m_conn.isOpen()) {
        // Nothing more can be done about a failed rollback: the engine ends the transaction on close.
        const int rc = sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            qCWarning(zelData) << "ROLLBACK failed, carrying on:" << sqlite3_errstr(rc) << rc;
    }
}

void Transaction::commit()
{
    // m_done is set only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    m_conn.exec("COMMIT");
    m_done = true;
}

QString likeLiteral(const QString &text)
{
    QString out;
    // Example: 50%_a becomes 50\%\_a, matched literally when used with kLikeEscape.
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

}  // namespace zel
