// The media editor when the catalogue changes under it: the server goes away in the middle of a save and
// comes back, another computer removes or changes the item being edited.
#include "common/lockwait.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"
#include "mediafixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

// Another computer holds the catalogue (the file's write lock, or on a server a lock on the items' table)
// while a save waits: the editor neither freezes nor gives up after the engine's timeout. A small window
// says what it waits for and counts the seconds, the other windows stay live, and the save is stored once
// the lock goes; "Cancelar" there stores nothing and says so.
TEST_F(EditorAndCatalogue, ASaveWaitsForAnotherComputerAndSaysSo)
{
    addFixture();
    const LockWaitTimes kept = lockWaitTimes();
    lockWaitTimes() = {50, 200};
    Connection other;
    other.open(databasePath(), databaseKey());
    auto holdLock = [&] {
        if (other.isServer()) {
            other.exec("BEGIN");
            other.exec("LOCK TABLE cadcd IN EXCLUSIVE MODE");
        } else {
            other.exec("BEGIN IMMEDIATE");
        }
    };
    auto waitingBox = [] {
        for (QWidget *t : QApplication::topLevelWidgets()) {
            if (t->objectName() == QLatin1String("frmaguardando") && t->isVisible())
                return t;
        }
        return static_cast<QWidget *>(nullptr);
    };

    // The lock goes after a while: the save is stored, once.
    holdLock();
    QPointer<frmcadcd> w = editTitle(QStringLiteral("10"), QStringLiteral("Esperou a vez"));
    QString shown;
    bool editorWasOff = false, listOpened = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *box = waitingBox();
        if (!box || !shown.isEmpty())
            return;
        shown = child<QLabel>(box, "lbltexto")->text();
        editorWasOff = w && !w->isEnabled();
        // Meanwhile another window opens and works.
        listOpened = openWindow<frmcd>()->isVisible();
        other.exec("ROLLBACK");
    });
    watch.start();
    save(w);
    watch.stop();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("O banco de dados está em uso por outro computador; aguardando para gravar (")))
        << shown.toStdString();
    EXPECT_TRUE(editorWasOff);
    EXPECT_TRUE(listOpened);
    EXPECT_EQ(waitingBox(), nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList{"Os dados foram editados com sucesso no banco de dados!"});
    EXPECT_EQ(column("select titulo from cadcd where \"código\" = 10"), QStringList{"Esperou a vez"});
    EXPECT_EQ(column("select count(*) from cadcd"), QStringList{"5"});

    // Cancelled while waiting: nothing stored, the editor keeps what was typed and works again.
    dialogs.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the saved editor is gone
    holdLock();
    w = editTitle(QStringLiteral("10"), QStringLiteral("Desistiu"));
    QObject::disconnect(&watch, nullptr, nullptr, nullptr);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *box = waitingBox())
            QTest::mouseClick(child<QPushButton>(box, "cmdcancelar"), Qt::LeftButton);
    });
    watch.start();
    save(w);
    watch.stop();
    other.exec("ROLLBACK");
    EXPECT_EQ(dialogs.messages(), QStringList{"A gravação foi cancelada; nada foi gravado no banco de dados."});
    EXPECT_EQ(column("select titulo from cadcd where \"código\" = 10"), QStringList{"Esperou a vez"});
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(field<QLineEdit>(w, "txtitulo")->text(), "Desistiu");
    dialogs.clear();
    save(w);
    EXPECT_EQ(column("select titulo from cadcd where \"código\" = 10"), QStringList{"Desistiu"});
    lockWaitTimes() = kept;
}
