// The book editor: the title checked first, Enter as Tab, typed drop-downs, failures of its own. Opening from
// the main menu, round trips, blanks and focus colours are the shared tests of tests/catalogues/test_editor.cpp.
#include "common/windows.h"
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "data/settings.h"
#include "bookfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class BookEditor : public BookTest {};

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

// Opening a removed book for editing shows the failure (the media editor keeps what it showed); saving one is a
// shared test (tests/catalogues/test_editor.cpp).
TEST_F(BookEditor, OpeningARemovedBookFails)
{
    addFixture();
    exec("delete from livros where \"código\" = 10");
    frmcadlivro::openForEdit("10");
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro: "));
}

// Enter moves on as Tab does; which fields turn pale yellow is a shared test (tests/catalogues/test_editor.cpp).
TEST_F(BookEditor, EnterMovesOnToCancelar)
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
