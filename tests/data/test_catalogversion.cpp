// The catalogue's schema version: a new catalogue is of the newest; one made by an earlier program is
// upgraded in one transaction the first time it is opened for writing, every row kept, and read as it is
// where it cannot be written; one of a newer program is refused in plain words.
#include "data/catalog.h"
#include "data/catalogversion.h"
#include "data/database.h"
#include "support/testenv.h"

#include <QFile>

using namespace zel;
using namespace zel::test;

namespace {

const QString kFixture = QStringLiteral(ZELMORA_TEST_FIXTURES "/catalogo-v1.mde");

class Version : public AppTest {
protected:
    // A copy of the catalogue of version 1, writable.
    QString olderCatalogue()
    {
        const QString path = folder() + "/antigo.mde";
        EXPECT_TRUE(QFile::copy(kFixture, path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    static QStringList rows(Connection &c)
    {
        QStringList out;
        for (const char *sql : {"select titulo || '|' || artista || '|' || data from cadcd",
                                "select titulo || '|' || autor || '|' || isbn from livros",
                                "select nomearq || '|' || titulocd || '|' || tamanho from arquivos order by rowid",
                                "select artista from cdartista", "select autor from livautor"}) {
            Statement st(c, sql);
            while (st.next())
                out << st.text(0);
        }
        return out;
    }
};

}  // namespace

TEST_F(Version, ANewCatalogueIsOfTheNewest)
{
    createCatalogue();
    Connection c;
    openCatalogue(c, databasePath(), databaseKey());
    EXPECT_EQ(catalogueVersion(c), kCatalogueVersion);
    EXPECT_TRUE(hasCatalogueTable(c, "discos_em_gravacao"));
}

TEST_F(Version, AnOlderCatalogueIsUpgradedOnceWithEveryRow)
{
    ZEL_FILE_ONLY();  // the fixture is a file made by the earlier program
    const QString path = olderCatalogue();
    QStringList before;
    {
        Connection raw;
        raw.open(path, defaultDatabaseKey());
        EXPECT_EQ(catalogueVersion(raw), 1);
        EXPECT_FALSE(hasCatalogueTable(raw, "discos_em_gravacao"));
        before = rows(raw);
    }
    ASSERT_EQ(before.size(), 7);
    Connection c;
    openCatalogue(c, path, defaultDatabaseKey());
    EXPECT_EQ(catalogueVersion(c), kCatalogueVersion);
    EXPECT_TRUE(hasCatalogueTable(c, "discos_em_gravacao"));
    EXPECT_EQ(rows(c), before);
    Statement versions(c, "select count(*) from versao_catalogo");
    ASSERT_TRUE(versions.next());
    EXPECT_EQ(versions.integer(0), 1);
    c.close();
    // Opened again: nothing more to do, one version row.
    openCatalogue(c, path, defaultDatabaseKey());
    Statement again(c, "select count(*), max(versao) from versao_catalogo");
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.integer(0), 1);
    EXPECT_EQ(again.integer(1), kCatalogueVersion);
}

TEST_F(Version, AnOlderCatalogueThatCannotBeWrittenIsReadAsItIs)
{
    ZEL_FILE_ONLY();
    const QString path = olderCatalogue();
    ReadOnlyPlace place(folder() + "/cd", {path});
    if (!place.ok())
        GTEST_SKIP() << "no read-only place on this machine";
    Connection c;
    openCatalogue(c, place.file(path), defaultDatabaseKey());
    EXPECT_TRUE(c.readOnly());
    EXPECT_EQ(catalogueVersion(c), 1);
    EXPECT_EQ(rows(c).size(), 7);
}

TEST_F(Version, ANewerCatalogueIsRefusedInPlainWords)
{
    createCatalogue();
    exec("update versao_catalogo set versao = 99");
    fixtureConnection().close();
    Connection c;
    try {
        openCatalogue(c, databasePath(), databaseKey());
        ADD_FAILURE() << "opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("foi gravado por uma versão mais nova do programa (versão 99 do "
                                             "catálogo; esta versão do programa lê até a 2). Atualize o programa"))
            << e.description().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
}

// A server catalogue of the earlier program (without the version's tables) is upgraded at its opening too,
// and a login that was granted the tables before the upgrade still reads it.
TEST_F(Version, AnOlderServerCatalogueIsUpgradedAndStillReadByItsReaders)
{
    ZEL_SERVER_ONLY();
    const QString location = createCatalogue();
    exec("insert into arquivos (nomearq, titulocd) values ('a.txt', 'Disco')");
    exec("drop table versao_catalogo");
    exec("drop table discos_em_gravacao");
    exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zt_leitor') THEN "
         "CREATE ROLE zt_leitor LOGIN; END IF; END $$");
    exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO zt_leitor");
    Connection c;
    openCatalogue(c, location, {});
    EXPECT_EQ(catalogueVersion(c), kCatalogueVersion);
    Connection reader;
    openCatalogue(reader, QString(location).replace(QStringLiteral("user=zelmora"), QStringLiteral("user=zt_leitor")),
                  {});
    EXPECT_TRUE(reader.readOnly());
    EXPECT_EQ(catalogueVersion(reader), kCatalogueVersion);
    Statement st(reader, "select count(*) from arquivos");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), 1);
}
