// The seven lookup lists: opening from the main menu, insert, edit, remove,
// duplicates, names with quote and pattern characters, and failures.
#include "app/frmprincipal.h"
#include "data/catalog.h"
#include "app/openers.h"
#include "common/windows.h"
#include "data/settings.h"
#include "media/frmcadcdR.h"
#include "books/frmcadlivroR.h"
#include "common/lookuppanel.h"
#include "support/testenv.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;
using zel::test::DialogCall;

namespace {

// One list as the user meets it: menu item, window, controls and every text.
struct ListCase {
    // Object name of the main menu item; listOf finds a case by it, and open passes it to the
    // opener.
    const char *menu;
    // True for the three book lists, opened through bookLookup into frmcadlivroR; false for the
    // four media lists, opened through mediaLookup into frmcadcdR.
    bool books;
    const char *caption;
    // Object name of the LookupPanel that must be the only visible panel once this list is opened.
    const char *panel;
    // Table and column are put into the SQL text by stored and store, not bound as values, so they
    // must be plain identifiers.
    const char *table;
    const char *column;
    // Object names of the name box, the list view, the count label and the three buttons inside
    // the window.
    const char *txt, *lst, *lbl, *cmdInsert, *cmdEdit, *cmdRemove;
    const char *fieldLabel, *listLabel, *header;
    // Exact dialog texts and titles; removeQuestion is only the start of the question, and the
    // name plus " do banco de dados?" follow it.
    const char *emptyWarning, *warningTitle;
    const char *insertSuccess, *insertTitle;
    const char *editPrompt, *editSuccess, *editTitle;
    const char *removeQuestion, *removeSuccess;
    // True where a double-click on a row starts an edit: the media genres and all three book
    // lists.
    bool doubleClickEdits;
};

// The table is built once, on the first call, and then shared by every test in this file.
const std::vector<ListCase> &allLists()
{
    // Both genre lists use the panel "pgenero" and the same control names; they differ only in the
    // window that holds them and in their table.
    static const std::vector<ListCase> lists = {
        {"mnucadartcd",
         false,
         "Cadastro de Artistas - CD/DVD/VHS",
         "partistas",
         "cdartista",
         "artista",
         "txtartista",
         "lstartista",
         "lblartista",
         "cmdinserirartista",
         "cmdeditarartista",
         "cmdremoveartista",
         "Nome do artista:",
         "Artistas cadastrados:",
         "Nome do artista",
         "O nome do artista deve ser digitado!",
         "Info",
         "Artista cadastrado com sucesso!",
         "Info",
         "Digite o nome da artista, para editar o atual",
         "Artista editada com sucesso!",
         "Info",
         "Tem certeza que deseja remover o artista ",
         "Artista removido do banco de dados com sucesso!",
         false},
        {"mnucaddistcd",
         false,
         "Cadastro de Gravadoras/Distribuidoras - CD/DVD/VHS",
         "pdist",
         "cddist",
         "dist",
         "txtdist",
         "lstdist",
         "lbldist",
         "cmdinserirdist",
         "cmdeditardist",
         "cmdremoverdist",
         "Nome da Produto/Distribuidora:",
         "Produto/Distribuidora cadastradas:",
         "Nome da distribuidora/gravadora",
         "O nome da distribuidora/gravadora deve ser digitado!",
         "Info",
         "Distribuidora/Gravadora cadastrada com sucesso!",
         "Info",
         "Digite o nome da distribuidora/gravadora, para editar o atual",
         "Distribuidora/Gravadora editada com sucesso!",
         "Info",
         "Tem certeza que deseja remover a distribuidora/gravadora ",
         "Distribuidora/Gravadora removida do banco de dados com sucesso!",
         false},
        {"mnucadgencd",
         false,
         "Cadastro de Gêneros - CD/DVD/VHS",
         "pgenero",
         "cdgenero",
         "genero",
         "txtgenero",
         "lstgenero",
         "lblgenero",
         "cmdinserirgenero",
         "cmdeditargenero",
         "cmdremovergenero",
         "Nome do gênero/estilo:",
         "Gêneros/estilos cadastrados:",
         "Nome do gênero/estilo",
         "O nome do gênero deve ser digitado!",
         "Gênero",
         "Gênero cadastrado com sucesso!",
         "Gênero",
         "Digite o nome do gênero, para editar o atual",
         "Gênero editada com sucesso!",
         "Gênero",
         "Tem certeza que deseja remover o gênero ",
         "Gênero removido do banco de dados com sucesso!",
         true},
        {"mnucaddir",
         false,
         "Cadastro de Diretor",
         "pdir",
         "cddiretor",
         "diretor",
         "txtdir",
         "lstdir",
         "lbldir",
         "cmddir",
         "cmdeditardir",
         "cmdremoverdir",
         "Nome do diretor:",
         "Diretores cadastrados:",
         "Nome do diretor",
         "O nome do diretor deve ser digitado!",
         "Info",
         "Diretor cadastrado com sucesso!",
         "Info",
         "Digite o nome do diretor, para editar o atual",
         "Diretor editada com sucesso!",
         "Info",
         "Tem certeza que deseja remover o diretor ",
         "Diretor removido do banco de dados com sucesso!",
         false},
        {"mnucadartlivro",
         true,
         "Cadastro de Autores - livros",
         "frmautor",
         "livautor",
         "autor",
         "txtautor",
         "lstautor",
         "lblautor",
         "cmdinserirautor",
         "cmdeditarautor",
         "cmdremovelivro",
         "Nome do autor:",
         "Autores cadastrados:",
         "Nome do autor",
         "O nome do autor deve ser digitado!",
         "Autor",
         "Autor cadastrado com sucesso!",
         "Autor",
         "Digite o nome do autor, para editar o atual",
         "Autor editado com sucesso!",
         "Autor",
         "Tem certeza que deseja remover o autor ",
         "Autor removido do banco de dados com sucesso!",
         true},
        {"mnucadeditoralivro",
         true,
         "Cadastro de Editoras - livro",
         "peditora",
         "liveditora",
         "editora",
         "txteditora",
         "lsteditora",
         "lbleditora",
         "cmdinserireditora",
         "cmdeditareditora",
         "cmdremovereditora",
         "Nome da editora:",
         "Editoras cadastradas:",
         "Nome da editora",
         "O nome da editora deve ser digitado!",
         "Editora",
         "Editora cadastrada com sucesso!",
         "Editora",
         "Digite o nome da editora, para editar o atual",
         "Editora editada com sucesso!",
         "Editora",
         "Tem certeza que deseja remover a editora ",
         "Editora removida do banco de dados com sucesso!",
         true},
        {"mnucadgenerolivro",
         true,
         "Cadastro de Gêneros - livro",
         "pgenero",
         "livgenero",
         "genero",
         "txtgenero",
         "lstgenero",
         "lblgenero",
         "cmdinserirgenero",
         "cmdeditargenero",
         "cmdremovergenero",
         "Nome do gênero:",
         "Gêneros cadastrados:",
         "Nome do gênero",
         "O nome do gênero deve ser digitado!",
         "Gênero",
         "Gênero cadastrado com sucesso!",
         "Gênero",
         "Digite o nome do gênero, para editar o atual",
         "Gênero editada com sucesso!",
         "Gênero",
         "Tem certeza que deseja remover o gênero ",
         "Gênero removido do banco de dados com sucesso!",
         true},
    };
    return lists;
}

// The expected texts are UTF-8 literals with accents, so each goes through fromUtf8 before it is
// compared with Qt strings.
QString u8(const char *s) { return QString::fromUtf8(s); }

// A plain search by menu name; a name that is not in the table throws logic_error, so the test
// fails instead of working with a case that does not exist.
const ListCase &listOf(const char *menu)
{
    for (const ListCase &c : allLists()) {
        if (qstrcmp(c.menu, menu) == 0)
            return c;
    }
    throw std::logic_error("unknown list");
}

bool sameCall(const DialogCall &call, const char *kind, MsgIcon icon, const QString &title, const QString &text)
{
    // The kind, icon, title and text must all match; the preset of an input call is not compared
    // here.
    return call.kind == QLatin1String(kind) && call.icon == icon && call.title == title && call.text == text;
}

}  // namespace

// Each test starts from a new catalogue created after the base setup, so every list table is empty
// at first.
class LookupLists : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
    }

    // Opens the list as its main menu item does and returns its window.
    QWidget *open(const ListCase &c)
    {
        // The list is opened through the same opener as its menu item; the window is then looked
        // up by type and is null if the opener made none, which is why callers assert on it.
        if (c.books) {
            open::bookLookup(c.menu);
            return existingWindow<frmcadlivroR>();
        }
        open::mediaLookup(c.menu);
        return existingWindow<frmcadcdR>();
    }

    // The names stored in the list's table, in storage order.
    QStringList stored(const ListCase &c)
    {
        // Rows come in rowid order, which follows the order of the inserts, so duplicates and
        // order can be checked exactly.
        const QByteArray sql = QStringLiteral("select %1 from %2 order by rowid").arg(c.column, c.table).toUtf8();
        return column(sql.constData());
    }
    void store(const ListCase &c, const QStringList &names)
    {
        // One insert per name, in list order, with the name bound as a value, so quotes and
        // pattern characters are stored unchanged.
        const QByteArray sql = QStringLiteral("insert into %1 (%2) values (?)").arg(c.table, c.column).toUtf8();
        for (const QString &n : names)
            exec(sql.constData(), {n});
    }

    // The names the list view shows, in order.
    static QStringList shown(QWidget *w, const ListCase &c)
    {
        // Reads column 0 of every row of the view's own model, that is, what the panel currently
        // shows and not what the table holds.
        auto *view = w->findChild<QTreeView *>(c.lst);
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, 0).data().toString();
        return out;
    }
    static QString count(QWidget *w, const ListCase &c) { return child<QLabel>(w, c.lbl)->text(); }
    static void click(QWidget *w, const char *button) { child<QPushButton>(w, button)->click(); }
    // Makes a row the current one; edit and remove act on the current row.
    static void select(QWidget *w, const ListCase &c, int row)
    {
        auto *view = w->findChild<QTreeView *>(c.lst);
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    // Fills the box and clicks the insert button, the same path a user takes.
    void insert(QWidget *w, const ListCase &c, const QString &name)
    {
        child<QLineEdit>(w, c.txt)->setText(name);
        click(w, c.cmdInsert);
    }
};

// Every list is opened with two stored names, and its window, panel, controls, texts and rows are
// checked.
TEST_F(LookupLists, EachMenuItemOpensItsPanelWithItsTextsAndLoadsTheList)
{
    for (const ListCase &c : allLists()) {
        SCOPED_TRACE(c.menu);
        // "Zeca" goes in before "Ana", so an alphabetic sort would show in the list as a failure.
        store(c, {QStringLiteral("Zeca"), QStringLiteral("Ana")});
        QWidget *w = open(c);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->objectName(), c.books ? "frmcadlivroR" : "frmcadcdR");
        EXPECT_EQ(w->windowTitle(), u8(c.caption));

        // Only the chosen panel is shown.
        for (auto *p : w->findChildren<LookupPanel *>())
            EXPECT_EQ(p->isVisible(), p->objectName() == QLatin1String(c.panel)) << p->objectName().toStdString();
        auto *panel = w->findChild<LookupPanel *>(c.panel);
        ASSERT_TRUE(panel);

        // Controls by name, with their captions.
        QStringList labels;
        for (auto *l : panel->findChildren<QLabel *>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(u8(c.fieldLabel))) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains(u8(c.listLabel))) << labels.join('|').toStdString();
        ASSERT_TRUE(panel->findChild<QLineEdit *>(c.txt));
        EXPECT_EQ(child<QPushButton>(panel, c.cmdInsert)->text(), "Inserir");
        EXPECT_EQ(child<QPushButton>(panel, c.cmdEdit)->text(), "Editar selecionado");
        EXPECT_EQ(child<QPushButton>(panel, c.cmdRemove)->text(), "Remover selecionado");
        auto *view = panel->findChild<QTreeView *>(c.lst);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->model()->columnCount(), 1);
        EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), u8(c.header));

        // Rows in the order the store returns them, and the count.
        EXPECT_EQ(shown(w, c), QStringList({"Zeca", "Ana"}));
        EXPECT_EQ(count(w, c), "2 cadastros");
        EXPECT_TRUE(dialogs.calls().empty());
        w->close();
        // All windows are closed before the next case, so the next opener builds its window again
        // instead of reusing this one.
        test::closeAllWindows();
    }
}

// The windows are created directly, without an opener: the media window has four panels and the
// books window three, all hidden and showing "0 cadastros".
TEST_F(LookupLists, PanelsAreHiddenAndTheListEmptyBeforeTheOpenerRuns)
{
    frmcadcdR media;
    frmcadlivroR books;
    for (QWidget *w : {static_cast<QWidget *>(&media), static_cast<QWidget *>(&books)}) {
        const auto panels = w->findChildren<LookupPanel *>();
        EXPECT_EQ(panels.size(), w == &media ? 4 : 3);
        for (auto *p : panels) {
            EXPECT_TRUE(p->isHidden());
            EXPECT_EQ(p->lblcadastros->text(), "0 cadastros");
        }
    }
    // No dialog appears, so creating a window neither opens the database nor reads a list.
    EXPECT_TRUE(dialogs.calls().empty()) << "creating a window reads nothing";
}

// A second media menu item reuses the media window and switches it to the distributors panel; a
// book menu item opens the separate books window.
TEST_F(LookupLists, MainMenuItemsReachTheListsAndReuseTheOpenWindow)
{
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QStringLiteral("mnucadartcd"));
    auto *media = existingWindow<frmcadcdR>();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->windowTitle(), "Cadastro de Artistas - CD/DVD/VHS");
    main->menuClick(QStringLiteral("mnucaddistcd"));
    EXPECT_EQ(existingWindow<frmcadcdR>(), media);
    EXPECT_TRUE(media->pdist->isVisible());
    main->menuClick(QStringLiteral("mnucadeditoralivro"));
    auto *books = existingWindow<frmcadlivroR>();
    ASSERT_TRUE(books);
    EXPECT_EQ(books->windowTitle(), "Cadastro de Editoras - livro");
    EXPECT_TRUE(books->peditora->isVisible());
}

// Directors are stored only after the artists panel is shown, so the director rows seen later must
// come from a load done at the second opening.
TEST_F(LookupLists, OpeningTheDirectorsWhileTheArtistsAreShown)
{
    const ListCase &artists = listOf("mnucadartcd");
    const ListCase &directors = listOf("mnucaddir");
    store(artists, {QStringLiteral("Elis")});
    QWidget *w = open(artists);
    ASSERT_TRUE(child<LookupPanel>(w, "partistas")->isVisible());
    store(directors, {QStringLiteral("Glauber"), QStringLiteral("Walter")});

    // The same window object comes back; only the title and the visible panel change.
    EXPECT_EQ(open(directors), w) << "the open window is reused";
    EXPECT_EQ(w->windowTitle(), "Cadastro de Diretor");
    EXPECT_FALSE(child<LookupPanel>(w, "partistas")->isVisible());
    EXPECT_TRUE(child<LookupPanel>(w, "pdir")->isVisible());
    EXPECT_FALSE(child<LookupPanel>(w, "pdist")->isVisible());
    EXPECT_FALSE(child<LookupPanel>(w, "pgenero")->isVisible());
    EXPECT_EQ(shown(w, directors), QStringList({"Glauber", "Walter"}));
    EXPECT_EQ(count(w, directors), "2 cadastros");
}

// For every list: blanks only are refused, a name with blanks around it is stored as typed, and
// Enter does not insert.
TEST_F(LookupLists, InsertRefusesBlankNamesAndStoresOthersExactlyAsTyped)
{
    for (const ListCase &c : allLists()) {
        SCOPED_TRACE(c.menu);
        QWidget *w = open(c);
        // The window must be active, or the focus check after the warning could not hold.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto *txt = w->findChild<QLineEdit *>(c.txt);
        EXPECT_EQ(count(w, c), "0 cadastros");

        // Blanks only: the warning, the focus back in the box, nothing stored.
        child<QTreeView>(w, c.lst)->setFocus();
        txt->setText(QStringLiteral("   "));
        click(w, c.cmdInsert);
        ASSERT_EQ(dialogs.calls().size(), 1u);
        // Blanks only give the warning with an Exclamation icon, and the focus goes back to the
        // name box even though the list had it before the click.
        EXPECT_TRUE(sameCall(dialogs.last(), "message", MsgIcon::Exclamation, u8(c.warningTitle), u8(c.emptyWarning)));
        EXPECT_EQ(QApplication::focusWidget(), txt);
        EXPECT_TRUE(stored(c).isEmpty());
        dialogs.clear();

        // A name with blanks around it is stored with them; the box is cleared and the list reloaded.
        txt->setText(QStringLiteral(" Zé d'Água "));
        // The name is stored with its leading and trailing blanks and with its apostrophe.
        click(w, c.cmdInsert);
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_TRUE(sameCall(dialogs.last(), "message", MsgIcon::Information, u8(c.insertTitle), u8(c.insertSuccess)));
        EXPECT_EQ(stored(c), QStringList({" Zé d'Água "}));
        EXPECT_TRUE(txt->text().isEmpty());
        EXPECT_EQ(shown(w, c), QStringList({" Zé d'Água "}));
        // One entry still reads "1 cadastros".
        EXPECT_EQ(count(w, c), "1 cadastros") << "the word stays plural";
        dialogs.clear();

        // Enter in the box does not insert.
        QTest::keyClicks(txt, QStringLiteral("Outro"));
        // Return in the box shows no dialog and stores nothing; the typed text stays in the box.
        QTest::keyClick(txt, Qt::Key_Return);
        EXPECT_TRUE(dialogs.calls().empty());
        EXPECT_EQ(stored(c).size(), 1);
        EXPECT_EQ(txt->text(), "Outro");
        test::closeAllWindows();
    }
}

// For every list: the edit asks for a new name with the current one preset, and the remove asks
// first and acts only on Yes.
TEST_F(LookupLists, EditAsksWithThePresetNameAndRemoveAsksFirst)
{
    for (const ListCase &c : allLists()) {
        SCOPED_TRACE(c.menu);
        store(c, {QStringLiteral("Primeiro"), QStringLiteral("Segundo")});
        QWidget *w = open(c);
        select(w, c, 1);

        // The answer is scripted before the click, so the input call comes first and the success
        // message second, which makes two calls.
        dialogs.answerInput(QStringLiteral("Segundo novo"));
        click(w, c.cmdEdit);
        ASSERT_EQ(dialogs.calls().size(), 2u);
        const DialogCall &ask = dialogs.calls()[0];
        EXPECT_EQ(ask.kind, "input");
        EXPECT_EQ(ask.title, "editar");
        EXPECT_EQ(ask.text, u8(c.editPrompt));
        // The preset is the name of the row made current before, "Segundo".
        EXPECT_EQ(ask.preset, "Segundo");
        EXPECT_TRUE(sameCall(dialogs.last(), "message", MsgIcon::Information, u8(c.editTitle), u8(c.editSuccess)));
        EXPECT_EQ(stored(c), QStringList({"Primeiro", "Segundo novo"}));
        EXPECT_EQ(shown(w, c), QStringList({"Primeiro", "Segundo novo"}));
        dialogs.clear();

        // No: nothing happens.
        select(w, c, 0);
        dialogs.answerNo();
        click(w, c.cmdRemove);
        ASSERT_EQ(dialogs.calls().size(), 1u);
        // The question joins the list's prefix, the name and " do banco de dados?", as in "Tem
        // certeza que deseja remover o artista Primeiro do banco de dados?".
        EXPECT_TRUE(sameCall(dialogs.last(), "question", MsgIcon::Question, "Remover?",
                             u8(c.removeQuestion) + "Primeiro do banco de dados?"));
        EXPECT_EQ(stored(c).size(), 2);
        dialogs.clear();

        // Yes: removed, "Info" for every list.
        dialogs.answerYes();
        click(w, c.cmdRemove);
        // On Yes there are two calls, the question and then the success message.
        ASSERT_EQ(dialogs.calls().size(), 2u);
        // The success title is "Info" for every list, even where the insert and edit messages use
        // another title.
        EXPECT_TRUE(sameCall(dialogs.last(), "message", MsgIcon::Information, "Info", u8(c.removeSuccess)));
        EXPECT_EQ(stored(c), QStringList({"Segundo novo"}));
        EXPECT_EQ(shown(w, c), QStringList({"Segundo novo"}));
        EXPECT_EQ(count(w, c), "1 cadastros");
        dialogs.clear();
        test::closeAllWindows();
    }
}

TEST_F(LookupLists, DoubleClickEditsOnlyWhereTheListHasIt)
{
    for (const ListCase &c : allLists()) {
        SCOPED_TRACE(c.menu);
        store(c, {QStringLiteral("Um"), QStringLiteral("Dois")});
        QWidget *w = open(c);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto *view = w->findChild<QTreeView *>(c.lst);
        const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
        dialogs.answerInput(QStringLiteral("Dois editado"));
        // A real double-click: press and release, then the double-click event.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        if (c.doubleClickEdits) {
            ASSERT_FALSE(dialogs.calls().empty());
            // The preset "Dois" shows that the row under the pointer, row 1, is the one edited.
            EXPECT_EQ(dialogs.calls()[0].preset, "Dois") << "the clicked row";
            EXPECT_EQ(stored(c), QStringList({"Um", "Dois editado"}));
        } else {
            EXPECT_TRUE(dialogs.calls().empty());
            EXPECT_EQ(stored(c), QStringList({"Um", "Dois"}));
        }
        // Resets the recorder with any unused scripted answer; in lists without double-click
        // editing the queued input would otherwise reach the next case.
        dialogs = {};
        test::closeAllWindows();
    }
}

TEST_F(LookupLists, DuplicatesInsertAddsEditRenamesTheFirstRemoveDeletesAll)
{
    const ListCase &c = listOf("mnucadartlivro");
    // A book saved with "Ana " shows below that changes to the author list leave book rows as they
    // are.
    exec("insert into livros (data, titulo, autor) values ('2024-01-05', 'Livro', 'Ana ')");
    store(c, {QStringLiteral("Ana"), QStringLiteral("Bia")});
    QWidget *w = open(c);

    insert(w, c, QStringLiteral("Ana"));
    // Inserting an existing name adds a second row.
    EXPECT_EQ(stored(c), QStringList({"Ana", "Bia", "Ana"})) << "no test for an existing name";
    EXPECT_EQ(count(w, c), "3 cadastros");
    EXPECT_EQ(shown(w, c), QStringList({"Ana", "Bia", "Ana"}));

    // Editing the second "Ana" renames the first matching row only.
    select(w, c, 2);
    dialogs.answerInput(QStringLiteral("Ana Maria"));
    click(w, c.cmdEdit);
    EXPECT_EQ(stored(c), QStringList({"Ana Maria", "Bia", "Ana"}));

    // Removing deletes every row with that name, whatever its letter case.
    store(c, {QStringLiteral("BIA"), QStringLiteral("bia")});
    // The two names were stored behind the window's back, so the list is reloaded: "Ana Maria",
    // "Bia", "Ana", "BIA", "bia"; row 1 is "Bia".
    static_cast<frmcadlivroR *>(w)->carregarAutor();
    select(w, c, 1);
    dialogs.answerYes();
    click(w, c.cmdRemove);
    // "Bia", "BIA" and "bia" are all removed, leaving two rows.
    EXPECT_EQ(stored(c), QStringList({"Ana Maria", "Ana"}));
    EXPECT_EQ(count(w, c), "2 cadastros");

    // Books keep the names they were saved with.
    EXPECT_EQ(column("select autor from livros"), QStringList({"Ana "}));
}

TEST_F(LookupLists, QuoteAndPatternCharactersMatchOnlyThemselves)
{
    const ListCase &c = listOf("mnucaddistcd");
    // Rows in order: 0 "50% Discos", 1 "500 Discos", 2 "a_b", 3 "axb", 4 "D'Ouro", 5 "d'ouro", 6
    // "a\b"; each pair differs only where a pattern character or the letter case would let one
    // match the other.
    store(c, {QStringLiteral("50% Discos"), QStringLiteral("500 Discos"), QStringLiteral("a_b"), QStringLiteral("axb"),
              QStringLiteral("D'Ouro"), QStringLiteral("d'ouro"), QStringLiteral("a\\b")});
    QWidget *w = open(c);

    // Insert: stored as typed.
    insert(w, c, QStringLiteral("100%_'"));
    EXPECT_EQ(stored(c).last(), "100%_'");

    // Edit: "50% Discos" is renamed, "500 Discos" is left alone.
    select(w, c, 0);
    dialogs.answerInput(QStringLiteral("Cinquenta"));
    click(w, c.cmdEdit);
    // Only "50% Discos" is renamed; if "%" worked as a wildcard, "500 Discos" would be renamed
    // too.
    EXPECT_EQ(stored(c).mid(0, 2), QStringList({"Cinquenta", "500 Discos"}));

    // Edit: "a_b" is renamed, "axb" is not.
    select(w, c, 2);
    dialogs.answerInput(QStringLiteral("a-b"));
    click(w, c.cmdEdit);
    // Only "a_b" is renamed; if "_" worked as a wildcard, "axb" would be renamed too.
    EXPECT_EQ(stored(c).mid(2, 2), QStringList({"a-b", "axb"}));

    // Remove: the apostrophe name, in both cases, and nothing else.
    select(w, c, 4);
    dialogs.answerYes();
    // Row 4 is "D'Ouro"; the removal also takes "d'ouro", so row 4 becomes "a\b".
    click(w, c.cmdRemove);
    EXPECT_EQ(stored(c), QStringList({"Cinquenta", "500 Discos", "a-b", "axb", "a\\b", "100%_'"}));

    // Remove: the escape character itself stands for itself.
    select(w, c, 4);
    // Two removals at row 4: the first takes "a\b", the second "100%_'", which has moved up to row
    // 4; the result shows that each took only itself.
    dialogs.answerYes();
    click(w, c.cmdRemove);
    select(w, c, 4);
    dialogs.answerYes();
    click(w, c.cmdRemove);
    EXPECT_EQ(stored(c), QStringList({"Cinquenta", "500 Discos", "a-b", "axb"}));
    EXPECT_EQ(shown(w, c), stored(c));
    // No message reports an error, so none of these names broke a statement.
    for (const QString &m : dialogs.messages())
        EXPECT_FALSE(m.startsWith("Ocorreu")) << m.toStdString();
}

// With nothing in the list there is no row to act on, so edit and remove show no dialog at all.
TEST_F(LookupLists, EditAndRemoveOnAnEmptyListDoNothing)
{
    for (const char *menu : {"mnucadgencd", "mnucadgenerolivro"}) {
        const ListCase &c = listOf(menu);
        QWidget *w = open(c);
        click(w, c.cmdEdit);
        click(w, c.cmdRemove);
        EXPECT_TRUE(dialogs.calls().empty()) << menu;
        EXPECT_EQ(count(w, c), "0 cadastros");
    }
}

TEST_F(LookupLists, CancelledOrClearedInputChangesNothing)
{
    const ListCase &c = listOf("mnucadgencd");
    store(c, {QStringLiteral("Rock")});
    QWidget *w = open(c);
    // No answer is scripted, so the input box gives nothing back, the way a cancel does.
    click(w, c.cmdEdit);  // cancelled: the scripted box answers nothing
    dialogs.answerInput(QString());
    click(w, c.cmdEdit);
    // Both clicks asked for input, and neither the cancel nor the empty answer changed the stored
    // name.
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].kind, "input");
    EXPECT_EQ(dialogs.calls()[1].kind, "input");
    EXPECT_EQ(stored(c), QStringList({"Rock"}));

    // Blanks only are an answer and are stored as typed.
    dialogs.answerInput(QStringLiteral("  "));
    // Blanks only are accepted from the edit box and stored as typed, although the insert box
    // refuses them.
    click(w, c.cmdEdit);
    EXPECT_EQ(stored(c), QStringList({"  "}));
}

TEST_F(LookupLists, AnEntryGoneMeanwhileIsReportedNotEdited)
{
    const ListCase &c = listOf("mnucadartcd");
    store(c, {QStringLiteral("Elis")});
    QWidget *w = open(c);
    // The row is deleted after the list was loaded, so the panel still shows "Elis" when the edit
    // starts.
    exec("delete from cdartista");  // another copy of the program removed it
    dialogs.answerInput(QStringLiteral("Elis Regina"));
    click(w, c.cmdEdit);
    // The edit reports, with a Critical icon, that the name is no longer stored, instead of
    // changing nothing without a word.
    EXPECT_TRUE(sameCall(dialogs.last(), "message", MsgIcon::Critical, "Erro",
                         u8("Ocorreu o seguinte erro: o nome \"Elis\" não está mais cadastrado.")));
    EXPECT_TRUE(stored(c).isEmpty());
    EXPECT_EQ(shown(w, c), QStringList({"Elis"})) << "the panel keeps what it showed";
}

TEST_F(LookupLists, AFailedLoadAtOpeningIsReportedAndLeavesAUsableWindow)
{
    const ListCase &c = listOf("mnucaddir");
    // The table is there, its reading fails: changed on the open connection, as a file whose table lacks its
    // column is refused at opening.
    Connection *db = catalogueConnection();
    ASSERT_TRUE(db);
    // On the connection the program keeps open, the table is replaced by one without the expected
    // column, so the load run by the opener fails.
    db->exec("drop table cddiretor; create table cddiretor (outro text)");
    QWidget *w = open(c);
    // Exactly one dialog: the load error, with nothing after it.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro: ")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Cadastro de Diretor");
    EXPECT_EQ(count(w, c), "0 cadastros");
    EXPECT_TRUE(shown(w, c).isEmpty());

    // The other lists of the window still work.
    dialogs.clear();
    const ListCase &artists = listOf("mnucadartcd");
    // The artists panel opens in the same window; the insert below goes through that window's
    // artists controls and succeeds.
    open(artists);
    insert(w, artists, QStringLiteral("Elis"));
    EXPECT_EQ(dialogs.messages(), QStringList({"Artista cadastrado com sucesso!"}));
    EXPECT_EQ(count(w, artists), "1 cadastros");
}

TEST_F(LookupLists, AnUnopenableDatabaseShowsTheOpeningErrorThenTheOperationsOwn)
{
    // The setting points at a file that does not exist, so every attempt to open the database
    // fails.
    settings::setValue(settings::kRedeLocal, folder() + QStringLiteral("/falta.mde"));
    const QString opening = u8("Ocorreu o seguinte erro ao tentar abrir o banco de dados: o arquivo \"") + folder() +
                            u8("/falta.mde\" não foi encontrado.");
    const QString general = u8("Ocorreu o seguinte erro: o banco de dados não está aberto.");
    const ListCase &c = listOf("mnucadartlivro");

    QWidget *w = open(c);
    // Opening the list gives two messages: the failure to open the file, and then the load's own
    // error that the database is not open.
    EXPECT_EQ(dialogs.messages(), QStringList({opening, general}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(child<LookupPanel>(w, c.panel)->isVisible());
    EXPECT_EQ(count(w, c), "0 cadastros");
    dialogs.clear();

    // Empty name: the opening error first, then the warning.
    insert(w, c, QStringLiteral(" "));
    // For a blank name the opening error comes before the warning, so the insert tries to open the
    // database before it checks the name.
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_TRUE(sameCall(dialogs.calls()[0], "message", MsgIcon::Critical, "Erro", opening));
    EXPECT_TRUE(
        sameCall(dialogs.calls()[1], "message", MsgIcon::Exclamation, "Autor", "O nome do autor deve ser digitado!"));
    dialogs.clear();

    // A name: the opening error, then the insert's own error; the box keeps the text.
    insert(w, c, QStringLiteral("Machado"));
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_TRUE(sameCall(dialogs.calls()[0], "message", MsgIcon::Critical, "Erro", opening));
    EXPECT_TRUE(sameCall(dialogs.calls()[1], "message", MsgIcon::Critical, "Erro", general));
    // After a failed insert the box keeps the name, while a successful insert clears it.
    EXPECT_EQ(child<QLineEdit>(w, c.txt)->text(), "Machado");
}

TEST_F(LookupLists, CountLabelForOneAndForNone)
{
    const ListCase &c = listOf("mnucadeditoralivro");
    store(c, {QStringLiteral("Rocco")});
    QWidget *w = open(c);
    EXPECT_EQ(count(w, c), "1 cadastros");
    // No row is selected here, and the remove still takes the only entry.
    dialogs.answerYes();
    click(w, c.cmdRemove);
    EXPECT_EQ(count(w, c), "0 cadastros");
    EXPECT_TRUE(shown(w, c).isEmpty());
}

// A U+0000 or another control character pasted into the name box or the edit box never reaches a list.
TEST_F(LookupLists, ControlCharactersAreKeptOutOfTheNames)
{
    for (const ListCase &c : allLists()) {
        SCOPED_TRACE(c.menu);
        QWidget *w = open(c);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto *txt = w->findChild<QLineEdit *>(c.txt);
        txt->setFocus();
        // The clipboard text holds U+0000 and ESC; the paste drops both and keeps the rest, giving
        // "Ana Lu".
        QApplication::clipboard()->setText(QStringLiteral("Ana") + QChar(0) + QStringLiteral(" Lu\x1b"));
        QTest::keySequence(txt, QKeySequence::Paste);
        EXPECT_EQ(txt->text(), "Ana Lu");
        click(w, c.cmdInsert);
        EXPECT_EQ(stored(c), QStringList{"Ana Lu"});
        select(w, c, 0);
        // The U+0000 in the edit answer is dropped rather than replaced, so "BiaLuz" is stored and
        // shown.
        dialogs.answerInput(QStringLiteral("Bia") + QChar(0) + QStringLiteral("Luz"));
        click(w, c.cmdEdit);
        EXPECT_EQ(stored(c), QStringList{"BiaLuz"});
        EXPECT_EQ(shown(w, c), QStringList{"BiaLuz"});
        dialogs.clear();
        // All windows are closed so the next list is opened with a new window.
        test::closeAllWindows();
    }
}
