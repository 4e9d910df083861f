// An installed program (<prefix>/libexec/zelmora beside <prefix>/share/zelmora)
// cannot write its own folder: "SemRede", backup, restore and the network
// setting all work on dados.mde in the user's data folder.
#include "app/frmrede.h"
#include "app/openers.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/location.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace zel;
using zel::test::AppTest;

namespace {

QStringList titles(const QString &path)
{
    Connection c;
    c.open(path, databaseKey());
    Statement st(c, "select titulo from cadcd order by titulo");
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

void addItem(const QString &path, const QString &title)
{
    Connection c;
    c.open(path, databaseKey());
    Statement(c, "insert into cadcd (titulo, data) values (?, ?)").bindAll(title, QStringLiteral("2024-05-01")).run();
}

}  // namespace

class Installed : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(folder() + QStringLiteral("/home")));
        program = folder() + QStringLiteral("/usr/libexec/zelmora");
        QDir().mkpath(program);
        QDir().mkpath(folder() + QStringLiteral("/usr/share/zelmora"));
        setProgramFolder(program);
        userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(userData);
        catalogue = userData + QStringLiteral("/dados.mde");
        zel::createCatalogue(catalogue, databaseKey());
        addItem(catalogue, QStringLiteral("Antes do backup"));
    }
    void TearDown() override
    {
        AppTest::TearDown();
        qputenv("HOME", m_home);
    }

    QString program, userData, catalogue;

private:
    QByteArray m_home;
};

TEST_F(Installed, SemRedeOpensTheCatalogueOfTheUsersDataFolder)
{
    ASSERT_TRUE(runsInstalled());
    ASSERT_TRUE(catalogue.startsWith(folder() + QStringLiteral("/home/")));
    modcontrole::abrirbanco();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(conexao().path(), catalogue);
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/dados.mde")));
}

TEST_F(Installed, BackupAndRestoreWorkOnTheUsersCatalogue)
{
    const QString copy = folder() + QStringLiteral("/copia.mde");
    dialogs.answerFile(copy);
    open::backup(nullptr);
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("Backup realizado com sucesso!")});
    EXPECT_EQ(titles(copy), QStringList{QStringLiteral("Antes do backup")});

    addItem(catalogue, QStringLiteral("Depois do backup"));
    dialogs.clear();
    dialogs.answerFile(copy);
    open::restore(nullptr);
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("Backup restaurado com sucesso!")});
    EXPECT_EQ(titles(catalogue), QStringList{QStringLiteral("Antes do backup")});
    EXPECT_EQ(conexao().path(), catalogue);
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/dados.mde")));
}

TEST_F(Installed, NetworkSettingShowsAndStoresTheUsersCatalogue)
{
    open::networkSetting();
    auto *w = existingWindow<frmrede>();
    ASSERT_TRUE(w);
    auto *chk = w->findChild<QCheckBox *>("chkrede");
    auto *txt = w->findChild<QLineEdit *>("txtbd");
    ASSERT_TRUE(chk && txt);
    EXPECT_EQ(txt->text(), catalogue);
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(5, chk->height() / 2));
    ASSERT_TRUE(chk->isChecked());
    EXPECT_EQ(settings::value(settings::kRedeLocal, {}), catalogue);
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(5, chk->height() / 2));
    EXPECT_EQ(settings::value(settings::kRedeLocal, {}), QStringLiteral("SemRede"));
    EXPECT_EQ(txt->text(), catalogue);
}
