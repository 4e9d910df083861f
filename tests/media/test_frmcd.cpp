// The media list window: layout, ordering, filter, totals, edit and removal.
#include "data/catalog.h"
#include "data/database.h"
#include "data/settings.h"
#include "data/textrules.h"
#include "media/cadcd.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"
#include "media/itemlist.h"
#include "common/catalogue.h"
#include "app/frmprincipal.h"
#include "common/listcolumns.h"
#include "common/windows.h"
#include "mediafixture.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using namespace zel;
using namespace zel::test;

namespace {

QString total(QWidget *w) { return child<QLabel>(w, "lbltotal")->text(); }

void selectCode(frmcd *w, const QString &code)
{
    auto *view = w->findChild<QTreeView *>("lstlista");
    const int row = int(codes(w->model()).indexOf(code));
    ASSERT_GE(row, 0);
    view->setCurrentIndex(w->model()->index(row, 0));
}

}  // namespace

class MediaList : public MediaTest {};

TEST_F(MediaList, EmptyTable)
{
    auto *w = openWindow<frmcd>();
    EXPECT_EQ(w->model()->count(), 0);
    EXPECT_EQ(total(w), QStringLiteral("Nenhum CD/DVD/VHS cadastrado"));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MediaList, Layout)
{
    auto *w = openWindow<frmcd>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Controle de CD/DVD/VHS"));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed border";

    QStringList options;
    for (QRadioButton *b : w->findChildren<QRadioButton *>())
        options << b->objectName() + " " + b->text() + (b->isChecked() ? " *" : "");
    EXPECT_EQ(options, (QStringList{"optdata Data de cadastro *", "opttitulo Título", "optartista Artista/Elenco",
                                    "optgenero Gênero", "optdirecao Direção", "opttipo Tipo", "optconteudo Conteúdo",
                                    "optidioma Idioma"}));
    EXPECT_EQ(w->model()->headers(),
              (QStringList{"Código", "Numero do cd", "Data cad.", "Título do CD/DVD/VHS", "Artista/Elenco", "Tipo",
                           "Conteudo", "Gênero", "Direção", "Classificação", "Idioma", "Ano de gravação", "Duração",
                           "Distribuidora/produtora", "Comentario/Sinopse"}));
    auto *cbo = w->findChild<QComboBox *>("cboLocalizar");
    ASSERT_TRUE(cbo);
    QStringList items;
    for (int i = 0; i < cbo->count(); ++i)
        items << cbo->itemText(i);
    EXPECT_EQ(items, (QStringList{"Número do CD", "Título", "Artista", "Genero", "Direção"}));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Artista"));
    // Typed keys are discarded: the column is only picked.
    typeText(cbo, QStringLiteral("Título"));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Artista"));

    QStringList buttons;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        buttons << b->objectName() + " " + b->text();
    EXPECT_EQ(buttons, (QStringList{"mnucadastrar Cadastrar novo", "mnueditar Editar selecionado",
                                    "mnuremover Remover selecionado", "mnuimprimir Imprimir lista",
                                    "mnusalvarhtml Salvar em HTML", "mnusair Sair"}));
    auto *pop = w->findChild<QMenu *>("mnupop");
    ASSERT_TRUE(pop);
    QStringList tree;
    describe(pop->actions(), 0, tree);
    EXPECT_EQ(tree, (QStringList{"mnuadicionarpop Adicionar novo", "mnueditarpop Editar selecionado",
                                 "mnuremoverpop Remover selecionado", "sp1 -", "mnuimprimirpop Imprimir lista",
                                 "mnusalvarpop Salvar em HTML", "sp2 -", "mnuorganizar Organizar dados por",
                                 "  mnudata Data de cadastro", "  mnutitulo Título de CD/DVD/VHS",
                                 "  mnuartista Artista/Elenco", "  mnugenero Gênero", "  mnudirecao Direção",
                                 "  mnutipo Tipo", "  mnuconteudo Conteúdo", "  mnuidioma Idioma"}));
    EXPECT_FALSE(child<QWidget>(w, "barraprogresso")->isVisible());

    // Printing and the HTML page: test_printlist.cpp and the exporter's tests.
    EXPECT_TRUE(dialogs.calls().empty());
    child<QPushButton>(w, "mnusair")->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MediaList, RowsTotalsAndDates)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    ModelTestWarnings::list().clear();
    ModelTestWarnings warnings;
    QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "10", "1", "30", "21"}));
    EXPECT_EQ(total(w), QStringLiteral("Você tem 5 CDs, DVDs, VHS cadastrados"));
    // Row of code 1: every column as text, the date in the short format, blanks kept.
    QStringList cells;
    for (int c = 0; c < 15; ++c)
        cells << w->model()->text(2, c);
    EXPECT_EQ(cells, (QStringList{"1", "001 ", shortDate(QDate(2024, 3, 5)), "Abbey Road", "Beatles ", "CD", "MÚSICA",
                                  "Rock ", " ", "Livre ", "Inglês ", "1969 ", "47 min ", "Apple ", " "}));
    w->model()->clear();
    w->carregar();
    EXPECT_EQ(w->model()->count(), 5);
    EXPECT_TRUE(ModelTestWarnings::list().isEmpty()) << ModelTestWarnings::list().join("\n").toStdString();
}

// Each ordering option: the rows it gives, and whether choosing it rebuilds the list at once.
TEST_F(MediaList, OrderingByEachOption)
{
    addFixture();
    struct Case {
        const char *option, *menu;
        bool reloads;
        QStringList order;
    };
    const std::vector<Case> cases = {
        {"opttitulo", "mnutitulo", false, {"1", "30", "10", "22", "21"}},
        {"optartista", "mnuartista", true, {"1", "10", "30", "22", "21"}},
        {"optgenero", "mnugenero", true, {"21", "22", "10", "1", "30"}},
        {"optdirecao", "mnudirecao", true, {"1", "30", "22", "21", "10"}},
        {"opttipo", "mnutipo", false, {"1", "30", "21", "10", "22"}},
        {"optconteudo", "mnuconteudo", true, {"21", "30", "22", "1", "10"}},
        {"optidioma", "mnuidioma", true, {"30", "1", "22", "10", "21"}},
        {"optdata", "mnudata", true, {"22", "10", "1", "30", "21"}},
    };
    auto *w = openWindow<frmcd>();
    for (bool byMenu : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.option) + (byMenu ? " (menu)" : " (button)"));
            // Start from an order no option gives, to see whether the choice rebuilt the list.
            w->model()->clear();
            w->model()->appendTexts({"x"});
            auto *button = w->findChild<QRadioButton *>(c.option);
            if (byMenu)
                child<QAction>(w, c.menu)->trigger();
            else
                button->click();
            EXPECT_TRUE(button->isChecked());
            if (c.reloads) {
                EXPECT_EQ(codes(w->model()), c.order);
            } else {
                EXPECT_EQ(codes(w->model()), QStringList{"x"});
                w->carregar();
                EXPECT_EQ(codes(w->model()), c.order);
            }
        }
    }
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

TEST_F(MediaList, MissingCatalogueShowsEmptyList)
{
    settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
    auto *w = openWindow<frmcd>();
    EXPECT_EQ(w->model()->count(), 0);
    EXPECT_EQ(total(w), QStringLiteral("Nenhum CD/DVD/VHS cadastrado"));
    ASSERT_EQ(dialogs.calls().size(), 1u) << "only the opening error";
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
}

TEST_F(MediaList, RemoveAsksAndRemovesOnlyThatCode)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    selectCode(w, "1");
    dialogs.answerNo();
    child<QPushButton>(w, "mnuremover")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, "question");
    EXPECT_EQ(dialogs.last().title, "Confirmar?");
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Tem certeza que deseja remover o CD/DVD/VHS Abbey Road do banco de dados?"));
    EXPECT_EQ(w->model()->count(), 5);
    EXPECT_EQ(column("select count(*) from cadcd"), QStringList{"5"});

    dialogs.clear();
    dialogs.answerYes();
    selectCode(w, "1");
    child<QAction>(w, "mnuremoverpop")->trigger();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("CD/DVD/VHS removido com sucesso do banco de dados!"));
    EXPECT_EQ(column("select \"código\" from cadcd order by 1"), (QStringList{"10", "21", "22", "30"}));
    EXPECT_EQ(codes(w->model()), (QStringList{"22", "10", "30", "21"}));
    EXPECT_EQ(total(w), QStringLiteral("Você tem 4 CDs, DVDs, VHS cadastrados"));
}

TEST_F(MediaList, RemoveWithEmptyListShowsTheError)
{
    auto *w = openWindow<frmcd>();
    dialogs.answerYes();
    child<QPushButton>(w, "mnuremover")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u) << "nothing is asked";
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().text, "Ocorreu o seguinte erro: " + catalogue::noSelection());
}

TEST_F(MediaList, EditOpensTheEditorWithTheRow)
{
    auto *w = openWindow<frmcd>();
    child<QPushButton>(w, "mnueditar")->click();
    EXPECT_EQ(existingWindow<frmcadcd>(), nullptr) << "an empty list edits nothing";

    addFixture();
    w->carregar();
    selectCode(w, "10");
    ASSERT_TRUE(doubleClickCurrentRow(child<QTreeView>(w, "lstlista")));
    auto *editor = existingWindow<frmcadcd>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editar CD/DVD/VHS"));
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), QStringLiteral("Editar CD/DVD/VHS"));
    EXPECT_EQ(child<QLineEdit>(editor, "txtcodigo")->text(), "10");
    EXPECT_EQ(child<QLineEdit>(editor, "txtitulo")->text(), QStringLiteral("Ópera do Malandro"));

    // "Cadastrar novo" keeps the shown values and changes the captions and the date.
    child<QPushButton>(w, "mnucadastrar")->click();
    EXPECT_EQ(existingWindow<frmcadcd>(), editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Adicionar CD/DVD/VHS"));
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), QStringLiteral("Adicionar CD/DVD/VHS"));
    EXPECT_EQ(child<QLineEdit>(editor, "txtitulo")->text(), QStringLiteral("Ópera do Malandro"));
    EXPECT_EQ(child<QLineEdit>(editor, "txtcodigo")->text(), "10");
    EXPECT_EQ(child<QDateEdit>(editor, "cbodata")->date(), QDate::currentDate());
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

TEST_F(MediaList, MainMenuAndToolbarOpenOneList)
{
    addFixture();
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QStringLiteral("mnucontrolecd"));
    auto *w = existingWindow<frmcd>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->model()->count(), 5);
    main->tbbarra_ButtonClick(QStringLiteral("cd"));
    EXPECT_EQ(existingWindow<frmcd>(), w);
    int lists = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        lists += qobject_cast<frmcd *>(t) != nullptr;
    EXPECT_EQ(lists, 1);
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
