// The plain catalogue logic: rows found by their code literally, inserts and updates by named values,
// the search columns, the stored codes of type and content, the totals.
#include "common/catalogue.h"
#include "data/catalog.h"
#include "media/cadcd.h"
#include "mediafixture.h"

using namespace zel;
using namespace zel::test;

// Fixture for the catalogue rules: after the base setup it adds the shared fixture rows and opens
// the program's own connection, so the tests can use conexao() at once.
class Catalogue : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        addFixture();
        modcontrole::abrirbanco();
    }
};

TEST_F(Catalogue, CodesMatchLiterally)
{
    const auto &t = media::cadcd();
    Connection &db = conexao();
    // Code "1" exists in the fixture, so find gives a row that tests true and whose fields can be
    // read by name.
    ASSERT_TRUE(t.find(db, "1"));
    EXPECT_EQ(t.find(db, "1")->text("titulo"), "Abbey Road");
    EXPECT_EQ(t.find(db, "1")->date("data"), QDate(2024, 3, 5));
    // The wildcard characters, a code ending in a wildcard, the empty code and a text code all
    // find nothing, because codes are compared as they are and not as LIKE patterns; "1%" would
    // otherwise match "1" and "10".
    for (const char *code : {"%", "1%", "_", "2_", "", "Automático"})
        EXPECT_FALSE(t.find(db, code)) << code;
    // remove returns how many rows it deleted: "_" and "%" match no code, and "1" deletes exactly
    // one row, leaving 10, 21, 22 and 30.
    EXPECT_EQ(t.remove(db, "_"), 0);
    EXPECT_EQ(t.remove(db, "%"), 0);
    EXPECT_EQ(t.remove(db, "1"), 1);
    EXPECT_EQ(column("select \"código\" from cadcd order by 1"), (QStringList{"10", "21", "22", "30"}));
}

TEST_F(Catalogue, InsertAndUpdateBindEveryValue)
{
    const auto &t = media::cadcd();
    Connection &db = conexao();
    // The values hold a quote, a percent sign, underscores and a trailing blank, and the insert
    // must store each of them unchanged; it returns the new code.
    const qint64 code = t.insert(db, {{"titulo", QStringLiteral("It's 100% _ok_")},
                                      {"data", QDate(2026, 12, 13)},
                                      {"artista", QStringLiteral("D'Ávila ")}});
    // The fixture's highest code is 30, so the new row gets 31.
    EXPECT_EQ(code, 31);
    // The date comes back as ISO text, 2026-12-13, and the artist keeps its trailing blank.
    EXPECT_EQ(column("select data || '|' || titulo || '|' || artista from cadcd where \"código\" = 31"),
              QStringList{QStringLiteral("2026-12-13|It's 100% _ok_|D'Ávila ")});
    t.update(db, "31", {{"titulo", QStringLiteral("Outro")}});
    EXPECT_EQ(column("select titulo from cadcd where \"código\" = 31"), QStringList{"Outro"});
    // An update of a code that no row has throws DbError instead of silently changing nothing.
    EXPECT_THROW(t.update(db, "99", {{"titulo", QStringLiteral("X")}}), DbError);
    // "3%" is taken literally, so it matches neither 30 nor 31 and throws; the count on the next
    // line confirms that no row got "X".
    EXPECT_THROW(t.update(db, "3%", {{"titulo", QStringLiteral("X")}}), DbError);
    EXPECT_EQ(column("select count(*) from cadcd where titulo = 'X'"), QStringList{"0"});
}

TEST_F(Catalogue, LookupNamesInTheStoresOrder)
{
    // Duplicates and a name with blanks around it are stored as they are, so readNames must keep
    // all of them.
    exec("insert into cdgenero values (?), (?), (?)", {"Samba", " Rock ", "Samba"});
    QStringList names{"antes"};
    // readNames appends to the list it is given, after "antes", in the order the store returns the
    // rows.
    catalogue::readNames(conexao(), "cdgenero", "genero", names);
    EXPECT_EQ(names, (QStringList{"antes", "Samba", " Rock ", "Samba"}));
    // A column the table lacks makes the read throw DbError.
    EXPECT_THROW(catalogue::readNames(conexao(), "cdgenero", "nome", names), DbError);
}

TEST(MediaRules, SearchColumnsCodesAndTotals)
{
    // The search labels match without regard to letter case ("NÚMERO DO CD", "artista") but the
    // accent counts: "Genero" maps to a column, while "Gênero" and the empty text map to no
    // column.
    const std::vector<std::pair<const char *, const char *>> search = {
        {"Número do CD", "numero_cd"}, {"NÚMERO DO CD", "numero_cd"}, {"Título", "titulo"}, {"artista", "artista"},
        {"Genero", "genero"},          {"Direção", "direcao"},        {"Gênero", nullptr},  {"", nullptr}};
    for (const auto &[item, col] : search) {
        const char *got = media::filterColumn(QString::fromUtf8(item));
        // A null column is shown as "-" on both sides, so a null result and an expected null
        // compare equal as strings.
        EXPECT_EQ(got ? std::string(got) : std::string("-"), col ? std::string(col) : std::string("-")) << item;
    }
    EXPECT_EQ(media::tipoCode(media::tipoFromStored("dvd")), "DVD");
    // " CD" has a leading blank, so it is not equal to "CD" and falls back to VHS.
    EXPECT_EQ(media::tipoCode(media::tipoFromStored(" CD")), "VHS") << "compared whole, in capitals";
    EXPECT_EQ(media::conteudoCode(media::conteudoFromStored(QStringLiteral("música"))), QStringLiteral("MÚSICA"));
    // Empty stored content falls back to SHOW.
    EXPECT_EQ(media::conteudoCode(media::conteudoFromStored("")), "SHOW");
    EXPECT_EQ(media::totalText(0), QStringLiteral("Nenhum CD/DVD/VHS cadastrado"));
    // With a count of one the text still uses the plural words.
    EXPECT_EQ(media::totalText(1), QStringLiteral("Você tem 1 CDs, DVDs, VHS cadastrados"));
}
