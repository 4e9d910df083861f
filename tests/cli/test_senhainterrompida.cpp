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
        const bool ended = p->exitStatus() == QProcess::NormalExit;
        if (ended) {
            // The change ended before the kill: nothing is left, the new password opens it.
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_EQ(summary(path, kNew), before);
            seen << "ended";
            continue;
        }
        ASSERT_TRUE(QFileInfo::exists(copy)) << "the kill came after the copy was removed";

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
