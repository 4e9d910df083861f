// The media list window: the filter and its reads, the column widths. Layout, ordering, totals, edit and
// removal are the shared tests of tests/catalogues/test_listwindow.cpp.
#include "data/catalog.h"
#include "data/database.h"
#include "media/cadcd.h"
#include "media/frmcd.h"
#include "media/itemlist.h"
#include "common/catalogue.h"
#include "common/listcolumns.h"
#include "common/windows.h"
#include "support/catalogtraits.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

using namespace zel;
using namespace zel::test;

class MediaList : public MediaTest {};

// What the list window of media has beyond the shared layout (tests/catalogues/test_listwindow.cpp): a fixed
// border and the column the filter searches.
TEST_F(MediaList, FixedBorderAndSearchColumn)
{
    auto *w = openWindow<frmcd>();
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed border";
    auto *cbo = w->findChild<QComboBox *>("cboLocalizar");
    ASSERT_TRUE(cbo);
    EXPECT_EQ(comboItems(cbo), (QStringList{"Número do CD", "Título", "Artista", "Genero", "Direção"}));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Artista"));
    // Typed keys are discarded: the column is only picked.
    typeText(cbo, QStringLiteral("Título"));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Artista"));
    EXPECT_TRUE(dialogs.calls().empty());
}

// The begins-with filter on the chosen column: letter case, accents, a '%' typed by the user.
TEST_F(MediaList, Filter)
{
    addFixture();
    struct Case {
        const char *column, *typed;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"Artista", "ro", {"22", "30"}},
        {"Artista", "RO", {"22", "30"}},
        {"Artista", "rob", {"30"}},
        {"Artista", "obert", {}},  // begins with, not contains
        {"Título", "ópera", {"10"}},
        {"Título", "ÓPERA DO", {"10"}},
        {"Título", "opera", {}},  // an accent is part of the letter
        {"Título", "%elite", {"21"}},
        {"Título", "t_opa", {"21"}},
        {"Número do CD", "00", {"22", "10", "1", "30", "21"}},
        {"Genero", "r", {"1", "30"}},
        {"Direção", "JOSÉ", {"21"}},
        {"Título", "zzz", {}},
    };
    auto *w = openWindow<frmcd>();
    auto *cbo = w->findChild<QComboBox *>("cboLocalizar");
    auto *filter = w->findChild<QLineEdit *>("txtFiltro");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        filter->clear();
        EXPECT_EQ(w->model()->count(), 5) << "an empty filter lists every item";
        cbo->setCurrentText(QString::fromUtf8(c.column));
        typeText(filter, QString::fromUtf8(c.typed));
        EXPECT_EQ(codes(w->model()), c.rows);
        EXPECT_EQ(total(w), c.rows.isEmpty()
                                ? QStringLiteral("Nenhum CD/DVD/VHS cadastrado")
                                : QStringLiteral("Você tem %1 CDs, DVDs, VHS cadastrados").arg(c.rows.size()));
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MediaList, EachKeyOfTheFilterRebuildsTheList)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    auto *filter = w->findChild<QLineEdit *>("txtFiltro");
    QTest::keyClick(filter, Qt::Key_R);
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "30"}));
    QTest::keyClick(filter, Qt::Key_O);
    QTest::keyClick(filter, Qt::Key_L);
    EXPECT_EQ(codes(w->model()), QStringList{"22"});
    QTest::keyClick(filter, Qt::Key_Backspace);
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "30"}));
    // Picking another column applies at the next rebuild.
    child<QComboBox>(w, "cboLocalizar")->setCurrentText(QStringLiteral("Título"));
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "30"}));
    w->carregar();
    EXPECT_EQ(codes(w->model()), QStringList{});
    filter->clear();
    EXPECT_EQ(w->model()->count(), 5);
}

// A key typed into the filter rebuilds the list before it takes effect, even one that leaves the text as it
// is: an item added elsewhere shows up. Keys that only move or delete do not rebuild.
TEST_F(MediaList, EachTypedKeyRebuildsTheListBeforeItTakesEffect)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    auto *filter = w->findChild<QLineEdit *>("txtFiltro");
    struct Case {
        const char *name;
        Qt::Key key;
        bool rebuilds;
    };
    const std::vector<Case> cases = {
        {"Enter", Qt::Key_Return, true},   {"Enter (keypad)", Qt::Key_Enter, true},
        {"Esc", Qt::Key_Escape, true},     {"Backspace on an empty filter", Qt::Key_Backspace, true},
        {"Tab", Qt::Key_Tab, false},       {"Left arrow", Qt::Key_Left, false},
        {"Delete", Qt::Key_Delete, false}, {"Home", Qt::Key_Home, false},
    };
    int code = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = w->model()->count();
        addItem({QString::number(++code), " ", "2026-01-01", "Novo", "Novo ", "CD", "SHOW", " ", " ", " ", " ", " ",
                 " ", " ", " "});
        QTest::keyClick(filter, c.key);
        EXPECT_EQ(filter->text(), QString());
        EXPECT_EQ(w->model()->count(), c.rebuilds ? before + 1 : before);
        w->carregar();
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

// The item list tells when a load would repeat the last one, so a typed key need not rebuild twice.
TEST_F(MediaList, ItemListTellsWhenALoadRepeatsTheLast)
{
    addFixture();
    modcontrole::abrirbanco();
    ListModel model(media::listHeadings());
    media::ItemList items;
    const auto options = media::orderOptions();
    const catalogue::OrderOption &byData = options[0];
    EXPECT_FALSE(items.repeatsLastLoad(conexao(), byData, "artista", QString())) << "nothing loaded yet";
    EXPECT_EQ(items.load(conexao(), model, byData, "artista", QStringLiteral("r")), 2);
    struct Case {
        const char *what;
        const catalogue::OrderOption &order;
        const char *column;
        QString text;
        bool repeats;
    };
    const std::vector<Case> cases = {
        {"same order, column and text", byData, "artista", QStringLiteral("r"), true},
        {"another text", byData, "artista", QStringLiteral("ro"), false},
        {"another column", byData, "titulo", QStringLiteral("r"), false},
        {"another order", options[2], "artista", QStringLiteral("r"), false},
        {"no filter", byData, "artista", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(items.repeatsLastLoad(conexao(), c.order, c.column, c.text), c.repeats);
    }
    // With no filter text the column does not matter.
    items.load(conexao(), model, byData, "artista", QString());
    EXPECT_TRUE(items.repeatsLastLoad(conexao(), byData, "titulo", QString()));
    // A change of the store, and forgetting the read, make the next load read again.
    exec("update cadcd set titulo = 'Outro' where \"código\" = 1");
    EXPECT_FALSE(items.repeatsLastLoad(conexao(), byData, "titulo", QString()));
    items.load(conexao(), model, byData, "artista", QString());
    EXPECT_TRUE(items.repeatsLastLoad(conexao(), byData, "artista", QString()));
    items.forget();
    EXPECT_FALSE(items.repeatsLastLoad(conexao(), byData, "artista", QString()));
}

// The filter reads the catalogue of the setting even when another window left another connection current.
TEST_F(MediaList, FilterOpensItsOwnConnection)
{
    addFixture();
    const QString other = folder() + "/outro.mde";
    zel::createCatalogue(other, databaseKey());
    auto *w = openWindow<frmcd>();
    conexao().open(other, databaseKey());
    QTest::keyClicks(w->findChild<QLineEdit *>("txtFiltro"), QStringLiteral("ro"));
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "30"}));
    EXPECT_EQ(conexao().path(), databasePath());
}

// A key that narrows the filter is answered from the previous read only while the store is unchanged;
// the rows are the ones the store would give.
TEST_F(MediaList, FilterNarrowsThePreviousReadOnlyWhileTheStoreIsUnchanged)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    auto *filter = w->findChild<QLineEdit *>("txtFiltro");
    QTest::keyClick(filter, Qt::Key_R);
    EXPECT_TRUE(w->lastLoadFromMemory());
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "30"}));

    // Another connection adds an item: the next key reads the store (its rebuild with the text before the
    // key does), so the new item is listed.
    addItem(
        {"40", "006 ", "2021-01-01", "Rosa", "Rosa Passos ", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    QTest::keyClick(filter, Qt::Key_O);
    EXPECT_EQ(codes(w->model()), (QStringList{"40", "22", "30"}));
    QTest::keyClick(filter, Qt::Key_S);
    EXPECT_TRUE(w->lastLoadFromMemory());
    EXPECT_EQ(codes(w->model()), QStringList{"40"});

    // A change through the program's own connection is seen too.
    modcontrole::abrirbanco();
    Statement(conexao(), "update cadcd set artista = 'Rosana ' where \"código\" = 1").run();
    QTest::keyClick(filter, Qt::Key_A);
    EXPECT_EQ(codes(w->model()), (QStringList{"40", "1"}));

    // Shortening the filter below the text the store was read with reads the store again.
    filter->setText(QStringLiteral("r"));
    EXPECT_FALSE(w->lastLoadFromMemory());
    EXPECT_EQ(codes(w->model()), (QStringList{"40", "22", "1", "30"}));

    // A NULL value matches no pattern, from the store or from memory alike.
    exec("insert into cadcd (\"código\", titulo, data) values (50, 'Sem artista', '2026-01-01')");
    filter->clear();
    EXPECT_FALSE(w->lastLoadFromMemory());
    EXPECT_EQ(w->model()->count(), 7);
    QTest::keyClick(filter, Qt::Key_Percent);
    EXPECT_TRUE(w->lastLoadFromMemory());
    EXPECT_EQ(codes(w->model()), (QStringList{"40", "22", "10", "1", "30", "21"}));
    EXPECT_EQ(codes(w->model()),
              column("select \"código\" from cadcd where artista like '%' order by data, \"código\""));
}

// Keys that add to the filter test only the rows the shorter text kept; every step, backspaces and
// wildcards included, lists what the store itself answers for the text.
TEST_F(MediaList, FilterKeysFromMemoryListWhatTheStoreAnswers)
{
    addFixture();
    addItem(
        {"41", "006 ", "2021-01-01", "Rosa", "Rosa Passos ", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    addItem({"42", "007 ", "2021-02-01", "Rô", "RÔMULO ", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    addItem({"43", "008 ", "2021-03-01", "R_", "r_x ", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    // Names whose first byte is outside ASCII: "â" and, through the KELVIN SIGN, "k" find them.
    addItem({"44", "009 ", "2021-04-01", "Â", "Ângela ", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    addItem({"45", "010 ", "2021-05-01", "K", "\u212Aelvin ", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    addItem({"46", "011 ", "2021-06-01", "Vazio", "", "CD", "MÚSICA", " ", " ", " ", " ", " ", " ", " ", " "});
    auto *w = openWindow<frmcd>();
    w->show();
    QApplication::setActiveWindow(w);
    auto *filter = w->findChild<QLineEdit *>("txtFiltro");
    filter->setFocus();
    child<QComboBox>(w, "cboLocalizar")->setCurrentText(QStringLiteral("Artista"));
    const char *keys[] = {"r", "o", "\b", "_",  "%",  "s",  "\b", "\b", "\b", "R", "ô",  "m", "\b", "\b", "o",
                          "l", "z", "\b", "\b", "\b", "\b", "\b", "â",  "\b", "k", "\b", "_", "\b", "K",  "e"};
    for (const char *key : keys) {
        if (qstrcmp(key, "\b") == 0)
            QTest::keyClick(filter, Qt::Key_Backspace);
        else
            typeText(filter, QString::fromUtf8(key));
        SCOPED_TRACE(filter->text().toStdString());
        EXPECT_EQ(codes(w->model()),
                  column("select \"código\" from cadcd where artista like ? order by data, \"código\"",
                         {filter->text() + QLatin1Char('%')}));
    }
    EXPECT_TRUE(w->lastLoadFromMemory());
}

// The list as it opens: each column as wide as its heading and its texts (within the maximum), the title's
// heading whole, the code narrower than the title, rows tall enough for "Ó"; the widths and order the user
// sets come back when the window opens again.
TEST_F(MediaList, ColumnsFitHeadingsAndContentAndAreKept)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    auto *view = w->findChild<QTreeView *>("lstlista");
    QHeaderView *columns = view->header();
    const QFontMetricsF heading(columns->font());
    for (int c = 0; c < columns->count(); ++c) {
        EXPECT_GE(columns->sectionSize(c), columns->sectionSizeHint(c)) << "heading cut: " << c;
        EXPECT_GT(columns->sectionSize(c), heading.horizontalAdvance(w->model()->headers().at(c))) << c;
        EXPECT_LE(columns->sectionSize(c), std::max(listColumnMaximum(view), columns->sectionSizeHint(c))) << c;
    }
    EXPECT_LT(columns->sectionSize(0), columns->sectionSize(3));
    EXPECT_GE(columns->sectionSize(3),
              QFontMetricsF(view->font()).horizontalAdvance(QStringLiteral("Ópera do Malandro")));
    const int row = view->visualRect(w->model()->index(1, 0)).top() - view->visualRect(w->model()->index(0, 0)).top();
    EXPECT_EQ(row, listRowHeight(view->font(), view));
    EXPECT_GE(row, QFontMetricsF(view->font()).tightBoundingRect(QStringLiteral("ÓÂgjpqy")).height() + 2);

    columns->resizeSection(3, 300);
    columns->moveSection(columns->visualIndex(4), 0);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(existingWindow<frmcd>());
    w = openWindow<frmcd>();
    columns = w->findChild<QTreeView *>("lstlista")->header();
    EXPECT_EQ(columns->sectionSize(3), 300);
    EXPECT_EQ(columns->logicalIndex(0), 4);
    EXPECT_EQ(columns->logicalIndex(1), 0);
}
