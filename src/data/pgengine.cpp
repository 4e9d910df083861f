#include "data/pgengine.h"

#include "data/database.h"
#include "data/pglibrary.h"
#include "data/serverdialect.h"

#include <QElapsedTimer>

#include <cerrno>
#include <climits>
#include <thread>
#include <cstdlib>
#include <cstring>

#include <poll.h>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace zel {
namespace {

constexpr Oid kInt8 = 20;
// How long a stop asked of the server may go unanswered before the connection is given up.
constexpr qint64 kCancelAnswerMs = 3000;

// The server's notices (a BEGIN inside a transaction, say) go to the log, not to the terminal.
void logNotice(void *, const char *message) { qCInfo(zelData).noquote() << "server notice:" << message; }

bool contains(const QByteArray &text, const char *what) { return text.contains(what); }

// Why a connection could not be made, from libpq's text (the server gives no error code before the
// login is done).
DbError connectFailure(const QString &location, const QByteArray &text, bool needsPassword)
{
    qCWarning(zelData).noquote() << "connecting to" << locationForDisplay(location) << "failed:" << text.trimmed();
    if (needsPassword)
        return DbError(serverPasswordNeededDescription(location), SQLITE_AUTH);
    if (contains(text, "does not exist") && contains(text, "database"))
        return DbError(serverDatabaseMissingDescription(location), SQLITE_CANTOPEN);
    if (contains(text, "role \"") && contains(text, "does not exist"))
        return DbError(serverUnknownUserDescription(location), SQLITE_AUTH);
    if (contains(text, "password authentication failed"))
        return DbError(serverWrongPasswordDescription(location), SQLITE_AUTH);
    if (contains(text, "authentication failed") || contains(text, "role \"") || contains(text, "pg_hba.conf") ||
        contains(text, "password") || contains(text, "permission denied for database"))
        return DbError(serverLoginRefusedDescription(location), SQLITE_AUTH);
    if (contains(text, "does not support SSL"))
        return DbError(QStringLiteral("o servidor do banco de dados \"%1\" não aceita conexões criptografadas; uma "
                                      "conexão sem criptografia a outro computador só é feita quando o endereço a pede "
                                      "(sslmode=disable).")
                           .arg(locationForDisplay(location)),
                       SQLITE_AUTH);
    if (contains(text, "certificate") || contains(text, "SSL") || contains(text, "ssl"))
        return DbError(QStringLiteral("a conexão segura com o servidor do banco de dados \"%1\" não pôde ser "
                                      "estabelecida (certificado do servidor não confere ou não é confiável).")
                           .arg(locationForDisplay(location)),
                       SQLITE_AUTH);
    if (contains(text, "invalid URI") || contains(text, "invalid connection option") ||
        contains(text, "invalid integer value") || contains(text, "missing \"=\""))
        return DbError(QStringLiteral("o endereço do servidor \"%1\" não é válido.").arg(locationForDisplay(location)),
                       SQLITE_CANTOPEN);
    return DbError(serverUnreachableDescription(location), SQLITE_CANTOPEN);
}

}  // namespace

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
    const QByteArray uri = location.trimmed().toUtf8();
    // Our defaults first: the address's own settings replace them. The text encoding last: the program
    // speaks UTF-8 whatever the address says.
    // A network that goes silent (a cable pulled, a computer gone) is noticed within about half a minute:
    // keepalives while idle, a bound on unacknowledged data while sending (both only over TCP).
    std::vector<const char *> keys = {"application_name",    "connect_timeout",  "keepalives", "keepalives_idle",
                                      "keepalives_interval", "keepalives_count", "tcp_user_timeout"};
    std::vector<const char *> values = {"Zelmora", "10", "1", "10", "5", "3", "30000"};
    // A server on another computer is reached through TLS, its certificate checked when an authority to
    // check it with is at hand, unless the address says otherwise.
    const TlsDefaults tls = tlsDefaults(location);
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
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn)
        throw DbError(QStringLiteral("não há memória suficiente para conectar ao servidor."), SQLITE_NOMEM);
    if (PQstatus(conn) != CONNECTION_OK) {
        m_needsPassword = PQconnectionNeedsPassword(conn) != 0;
        const QByteArray text = PQerrorMessage(conn);
        PQfinish(conn);
        throw connectFailure(location, text, m_needsPassword);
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

PGresult *PgConnection::runWaiting(const QByteArray &sql, const std::vector<const char *> &values,
                                   const std::vector<int> &lengths, const std::vector<unsigned> &types)
{
    if (!PQsendQueryParams(m_conn, sql.constData(), int(values.size()), types.data(), values.data(), lengths.data(),
                           nullptr, 0))
        return nullptr;
    // The connection's own hook, or else the thread's: told how long the answer has been awaited.
    const std::function<bool(int)> &threadWait = serverWait();
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceCancel;
    while (PQisBusy(m_conn)) {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&socket, 1, 40) < 0 && errno != EINTR)
            break;
        if (!PQconsumeInput(m_conn))
            break;  // the connection broke: the result below tells it
        if (!PQisBusy(m_conn))
            break;
        if (!sinceCancel.isValid()) {
            if (m_waiting) {
                if (!m_waiting()) {
                    cancel();
                    sinceCancel.start();
                }
            } else if (!threadWait(int(std::min<qint64>(waited.elapsed(), INT_MAX)))) {
                // The request to stop goes on a thread of its own: a server that does not answer would hold it
                // (libpq waits for the server to close the request's connection), never this one.
                if (PGcancel *c = PQgetCancel(m_conn)) {
                    std::thread([c] {
                        char error[256];
                        if (!PQcancel(c, error, sizeof error))
                            qCWarning(zelData) << "cancel request failed:" << error;
                        PQfreeCancel(c);
                    }).detach();
                }
                sinceCancel.start();
            }
        } else if (sinceCancel.elapsed() > kCancelAnswerMs) {
            // A server that does not even answer the request to stop (stopped, or the network gone): the
            // connection is given up, and with it the statement.
            qCWarning(zelData) << "the server did not answer a request to stop; the connection is closed";
            PQfinish(m_conn);
            m_conn = nullptr;
            throw DbError(QStringLiteral("a operação foi interrompida; o servidor do banco de dados não respondia."),
                          SQLITE_INTERRUPT, sql);
        }
    }
    PGresult *r = PQgetResult(m_conn);
    // One statement, one result: the end of the results follows.
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
    return r;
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
    PGresult *r = PQexec(m_conn, sql.constData());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        fail(r, sql);
    PQclear(r);
}

void PgConnection::copyPut(const QByteArray &data)
{
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1)
        fail(nullptr, "COPY");
}

void PgConnection::copyEnd(const char *error)
{
    if (PQputCopyEnd(m_conn, error) != 1)
        fail(nullptr, "COPY");
    // The COPY's result, then the end of the results.
    PGresult *r = PQgetResult(m_conn);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (ok)
        m_changes = std::atoi(PQcmdTuples(r));
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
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
