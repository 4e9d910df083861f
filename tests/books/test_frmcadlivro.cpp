// The book editor: opening from the main menu, round trip, blanks, the title check, Enter as Tab, failures.
#include "app/openers.h"
#include "common/windows.h"
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "data/settings.h"
#include "bookfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class BookEditor : public BookTest {};

TEST_F(BookEditor, MainMenuOpensItInAddMode)
{
    exec("insert into livautor values (?), (?)", {"Clarice", "Clarice"});
    exec("insert into liveditora values (?)", {"Rocco"});
    exec("insert into livgenero values (?), (?)", {"Conto", "Crônica"});
    open::bookEditorAdd();
    auto *w = existingWindow<frmcadlivro>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cadastrar livro"));
    EXPECT_EQ(field<QPushButton>(w, "cmdinserir")->text(), QStringLiteral("Adicionar livro"));
    EXPECT_EQ(field<QDateEdit>(w, "cbodata")->date(), QDate::currentDate());
    auto *code = field<QLineEdit>(w, "txtcodigo");
    EXPECT_EQ(code->text(), QStringLiteral("Automático"));
    EXPECT_EQ(code->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(code->palette().color(QPalette::Base), QColor(224, 224, 224));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboidioma")),
              (QStringList{"Português", "Inglês", "Francês", "Alemão", "Espanhol", "Italiano", "Japonês", "Outros"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboautor")), (QStringList{"Clarice", "Clarice"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboeditora")), QStringList{"Rocco"});
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogenero")), (QStringList{"Conto", "Crônica"}));
    open::bookEditorAdd();
    EXPECT_EQ(existingWindow<frmcadlivro>(), w) << "one editor, reused";
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(BookEditor, RoundTripThroughAddListEditAndRemove)
{
    auto *list = openWindow<frmlivros>();
    auto *w = frmcadlivro::openForAdd();
    field<QDateEdit>(w, "cbodata")->setDate(QDate(2024, 6, 30));
    field<QLineEdit>(w, "txtitulo")->setText("  A Hora da Estrela  ");
    field<QComboBox>(w, "cboautor")->setEditText("  Clarice Lispector ");
    field<QComboBox>(w, "cboidioma")->setEditText("Português");
    field<QLineEdit>(w, "txtpaginas")->setText("88");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Livro cadastrado com sucesso!"));
    settle();
    EXPECT_EQ(existingWindow<frmcadlivro>(), nullptr);
    const QStringList stored = column("select \"código\" from livros");
    ASSERT_EQ(stored.size(), 1);
    const QStringList values{"2024-06-30| |A Hora da Estrela|Clarice Lispector | | |Português |88 | | "};
    EXPECT_EQ(book(stored[0]), values);
    EXPECT_EQ(codes(list->model()), stored) << "the open list was reloaded";
    // The typed author is not added to the lookup list.
    EXPECT_EQ(column("select count(*) from livautor"), QStringList{"0"});

    // Unchanged edit: same values.
    w = frmcadlivro::openForEdit(stored[0]);
    EXPECT_EQ(field<QComboBox>(w, "cboautor")->currentText(), "Clarice Lispector ");
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Livro editado com sucesso!"));
    EXPECT_EQ(book(stored[0]), values);
    settle();

    dialogs.answerYes();
    child<QPushButton>(list, "mnuremover")->click();
    EXPECT_EQ(column("select count(*) from livros"), QStringList{"0"});
    EXPECT_EQ(list->model()->count(), 0);
}

// The book editor shows its success message before it reloads the open list; the list then shows the book.
TEST_F(BookEditor, SuccessMessageComesBeforeTheListIsReloaded)
{
    addFixture();
    WatchingDialogs watching(dialogs, [] {
        const frmlivros *list = existingWindow<frmlivros>();
        return list ? list->model()->count() : -1;
    });
    setDialogs(&watching);
    auto *list = openWindow<frmlivros>();
    auto *w = frmcadlivro::openForAdd();
    field<QLineEdit>(w, "txtitulo")->setText("Novo");
    field<QPushButton>(w, "cmdinserir")->click();
    setDialogs(&dialogs);
    EXPECT_EQ(watching.atMessage, QList<int>{4});
    EXPECT_EQ(dialogs.messages(), QStringList{"Livro cadastrado com sucesso!"});
    EXPECT_EQ(list->model()->count(), 5);
}

TEST_F(BookEditor, EditOfCodeOneTouchesOnlyIt)
{
    addFixture();
    auto *w = frmcadlivro::openForEdit("1");
    field<QLineEdit>(w, "txtitulo")->setText("Memórias Póstumas");
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(column("select titulo from livros order by \"código\""),
              (QStringList{"Memórias Póstumas", "Grande Sertão: Veredas", "The Odyssey", "Ensaio sobre a Cegueira"}));
}

TEST_F(BookEditor, EmptyFieldsStoreOneBlank)
{
    auto *w = frmcadlivro::openForAdd();
    field<QDateEdit>(w, "cbodata")->setDate(QDate(2020, 1, 2));
    field<QLineEdit>(w, "txtitulo")->setText("Só título");
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(book(column("select \"código\" from livros").value(0)),
              QStringList{"2020-01-02| |Só título| | | | | | | "});
}

TEST_F(BookEditor, TitleIsCheckedFirst)
{
    auto *w = frmcadlivro::openForAdd();
    activate(w);
    // Even with the catalogue missing, the blank title is the only message.
    settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
    field<QLineEdit>(w, "txtitulo")->setText("   ");
    field<QLineEdit>(w, "txtano")->setFocus();
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.last().title, "Adicionar");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("O título do livro deve ser informado!"));
    EXPECT_EQ(focusedName(), "txtitulo");
    EXPECT_TRUE(w->isVisible());
}

TEST_F(BookEditor, EditOfARemovedBookFails)
{
    addFixture();
    auto *w = frmcadlivro::openForEdit("10");
    exec("delete from livros where \"código\" = 10");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro: "));
    EXPECT_GT(dialogs.last().text.size(), QStringLiteral("Ocorreu o seguinte erro: ").size());
    EXPECT_EQ(column("select count(*) from livros"), QStringList{"3"});
    EXPECT_TRUE(w->isVisible());

    // Opening a removed book for editing shows the failure too.
    dialogs.clear();
    frmcadlivro::openForEdit("10");
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro: "));
}

TEST_F(BookEditor, EnterMovesOnToCancelarAndFocusColours)
{
    auto *w = frmcadlivro::openForAdd();
    activate(w);
    auto *title = field<QLineEdit>(w, "txtitulo");
    title->setFocus();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 192));
    QStringList chain{focusedName()};
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        chain << focusedName();
    }
    EXPECT_EQ(chain, (QStringList{"txtitulo", "cboautor", "cboeditora", "cbogenero", "cboidioma", "txtpaginas",
                                  "txtano", "txtinformacoes", "cmdcancelar"}));
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(w->isVisible()) << "Enter only moved the focus";
    EXPECT_EQ(column("select count(*) from livros"), QStringList{"0"});

    // From the ISBN, Enter goes through the date picker to the title.
    field(w, "txtisbn")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusedName(), "cbodata");
    EXPECT_EQ(field(w, "cbodata")->palette().color(QPalette::Base), QColor(255, 255, 192));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusedName(), "txtitulo");

    // Exactly the ten entry fields turn pale yellow; the code box and the buttons keep their colours.
    const QStringList coloured{"txtisbn",   "cbodata",   "txtitulo",   "cboautor", "cboeditora",
                               "cbogenero", "cboidioma", "txtpaginas", "txtano",   "txtinformacoes"};
    for (const char *name : {"txtcodigo", "txtisbn", "cbodata", "txtitulo", "cboautor", "cboeditora", "cbogenero",
                             "cboidioma", "txtpaginas", "txtano", "txtinformacoes", "cmdcancelar", "cmdinserir"}) {
        SCOPED_TRACE(name);
        QWidget *control = field(w, name);
        const QColor before = control->palette().color(QPalette::Base);
        control->setFocus();
        const QColor now = control->palette().color(QPalette::Base);
        if (coloured.contains(QLatin1String(name)))
            EXPECT_EQ(now, QColor(255, 255, 192));
        else
            EXPECT_EQ(now, before);
    }

    // Tab follows the same order and ends on the save button.
    field(w, "txtinformacoes")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "cmdcancelar");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "cmdinserir");
}

// What is typed is stored: "Outro" + Tab stays "Outro" although "Outros" is offered, and "Clar" stays
// "Clar" beside "Clarice", in each drop-down.
TEST_F(BookEditor, DropDownsStoreWhatIsTyped)
{
    exec("insert into livautor values (?)", {"Clarice Lispector"});
    exec("insert into liveditora values (?)", {"Rocco"});
    exec("insert into livgenero values (?)", {"Romance"});
    auto *w = frmcadlivro::openForAdd();
    activate(w);
    auto *title = field<QLineEdit>(w, "txtitulo");
    title->setFocus();
    typeText(title, "Livro");
    struct Case {
        const char *combo, *typed;
    };
    for (const Case &c :
         {Case{"cboautor", "Clar"}, Case{"cboeditora", "roc"}, Case{"cbogenero", "Rom"}, Case{"cboidioma", "Outro"}}) {
        auto *combo = field<QComboBox>(w, c.combo);
        combo->setFocus();
        typeText(combo, c.typed);
        QTest::keyClick(combo, Qt::Key_Tab);
        EXPECT_EQ(combo->currentText(), c.typed) << c.combo;
    }
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(column("select autor || '|' || editora || '|' || genero || '|' || idioma from livros"),
              QStringList{"Clar |roc |Rom |Outro "});
}

// A save whose list reload fails keeps the editor open with its contents; the failure is told once.
TEST_F(BookEditor, FailedListReloadKeepsTheEditorOpen)
{
    addFixture();
    auto *list = openWindow<frmlivros>();
    // The catalogue goes away while the success message is on screen.
    WatchingDialogs watching(dialogs, [this] {
        settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
        return 0;
    });
    setDialogs(&watching);
    auto *w = frmcadlivro::openForAdd();
    activate(w);
    auto *title = field<QLineEdit>(w, "txtitulo");
    title->setFocus();
    typeText(title, "Novo");
    field<QPushButton>(w, "cmdinserir")->click();
    setDialogs(&dialogs);
    settle();
    ASSERT_EQ(dialogs.calls().size(), 2u) << dialogs.messages().join("\n").toStdString();
    EXPECT_EQ(dialogs.calls()[0].text, "Livro cadastrado com sucesso!");
    EXPECT_EQ(dialogs.calls()[1].icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.calls()[1].text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    ASSERT_EQ(existingWindow<frmcadlivro>(), w) << "the editor stays open";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(title->text(), "Novo");
    EXPECT_EQ(list->model()->count(), 0);
}
