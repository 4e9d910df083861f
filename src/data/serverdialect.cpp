#include "data/serverdialect.h"

#include "data/pglibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace zel {

namespace {

// The options libpq reads from a server address (its URI form or its key=value form), as it reads them:
// only those the address gives, none of libpq's defaults. Empty when libpq cannot read the address (or
// cannot be loaded).
struct AddressOption {
    QByteArray key, value;
    bool operator==(const AddressOption &) const = default;
};
std::optional<QList<AddressOption>> addressOptions(const QString &location)
{
    if (!pgLibraryFailure().isEmpty())
        return std::nullopt;
    const QByteArray text = location.trimmed().toUtf8();
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.constData(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return std::nullopt;
    QList<AddressOption> read;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (o->val)
            read.append({QByteArray(o->keyword), QByteArray(o->val)});
    }
    // The password is wiped before libpq's memory goes back.
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (o->val && isSecretOption(o->keyword))
            std::memset(o->val, 0, std::strlen(o->val));
    }
    PQconninfoFree(options);
    return read;
}

bool isUri(const QString &location)
{
    const QString l = location.trimmed();
    return l.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           l.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QList<AddressOption> withoutSecrets(QList<AddressOption> options)
{
    options.removeIf([](const AddressOption &o) { return isSecretOption(o.key.constData()); });
    return options;
}

// A value in key=value form: quoted, with its quotes and backslashes escaped.
QByteArray quotedValue(const QByteArray &value)
{
    QByteArray out = "'";
    for (const char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '\'';
}

// The address in key=value form from its options.
QString keyValueForm(const QList<AddressOption> &options)
{
    QByteArrayList parts;
    for (const AddressOption &o : options)
        parts << o.key + '=' + quotedValue(o.value);
    return QString::fromUtf8(parts.join(' '));
}

// The URI as typed with its secrets taken out of the text itself (the password of the user part, and the
// password=… items of the query), so it reads as the person wrote it.
QString uriWithoutSecrets(const QString &location)
{
    const QString l = location.trimmed();
    const qsizetype afterScheme = l.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = afterScheme;
    while (authorityEnd < l.size() && l[authorityEnd] != u'/' && l[authorityEnd] != u'?')
        ++authorityEnd;
    QString authority = l.mid(afterScheme, authorityEnd - afterScheme);
    // libpq takes the user part up to the first '@' of the authority, its password after its first ':'.
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        const QString user = authority.left(at).section(u':', 0, 0);
        authority = (user.isEmpty() ? QString() : user + u'@') + authority.mid(at + 1);
    }
    QString rest = l.mid(authorityEnd);
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        QStringList kept;
        for (const QString &item : rest.mid(q + 1).split(u'&')) {
            const QByteArray key = QByteArray::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8());
            if (!isSecretOption(key.constData()))
                kept << item;
        }
        rest = rest.left(q) + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&'));
    }
    return l.left(afterScheme) + authority + rest;
}

}  // namespace

bool isServerLocation(const QString &location)
{
    if (isUri(location))
        return true;
    // libpq's key=value form ("host=servidor dbname=catalogo user=ana"): a word of its own followed by '='.
    static const QRegularExpression keyValue(
        QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|service|sslmode)\\s*=\\s*\\S"));
    return keyValue.match(location).hasMatch();
}

bool isSecretOption(const char *key)
{
    return std::strcmp(key, "password") == 0 || std::strcmp(key, "sslpassword") == 0;
}

QString locationForDisplay(const QString &location)
{
    if (!isServerLocation(location))
        return location;
    const std::optional<QList<AddressOption>> options = addressOptions(location);
    // What libpq cannot read is not shown: it might hold a password anywhere.
    if (!options)
        return isUri(location) ? QStringLiteral("postgresql://…") : QStringLiteral("…");
    const QList<AddressOption> kept = withoutSecrets(*options);
    if (kept.size() == options->size())
        return location.trimmed();
    if (!isUri(location))
        return keyValueForm(kept);
    // The URI as typed, less its secrets, when libpq reads it as the same address; otherwise the same address
    // in key=value form.
    const QString uri = uriWithoutSecrets(location);
    if (addressOptions(uri) == std::optional<QList<AddressOption>>(kept))
        return uri;
    return keyValueForm(kept);
}

namespace {

QString &systemRootCertificates()
{
    static QString path = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    return path;
}

QByteArray optionValue(const QList<AddressOption> &options, const char *key)
{
    for (const AddressOption &o : options) {
        if (o.key == key)
            return o.value;
    }
    return {};
}

bool isLocalHost(const QByteArray &host)
{
    if (host.isEmpty() || host.startsWith('/') || host.startsWith('@'))
        return true;
    const QByteArray h = host.toLower();
    return h == "localhost" || h == "::1" || h == "[::1]" || h.startsWith("127.");
}

}  // namespace

void setSystemRootCertificates(const QString &path) { systemRootCertificates() = path; }

bool isLocalAddress(const QString &location)
{
    const std::optional<QList<AddressOption>> options = addressOptions(location);
    if (!options)
        return false;
    QByteArray hosts = optionValue(*options, "host");
    if (hosts.isEmpty())
        hosts = optionValue(*options, "hostaddr");
    for (const QByteArray &host : hosts.split(',')) {
        if (!isLocalHost(host.trimmed()))
            return false;
    }
    return true;
}

TlsDefaults tlsDefaults(const QString &location)
{
    const std::optional<QList<AddressOption>> options = addressOptions(location);
    if (!options || !optionValue(*options, "sslmode").isEmpty() || !qEnvironmentVariableIsEmpty("PGSSLMODE") ||
        isLocalAddress(location))
        return {};
    if (!optionValue(*options, "sslrootcert").isEmpty() || !qEnvironmentVariableIsEmpty("PGSSLROOTCERT"))
        return {"verify-full", {}};
    const QString own = QDir::homePath() + QStringLiteral("/.postgresql/root.crt");
    if (QFileInfo(own).isFile())
        return {"verify-full", QFile::encodeName(own)};
    if (QFileInfo(systemRootCertificates()).isFile())
        return {"verify-full", QFile::encodeName(systemRootCertificates())};
    return {"require", {}};
}

QByteArray passwordInLocation(const QString &location)
{
    if (!isServerLocation(location))
        return {};
    const std::optional<QList<AddressOption>> options = addressOptions(location);
    if (!options)
        return {};
    for (const AddressOption &o : *options) {
        if (o.key == "password")
            return o.value;
    }
    return {};
}

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (static_cast<unsigned char>(c) & 0x80);
}

bool sameWord(std::string_view word, const char *lower)
{
    if (word.size() != std::strlen(lower))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Reads SQL text token by token: quoted texts, quoted names and comments pass through unchanged.
class Translator {
public:
    explicit Translator(const char *sql) : m_in(sql) {}

    QByteArray run()
    {
        while (m_at < m_in.size()) {
            const char c = m_in[m_at];
            if (c == '\'' || c == '"') {
                copyQuoted(c);
            } else if (c == '-' && peek(1) == '-') {
                const size_t end = m_in.find('\n', m_at);
                copyUpTo(end == std::string_view::npos ? m_in.size() : end);
            } else if (c == '/' && peek(1) == '*') {
                copyBlockComment();
            } else if (c == '$' && dollarTagLength() > 0) {
                copyDollarQuoted();
            } else if (c == '?') {
                ++m_at;
                placeholder();
            } else if (isWordByte(c)) {
                word();
            } else {
                m_out += c;
                ++m_at;
            }
        }
        return m_out;
    }

private:
    char peek(size_t ahead) const { return m_at + ahead < m_in.size() ? m_in[m_at + ahead] : '\0'; }

    void copyUpTo(size_t end)
    {
        m_out.append(m_in.data() + m_at, qsizetype(end - m_at));
        m_at = end;
    }

    void copyQuoted(char quote)
    {
        size_t end = m_at + 1;
        for (;;) {
            end = m_in.find(quote, end);
            if (end == std::string_view::npos)
                throw std::logic_error("unterminated quote in: " + std::string(m_in));
            if (end + 1 < m_in.size() && m_in[end + 1] == quote) {
                end += 2;
                continue;
            }
            break;
        }
        copyUpTo(end + 1);
    }

    // A comment /* … */, nested as the server reads it.
    void copyBlockComment()
    {
        size_t at = m_at + 2;
        for (int depth = 1; depth > 0; ++at) {
            if (at + 1 >= m_in.size())
                throw std::logic_error("unterminated comment in: " + std::string(m_in));
            if (m_in[at] == '*' && m_in[at + 1] == '/') {
                --depth;
                ++at;
            } else if (m_in[at] == '/' && m_in[at + 1] == '*') {
                ++depth;
                ++at;
            }
        }
        copyUpTo(at);
    }

    // The length of a dollar quote's tag at the reading point ($$ or $name$), or 0.
    size_t dollarTagLength() const
    {
        size_t end = m_at + 1;
        if (end < m_in.size() && m_in[end] >= '0' && m_in[end] <= '9')
            return 0;  // $1: a parameter of the server's own form, not a tag
        while (end < m_in.size() && isWordByte(m_in[end]))
            ++end;
        return end < m_in.size() && m_in[end] == '$' ? end + 1 - m_at : 0;
    }

    void copyDollarQuoted()
    {
        const std::string_view tag = m_in.substr(m_at, dollarTagLength());
        const size_t close = m_in.find(tag, m_at + tag.size());
        if (close == std::string_view::npos)
            throw std::logic_error("unterminated dollar quote in: " + std::string(m_in));
        copyUpTo(close + tag.size());
    }

    // A string with C-style escapes (E'…'), where a backslash also escapes a quote.
    void copyEscapedQuoted()
    {
        size_t at = m_at + 1;
        for (;; ++at) {
            if (at >= m_in.size())
                throw std::logic_error("unterminated quote in: " + std::string(m_in));
            if (m_in[at] == '\\') {
                ++at;
            } else if (m_in[at] == '\'') {
                if (at + 1 < m_in.size() && m_in[at + 1] == '\'')
                    ++at;
                else
                    break;
            }
        }
        copyUpTo(at + 1);
    }

    // "?" or "?NNN" (a numbered one, as the file engine reads it).
    void placeholder()
    {
        size_t end = m_at;
        while (end < m_in.size() && m_in[end] >= '0' && m_in[end] <= '9')
            ++end;
        if (end == m_at) {
            m_out += '$' + QByteArray::number(++m_parameters);
            return;
        }
        const int number = std::stoi(std::string(m_in.substr(m_at, end - m_at)));
        m_parameters = std::max(m_parameters, number);
        m_out += '$' + QByteArray::number(number);
        m_at = end;
    }

    void skipSpace()
    {
        while (m_at < m_in.size() && (m_in[m_at] == ' ' || m_in[m_at] == '\n' || m_in[m_at] == '\t')) {
            m_out += m_in[m_at];
            ++m_at;
        }
    }

    std::string_view nextWord() const
    {
        size_t at = m_at;
        while (at < m_in.size() && (m_in[at] == ' ' || m_in[at] == '\n' || m_in[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < m_in.size() && isWordByte(m_in[end]))
            ++end;
        return m_in.substr(at, end - at);
    }

    void word()
    {
        const size_t start = m_at;
        while (m_at < m_in.size() && isWordByte(m_in[m_at]))
            ++m_at;
        const std::string_view w = m_in.substr(start, m_at - start);
        if (sameWord(w, "e") && peek(0) == '\'') {
            m_out += m_in[start];
            copyEscapedQuoted();
        } else if (sameWord(w, "rowid")) {
            m_out += "id";
        } else if (sameWord(w, "like")) {
            m_out += "ILIKE";
            skipSpace();
            if (peek(0) == '?') {
                ++m_at;
                placeholder();
            } else if (peek(0) == '\'') {
                copyQuoted('\'');
            } else {
                throw std::logic_error("like without a placeholder or a quoted pattern in: " + std::string(m_in));
            }
            if (!sameWord(nextWord(), "escape"))
                m_out += " ESCAPE ''";
        } else if (sameWord(w, "collate") && sameWord(nextWord(), "ptbr")) {
            m_out += "COLLATE";
            skipSpace();
            m_at += 4;
            m_out += kServerCollation;
        } else if (sameWord(w, "begin") && sameWord(nextWord(), "immediate")) {
            m_out += "BEGIN";
            while (m_at < m_in.size() && (m_in[m_at] == ' ' || m_in[m_at] == '\n' || m_in[m_at] == '\t'))
                ++m_at;
            m_at += 9;
        } else {
            m_out.append(w.data(), qsizetype(w.size()));
        }
    }

    std::string_view m_in;
    size_t m_at = 0;
    QByteArray m_out;
    int m_parameters = 0;
};

bool startsWith(const char *sqlstate, const char *prefix)
{
    return sqlstate && std::strncmp(sqlstate, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

QByteArray serverSql(const char *sql) { return Translator(sql).run(); }

bool serverStatementWrites(const char *sql)
{
    const char *p = sql;
    // Blanks, comments and opening parentheses before the first word.
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '(')
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            break;
        }
    }
    QByteArray word;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
        word += char(*p++ | 0x20);
    static const char *const writes[] = {"insert",   "update", "delete", "create", "drop", "alter",
                                         "truncate", "copy",   "grant",  "revoke", "lock", "vacuum"};
    for (const char *w : writes)
        if (word == w)
            return true;
    if (word == "begin") {
        while (*p == ' ')
            ++p;
        return qstrnicmp(p, "immediate", 9) == 0 || qstrnicmp(p, "exclusive", 9) == 0;
    }
    return false;
}

bool isConnectionLost(const char *sqlstate)
{
    // Connection exceptions, the server shutting down or crashing, and no state at all (libpq lost the
    // connection before a result came).
    return !sqlstate || !*sqlstate || startsWith(sqlstate, "08") || startsWith(sqlstate, "57P0");
}

int serverErrorCode(const char *sqlstate)
{
    if (isConnectionLost(sqlstate))
        return SQLITE_IOERR;
    // Another session's lock held longer than the wait, a deadlock, a serialisation conflict.
    if (startsWith(sqlstate, "55P03") || startsWith(sqlstate, "40"))
        return SQLITE_BUSY;
    if (startsWith(sqlstate, "53100"))
        return SQLITE_FULL;
    if (startsWith(sqlstate, "53200"))
        return SQLITE_NOMEM;
    if (startsWith(sqlstate, "42501") || startsWith(sqlstate, "25006"))
        return SQLITE_PERM;
    if (startsWith(sqlstate, "28"))
        return SQLITE_AUTH;
    // A constraint, or a trigger's own refusal (RAISE EXCEPTION).
    if (startsWith(sqlstate, "23") || startsWith(sqlstate, "P0001"))
        return SQLITE_CONSTRAINT;
    if (startsWith(sqlstate, "57014"))
        return SQLITE_INTERRUPT;
    if (startsWith(sqlstate, "XX001") || startsWith(sqlstate, "XX002"))
        return SQLITE_CORRUPT;
    return SQLITE_ERROR;
}

QString serverUnreachableDescription(const QString &location)
{
    return QStringLiteral("não foi possível conectar ao servidor do banco de dados \"%1\"; verifique o endereço, a "
                          "rede e se o servidor está ligado.")
        .arg(locationForDisplay(location));
}

QString serverConnectionLostDescription()
{
    return QStringLiteral("a conexão com o servidor do banco de dados foi perdida (o servidor ou a rede não "
                          "responderam).");
}

QString serverLoginRefusedDescription(const QString &location)
{
    return QStringLiteral("o servidor do banco de dados \"%1\" recusou o usuário ou a senha.")
        .arg(locationForDisplay(location));
}

QString serverUnknownUserDescription(const QString &location)
{
    return QStringLiteral("o usuário indicado em \"%1\" não existe no servidor do banco de dados.")
        .arg(locationForDisplay(location));
}

QString serverWrongPasswordDescription(const QString &location)
{
    return QStringLiteral("o servidor do banco de dados \"%1\" recusou a senha informada para o usuário (um usuário "
                          "que não existe é recusado da mesma forma quando o servidor pede senha).")
        .arg(locationForDisplay(location));
}

QString serverDatabaseMissingDescription(const QString &location)
{
    return QStringLiteral("o banco de dados indicado em \"%1\" não existe no servidor.")
        .arg(locationForDisplay(location));
}

QString serverPasswordNeededDescription(const QString &location)
{
    return QStringLiteral("o servidor do banco de dados \"%1\" pediu uma senha, e nenhuma foi informada; informe-a "
                          "no endereço (postgresql://usuario:senha@servidor/catalogo), em uma linha de ~/.pgpass "
                          "ou na variável de ambiente PGPASSWORD.")
        .arg(locationForDisplay(location));
}

}  // namespace zel
