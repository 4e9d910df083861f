// The media editor when the catalogue changes under it: the server goes away in the middle of a save and
// comes back, another computer removes or changes the item being edited.
#include "common/windows.h"
#include "data/catalog.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"
#include "mediafixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

class EditorAndCatalogue : public MediaTest {
protected:
    // The editor of an item, its title typed anew as a person does.
    frmcadcd *editTitle(const QString &code, const QString &title)
    {
        frmcadcd *w = frmcadcd::openForEdit(code);
        auto *box = field<QLineEdit>(w, "txtitulo");
        w->activateWindow();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, title);
        return w;
    }
    void save(frmcadcd *w) { QTest::mouseClick(field<QPushButton>(w, "cmdinserir"), Qt::LeftButton); }
    QStringList titles() { return column("select \"código\" || ' ' || titulo from cadcd order by \"código\""); }
};

}  // namespace

// The server stops while the save waits for its row: the editor stays with what was typed, the message
// names the lost connection, nothing changed; the server back, the same save is stored.
TEST_F(EditorAndCatalogue, SaveWhenTheServerGoesAwayWorksOnceItIsBack)
{
    ZEL_SERVER_ONLY();
    addFixture();
    QPointer<frmcadcd> w = editTitle(QStringLiteral("10"), QStringLiteral("Ópera nova"));
    // Gone since the editor read the item: the save cannot connect, and says that.
    stopServer();
    save(w);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith(
        QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: não foi possível conectar ao "
                       "servidor do banco de dados")))
        << dialogs.messages().front().toStdString();
    startServer();
    dialogs.clear();
    // Gone in the middle of the save.
    {
        ServerStopInStatement stop("cadcd");
        save(w);
        ASSERT_TRUE(stop.stopped());
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(), QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: a "
                                                         "conexão com o servidor do banco de dados foi perdida (o "
                                                         "servidor ou a rede não responderam)."));
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(field<QLineEdit>(w, "txtitulo")->text(), "Ópera nova");

    startServer();
    EXPECT_EQ(column("select titulo from cadcd where \"código\" = 10"), QStringList{"Ópera do Malandro"});
    dialogs.clear();
    save(w);
    EXPECT_EQ(dialogs.messages(), QStringList{"Os dados foram editados com sucesso no banco de dados!"});
    EXPECT_EQ(column("select titulo from cadcd where \"código\" = 10"), QStringList{"Ópera nova"});
    EXPECT_EQ(column("select count(*) from cadcd"), QStringList{"5"});
}

// Another computer acts on the item between the opening of the editor and its save. The save either applies
// to that item alone or, when the item is gone, says so and writes nothing anywhere.
TEST_F(EditorAndCatalogue, AnotherComputerChangedTheItemBeforeTheSave)
{
    addFixture();
    const QStringList before = titles();
    struct Case {
        const char *what;
        const char *otherComputer;  // run on a connection of its own
        QStringList message;
        QStringList after;  // code and title of every item
        bool editorStays;
    } cases[] = {
        {"removed it",
         "delete from cadcd where \"código\" = 21",
         {"Ocorreu o seguinte erro ao tentar editar os dados: o registro de código \"21\" não existe mais no banco "
          "de dados."},
         {"1 Abbey Road", "10 Ópera do Malandro", "22 Sticky Fingers", "30 Emoções"},
         true},
        {"changed its title",
         "update cadcd set titulo = 'Tropa 2' where \"código\" = 21",
         {"Os dados foram editados com sucesso no banco de dados!"},
         {"1 Abbey Road", "10 Ópera do Malandro", "21 Nova tropa", "22 Sticky Fingers", "30 Emoções"},
         false},
        {"removed it and added another",
         "delete from cadcd where \"código\" = 21; insert into cadcd (titulo) values ('Outro')",
         {"Ocorreu o seguinte erro ao tentar editar os dados: o registro de código \"21\" não existe mais no banco "
          "de dados."},
         {"1 Abbey Road", "10 Ópera do Malandro", "22 Sticky Fingers", "30 Emoções", "31 Outro"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from cadcd");
        addFixture();
        ASSERT_EQ(titles(), before);
        dialogs.clear();
        QPointer<frmcadcd> w = editTitle(QStringLiteral("21"), QStringLiteral("Nova tropa"));
        {
            Connection other;
            other.open(databasePath(), databaseKey());
            other.exec(c.otherComputer);
        }
        save(w);
        EXPECT_EQ(dialogs.messages(), c.message);
        EXPECT_EQ(titles(), c.after);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!w.isNull() && w->isVisible(), c.editorStays);
        closeAllWindows();
    }
}
