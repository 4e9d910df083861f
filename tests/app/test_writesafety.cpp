// A disc write in progress is safe from everything the user can reach while
// it lets events run: backup, restore, the network test, a new location, an
// item saved in the media editor; and the fields of the include panel, edited
// during the walk, do not change what is written.
#include "app/backup.h"
#include "app/frmrede.h"
#include "app/openers.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discs/discfixture.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmcontrolemidia.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

const QString kTitle = QStringLiteral("Disco & <um> 'ç' 😀");
const QString kComment = QStringLiteral("comentário 100%");
const QString kType = QStringLiteral("Misto");
const QString kWriting = QStringLiteral(
    "os arquivos de um cd/dvd estão sendo gravados no banco de dados; aguarde o fim da gravação e tente novamente.");
const QString kAllWritten = QStringLiteral("Todos os arquivos foram incluídos com sucesso no banco de dados");

void activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w);
}

// Rows of a catalogue file carrying exactly the disc's three values, and all its rows.
std::pair<int, int> discRows(const QString &path)
{
    Connection c;
    c.open(path, databaseKey());
    Statement same(c, "select count(*) from arquivos where titulocd = ? and comentarios = ? and tipodados = ?");
    same.bindAll(kTitle, kComment, kType);
    same.next();
    Statement all(c, "select count(*) from arquivos");
    all.next();
    return {int(same.integer(0)), int(all.integer(0))};
}

}  // namespace

class WriteSafety : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        database = createCatalogue();
        root = offerFixtureDisc();
        // One row per transaction: events run fifteen times during the write.
        discs::setWriteBatchRows(1);
    }
    void TearDown() override
    {
        discs::setWriteBatchRows(0);
        DiscTest::TearDown();
    }

    struct Case {
        const char *name;
        std::function<void(WriteSafety &)> prepare;
        std::function<void(frmcontrolemidia *)> act;  // runs once, after the first batch is committed
        QStringList messages;  // every box, in order
        int written;  // rows of the disc at the end
        std::function<void()> check;
        bool duringWalk = false;  // acts while the disc is walked instead
    };
    // Each case on a fresh catalogue: the disc included through the window, the case's action taken while
    // it is written (or walked).
    void runCases(const std::vector<Case> &cases);

    QString database;
    QString root;
};

void WriteSafety::runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeAllWindows();
        dialogs.clear();
        if (onServer()) {
            createCatalogue();
        } else {
            settings::setValue(settings::kRedeLocal, settings::kSemRede);
            exec("DROP TRIGGER IF EXISTS cheio");
            exec("DELETE FROM arquivos");
            exec("DELETE FROM cadcd");
        }
        modcontrole::abrirbanco();
        c.prepare(*this);

        auto *w = openWindow<frmcontrolemidia>();
        child<QLineEdit>(w, "txtititulo")->setText(kTitle);
        child<QLineEdit>(w, "txticomentario")->setText(kComment);
        child<QComboBox>(w, "cboidados")->setEditText(kType);
        bool acted = false, writing = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *d = existingWindow<frmadicionando>();
            const bool now = c.duringWalk
                                 ? existingWindow<frmcarregando>() != nullptr
                                 : d && d->lbladicionando->text().startsWith(QStringLiteral("Adiconando arquivo 1 de"));
            if (acted || !now)
                return;
            acted = true;
            writing = writeInProgress();
            c.act(w);
        });
        watch.start();
        QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
        watch.stop();
        EXPECT_TRUE(acted) << "the action ran during the write";
        EXPECT_EQ(writing, !c.duringWalk);
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(discRows(database), std::make_pair(c.written, c.written)) << "no row lost, merged or misfiled";
        EXPECT_TRUE(child<QLineEdit>(w, "txtititulo")->isEnabled());
        c.check();
    }
}

TEST_F(WriteSafety, ActionsDuringAWrite)
{
    ZEL_FILE_ONLY();  // backups, restores and tests of other files during a write
    const QString copy = folder() + QStringLiteral("/copia.mde");
    const QString other = folder() + QStringLiteral("/outro.mde");
    const QString failLast = QStringLiteral(
        "CREATE TRIGGER cheio BEFORE INSERT ON arquivos WHEN new.nomearq = 'f1.txt' "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    const std::vector<Case> cases = {
        {"Realizar backup",
         [&](WriteSafety &) { dialogs.answerFile(copy); },
         [](frmcontrolemidia *) { open::backup(nullptr); },
         {"Ocorreu o seguinte erro: " + kWriting, kAllWritten},
         15,
         [&] { EXPECT_FALSE(QFileInfo::exists(copy)); }},
        {"Restaurar backup",
         [&](WriteSafety &) {
             backup::copyDatabaseTo(copy);
             dialogs.answerFile(copy);
         },
         [](frmcontrolemidia *) { open::restore(nullptr); },
         {"Ocorreu o seguinte erro: " + kWriting, kAllWritten},
         15,
         [] {}},
        {"Testar local",
         [](WriteSafety &) {},
         [](frmcontrolemidia *) {
             auto *rede = openWindow<frmrede>();
             QTest::mouseClick(rede->findChild<QPushButton *>("cmdtestabd"), Qt::LeftButton);
         },
         {"O teste não foi feito: " + kWriting, kAllWritten},
         15,
         [] {}},
        {"new location, then a window opens",
         [&](WriteSafety &) { zel::createCatalogue(other, databaseKey()); },
         [&](frmcontrolemidia *) {
             settings::setValue(settings::kRedeLocal, other);
             openWindow<frmcd>();
         },
         {kAllWritten},
         15,
         [&] {
             EXPECT_EQ(conexao().path(), other);
             EXPECT_EQ(discRows(other).second, 0) << "the write stays on the file it began on";
         }},
        {"an item saved in the media editor, the write failing later",
         [&](WriteSafety &) { exec(failLast.toUtf8().constData()); },
         [](frmcontrolemidia *) {
             frmcadcd *editor = frmcadcd::openForAdd();
             activate(editor);
             auto *title = editor->findChild<QLineEdit *>(QStringLiteral("txtitulo"));
             title->setFocus();
             QTest::keyClicks(title, QStringLiteral("Salvo durante a gravacao"));
             QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("cmdinserir")), Qt::LeftButton);
         },
         {"Os dados foram cadastrados com sucesso no banco de dados!",
          "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: disco cheio - 19\nNenhum arquivo deste cd/dvd foi "
          "gravado no banco de dados."},
         0,
         [&] {
             EXPECT_EQ(column("select titulo from cadcd"), QStringList{"Salvo durante a gravacao"})
                 << "the item has its own transaction";
         }},
        {"the title, comment and data type edited",
         [](WriteSafety &) {},
         [](frmcontrolemidia *w) {
             activate(w);
             for (QWidget *f : std::initializer_list<QWidget *>{child<QLineEdit>(w, "txtititulo"),
                                                                child<QLineEdit>(w, "txticomentario"),
                                                                child<QComboBox>(w, "cboidados")}) {
                 f->setFocus();
                 QTest::keyClick(f, Qt::Key_End);
                 QTest::keyClicks(f, QStringLiteral(" outro"));
             }
             // even a change the program makes
             child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Outro disco"));
         },
         {kAllWritten},
         15,
         [] {},
         true},
    };
    runCases(cases);
}

// On a server the disc goes in one transaction: a backup taken meanwhile holds none of it, a search sees
// none of it, an item saved meanwhile has its own transaction, and a failure keeps nothing.
TEST_F(WriteSafety, ActionsDuringAServerWrite)
{
    if (!onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    const QString copy = folder() + QStringLiteral("/copia.mde");
    auto saveItem = [](frmcontrolemidia *) {
        frmcadcd *editor = frmcadcd::openForAdd();
        activate(editor);
        auto *title = editor->findChild<QLineEdit *>(QStringLiteral("txtitulo"));
        title->setFocus();
        QTest::keyClicks(title, QStringLiteral("Salvo durante a gravacao"));
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("cmdinserir")), Qt::LeftButton);
    };
    const QString saved = QStringLiteral("Os dados foram cadastrados com sucesso no banco de dados!");
    int foundMeanwhile = -1;
    const std::vector<Case> cases = {
        {"Realizar backup",
         [&](WriteSafety &) {
             QFile::remove(copy);
             dialogs.answerFile(copy);
         },
         [](frmcontrolemidia *) { open::backup(nullptr); },
         {backup::defaultPasswordBackupText(), kAllWritten},
         15,
         [&] { EXPECT_EQ(discRows(copy), std::make_pair(0, 0)) << "the backup holds none of the disc"; }},
        {"Exibir Tudo in the same window",
         [](WriteSafety &) {},
         [&](frmcontrolemidia *w) {
             QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
             foundMeanwhile = w->searchModel()->count();
         },
         {kAllWritten},
         15,
         [&] { EXPECT_EQ(foundMeanwhile, 0) << "none of the disc before its commit"; }},
        {"an item saved in the media editor",
         [](WriteSafety &) {},
         saveItem,
         {saved, kAllWritten},
         15,
         [&] { EXPECT_EQ(column("select titulo from cadcd"), QStringList{"Salvo durante a gravacao"}); }},
        {"an item saved in the media editor, the write failing later",
         [this](WriteSafety &) { refuseFileNamed("f1.txt"); },
         saveItem,
         {saved, "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: disco cheio - 19\nNenhum arquivo deste "
                 "cd/dvd foi gravado no banco de dados."},
         0,
         [&] {
             EXPECT_EQ(column("select titulo from cadcd"), QStringList{"Salvo durante a gravacao"})
                 << "the item has its own transaction";
         }},
    };
    runCases(cases);
}

// A catalogue that can only be read (a CD, a read-only share) opens: the lists show it, and every write is
// refused with one message before anything is changed or read from a disc.
TEST_F(WriteSafety, AReadOnlyCatalogueOpensForReadingAndRefusesEveryWrite)
{
    exec("insert into cadcd (titulo) values ('Somente leitura')");
    exec("insert into arquivos (nomearq, titulocd, comentarios, tipodados) values ('a.txt', 'Disco A', '', 'Misto')");
    fixtureConnection().close();
    // A file on a read-only place; on a server, a login that may only read the catalogue.
    std::unique_ptr<ReadOnlyPlace> place;
    QString location;
    if (onServer()) {
        exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zt_leitor') THEN "
             "CREATE ROLE zt_leitor LOGIN; END IF; END $$");
        exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO zt_leitor");
        location = QString(database).replace(QStringLiteral("user=zelmora"), QStringLiteral("user=zt_leitor"));
        ASSERT_NE(location, database);
    } else {
        place = std::make_unique<ReadOnlyPlace>(folder() + "/cd", QStringList{database});
        if (!place->ok())
            GTEST_SKIP() << "no read-only place on this machine";
        location = place->file(database);
    }
    settings::setValue(settings::kRedeLocal, location);
    const QString readOnly = onServer() ? serverReadOnlyDescription() : readOnlyDescription();

    auto *list = openWindow<frmcd>();
    EXPECT_EQ(list->model()->count(), 1);
    auto *editor = frmcadcd::openForAdd();
    activate(editor);
    auto *title = child<QLineEdit>(editor, "txtitulo");
    title->setFocus();
    QTest::keyClicks(title, "Novo");
    child<QPushButton>(editor, "cmdinserir")->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].endsWith(readOnly)) << dialogs.messages()[0].toStdString();

    dialogs.clear();
    auto *w = openWindow<frmcontrolemidia>();
    child<QLineEdit>(w, "txtititulo")->setText("Novo disco");
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Ocorreu o seguinte erro ao tenta cadastrar os arquivos: " + readOnly});
    EXPECT_EQ(w->includeModel()->count(), 0);  // the disc was not even walked

    dialogs.clear();
    w->carregarlista();
    child<QListWidget>(w, "lstcds")->setCurrentRow(0);
    dialogs.clear();
    dialogs.answerYes();
    QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Ocorreu o seguinte erro: " + readOnly});
    EXPECT_TRUE(std::none_of(dialogs.calls().begin(), dialogs.calls().end(),
                             [](const DialogCall &c) { return c.kind == "question"; }));
    if (onServer()) {
        // Restoring a backup is refused before the question.
        const QString saved = folder() + "/copia.mde";
        backup::copyServerCatalogueTo(location, saved);
        dialogs.clear();
        dialogs.answerFile(saved);
        dialogs.answerYes();
        open::restore(nullptr);
        EXPECT_EQ(dialogs.messages(), QStringList{"Ocorreu o seguinte erro: " + readOnly});
        EXPECT_TRUE(std::none_of(dialogs.calls().begin(), dialogs.calls().end(),
                                 [](const DialogCall &c) { return c.kind == "question"; }));
    }
    Connection check;
    check.open(location, databaseKey());
    EXPECT_TRUE(check.readOnly());
    Statement st(check, "select (select count(*) from cadcd) || ' ' || (select count(*) from arquivos)");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), "1 1");
    EXPECT_THROW(Statement(check, "delete from arquivos"), DbError);
}
