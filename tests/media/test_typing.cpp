// The media editor and list as a person types into them: names stored as
// typed (no inline completion), control characters kept out, and one box per
// failure.
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"
#include "mediafixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using namespace zel;
using namespace zel::test;

namespace {

// Types into a field as a person does: focus, keys, then Tab on to the next field.
void typeAndTab(QWidget *field, const QString &text)
{
    field->setFocus();
    typeText(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

void commit(QWidget *w, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

class MediaTyping : public MediaTest {};

}  // namespace

// "Ana" + Tab is stored "Ana", although "Ana Maria" is offered, in each drop-down of the editor.
TEST_F(MediaTyping, DropDownsStoreWhatIsTyped)
{
    exec("insert into cdartista (artista) values ('Ana Maria')");
    exec("insert into cddist (dist) values ('Som Livre')");
    exec("insert into cdgenero (genero) values ('Rock Nacional')");
    exec("insert into cddiretor (diretor) values ('Walter Salles')");
    auto *w = frmcadcd::openForAdd();
    activate(w);
    typeAndTab(field<QLineEdit>(w, "txtitulo"), "Disco");
    struct Case {
        const char *combo, *typed;
    };
    const Case cases[] = {{"cboartista", "Ana"},
                          {"cbodist", "Som"},
                          {"cbogenero", "rock"},
                          {"cbodiretor", "Walter"},
                          {"cboidioma", "Ing"}};
    for (const Case &c : cases) {
        auto *combo = field<QComboBox>(w, c.combo);
        typeAndTab(combo, c.typed);
        EXPECT_EQ(combo->currentText(), c.typed) << c.combo;
    }
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(column("select artista || '|' || dist || '|' || genero || '|' || direcao || '|' || idioma from cadcd"),
              QStringList{"Ana |Som |rock |Walter |Ing "});
}

// A U+0000 or another control character typed or pasted into the editor never reaches the store: the
// list shows the row with its cells in their columns, and the filter finds it.
TEST_F(MediaTyping, ControlCharactersNeverReachTheList)
{
    auto *list = openWindow<frmcd>();
    auto *w = frmcadcd::openForAdd();
    activate(w);
    auto *title = field<QLineEdit>(w, "txtitulo");
    title->setFocus();
    typeText(title, "Tí");
    commit(title, QString(QChar(0)));
    typeText(title, "tulo");
    auto *artist = field<QComboBox>(w, "cboartista");
    artist->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("Zé") + QChar(0) + QStringLiteral("\tda\x1b Silva"));
    QTest::keySequence(artist->lineEdit(), QKeySequence::Paste);
    EXPECT_EQ(title->text(), "Título");
    EXPECT_EQ(artist->currentText(), "Zéda Silva");
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(column("select titulo || '|' || artista from cadcd"), QStringList{"Título|Zéda Silva "});

    ASSERT_EQ(list->model()->count(), 1);
    EXPECT_EQ(list->model()->text(0, 3), "Título");
    auto *filter = list->findChild<QLineEdit *>("txtFiltro");
    activate(list);
    filter->setFocus();
    child<QComboBox>(list, "cboLocalizar")->setCurrentText(QStringLiteral("Título"));
    typeText(filter, "Tít");
    commit(filter, QString(QChar(0)));
    EXPECT_EQ(filter->text(), "Tít");
    EXPECT_EQ(list->model()->count(), 1);
}

// With the catalogue unreachable, a failed save shows one box, and each key typed into the list's filter
// shows one opening error, not two.
TEST_F(MediaTyping, OneBoxPerFailure)
{
    addFixture();
    auto *list = openWindow<frmcd>();
    auto *w = frmcadcd::openForAdd();
    activate(w);
    typeAndTab(field<QLineEdit>(w, "txtitulo"), "Sem banco");
    settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u) << dialogs.messages().join("\n").toStdString();
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    EXPECT_TRUE(w->isVisible());

    dialogs.clear();
    activate(list);
    auto *filter = list->findChild<QLineEdit *>("txtFiltro");
    filter->setFocus();
    for (const char *key : {"r", "o"}) {
        typeText(filter, key);
        QCoreApplication::processEvents();
    }
    QTest::keyClick(filter, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.calls().size(), 3u) << dialogs.messages().join("\n").toStdString();
    for (const DialogCall &c : dialogs.calls())
        EXPECT_TRUE(c.text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    EXPECT_EQ(list->model()->count(), 0);
}
