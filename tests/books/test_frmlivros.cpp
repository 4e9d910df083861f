// The book list window: layout, ordering, totals, edit and removal, failures.
#include "common/catalogue.h"
#include "app/frmprincipal.h"
#include "common/windows.h"
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "data/settings.h"
#include "data/textrules.h"
#include "bookfixture.h"

#include <QAbstractItemModelTester>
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

void selectCode(frmlivros *w, const QString &code)
{
    const int row = int(codes(w->model()).indexOf(code));
    ASSERT_GE(row, 0);
    child<QTreeView>(w, "lstlista")->setCurrentIndex(w->model()->index(row, 0));
}

}  // namespace

class BookList : public BookTest {};

TEST_F(BookList, EmptyTableAndLayout)
{
    auto *w = openWindow<frmlivros>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Controle de livros"));
    EXPECT_EQ(w->model()->count(), 0);
    EXPECT_EQ(total(w), QStringLiteral("Você tem no total 0 livros cadastrados"));

    QStringList options;
    for (QRadioButton *b : w->findChildren<QRadioButton *>())
        options << b->objectName() + " " + b->text() + (b->isChecked() ? " *" : "");
    EXPECT_EQ(options, (QStringList{"optdata Data de cadastro *", "optISBN ISBN", "opttitulo Título do livro",
                                    "optautor Autor", "opteditora Editora", "optgenero Gênero", "optidioma Idioma"}));
    auto *strip = child<QRadioButton>(w, "optdata")->parentWidget();
    EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(255, 255, 192));
    EXPECT_TRUE(strip->autoFillBackground());
    EXPECT_EQ(w->model()->headers(),
              (QStringList{"Código", "Data cad.", "ISBN", "Título do livro", "Autor", "Editora", "Gênero", "Idioma",
                           "Ano de publicação", "Nº de paginas", "Comentários"}));
    QStringList buttons;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        buttons << b->objectName() + " " + b->text();
    EXPECT_EQ(buttons, (QStringList{"mnucadastrar Cadastrar novo", "mnueditar Editar selecionado",
                                    "mnuremover Remover selecionado", "mnuimprimir Imprimir lista",
                                    "mnusalvarhtml Salvar em HTML", "mnusair Sair"}));
    QStringList tree;
    describe(child<QMenu>(w, "mnupop")->actions(), 0, tree);
    EXPECT_EQ(tree,
              (QStringList{"mnuadicionarpop Aicionar livro", "mnueditarpop Editar selecionado",
                           "mnuremoverpop Remover selecionado", "sp1 -", "mnuimpimirpop Imprimir lista",
                           "mnuhtmlpop Salvar em HTML", "sp2 -", "mnuorg Organizador por", "  mnudata Data de cadastro",
                           "  mnuisbn ISBN", "  mnutitulo Título do livro", "  mnuautor Autor", "  mnueditora Editora",
                           "  mnugenero Gênero", "  mnuidioma Idioma"}));
    // Printing and the HTML page: test_printlist.cpp and the exporter's tests.
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(BookList, RowsAndOrderingByEachOption)
{
    addFixture();
    auto *w = openWindow<frmlivros>();
    ModelTestWarnings::list().clear();
    ModelTestWarnings warnings;
    QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(total(w), QStringLiteral("Você tem no total 4 livros cadastrados"));
    QStringList cells;
    for (int c = 0; c < 11; ++c)
        cells << w->model()->text(2, c);
    EXPECT_EQ(cells, (QStringList{"1", shortDate(QDate(2024, 2, 1)), "978-85 ", "Dom Casmurro", "Machado de Assis ",
                                  "Ática ", "Romance ", "Português ", "1899 ", "256 ", " "}));
    struct Case {
        const char *option, *menu;
        QStringList order;
    };
    const std::vector<Case> cases = {
        {"optISBN", "mnuisbn", {"10", "22", "21", "1"}},  // no ISBN first
        {"opttitulo", "mnutitulo", {"1", "22", "10", "21"}},   {"optautor", "mnuautor", {"10", "21", "22", "1"}},
        {"opteditora", "mnueditora", {"1", "22", "10", "21"}}, {"optgenero", "mnugenero", {"10", "22", "21", "1"}},
        {"optidioma", "mnuidioma", {"21", "1", "10", "22"}},   {"optdata", "mnudata", {"22", "10", "1", "21"}},
    };
    EXPECT_EQ(codes(w->model()), cases.back().order);
    for (bool byMenu : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.option) + (byMenu ? " (menu)" : " (button)"));
            w->model()->clear();
            auto *button = w->findChild<QRadioButton *>(c.option);
            if (byMenu)
                child<QAction>(w, c.menu)->trigger();
            else
                button->click();
            EXPECT_TRUE(button->isChecked());
            EXPECT_EQ(codes(w->model()), c.order);
        }
    }
    EXPECT_TRUE(ModelTestWarnings::list().isEmpty()) << ModelTestWarnings::list().join("\n").toStdString();
}

TEST_F(BookList, RemoveAsksAndKeepsTheOrder)
{
    addFixture();
    auto *w = openWindow<frmlivros>();
    child<QRadioButton>(w, "optautor")->click();
    selectCode(w, "1");
    dialogs.answerNo();
    child<QPushButton>(w, "mnuremover")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, "question");
    EXPECT_EQ(dialogs.last().title, "Confirmar?");
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Tem certeza que deseja remover o livro Dom Casmurro do banco de dados?"));
    EXPECT_EQ(column("select count(*) from livros"), QStringList{"4"});

    dialogs.clear();
    dialogs.answerYes();
    selectCode(w, "1");
    child<QAction>(w, "mnuremoverpop")->trigger();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Livro removido com sucesso do banco de dados!"));
    EXPECT_EQ(column("select \"código\" from livros order by 1"), (QStringList{"10", "21", "22"}));
    EXPECT_EQ(codes(w->model()), (QStringList{"10", "21", "22"}));
    EXPECT_EQ(total(w), QStringLiteral("Você tem no total 3 livros cadastrados"));
}

TEST_F(BookList, RemoveWithEmptyListFails)
{
    auto *w = openWindow<frmlivros>();
    dialogs.answerYes();
    child<QPushButton>(w, "mnuremover")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u) << "nothing is asked";
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().text, "Ocorreu o seguinte erro: " + catalogue::noSelection());
}

TEST_F(BookList, LoadFailureIsShown)
{
    settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
    auto *w = openWindow<frmlivros>();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro: "));
}

TEST_F(BookList, EditOpensTheEditorWithTheBook)
{
    auto *w = openWindow<frmlivros>();
    child<QPushButton>(w, "mnueditar")->click();
    EXPECT_EQ(existingWindow<frmcadlivro>(), nullptr) << "an empty list edits nothing";

    addFixture();
    w->carregarDados();
    selectCode(w, "21");
    ASSERT_TRUE(doubleClickCurrentRow(child<QTreeView>(w, "lstlista")));
    auto *editor = existingWindow<frmcadlivro>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editar livro"));
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), QStringLiteral("Editar livro"));
    EXPECT_EQ(child<QLineEdit>(editor, "txtcodigo")->text(), "21");
    EXPECT_EQ(child<QLineEdit>(editor, "txtitulo")->text(), "The Odyssey");

    // "Aicionar livro" switches the open editor to add mode, keeping its fields.
    child<QAction>(w, "mnuadicionarpop")->trigger();
    EXPECT_EQ(existingWindow<frmcadlivro>(), editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Cadastrar livro"));
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), QStringLiteral("Adicionar livro"));
    EXPECT_EQ(child<QLineEdit>(editor, "txtitulo")->text(), "The Odyssey");
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(BookList, MainMenuOpensOneListAndDoesNotReloadIt)
{
    addFixture();
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QStringLiteral("mnucontrolelivro"));
    auto *w = existingWindow<frmlivros>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->model()->count(), 4);
    w->model()->clear();
    main->tbbarra_ButtonClick(QStringLiteral("livro"));
    EXPECT_EQ(existingWindow<frmlivros>(), w);
    EXPECT_EQ(w->model()->count(), 0) << "an open list is shown, not reloaded";
    EXPECT_TRUE(dialogs.calls().empty());
}

// A book opened from the list shows the beginning of every field, however long its text, and the typing
// starts in the first field that can be changed.
TEST_F(BookList, EditorShowsTheBeginningOfLongTexts)
{
    const QString title = QStringLiteral(
        "Dicionário Etimológico Nova Fronteira da Língua Portuguesa, segunda edição revista e acrescida "
        "de um suplemento, com um Amplo Glossário");
    const QString author = QStringLiteral("Antônio Geraldo da Cunha e colaboradores da Academia Brasileira de Letras");
    const QString comment = QStringLiteral("Edição revista e ampliada, com índice remissivo, bibliografia e Glossário");
    addBook({"7", "2020-03-04", "978-85-86368-63-5 ", title, author + " ", "Lexikon ", "Referência ", "Português ",
             "839 ", "2010 ", comment + " "});
    auto *w = openWindow<frmlivros>();
    w->carregarDados();
    selectCode(w, "7");
    ASSERT_TRUE(doubleClickCurrentRow(child<QTreeView>(w, "lstlista")));
    auto *editor = existingWindow<frmcadlivro>();
    ASSERT_TRUE(editor);
    activate(editor);

    auto *txtitulo = editor->findChild<QLineEdit *>("txtitulo");
    ASSERT_EQ(txtitulo->text(), title);
    ASSERT_GT(txtitulo->fontMetrics().horizontalAdvance(title), txtitulo->width()) << "longer than the field shows";
    int filled = 0;
    for (QLineEdit *e : editor->findChildren<QLineEdit *>()) {
        if (e->text().isEmpty())
            continue;
        ++filled;
        EXPECT_EQ(e->cursorPosition(), 0) << e->objectName().toStdString() << " " << e->text().toStdString();
    }
    EXPECT_GE(filled, 10);

    auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    EXPECT_FALSE(focused->isReadOnly()) << focused->objectName().toStdString();
    EXPECT_NE(focused->palette().color(QPalette::Base), QColor(224, 224, 224));
}
