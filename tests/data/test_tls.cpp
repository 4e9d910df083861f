// The wire to a server on another computer: TLS unless the address asks for plain text, the certificate
// checked when a root certificate is at hand (~/.postgresql/root.crt or the system's authorities), and what
// the connection is told in one sentence (red for plain text).
#include "data/catalog.h"
#include "data/serverdialect.h"
#include "data/transport.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zel;
using zel::test::AppTest;

namespace {

// Sets an environment variable (or unsets it, for a null value) while it lives.
class EnvironmentValue {
public:
    EnvironmentValue(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Something listening on a loopback port: talk(client) speaks with each connection made to it, which is
// closed after.
class FakeServer {
public:
    explicit FakeServer(std::function<void(int client)> talk) : m_talk(std::move(talk))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t size = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                m_talk(client);
                ::close(client);
            }
        });
    }
    ~FakeServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    std::function<void(int)> m_talk;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The first message of a client: a request for TLS, or a login (its length first, in network order).
QByteArray firstMessage(int client)
{
    unsigned char head[4];
    if (::recv(client, head, 4, MSG_WAITALL) != 4)
        return {};
    const quint32 length = quint32(head[0]) << 24 | quint32(head[1]) << 16 | quint32(head[2]) << 8 | head[3];
    if (length < 8 || length > 10000)
        return {};
    QByteArray rest(int(length - 4), '\0');
    if (::recv(client, rest.data(), size_t(rest.size()), MSG_WAITALL) != rest.size())
        return {};
    return QByteArray(reinterpret_cast<const char *>(head), 4) + rest;
}

bool isTlsRequest(const QByteArray &message) { return message == QByteArray("\0\0\0\x08\x04\xd2\x16\x2f", 8); }

// A server that speaks no TLS: it answers the client's request for TLS with 'N' and ends the connection;
// it counts those requests, and the logins that came in plain text.
class PlainTextServer {
public:
    PlainTextServer()
        : m_server([this](int client) {
              const QByteArray message = firstMessage(client);
              if (isTlsRequest(message)) {
                  ++m_asked;
                  ::send(client, "N", 1, 0);
              } else if (!message.isEmpty()) {
                  ++m_plain;
              }
          })
    {
    }
    int port() const { return m_server.port(); }
    int asked() const { return m_asked; }
    int plain() const { return m_plain; }

private:
    std::atomic<int> m_asked{0}, m_plain{0};
    FakeServer m_server;
};

}  // namespace

class ServerTls : public AppTest {
protected:
    void TearDown() override
    {
        setSystemRootCertificates(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
        AppTest::TearDown();
    }
};

TEST_F(ServerTls, AnotherComputerIsReachedThroughTlsAndItsCertificateChecked)
{
    ZEL_SERVER_ONLY();
    const QString mine = test::serverTestLocation();
    const qsizetype from = QStringLiteral("postgresql:///").size();
    const QString database = mine.mid(from, mine.indexOf(u'?') - from);
    const QString tls = test::serverClusterFolder() + QStringLiteral("/tls/");
    const QString home = folder() + QStringLiteral("/casa");
    ASSERT_TRUE(QDir().mkpath(home + "/.postgresql"));
    EnvironmentValue homeValue("HOME", QFile::encodeName(home));
    EnvironmentValue mode("PGSSLMODE", QByteArray());
    EnvironmentValue root("PGSSLROOTCERT", QByteArray());
    const QString port = QString::number(test::serverClusterPort());
    // Another computer, as far as the address says: its name (which the server's certificate carries) is
    // reached through the loopback address.
    const QString remote = "postgresql://zelmora@servidor.zelmora-teste:" + port + "/" + database +
                           "?hostaddr=127.0.0.1";
    const QString verified = QStringLiteral("Conexão criptografada, com o certificado do servidor verificado.");
    const QString unverified = QStringLiteral(
        "Conexão criptografada, mas o certificado do servidor não foi verificado.");
    const struct {
        const char *what;
        QString location;
        QString ownRoot;  // ~/.postgresql/root.crt, copied from this file (empty: none)
        QString systemRoot;  // the system's authorities
        QString told;  // empty: refused
        bool unprotected;
    } cases[] = {
        {"the user's root certificate", remote, tls + "ca.crt", {}, verified, false},
        {"the user's root certificate of another authority", remote, tls + "outra.crt", {}, {}, false},
        {"the system's authorities", remote, {}, tls + "ca.crt", verified, false},
        {"the system's authorities, which did not sign it", remote, {}, tls + "outra.crt", {}, false},
        {"no root certificate at hand", remote, {}, {}, unverified, false},
        {"plain text asked for", remote + "&sslmode=disable", tls + "ca.crt", tls + "ca.crt",
         QStringLiteral("Conexão sem criptografia: a senha e os dados passam pela rede sem proteção."), true},
        {"the address's own sslmode", remote + "&sslmode=prefer", tls + "ca.crt", {}, unverified, false},
        {"this computer, by its socket",
         mine,
         tls + "ca.crt",
         {},
         QStringLiteral("Conexão neste computador, sem criptografia."),
         false},
        {"this computer, by localhost",
         "postgresql://zelmora@localhost:" + port + "/" + database,
         tls + "ca.crt",
         {},
         unverified,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(home + "/.postgresql/root.crt");
        if (!c.ownRoot.isEmpty())
            ASSERT_TRUE(QFile::copy(c.ownRoot, home + "/.postgresql/root.crt"));
        setSystemRootCertificates(c.systemRoot.isEmpty() ? folder() + "/nenhum.crt" : c.systemRoot);
        Connection conn;
        try {
            openCatalogue(conn, c.location, {});
        } catch (const DbError &e) {
            EXPECT_TRUE(c.told.isEmpty()) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("a conexão segura com o servidor")))
                << e.description().toStdString();
            continue;
        }
        EXPECT_FALSE(c.told.isEmpty()) << "opened";
        const Transport t = connectionTransport(conn);
        EXPECT_EQ(t.text, c.told);
        EXPECT_EQ(t.unprotected, c.unprotected);
        Statement st(conn, "select count(*) from arquivos");
        EXPECT_TRUE(st.next());
    }
}

// A server on another computer that speaks no TLS is not talked to in plain text unless the address asks.
TEST_F(ServerTls, APlainTextServerIsRefusedUnlessTheAddressAsks)
{
    PlainTextServer plain;
    EnvironmentValue mode("PGSSLMODE", QByteArray());
    const QString address =
        QStringLiteral("postgresql://zelmora@servidor.zelmora-teste:%1/catalogo?hostaddr=127.0.0.1").arg(plain.port());
    Connection conn;
    try {
        openCatalogue(conn, address, {});
        ADD_FAILURE() << "opened";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), "o servidor do banco de dados \"" + address +
                                       "\" não aceita conexões criptografadas; uma conexão sem criptografia a outro "
                                       "computador só é feita quando o endereço a pede (sslmode=disable).");
    }
    EXPECT_GE(plain.asked(), 1);
    EXPECT_EQ(plain.plain(), 0) << "never a login in plain text";
}

// Why a connection failed is told by how far it got, whatever language the other side speaks: a port where
// no PostgreSQL server listens, and a server whose messages are in German, refusing before and after the
// login (the server gives no error code before the login is done).
TEST_F(ServerTls, AConnectionFailureIsToldWithoutReadingTheServersWords)
{
    EnvironmentValue mode("PGSSLMODE", QByteArray());
    // Not a database server: it answers whatever it is sent as a web server would.
    FakeServer web([](int client) {
        firstMessage(client);
        const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        ::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
    });
    // A server in German: no TLS; to a login, the error of its language (and its code); after the login was
    // accepted, when loggedIn.
    auto german = [](bool loggedIn) {
        return [loggedIn](int client) {
            QByteArray message = firstMessage(client);
            if (isTlsRequest(message)) {
                ::send(client, "N", 1, MSG_NOSIGNAL);
                message = firstMessage(client);
            }
            if (message.isEmpty())
                return;
            QByteArray reply;
            if (loggedIn)
                reply.append("R\0\0\0\x08\0\0\0\0", 9);
            QByteArray fields;
            fields.append('S').append("SCHWERWIEGEND").append('\0');
            fields.append('V').append("FATAL").append('\0');
            fields.append('C').append(loggedIn ? "3D000" : "28000").append('\0');
            fields.append('M')
                .append(loggedIn ? "Datenbank \xc2\xbb" "catalogo\xc2\xab existiert nicht"
                                 : "Passwort-Authentifizierung f\xc3\xbc" "r Benutzer \xc2\xbb" "zelmora\xc2\xab fehlgeschlagen")
                .append('\0');
            fields.append('\0');
            const quint32 length = quint32(fields.size() + 4);
            reply.append('E');
            for (int shift = 24; shift >= 0; shift -= 8)
                reply.append(char((length >> shift) & 0xFF));
            reply.append(fields);
            ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        };
    };
    FakeServer refusing(german(false)), missing(german(true));
    const QString notPostgres = QStringLiteral("respondeu, mas não é um servidor de banco de dados PostgreSQL");
    const QString refused = QStringLiteral("recusou a conexão: o usuário, a senha, a permissão de acesso ou o nome do "
                                           "banco de dados no endereço não foram aceitos");
    auto at = [](const FakeServer &s, const char *mode) {
        return QStringLiteral("postgresql://zelmora@127.0.0.1:%1/catalogo%2").arg(s.port()).arg(QLatin1String(mode));
    };
    const struct {
        QString location;
        QString told;
    } cases[] = {
        {at(web, ""), notPostgres},
        {at(web, "?sslmode=require"), notPostgres},
        {at(web, "?sslmode=disable"), notPostgres},
        {at(refusing, ""), refused},
        {at(refusing, "?sslmode=disable"), refused},
        {at(missing, ""), refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        Connection conn;
        try {
            openCatalogue(conn, c.location, {});
            ADD_FAILURE() << "opened";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains(c.told)) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains(QStringLiteral("segura"))) << e.description().toStdString();
        }
    }
}
