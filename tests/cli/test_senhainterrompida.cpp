// zelmora-cli senha killed in the middle of the change (SIGKILL: nothing of the program runs): the next command
// finds the copy left beside the catalogue, settles it and says so, and the catalogue opens whole with one
// password, the old or the new.
#include "cli/cli.h"
#include "cli/clirun.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace zel;
using namespace zel::test;

namespace {

const QByteArray kNew = QByteArray("nova senha 🎵 çã");

// The count of file rows and a sum over their names, with exactly that password; empty when it does not open.
QString summary(const QString &path, const QByteArray &key)
{
    try {
        Connection c;
        c.open(path, key);
        Statement st(c, "SELECT count(*) || '/' || sum(length(nomearq)) FROM arquivos");
        st.next();
        return st.text(0);
    } catch (const DbError &) {
        return {};
    }
}

}  // namespace

class CliInterruptedPassword : public AppTest {};

TEST_F(CliInterruptedPassword, AKillLeavesACopyThatTheNextCommandSettles)
{
    ZEL_FILE_ONLY();
    const QString path = createCatalogue();
    // Big enough for the change to take a while: some tens of megabytes.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
         "INSERT INTO arquivos SELECT 'arquivo número ' || i || '.txt', 'Disco ' || (i % 50), '/m/' || i || '/' || "
         "hex(randomblob(24)), '0,01 MB', '2024-01-01', 'Arquivo TXT', 'Misto', '' FROM n");
    fecharbanco();
    const QString before = summary(path, defaultDatabaseKey());
    ASSERT_FALSE(before.isEmpty());
    QByteArray original;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    const QString copy = passwordChangeCopy(path);
    // When to kill, counted from the moment the copy is whole (negative: as soon as the copy appears).
    const int moments[] = {-1, 0, 150, 600, 1500, 3000};
    QStringList seen;
    for (const int ms : moments) {
        SCOPED_TRACE(ms);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(original), original.size());
        }
        QFile::remove(path + "-journal");
        QProcessEnvironment env = cliUserEnvironment(folder(), path);
        env.insert("ZELMORA_SENHA_NOVA", QString::fromUtf8(kNew));
        auto p = startCli({"senha"}, env);
        QElapsedTimer clock;
        clock.start();
        bool whole = false;
        while (p->state() == QProcess::Running && clock.elapsed() < 120000) {
            const QFileInfo info(copy);
            if (info.exists() && (ms < 0 || info.size() == original.size())) {
                whole = true;
                break;
            }
            QThread::usleep(500);
        }
        ASSERT_TRUE(whole) << "the copy never appeared";
        if (ms > 0)
            QThread::msleep(ms);
        p->kill();
        p->waitForFinished();
        // Ended before the kill, or killed once its copy was gone (the change done, the command still writing
        // its message).
        const bool ended = p->exitStatus() == QProcess::NormalExit || !QFileInfo::exists(copy);
        if (ended) {
            // The change ended before the kill: nothing is left, the new password opens it.
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_EQ(summary(path, kNew), before);
            seen << "ended";
            continue;
        }

        // The next command, with the new password at hand should the change have ended.
        qputenv("ZELMORA_SENHA", kNew);
        settings::setValue(settings::kRedeLocal, path);
        rememberCatalogueKey(path, {});
        fecharbanco();
        const CliResult r = runCli({"discos"});
        qunsetenv("ZELMORA_SENHA");
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("troca de senha do banco de dados \"" + path + "\" foi interrompida"))
            << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
        const QString withOld = summary(path, defaultDatabaseKey()), withNew = summary(path, kNew);
        EXPECT_TRUE(withOld.isEmpty() != withNew.isEmpty())
            << "old: " << withOld.toStdString() << " new: " << withNew.toStdString();
        EXPECT_EQ(withOld.isEmpty() ? withNew : withOld, before);
        EXPECT_TRUE(r.err.contains(withNew.isEmpty() ? "antes do fim" : "depois de concluída")) << r.err.toStdString();
        seen << (withNew.isEmpty() ? "old" : "new");
        rememberCatalogueKey(path, {});
        fecharbanco();
    }
    // The moments reach both sides of the re-encryption's end.
    EXPECT_TRUE(seen.contains("old")) << seen.join(' ').toStdString();
    RecordProperty("outcomes", seen.join(' ').toStdString());
}

// A stop asked for (Ctrl+C, SIGTERM) before the re-encryption begins leaves the catalogue as it was and says
// "interrompida"; once it has begun, the change runs to its end and is reported as done.
TEST_F(CliInterruptedPassword, AStopBeforeTheReencryptionLeavesTheCatalogueAsItWas)
{
    ZEL_FILE_ONLY();
    const QString path = createCatalogue();
    exec("INSERT INTO cadcd (titulo) VALUES (?)", {QStringLiteral("Ação 🎬")});
    fecharbanco();
    settings::setValue(settings::kRedeLocal, path);
    const QString before = summary(path, defaultDatabaseKey());
    const struct {
        const char *when;
        int status;
        const char *said;
        QByteArray opens;
    } cases[] = {
        {"copied", 1,
         "A troca da senha foi interrompida antes de regravar o banco de dados; ele continua com a senha anterior.",
         defaultDatabaseKey()},
        {"rekeyed", 0,
         "A interrupção foi pedida durante a regravação, que não pode parar no meio; a troca da senha "
         "foi concluída.",
         kNew},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        setPasswordChangeHook([&](const char *step) {
            if (QByteArray(step) == c.when)
                cli::requestStop();
        });
        qputenv("ZELMORA_SENHA_NOVA", kNew);
        rememberCatalogueKey(path, {});
        const CliResult r = runCli({"senha"});
        setPasswordChangeHook({});
        qunsetenv("ZELMORA_SENHA_NOVA");
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        EXPECT_EQ(summary(path, c.opens), before);
        EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    }
}

// The same through the signal itself, sent to zelmora-cli senha while it copies the catalogue and later:
// either way the catalogue opens whole with exactly one password, the copy is gone, and what the command
// said matches which.
TEST_F(CliInterruptedPassword, SigtermIsHonoured)
{
    ZEL_FILE_ONLY();
    const QString path = createCatalogue();
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
         "INSERT INTO arquivos SELECT 'arquivo ' || i || '.txt', 'Disco ' || (i % 50), '/m/' || i || '/' || "
         "hex(randomblob(24)), '0,01 MB', '2024-01-01', 'Arquivo TXT', 'Misto', '' FROM n");
    fecharbanco();
    const QString before = summary(path, defaultDatabaseKey());
    QByteArray original;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    QStringList outcomes;
    for (const int ms : {-1, 2000}) {
        SCOPED_TRACE(ms);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(original), original.size());
        }
        QProcessEnvironment env = cliUserEnvironment(folder(), path);
        env.insert("ZELMORA_SENHA_NOVA", QString::fromUtf8(kNew));
        auto p = startCli({"senha"}, env);
        QElapsedTimer clock;
        clock.start();
        while (p->state() == QProcess::Running && !QFileInfo::exists(passwordChangeCopy(path)) &&
               clock.elapsed() < 120000)
            QThread::usleep(200);
        if (ms > 0)
            QThread::msleep(ms);
        p->terminate();  // SIGTERM
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "the signal is handled, not fatal";
        EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
        const QString withOld = summary(path, defaultDatabaseKey()), withNew = summary(path, kNew);
        EXPECT_TRUE(withOld.isEmpty() != withNew.isEmpty());
        EXPECT_EQ(withOld.isEmpty() ? withNew : withOld, before);
        if (withNew.isEmpty()) {
            EXPECT_EQ(p->exitCode(), 1);
            EXPECT_TRUE(err.contains("interrompida")) << err.toStdString();
            outcomes << "interrompida";
        } else {
            EXPECT_EQ(p->exitCode(), 0);
            EXPECT_TRUE(
                QString::fromUtf8(p->readAllStandardOutput()).contains("A senha do banco de dados foi alterada."));
            outcomes << "concluída";
        }
    }
    EXPECT_EQ(outcomes.value(0), "interrompida") << "a stop while the copy is made";
    RecordProperty("outcomes", outcomes.join(' ').toStdString());
}
