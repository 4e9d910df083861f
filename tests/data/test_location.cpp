// Where "SemRede" and the pictures lie: beside the program in its build
// folder, in the user's data folder and <prefix>/share/zelmora when installed.
#include "data/catalog.h"
#include "data/location.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QDir>
#include <QStandardPaths>

using namespace zel;
using zel::test::AppTest;

namespace {

struct LayoutCase {
    const char *name;
    const char *programDir;  // the program's folder, under a temporary root
    const char *dataDir;  // created too when not null
    bool installed;
};

}  // namespace

class Location : public AppTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The user's data folder lies under HOME: a fresh one for the test.
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(folder() + QStringLiteral("/home")));
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        AppTest::TearDown();
    }

private:
    QByteArray m_home;
};

TEST_P(Location, SemRedeAndPicturesFollowTheLayout)
{
    const LayoutCase c = GetParam();
    const QString root = folder() + QStringLiteral("/raiz");
    const QString program = root + QLatin1Char('/') + QString::fromLatin1(c.programDir);
    ASSERT_TRUE(QDir().mkpath(program));
    if (c.dataDir) {
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(c.dataDir)));
    }
    setProgramFolder(program);

    EXPECT_EQ(runsInstalled(), c.installed);
    if (c.installed) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ASSERT_TRUE(data.startsWith(folder() + QStringLiteral("/home/"))) << data.toStdString();
        EXPECT_EQ(installedDataFolder(), root + QLatin1Char('/') + QString::fromLatin1(c.dataDir));
        EXPECT_EQ(localDatabaseFile(), data + QStringLiteral("/dados.mde"));
        EXPECT_EQ(pictureFile(QStringLiteral("fundo.gif")), installedDataFolder() + QStringLiteral("/fundo.gif"));
    } else {
        EXPECT_EQ(installedDataFolder(), QString());
        EXPECT_EQ(localDatabaseFile(), program + QStringLiteral("/dados.mde"));
        EXPECT_EQ(pictureFile(QStringLiteral("fundo.gif")), program + QStringLiteral("/fundo.gif"));
    }
    // "SemRede" (or no setting) is the local file; any other value is taken as it is.
    EXPECT_EQ(databasePath(), localDatabaseFile());
    settings::setValue(settings::kRedeLocal, QStringLiteral("SemRede"));
    EXPECT_EQ(databasePath(), localDatabaseFile());
    settings::setValue(settings::kRedeLocal, QStringLiteral("/srv/rede/catalogo.mde"));
    EXPECT_EQ(databasePath(), QStringLiteral("/srv/rede/catalogo.mde"));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Location,
    ::testing::Values(LayoutCase{"Libexec", "usr/libexec/zelmora", "usr/share/zelmora", true},
                      LayoutCase{"Bin", "usr/bin", "usr/share/zelmora", true},
                      LayoutCase{"OtherPrefix", "opt/z/libexec/zelmora", "opt/z/share/zelmora", true},
                      LayoutCase{"LibexecWithoutData", "usr/libexec/zelmora", nullptr, false},
                      LayoutCase{"BuildFolder", "build/bin", nullptr, false},
                      LayoutCase{"OtherFolderBesideData", "usr/lib/zelmora", "usr/share/zelmora", false}),
    [](const auto &info) { return std::string(info.param.name); });
