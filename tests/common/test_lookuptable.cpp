// The statements of a lookup table, called directly on each of the seven tables.
#include "common/listmodel.h"
#include "data/catalog.h"
#include "common/lookuptable.h"
#include "support/testenv.h"

using namespace zel;
using zel::test::AppTest;

namespace {

// Reads the rows in the order rows() returns them, through a one-column ListModel, and takes the
// text of each row.
QStringList names(const LookupTable &t, Connection &db)
{
    ListModel model({QStringLiteral("Nome")});
    model.append(t.rows(db));
    QStringList out;
    for (int r = 0; r < model.count(); ++r)
        out << model.text(r, 0);
    return out;
}

}  // namespace

class LookupTableStatements : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The catalogue must exist before abrirbanco can open it, and conexao() is used open in
        // every test.
        createCatalogue();
        modcontrole::abrirbanco();
    }
};

TEST_F(LookupTableStatements, InsertRenameAndRemoveByLiteralName)
{
    const std::vector<std::pair<const char *, const char *>> tables = {
        {"cdartista", "artista"}, {"cddist", "dist"},        {"cdgenero", "genero"},  {"cddiretor", "diretor"},
        {"livautor", "autor"},    {"liveditora", "editora"}, {"livgenero", "genero"},
    };
    for (const auto &[table, col] : tables) {
        SCOPED_TRACE(table);
        const LookupTable t(table, col);
        Connection &db = conexao();
        // Duplicates and variants that differ only in letter case or blanks are all stored, as the
        // next check shows.
        for (const char *n : {"Ação", "a%", "AÇÃO", "ab", "Ação", " ação "})
            t.insert(db, QString::fromUtf8(n));
        EXPECT_EQ(names(t, db), QStringList({"Ação", "a%", "AÇÃO", "ab", "Ação", " ação "}));

        // The match ignores letter case, accented letters included, so "ação" renames only the
        // first "Ação".
        EXPECT_TRUE(t.rename(db, QStringLiteral("ação"), QStringLiteral("Drama")));
        EXPECT_EQ(names(t, db), QStringList({"Drama", "a%", "AÇÃO", "ab", "Ação", " ação "}))
            << "only the first row carrying the name, letter case aside";
        EXPECT_FALSE(t.rename(db, QStringLiteral("a_"), QStringLiteral("x"))) << "'_' stands for itself";

        // This matches "AÇÃO" and "Ação" but not " ação ", whose blanks are kept, so 2 rows go.
        EXPECT_EQ(t.remove(db, QStringLiteral("AÇÃO")), 2) << "every row with the name, not the one with blanks";
        // '%' is literal: "ab" stays.
        EXPECT_EQ(t.remove(db, QStringLiteral("a%")), 1);
        EXPECT_EQ(names(t, db), QStringList({"Drama", "ab", " ação "}));
        // No match removes nothing and answers 0.
        EXPECT_EQ(t.remove(db, QStringLiteral("nada")), 0);
    }
}
