// The list window of a catalogue (media or books, as the test program names it): layout, rows and totals,
// ordering, removal, failures, editing a row, the main menu. What only one of them does is tested in its own
// folder.
#include "app/frmprincipal.h"
#include "common/catalogue.h"
#include "common/windows.h"
#include "data/settings.h"
#include "support/catalogtraits.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>

using namespace zel;
using namespace zel::test;

namespace {

// Checks a list's model with QAbstractItemModelTester while it lives; found() is what the tester reported.
class ModelCheck {
public:
    explicit ModelCheck(QAbstractItemModel *model)
    {
        ModelTestWarnings::list().clear();
        m_tester.emplace(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    QStringList found() const { return ModelTestWarnings::list(); }

private:
    ModelTestWarnings m_warnings;
    std::optional<QAbstractItemModelTester> m_tester;
};

}  // namespace

template <typename C>
using ListWindow = CatalogueWindowsTest<C>;
TYPED_TEST_SUITE(ListWindow, TestedCatalogues, CatalogueName);

TYPED_TEST(ListWindow, EmptyTableAndLayout)
{
    using C = TypeParam;
    auto *w = openWindow<typename C::List>();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(C::kListTitle));
    EXPECT_EQ(w->model()->count(), 0);
    EXPECT_EQ(total(w), C::emptyTotal());

    QStringList options;
    for (QRadioButton *b : w->template findChildren<QRadioButton *>())
        options << b->objectName() + " " + b->text() + (b->isChecked() ? " *" : "");
    EXPECT_EQ(options, C::options());
    EXPECT_EQ(w->model()->headers(), C::headings());
    QStringList buttons;
    for (QPushButton *b : w->template findChildren<QPushButton *>())
        buttons << b->objectName() + " " + b->text();
    EXPECT_EQ(buttons, (QStringList{"mnucadastrar Cadastrar novo", "mnueditar Editar selecionado",
                                    "mnuremover Remover selecionado", "mnuimprimir Imprimir lista",
                                    "mnusalvarhtml Salvar em HTML", "mnusair Sair"}));
    QStringList tree;
    describe(child<QMenu>(w, "mnupop")->actions(), 0, tree);
    EXPECT_EQ(tree, C::popupMenu());
    EXPECT_FALSE(child<QWidget>(w, "barraprogresso")->isVisible());

    // Printing and the HTML page: test_printlist.cpp and the exporter's tests.
    EXPECT_TRUE(this->dialogs.calls().empty());
    child<QPushButton>(w, "mnusair")->click();
    EXPECT_FALSE(w->isVisible());
}

TYPED_TEST(ListWindow, RowsTotalsAndDates)
{
    using C = TypeParam;
    this->addFixture();
    auto *w = openWindow<typename C::List>();
    const ModelCheck check(w->model());
    EXPECT_EQ(codes(w->model()), C::orderings().back().order) << "by date of registration";
    EXPECT_EQ(total(w), C::fixtureTotal());
    // Row of code 1: every column as text, the date in the short format, blanks kept.
    QStringList cells;
    for (int c = 0; c < int(C::headings().size()); ++c)
        cells << w->model()->text(2, c);
    EXPECT_EQ(cells, C::rowOfCodeOne());
    w->model()->clear();
    C::reload(w);
    EXPECT_EQ(w->model()->count(), C::kFixtureRows);
    EXPECT_EQ(check.found(), QStringList());
}

// Each ordering option: the rows it gives, and whether choosing it rebuilds the list at once.
TYPED_TEST(ListWindow, OrderingByEachOption)
{
    using C = TypeParam;
    this->addFixture();
    auto *w = openWindow<typename C::List>();
    const ModelCheck check(w->model());
    for (bool byMenu : {false, true}) {
        for (const OrderCase &c : C::orderings()) {
            SCOPED_TRACE(std::string(c.option) + (byMenu ? " (menu)" : " (button)"));
            // Start from an order no option gives, to see whether the choice rebuilt the list.
            w->model()->clear();
            w->model()->appendTexts({"x"});
            auto *button = child<QRadioButton>(w, c.option);
            if (byMenu)
                child<QAction>(w, c.menu)->trigger();
            else
                button->click();
            EXPECT_TRUE(button->isChecked());
            if (c.reloads) {
                EXPECT_EQ(codes(w->model()), c.order);
            } else {
                EXPECT_EQ(codes(w->model()), QStringList{"x"});
                C::reload(w);
                EXPECT_EQ(codes(w->model()), c.order);
            }
        }
    }
    EXPECT_EQ(check.found(), QStringList());
}

// "Remover selecionado" asks first; yes removes only the row of that code and lists the others in the order
// chosen.
TYPED_TEST(ListWindow, RemoveAsksAndRemovesOnlyThatCode)
{
    using C = TypeParam;
    this->addFixture();
    auto *w = openWindow<typename C::List>();
    if (C::kRemoveOrder)
        child<QRadioButton>(w, C::kRemoveOrder)->click();
    selectCode(w, "1");
    this->dialogs.answerNo();
    child<QPushButton>(w, "mnuremover")->click();
    ASSERT_EQ(this->dialogs.calls().size(), 1u);
    EXPECT_EQ(this->dialogs.last().kind, "question");
    EXPECT_EQ(this->dialogs.last().title, "Confirmar?");
    EXPECT_EQ(this->dialogs.last().text, C::removeQuestion());
    EXPECT_EQ(w->model()->count(), C::kFixtureRows);
    EXPECT_EQ(this->onTable("select count(*) from $table"), QStringList{QString::number(C::kFixtureRows)});

    this->dialogs.clear();
    this->dialogs.answerYes();
    selectCode(w, "1");
    child<QAction>(w, "mnuremoverpop")->trigger();
    ASSERT_EQ(this->dialogs.calls().size(), 2u);
    EXPECT_EQ(this->dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(this->dialogs.last().title, "Info");
    EXPECT_EQ(this->dialogs.last().text, C::removedMessage());
    QStringList left = C::codesAfterRemove();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(this->onTable("select \"código\" from $table order by 1"), left);
    EXPECT_EQ(codes(w->model()), C::codesAfterRemove());
    EXPECT_EQ(total(w), C::totalAfterRemove());
}

TYPED_TEST(ListWindow, RemoveWithEmptyListShowsTheError)
{
    auto *w = openWindow<typename TypeParam::List>();
    this->dialogs.answerYes();
    child<QPushButton>(w, "mnuremover")->click();
    ASSERT_EQ(this->dialogs.calls().size(), 1u) << "nothing is asked";
    EXPECT_EQ(this->dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(this->dialogs.last().title, "Erro");
    EXPECT_EQ(this->dialogs.last().text, "Ocorreu o seguinte erro: " + catalogue::noSelection());
}

// With the catalogue missing the window opens with an empty list after the opening error.
TYPED_TEST(ListWindow, MissingCatalogueShowsEmptyList)
{
    using C = TypeParam;
    settings::setValue(settings::kRedeLocal, this->folder() + "/nada.mde");
    auto *w = openWindow<typename C::List>();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->model()->count(), 0);
    const auto &calls = this->dialogs.calls();
    ASSERT_EQ(calls.size(), C::kFailedLoadIsTold ? 2u : 1u);
    EXPECT_TRUE(calls[0].text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    if (C::kFailedLoadIsTold) {
        EXPECT_EQ(this->dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(this->dialogs.last().title, "Erro");
        EXPECT_TRUE(this->dialogs.last().text.startsWith("Ocorreu o seguinte erro: "));
    } else {
        EXPECT_EQ(total(w), C::emptyTotal());
    }
}

TYPED_TEST(ListWindow, EditOpensTheEditorWithTheRow)
{
    using C = TypeParam;
    using Editor = typename C::Editor;
    auto *w = openWindow<typename C::List>();
    child<QPushButton>(w, "mnueditar")->click();
    EXPECT_EQ(existingWindow<Editor>(), nullptr) << "an empty list edits nothing";

    this->addFixture();
    C::reload(w);
    selectCode(w, C::kEditCode);
    ASSERT_TRUE(doubleClickCurrentRow(child<QTreeView>(w, "lstlista")));
    auto *editor = existingWindow<Editor>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), C::editCaption());
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), C::editCaption());
    EXPECT_EQ(child<QLineEdit>(editor, "txtcodigo")->text(), C::kEditCode);
    EXPECT_EQ(child<QLineEdit>(editor, "txtitulo")->text(), C::editTitle());

    // Adding from the list switches the open editor to add mode: the captions and the date change, the
    // shown values stay.
    if (auto *button = w->template findChild<QAbstractButton *>(C::kAddCommand))
        button->click();
    else
        child<QAction>(w, C::kAddCommand)->trigger();
    EXPECT_EQ(existingWindow<Editor>(), editor);
    EXPECT_EQ(editor->windowTitle(), C::addWindowTitle());
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), C::addCaption());
    EXPECT_EQ(child<QLineEdit>(editor, "txtitulo")->text(), C::editTitle());
    EXPECT_EQ(child<QLineEdit>(editor, "txtcodigo")->text(), C::kEditCode);
    EXPECT_EQ(child<QDateEdit>(editor, "cbodata")->date(), QDate::currentDate());
    EXPECT_TRUE(this->dialogs.calls().empty());
}

// The main menu and the toolbar open one list; an open list is shown again, not reloaded.
TYPED_TEST(ListWindow, MainMenuAndToolbarOpenOneList)
{
    using C = TypeParam;
    using List = typename C::List;
    this->addFixture();
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QString::fromLatin1(C::kMenuItem));
    auto *w = existingWindow<List>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->model()->count(), C::kFixtureRows);
    w->model()->clear();
    main->tbbarra_ButtonClick(QString::fromLatin1(C::kToolbarButton));
    EXPECT_EQ(existingWindow<List>(), w);
    EXPECT_EQ(w->model()->count(), 0) << "an open list is shown, not reloaded";
    int lists = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        lists += qobject_cast<List *>(t) != nullptr;
    EXPECT_EQ(lists, 1);
    EXPECT_TRUE(this->dialogs.calls().empty());
}
