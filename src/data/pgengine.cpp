#include "data/pgengine.h"

#include "data/database.h"
#include "data/pglibrary.h"
#include "data/reconnect.h"
#include "data/serverdialect.h"

#include <QElapsedTimer>

#include <cerrno>
#include <climits>
#include <thread>
#include <cstdlib>
#include <cstring>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace zel {
namespace {

constexpr Oid kInt8 = 20;
// How long a stop asked of the server may go unanswered before the connection is given up.
constexpr qint64 kCancelAnswerMs = 3000;
// How long a connection may go without a step forward before the server is taken for unreachable.
constexpr int kConnectTimeoutMs = 10000;

// The server's notices (a BEGIN inside a transaction, say) go to the log, not to the terminal.
void logNotice(void *, const char *message) { qCInfo(zelData).noquote() << "server notice:" << message; }

bool contains(const QByteArray &text, const char *what) { return text.contains(what); }

// What every connection asks for, the address's own settings after (they replace ours), the text encoding
// last (the program speaks UTF-8 whatever the address says). Not to be copied: keys and values point into it.
struct ConnectParameters {
    ConnectParameters(const QString &location, const QByteArray &password, const char *timeoutSeconds = "10")
        : uri(location.trimmed().toUtf8()), tls(tlsDefaults(location))
    {
        // A network that goes silent (a cable pulled, a computer gone) is noticed within about half a minute:
        // keepalives while idle, a bound on unacknowledged data while sending (both only over TCP).
        keys = {"application_name",    "connect_timeout",  "keepalives", "keepalives_idle",
                "keepalives_interval", "keepalives_count", "tcp_user_timeout"};
        values = {"Zelmora", timeoutSeconds, "1", "10", "5", "3", "30000"};
        // A server on another computer is reached through TLS, its certificate checked when an authority to
        // check it with is at hand, unless the address says otherwise.
        if (!tls.sslmode.isEmpty()) {
            keys.push_back("sslmode");
            values.push_back(tls.sslmode.constData());
        }
        if (!tls.sslrootcert.isEmpty()) {
            keys.push_back("sslrootcert");
            values.push_back(tls.sslrootcert.constData());
        }
        keys.insert(keys.end(), {"dbname", "client_encoding"});
        values.insert(values.end(), {uri.constData(), "UTF8"});
        if (!password.isEmpty()) {
            keys.push_back("password");
            values.push_back(password.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
    }
    ConnectParameters(const ConnectParameters &) = delete;
    ConnectParameters &operator=(const ConnectParameters &) = delete;

    const QByteArray uri;
    const TlsDefaults tls;
    std::vector<const char *> keys, values;
};

// How far a connection got before it failed: told by libpq's states, in any language the server or libpq
// speak.
struct ConnectStages {
    bool refusedAtOnce = false;  // libpq refused the address's settings before any attempt
    bool reached = false;  // a connection to the address was made
    bool failedAtTls = false;  // it failed while encryption was negotiated
    bool answered = false;  // the login was sent, and the other side answered or closed
    bool timedOut = false;  // nothing moved for the connection's timeout
    bool stopped = false;  // the thread's waiting hook asked to stop
};

// What answers at the address: a PostgreSQL server answers a request for encryption with one byte.
enum class Listener { PostgresWithTls, PostgresWithoutTls, Postgres, Other, Unknown };

int connectWithin(int fd, const sockaddr *address, socklen_t size, int ms)
{
    if (::connect(fd, address, size) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return -1;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ms) != 1)
        return -1;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0 ? 0 : -1;
}

// Asks the address the failed connection last tried what it is, within a few seconds.
Listener askListener(PGconn *conn)
{
    const char *host = PQhost(conn), *hostaddr = PQhostaddr(conn), *port = PQport(conn);
    const QByteArray portText = port && *port ? QByteArray(port) : QByteArray("5432");
    int fd = -1;
    if (host && host[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QByteArray(host) + "/.s.PGSQL." + portText;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return Listener::Unknown;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connectWithin(fd, reinterpret_cast<sockaddr *>(&address), sizeof address, 3000) != 0) {
            ::close(fd);
            return Listener::Unknown;
        }
    } else {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo *found = nullptr;
        const char *name = hostaddr && *hostaddr ? hostaddr : host && *host ? host : "localhost";
        if (::getaddrinfo(name, portText.constData(), &hints, &found) != 0)
            return Listener::Unknown;
        for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd >= 0 && connectWithin(fd, a->ai_addr, a->ai_addrlen, 3000) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(found);
    }
    if (fd < 0)
        return Listener::Unknown;
    // The request for encryption: its length (8) and its code (1234, 5679), in network order.
    const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xD2, 0x16, 0x2F};
    char answer = 0;
    ssize_t got = -1;
    if (::send(fd, request, sizeof request, MSG_NOSIGNAL) == ssize_t(sizeof request)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 3000) == 1)
            got = ::recv(fd, &answer, 1, 0);
    }
    ::close(fd);
    if (got != 1)
        return Listener::Other;
    switch (answer) {
    case 'S':
        return Listener::PostgresWithTls;
    case 'N':
        return Listener::PostgresWithoutTls;
    case 'E':
        return Listener::Postgres;  // a server too old to negotiate, or one that refuses at once
    default:
        return Listener::Other;
    }
}

bool addressReadable(const QString &location)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(location.trimmed().toUtf8().constData(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return false;
    PQconninfoFree(options);
    return true;
}

// Why a connection could not be made. The server gives no error code before the login is done, and its
// texts are in its own language: what the connection reached tells the failure, and libpq's and the
// server's English texts only make it finer where they are in English.
DbError connectFailure(const QString &location, PGconn *conn, const ConnectStages &stages)
{
    const QByteArray text = conn ? QByteArray(PQerrorMessage(conn)) : QByteArray();
    qCWarning(zelData).noquote() << "connecting to" << locationForDisplay(location) << "failed:" << text.trimmed();
    const QString shown = locationForDisplay(location);
    const bool needsPassword = conn && PQconnectionNeedsPassword(conn) != 0;
    if (needsPassword)
        return DbError(serverPasswordNeededDescription(location), SQLITE_AUTH);
    if (stages.stopped)
        return DbError(QStringLiteral("a conexão ao servidor do banco de dados \"%1\" foi interrompida.").arg(shown),
                       SQLITE_INTERRUPT);
    // An address libpq cannot read, or settings of it that libpq refuses before any attempt (its own words
    // are English: it has no Portuguese translation).
    if (!addressReadable(location) ||
        (stages.refusedAtOnce && (contains(text, "invalid") || contains(text, "missing \"=\""))))
        return DbError(QStringLiteral("o endereço do servidor \"%1\" não é válido.").arg(shown), SQLITE_CANTOPEN);
    if (!stages.reached || stages.timedOut)
        return DbError(serverUnreachableDescription(location), SQLITE_CANTOPEN);
    const Listener listener = askListener(conn);
    if (listener == Listener::Other)
        return DbError(QStringLiteral("o endereço \"%1\" respondeu, mas não é um servidor de banco de dados "
                                      "PostgreSQL; verifique o nome do servidor e a porta.")
                           .arg(shown),
                       SQLITE_CANTOPEN);
    if (stages.failedAtTls || !stages.answered) {
        if (listener == Listener::PostgresWithoutTls)
            return DbError(QStringLiteral("o servidor do banco de dados \"%1\" não aceita conexões criptografadas; "
                                          "uma conexão sem criptografia a outro computador só é feita quando o "
                                          "endereço a pede (sslmode=disable).")
                               .arg(shown),
                           SQLITE_AUTH);
        if (listener == Listener::PostgresWithTls)
            return DbError(QStringLiteral("a conexão segura com o servidor do banco de dados \"%1\" não pôde ser "
                                          "estabelecida (certificado do servidor não confere ou não é confiável).")
                               .arg(shown),
                           SQLITE_AUTH);
        return DbError(serverUnreachableDescription(location), SQLITE_CANTOPEN);
    }
    // The server refused the login or the session; its words, when they are English, say which.
    if (contains(text, "does not exist") && contains(text, "database"))
        return DbError(serverDatabaseMissingDescription(location), SQLITE_CANTOPEN);
    if (contains(text, "role \"") && contains(text, "does not exist"))
        return DbError(serverUnknownUserDescription(location), SQLITE_AUTH);
    if (contains(text, "too many clients") || contains(text, "starting up") || contains(text, "shutting down"))
        return DbError(serverUnreachableDescription(location), SQLITE_CANTOPEN);
    if (contains(text, "password authentication failed"))
        return DbError(serverWrongPasswordDescription(location), SQLITE_AUTH);
    if (contains(text, "authentication failed") || contains(text, "role \"") || contains(text, "pg_hba.conf") ||
        contains(text, "permission denied for database"))
        return DbError(serverLoginRefusedDescription(location), SQLITE_AUTH);
    return DbError(QStringLiteral("o servidor do banco de dados \"%1\" recusou a conexão: o usuário, a senha, a "
                                  "permissão de acesso ou o nome do banco de dados no endereço não foram aceitos "
                                  "(o motivo dado pelo servidor está no registro do programa).")
                       .arg(shown),
                   SQLITE_AUTH);
}

// Connects as PQconnectdbParams does, noting how far the connection gets; the thread's waiting hook is told
// how long it has waited and may stop it. Without a hook, a connection where nothing moves for timeoutMs
// is given up.
PGconn *connectNoting(const char *const *keys, const char *const *values, ConnectStages &stages, int timeoutMs)
{
    PGconn *conn = PQconnectStartParams(keys, values, 1);
    if (!conn)
        return nullptr;
    if (PQstatus(conn) == CONNECTION_BAD) {
        stages.refusedAtOnce = true;
        return conn;
    }
    const std::function<bool(int)> &threadWait = serverWait();
    QElapsedTimer waited, quiet;
    waited.start();
    quiet.start();
    PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
    ConnStatusType last = PQstatus(conn);
    for (;;) {
        const ConnStatusType now = PQstatus(conn);
        if (now != last) {
            last = now;
            quiet.restart();
        }
        switch (now) {
        case CONNECTION_MADE:
            stages.reached = true;
            break;
        case CONNECTION_SSL_STARTUP:
        case CONNECTION_GSS_STARTUP:
            stages.reached = true;
            break;
        case CONNECTION_AWAITING_RESPONSE:
        case CONNECTION_AUTH_OK:
        case CONNECTION_SETENV:
        case CONNECTION_CHECK_WRITABLE:
        case CONNECTION_CONSUME:
        case CONNECTION_CHECK_TARGET:
        case CONNECTION_CHECK_STANDBY:
            stages.reached = stages.answered = true;
            break;
        default:
            break;
        }
        if (polled == PGRES_POLLING_OK || polled == PGRES_POLLING_FAILED)
            break;
        const int fd = PQsocket(conn);
        if (fd >= 0) {
            pollfd socket{fd, short(polled == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            const int ready = ::poll(&socket, 1, 40);
            if (ready == 0 || (ready < 0 && errno == EINTR)) {
                if (threadWait && !threadWait(int(std::min<qint64>(waited.elapsed(), INT_MAX)))) {
                    stages.stopped = true;
                    break;
                }
                if (quiet.elapsed() > timeoutMs) {
                    stages.timedOut = true;
                    break;
                }
                continue;
            }
        }
        const ConnStatusType before = PQstatus(conn);
        polled = PQconnectPoll(conn);
        if (polled == PGRES_POLLING_FAILED)
            stages.failedAtTls = before == CONNECTION_SSL_STARTUP || before == CONNECTION_GSS_STARTUP;
    }
    return conn;
}

}  // namespace

bool serverAnswers(const QString &location)
{
    if (!pgLibraryFailure().isEmpty())
        return false;
    const ConnectParameters parameters(location, {}, "3");
    return PQpingParams(parameters.keys.data(), parameters.values.data(), 1) == PQPING_OK;
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

void PgConnection::open(const QString &location, const QByteArray &password)
{
    if (const QString failure = pgLibraryFailure(); !failure.isEmpty())
        throw DbError(QStringLiteral("não foi possível conectar ao servidor \"%1\": %2.")
                          .arg(locationForDisplay(location), failure),
                      SQLITE_CANTOPEN);
    const ConnectParameters parameters(location, password);
    ConnectStages stages;
    PGconn *conn = connectNoting(parameters.keys.data(), parameters.values.data(), stages, kConnectTimeoutMs);
    if (!conn)
        throw DbError(QStringLiteral("não há memória suficiente para conectar ao servidor."), SQLITE_NOMEM);
    if (PQstatus(conn) != CONNECTION_OK) {
        m_needsPassword = PQconnectionNeedsPassword(conn) != 0;
        const DbError failure = connectFailure(location, conn, stages);
        PQfinish(conn);
        throw failure;
    }
    m_needsPassword = false;
    m_local = isLocalAddress(location);
    m_verified = false;
    if (PQconninfoOption *used = PQconninfo(conn)) {
        for (PQconninfoOption *o = used; o->keyword; ++o) {
            if (std::strcmp(o->keyword, "sslmode") == 0 && o->val)
                m_verified = std::strncmp(o->val, "verify-", 7) == 0;
            if (o->val && isSecretOption(o->keyword))
                std::memset(o->val, 0, std::strlen(o->val));
        }
        PQconninfoFree(used);
    }
    qCInfo(zelData).noquote() << "connected to" << locationForDisplay(location)
                              << (PQsslInUse(conn) == 1 ? (m_verified ? "through TLS, certificate verified"
                                                                      : "through TLS, certificate not verified")
                                                        : "without TLS");
    PQsetNoticeProcessor(conn, logNotice, nullptr);
    m_conn = conn;
    setLockTimeout(5000);
    PGresult *r = run(kServerCanWrite, {}, {}, {});
    m_canWrite = !(PQntuples(r) == 1 && std::strcmp(PQgetvalue(r, 0, 0), "f") == 0);
    PQclear(r);
}

bool PgConnection::encrypted() const { return m_conn && PQsslInUse(m_conn) == 1; }

bool PgConnection::healthy() const
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // libpq learns that the server went away (stopped, restarted, the connection cut) only when it reads
    // from it: an idle connection whose socket has something to read is read now, without waiting. The
    // server's farewell (only logged, as a notice) and then the end of the connection mark it broken.
    for (int reads = 0; reads < 8 && !PQisBusy(m_conn) && PQstatus(m_conn) == CONNECTION_OK; ++reads) {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0 || !PQconsumeInput(m_conn))
            break;
    }
    return PQstatus(m_conn) == CONNECTION_OK;
}

void PgConnection::fail(PGresult *result, const QByteArray &sql)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QByteArray text = result ? QByteArray(PQresultErrorMessage(result)) : QByteArray();
    if (text.isEmpty() && m_conn)
        text = PQerrorMessage(m_conn);
    const QByteArray sqlstate = state ? QByteArray(state) : QByteArray();
    // A trigger's refusal carries a message of our own, kept as it is.
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString own = sqlstate == "P0001" && primary ? QString::fromUtf8(primary) : QString();
    if (result)
        PQclear(result);
    const int code = serverErrorCode(sqlstate.isEmpty() ? nullptr : sqlstate.constData());
    qCWarning(zelData).noquote() << "server error" << sqlstate << QString::fromUtf8(text).trimmed();
    if (isConnectionLost(sqlstate.isEmpty() ? nullptr : sqlstate.constData()))
        throw DbError(serverConnectionLostDescription(), code, sql);
    if (code == SQLITE_PERM)
        throw DbError(serverStatementWrites(sql.constData())
                          ? serverReadOnlyDescription()
                          : QStringLiteral("o usuário do servidor não tem permissão para ler o catálogo."),
                      code, sql);
    if (!own.isEmpty())
        throw DbError(own, code, sql);
    if (code == SQLITE_INTERRUPT)
        throw DbError(QStringLiteral("a operação foi cancelada."), code, sql);
    throw DbError(describeEngineError(code, code, QString()), code, sql);
}

void PgConnection::exec(const char *sql)
{
    if (!m_conn)
        throw DbError(notOpenDescription(), 0, sql);
    const QByteArray text = serverSql(sql);
    PGresult *r = m_waiting || serverWait() ? runWaiting(text, {}, {}, {}) : PQexec(m_conn, text.constData());
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r, sql);
    m_changes = std::atoi(PQcmdTuples(r));
    PQclear(r);
}

PGresult *PgConnection::run(const QByteArray &sql, const std::vector<const char *> &values,
                            const std::vector<int> &lengths, const std::vector<unsigned> &types)
{
    if (!m_conn)
        throw DbError(notOpenDescription(), 0, sql);
    PGresult *r = m_waiting || serverWait() ? runWaiting(sql, values, lengths, types)
                                            : PQexecParams(m_conn, sql.constData(), int(values.size()), types.data(),
                                                           values.data(), lengths.data(), nullptr, 0);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r, sql);
    return r;
}

// One wait for the server, told every few tens of milliseconds (after a poll of the socket): the connection's
// own hook, or else the thread's, may ask to stop; the server is then asked to stop the statement, and one
// that does not answer even that within a few seconds has its connection given up.
class ServerWaiting {
public:
    ServerWaiting(PgConnection &connection, const std::function<bool()> &own)
        : m_connection(connection), m_own(own), m_thread(serverWait())
    {
        m_waited.start();
    }
    // After each poll: throws when the connection was given up.
    void tick(const QByteArray &sql)
    {
        if (!m_sinceCancel.isValid()) {
            const bool goOn = m_own ? m_own() : !m_thread || m_thread(int(std::min<qint64>(m_waited.elapsed(), INT_MAX)));
            if (goOn)
                return;
            if (m_own) {
                m_connection.cancel();
            } else if (PGcancel *c = PQgetCancel(m_connection.handle())) {
                // The request to stop goes on a thread of its own: a server that does not answer would hold it
                // (libpq waits for the server to close the request's connection), never this one.
                std::thread([c] {
                    char error[256];
                    if (!PQcancel(c, error, sizeof error))
                        qCWarning(zelData) << "cancel request failed:" << error;
                    PQfreeCancel(c);
                }).detach();
            }
            m_sinceCancel.start();
        } else if (m_sinceCancel.elapsed() > kCancelAnswerMs) {
            // A server that does not even answer the request to stop (stopped, or the network gone): the
            // connection is given up, and with it the statement.
            qCWarning(zelData) << "the server did not answer a request to stop; the connection is closed";
            m_connection.drop();
            throw DbError(QStringLiteral("a operação foi interrompida; o servidor do banco de dados não respondia."),
                          SQLITE_INTERRUPT, sql);
        }
    }

private:
    PgConnection &m_connection;
    const std::function<bool()> &m_own;
    const std::function<bool(int)> &m_thread;
    QElapsedTimer m_waited, m_sinceCancel;
};

void PgConnection::drop()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

PGresult *PgConnection::runWaiting(const QByteArray &sql, const std::vector<const char *> &values,
                                   const std::vector<int> &lengths, const std::vector<unsigned> &types)
{
    if (!PQsendQueryParams(m_conn, sql.constData(), int(values.size()), types.data(), values.data(), lengths.data(),
                           nullptr, 0))
        return nullptr;
    return awaitResult(sql);
}

PGresult *PgConnection::awaitResult(const QByteArray &sql)
{
    ServerWaiting waiting(*this, m_waiting);
    while (PQisBusy(m_conn)) {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&socket, 1, 40) < 0 && errno != EINTR)
            break;
        if (!PQconsumeInput(m_conn))
            break;  // the connection broke: the result below tells it
        if (!PQisBusy(m_conn))
            break;
        waiting.tick(sql);
    }
    PGresult *r = PQgetResult(m_conn);
    // A COPY now waits for its rows: no end of the results yet.
    if (r && PQresultStatus(r) == PGRES_COPY_IN)
        return r;
    // One statement, one result: the end of the results follows.
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
    return r;
}

void PgConnection::flushWaiting(const QByteArray &sql)
{
    ServerWaiting waiting(*this, m_waiting);
    for (;;) {
        const int left = PQflush(m_conn);
        if (left == 0)
            return;
        if (left < 0)
            fail(nullptr, sql);
        // What the server sends meanwhile is read, so that neither side waits for the other.
        pollfd socket{PQsocket(m_conn), POLLOUT | POLLIN, 0};
        if (::poll(&socket, 1, 40) < 0 && errno != EINTR)
            fail(nullptr, sql);
        if ((socket.revents & POLLIN) && !PQconsumeInput(m_conn))
            fail(nullptr, sql);
        if (!(socket.revents & POLLOUT))
            waiting.tick(sql);
    }
}

bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

qint64 PgConnection::lastInsertId()
{
    PGresult *r = run("SELECT lastval()", {}, {}, {});
    const qint64 id = PQntuples(r) > 0 ? std::atoll(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    return id;
}

void PgConnection::setLockTimeout(int ms)
{
    const QByteArray value = QByteArray::number(std::max(ms, 1)) + "ms";
    PGresult *r = run("SELECT set_config('lock_timeout', $1, false)", {value.constData()}, {int(value.size())}, {0});
    PQclear(r);
}

void PgConnection::cancel()
{
    if (!m_conn)
        return;
    if (PGcancel *c = PQgetCancel(m_conn)) {
        char error[256];
        if (!PQcancel(c, error, sizeof error))
            qCWarning(zelData) << "cancel request failed:" << error;
        PQfreeCancel(c);
    }
}

void PgConnection::copyBegin(const QByteArray &sql)
{
    if (!m_conn)
        throw DbError(notOpenDescription(), 0, sql);
    PGresult *r = m_waiting || serverWait() ? runWaiting(sql, {}, {}, {}) : PQexec(m_conn, sql.constData());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        fail(r, sql);
    PQclear(r);
    // The rows are sent without blocking, so that a server that stops reading them is waited for as any
    // statement is (and the wait may be stopped).
    PQsetnonblocking(m_conn, 1);
}

void PgConnection::copyPut(const QByteArray &data)
{
    if (!m_conn)
        throw DbError(notOpenDescription(), 0, "COPY");
    for (;;) {
        const int sent = PQputCopyData(m_conn, data.constData(), int(data.size()));
        if (sent == 1)
            break;
        if (sent < 0)
            fail(nullptr, "COPY");
        flushWaiting("COPY");  // libpq's buffer is full: it goes out first
    }
}

void PgConnection::copyEnd(const char *error)
{
    if (!m_conn)
        throw DbError(notOpenDescription(), 0, "COPY");
    for (;;) {
        const int sent = PQputCopyEnd(m_conn, error);
        if (sent == 1)
            break;
        if (sent < 0) {
            PQsetnonblocking(m_conn, 0);
            fail(nullptr, "COPY");
        }
        flushWaiting("COPY");
    }
    flushWaiting("COPY");
    PQsetnonblocking(m_conn, 0);
    // The COPY's result, then the end of the results.
    PGresult *r = awaitResult("COPY");
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (ok)
        m_changes = std::atoi(PQcmdTuples(r));
    if (!ok) {
        if (error) {
            if (r)
                PQclear(r);
            return;
        }
        fail(r, "COPY");
    }
    PQclear(r);
}

PgStatement::PgStatement(PgConnection &connection, const char *sql)
    : m_conn(connection), m_original(sql), m_sql(serverSql(sql))
{
    if (!connection.handle())
        throw DbError(notOpenDescription(), 0, sql);
}

PgStatement::~PgStatement()
{
    if (m_result)
        PQclear(m_result);
}

void PgStatement::bindText(int index, const char *utf8, int bytes)
{
    if (index < 1)
        throw DbError(QStringLiteral("parâmetro %1 inexistente.").arg(index), SQLITE_RANGE, m_original);
    if (size_t(index) > m_values.size())
        m_values.resize(size_t(index));
    Value &v = m_values[size_t(index - 1)];
    v.bytes = QByteArray(utf8, bytes < 0 ? qsizetype(std::strlen(utf8)) : bytes);
    v.null = false;
    v.type = 0;
}

void PgStatement::bindInteger(int index, qint64 value)
{
    bindText(index, QByteArray::number(value).constData(), -1);
    m_values[size_t(index - 1)].type = kInt8;
}

void PgStatement::bindNull(int index)
{
    bindText(index, "", 0);
    m_values[size_t(index - 1)].null = true;
}

void PgStatement::execute()
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<unsigned> types;
    for (const Value &v : m_values) {
        values.push_back(v.null ? nullptr : v.bytes.constData());
        lengths.push_back(int(v.bytes.size()));
        types.push_back(v.type);
    }
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    m_result = m_conn.run(m_sql, values, lengths, types);
    m_rows = PQresultStatus(m_result) == PGRES_TUPLES_OK ? PQntuples(m_result) : 0;
    if (PQresultStatus(m_result) == PGRES_COMMAND_OK)
        m_conn.setChanges(std::atoi(PQcmdTuples(m_result)));
    m_row = -1;
    m_ran = true;
}

bool PgStatement::next()
{
    if (!m_ran)
        execute();
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

void PgStatement::reset()
{
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    m_values.clear();
    m_rows = 0;
    m_row = -1;
    m_ran = false;
}

int PgStatement::columnCount()
{
    if (!m_ran)
        execute();
    return PQnfields(m_result);
}

const char *PgStatement::columnName(int col)
{
    if (!m_ran)
        execute();
    return PQfname(m_result, col);
}

const char *PgStatement::value(int col, int *bytes) const
{
    if (!m_result || m_row < 0 || m_row >= m_rows || col < 0 || col >= PQnfields(m_result) ||
        PQgetisnull(m_result, m_row, col)) {
        if (bytes)
            *bytes = 0;
        return nullptr;
    }
    if (bytes)
        *bytes = PQgetlength(m_result, m_row, col);
    return PQgetvalue(m_result, m_row, col);
}

bool PgStatement::isNull(int col) const { return value(col, nullptr) == nullptr; }

}  // namespace zel
