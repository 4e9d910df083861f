// The desktop's keyring through QtKeychain, against a real Secret Service: a session bus and
// gnome-keyring-daemon started for the test (dbus-run-session), the test program run again inside it.
// Skipped, with the reason, where the machine cannot run one.
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace zel;
using zel::test::AppTest;

namespace {
// Set by RealKeyring in the environment of the program it runs again. It tells InsideASession that
// it is inside the session, and tells RealKeyring not to start another.
const char *kInside = "ZELMORA_TESTE_CHAVEIRO";
}  // namespace

class SecretService : public AppTest {};

// Inside the session: "Lembrar neste computador" keeps the password in the keyring; a later run (nothing in
// memory, nobody to ask) opens the catalogue with it; removed, it is gone.
TEST_F(SecretService, InsideASession)
{
    if (qEnvironmentVariableIsEmpty(kInside))
        GTEST_SKIP() << "runs inside the session SecretService.RealKeyring starts";
    ZEL_FILE_ONLY();
    Keyring &ring = systemKeyring();
    const QString path = programFile(QStringLiteral("dados.mde"));
    zel::createCatalogue(path, defaultDatabaseKey());
    settings::setValue(settings::kRedeLocal, path);
    // A first write probes the keyring. The printed marker reaches the outer run through the
    // merged output, so that run skips instead of failing.
    if (!ring.write(path, "teste")) {
        std::printf("KEYRING-UNAVAILABLE\n");
        GTEST_SKIP() << "the Secret Service of the session does not answer";
    }
    // The probe's entry is removed, so the later read can only find what the catalogue's opening
    // stored.
    ASSERT_TRUE(ring.remove(path));
    EXPECT_FALSE(ring.read(path).has_value());

    const QByteArray own = "senha do chaveiro ç 🎵";
    changeCataloguePassword(path, defaultDatabaseKey(), own);
    rememberCatalogueKey(path, {});
    setKeyring(&ring);
    // The true asks for the typed password to be remembered, and the keyring read below checks
    // that it was.
    dialogs.answerPassword(QString::fromUtf8(own), true);
    fecharbanco();
    ASSERT_TRUE(catalogueConnection());
    EXPECT_EQ(ring.read(path), std::optional<QByteArray>(own));
    // The next run: nothing in memory, nobody to ask.
    fecharbanco();
    rememberCatalogueKey(path, {});
    // With no asker, the key can come only from the keyring. A failure prints whatever the program
    // told the user.
    setCataloguePasswordAsker({});
    dialogs.clear();
    ASSERT_TRUE(catalogueConnection()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(conexao().key(), own);
    EXPECT_TRUE(ring.remove(path));
    EXPECT_FALSE(ring.read(path).has_value());
    // Leaves no keyring set and no key remembered for whatever runs after in this process.
    setKeyring(nullptr);
    rememberCatalogueKey(path, {});
}

TEST(SecretServiceSession, RealKeyring)
{
    if (!qEnvironmentVariableIsEmpty(kInside))
        GTEST_SKIP() << "already inside the session";
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (session.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    // A throwaway HOME and XDG folders give the daemon a fresh keyring of its own. The runtime
    // folder is made owner-only, as the XDG rules require.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kInside), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + "/dados");
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + "/config");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + "/run");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The child must use the bus dbus-run-session starts, not the caller's. The server variable is
    // dropped too, because the test inside runs on a catalogue file only.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("ZELMORA_TEST_SERVER"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The script unlocks the daemon with a piped password and exits 77 if the daemon fails. It
    // then execs "$0", which is the program path given after the script, filtered to the inner
    // test.
    p.start(session, {"--", "sh", "-c",
                      "echo -n x | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
                      "exec \"$0\" --gtest_filter=SecretService.InsideASession",
                      QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() == 77)
        GTEST_SKIP() << "gnome-keyring-daemon could not start: " << out.toStdString();
    if (out.contains("KEYRING-UNAVAILABLE"))
        GTEST_SKIP() << "the Secret Service started for the test does not answer: " << out.toStdString();
    // A failure before any test ran means the session bus itself could not start.
    if (p.exitCode() != 0 && !out.contains("[ RUN      ]"))
        GTEST_SKIP() << "no session bus could be started: " << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // A skip inside also exits 0, so the OK line is what proves the inner test passed.
    EXPECT_TRUE(out.contains("[       OK ] SecretService.InsideASession")) << out.toStdString();
}
