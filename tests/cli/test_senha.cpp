// zelmora-cli on a catalogue file with a password of its own: the password from the keyring, from
// ZELMORA_SENHA or typed on the terminal without echo; without any of them and without a terminal the exit
// status 3 and a message naming the three ways; "senha" sets, changes and removes the password.
#include "cli/cli.h"
#include "cli/clirun.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <map>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace zel;
using namespace zel::test;

namespace {

const QByteArray kOwn = QByteArray("sénha-própria 🎵 'x'");
const QString kWays = QStringLiteral(
    "Informe a senha do banco de dados de uma destas formas: guarde-a no chaveiro deste computador (marque "
    "\"Lembrar neste computador\" ao digitá-la no programa), defina a variável de ambiente ZELMORA_SENHA, ou "
    "execute o comando em um terminal para digitá-la.\n");

}  // namespace

class CliPassword : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qunsetenv("ZELMORA_SENHA");
        qunsetenv("ZELMORA_SENHA_NOVA");
        if (onServer())
            return;
        path = createCatalogue();
        exec("INSERT INTO cadcd (titulo) VALUES (?)", {QStringLiteral("Ação 日本 🎬")});
        exec("INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
             "VALUES ('a.txt', 'Disco', '/d/a.txt', '0,00 MB', '2024-02-29', 'Arquivo TXT', 'Misto', '')");
        rows = catalogueRows(path, defaultDatabaseKey());
        fecharbanco();
    }
    void TearDown() override
    {
        qunsetenv("ZELMORA_SENHA");
        qunsetenv("ZELMORA_SENHA_NOVA");
        setKeyring(nullptr);
        forget();
        AppTest::TearDown();
    }
    // As a new run of the command finds it: nothing in memory.
    void forget()
    {
        if (!path.isEmpty())
            rememberCatalogueKey(path, {});
        fecharbanco();
    }
    QString path;
    QByteArrayList rows;
};

// Without a terminal (the tests' standard input is none): the variable, the keyring, or exit status 3 and
// the three ways named.
TEST_F(CliPassword, ThePasswordComesFromTheVariableOrTheKeyringOrExitThree)
{
    ZEL_FILE_ONLY();
    ASSERT_NE(::isatty(STDIN_FILENO), 1) << "run without a terminal";
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    MemoryKeyring ring;
    const QString openError = openErrorMessage("o arquivo \"" + path +
                                               "\" está protegido por uma senha própria, que não foi informada.") +
                              "\n";
    const struct {
        const char *what;
        QByteArray variable;
        bool keyring;
        int status;
        QString err;
    } cases[] = {
        {"nothing", {}, false, 3, openError + kWays},
        {"wrong variable", "errada", false, 3,
         openError +
             "A senha da variável de ambiente ZELMORA_SENHA está incorreta ou o arquivo do banco de dados está "
             "danificado.\n" +
             kWays},
        {"variable", kOwn, false, 0, {}},
        {"keyring", {}, true, 0, {}},
        {"keyring before a wrong variable", "errada", true, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        if (c.variable.isEmpty())
            qunsetenv("ZELMORA_SENHA");
        else
            qputenv("ZELMORA_SENHA", c.variable);
        ring.entries.clear();
        if (c.keyring)
            ring.write(path, kOwn);
        setKeyring(&ring);
        const CliResult r = runCli({"discos"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.status == 0 ? "Disco\t1\n" : "");
    }
}

// senha from the variables: set, change (a wrong current password refused), back to the default; every row
// stays, the old password stops opening the file, and a password kept in the keyring follows.
TEST_F(CliPassword, SenhaSetsChangesAndRemovesThePassword)
{
    ZEL_FILE_ONLY();
    MemoryKeyring ring;
    setKeyring(&ring);
    const struct {
        const char *what;
        QByteArray current, next;
        QStringList args;
        int status;
        QString out, err;
        QByteArray opens, fails;
    } steps[] = {
        {"no new password",
         {},
         {},
         {"senha"},
         1,
         "",
         "Informe a nova senha na variável de ambiente ZELMORA_SENHA_NOVA ou execute o comando em um terminal para "
         "digitá-la. A senha não foi alterada.\n",
         defaultDatabaseKey(),
         kOwn},
        {"set", {}, kOwn, {"senha"}, 0, "A senha do banco de dados foi alterada.\n", {}, kOwn, defaultDatabaseKey()},
        {"wrong current",
         "errada",
         "outra",
         {"senha"},
         1,
         "",
         "A senha atual do banco de dados está incorreta; a senha não foi alterada.\n",
         kOwn,
         "outra"},
        {"change", kOwn, "outra", {"senha"}, 0, "A senha do banco de dados foi alterada.\n", {}, "outra", kOwn},
        {"back to the default",
         "outra",
         {},
         {"senha", "--padrao"},
         0,
         "O banco de dados voltou a usar a senha padrão do software.\n",
         {},
         defaultDatabaseKey(),
         "outra"},
    };
    QByteArray has = defaultDatabaseKey();
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        forget();
        // The keyring kept the password the file has: it opens the catalogue, and follows the change.
        ring.entries.clear();
        if (has != defaultDatabaseKey())
            ring.write(path, has);
        auto setVariable = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        setVariable("ZELMORA_SENHA", s.current);
        setVariable("ZELMORA_SENHA_NOVA", s.next);
        const CliResult r = runCli(s.args);
        EXPECT_EQ(r.status, s.status);
        EXPECT_EQ(r.out, s.out);
        if (s.status == 0) {
            EXPECT_TRUE(r.err.startsWith("Regravando o banco de dados (")) << r.err.toStdString();
        } else {
            EXPECT_EQ(r.err, s.err);
        }
        EXPECT_EQ(catalogueRows(path, s.opens), rows);
        Connection c;
        EXPECT_THROW(c.open(path, s.fails), DbError);
        EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
        has = s.opens;
        if (s.status == 0 && s.next.isEmpty()) {
            EXPECT_TRUE(ring.entries.empty());
        } else if (s.status == 0 && !ring.entries.empty()) {
            EXPECT_EQ(ring.entries.begin()->second, s.next);
        }
    }
}

// As a user runs it, on a terminal: the catalogue's password asked there without echo, a wrong one asked
// again; then "senha" asks the current password and the new one twice there.
TEST_F(CliPassword, OnATerminalThePasswordIsAskedWithoutEcho)
{
    ZEL_FILE_ONLY();
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    QProcessEnvironment env = cliUserEnvironment(folder(), path);
    env.remove(QStringLiteral("ZELMORA_SENHA"));
    env.remove(QStringLiteral("ZELMORA_SENHA_NOVA"));
    // No desktop keyring in a test: nothing to ask it.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    auto run = [&](const QStringList &args, const std::vector<std::pair<QString, QByteArray>> &exchange) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QString::fromLocal8Bit(::ptsname(terminal)));
        p.start(QCoreApplication::applicationDirPath() + "/zelmora-cli", args);
        EXPECT_TRUE(p.waitForStarted());
        QString seen, expected;
        for (const auto &[prompt, typed] : exchange) {
            expected += prompt;
            waitForError(p, expected, seen);
            EXPECT_EQ(seen, expected);
            const QByteArray line = typed + "\n";
            EXPECT_EQ(::write(terminal, line.constData(), size_t(line.size())), line.size());
            expected += "\n";
        }
        EXPECT_TRUE(p.waitForFinished(120000));
        seen += QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(seen.startsWith(expected)) << seen.toStdString();
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    };
    const QString ask = "O banco de dados \"" + path +
                        "\" está protegido por uma senha própria. Digite a senha do banco de dados: ";
    const auto [status, out] = run(
        {"discos"}, {{ask, "errada"}, {"A senha informada está incorreta ou o arquivo está danificado. " + ask, kOwn}});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "Disco\t1\n");
    // The password typed to open it is the current one: not asked twice.
    const auto [changed, said] = run({"senha"}, {{ask, kOwn},
                                                 {"Nova senha do banco de dados: ", "nova no terminal"},
                                                 {"Nova senha novamente, para confirmar: ", "nova no terminal"}});
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(said, "A senha do banco de dados foi alterada.\n");
    EXPECT_EQ(catalogueRows(path, "nova no terminal"), rows);
    // Nothing typed came back on the terminal.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    char shown[256];
    const ssize_t n = ::read(terminal, shown, sizeof shown);
    EXPECT_LE(n, 0) << std::string(shown, size_t(std::max<ssize_t>(n, 0)));
    ::close(terminal);
}
