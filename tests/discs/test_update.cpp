// "Atualizar cd/dvd": a catalogued disc compared with its tree as it is now and, once the user agrees, its
// rows replaced by those a fresh include of the tree gives; a disc changed elsewhere meanwhile, a cancel and
// a failure leave the catalogue as it was; names of any kind; what the user does meanwhile.
#include "archivefixture.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discfixture.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"
#include "discs/store/discstore.h"
#include "discs/store/discupdate.h"
#include "discs/store/discwrite.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmcontrolemidia.h"
#include "imagefixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zel;
using namespace zel::test;

namespace {

// Hooks of a listing that nobody watches.
discs::ScanHooks quietScan()
{
    discs::ScanHooks hooks;
    hooks.setRange = [](int) {};
    hooks.setValue = [](int) {};
    hooks.events = [](bool) {};
    hooks.cancelled = [] { return false; };
    return hooks;
}

const QString kTitle = QStringLiteral("Cópia 100% d'_agosto");
// Would match kTitle if "%" or "_" were wildcards: never touched.
const QString kTwin = QStringLiteral("Cópia 100X d'xagosto");
const QString kUpdated = QStringLiteral("O cd/dvd \"%1\" foi atualizado no banco de dados.");
const QString kGone = QStringLiteral("Ocorreu o seguinte erro: o cd/dvd \"%1\" não existe mais no banco de dados.\n"
                                     "Nada foi alterado no banco de dados.");

class Update : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        createCatalogue();
        root = offerFixtureDisc();
        setDialogs(&asking);
    }
    void TearDown() override
    {
        setDialogs(&dialogs);
        removeRawNames(folder());
        DiscTest::TearDown();
    }

    // Lists the tree and stores it as a disc, as an include does (on the given day).
    void include(const QString &title, const QString &tree, const QDate &day = QDate(2024, 2, 29),
                 const QString &comment = QStringLiteral("cópia de 'agosto' & <mais>"),
                 const QString &dataType = QStringLiteral("Backup"))
    {
        ListModel list(discs::includeListHeaders());
        if (discs::isDiscImage(tree)) {
            discs::DiscImage image(tree);
            ASSERT_TRUE(image.check());
            ASSERT_EQ(discs::scanImage(image, discs::IconCaller::Include, list, quietScan()),
                      discs::ImageOutcome::Listed);
        } else {
            discs::DiscWalk walk(tree);
            ASSERT_EQ(discs::scanDisc(walk, discs::IconCaller::Include, list, quietScan()), discs::ScanOutcome::Listed);
        }
        const discs::StoreResult out = discs::storeDisc(databasePath(), databaseKey(), list, {title, dataType, comment},
                                                        day, {});
        ASSERT_TRUE(out.stored()) << discs::storeFailureMessage(out).toStdString();
    }
    // Every column of a disc's rows, in the order they were added.
    QStringList discRows(const QString &title)
    {
        return column("select nomearq || '|' || titulocd || '|' || LocalArq || '|' || tamanho || '|' || criacao || "
                      "'|' || tipomidia || '|' || tipodados || '|' || comentarios from arquivos where titulocd = ? "
                      "order by rowid",
                      {title});
    }
    // What a fresh include of tree gives today under the disc's title, comment and data type.
    QStringList freshInclude(const QString &title, const QString &tree)
    {
        const QStringList kept = column("select comentarios || '|' || tipodados from arquivos where titulocd = ? "
                                        "order by rowid limit 1",
                                        {title});
        EXPECT_EQ(kept.size(), 1);
        exec("delete from arquivos where titulocd = 'Fresca'");
        include(QStringLiteral("Fresca"), tree, QDate::currentDate(), kept.value(0).section('|', 0, 0),
                kept.value(0).section('|', 1));
        QStringList rows = discRows(QStringLiteral("Fresca"));
        exec("delete from arquivos where titulocd = 'Fresca'");
        for (QString &r : rows)
            r = r.section('|', 0, 0) + '|' + title + '|' + r.section('|', 2);
        return rows;
    }

    frmcontrolemidia *shown()
    {
        auto *w = openWindow<frmcontrolemidia>();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return w;
    }
    // "Lista de CD/DVD", then a click on the disc's title.
    static void chooseDisc(frmcontrolemidia *w, const QString &title)
    {
        QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
        auto *list = child<QListWidget>(w, "lstcds");
        const QList<QListWidgetItem *> items = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << title.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        ASSERT_EQ(list->currentItem()->text(), title);
    }
    // A click on "Atualizar cd/dvd" and, in the menu it opens, on the entry whose text starts with entry;
    // meanwhile() runs right before that entry is clicked (to set up what happens during the update).
    static void clickUpdate(frmcontrolemidia *w, const QString &entry, const std::function<void()> &meanwhile = {})
    {
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "no menu opened";
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator() && a->text().startsWith(entry)) {
                    if (meanwhile)
                        meanwhile();
                    clicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            }
            menu->close();
        });
        QTest::mouseClick(child<QPushButton>(w, "cmdatualizar"), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(clicked) << "no entry " << entry.toStdString();
    }

    QString root;
    // The scripted dialogs, and what "another computer" does while a question is on the screen.
    WatchingDialogs asking{dialogs, [] { return 0; }};
};

}  // namespace

// What changed on the disc, counted; once applied, the disc's rows are exactly those of a fresh include of
// the tree as it is now, and no other disc is touched.
TEST_F(Update, TableOfChangesGivesTheRowsOfAFreshInclude)
{
    struct Case {
        const char *what;
        std::function<void(const QString &tree)> change;
        QString counts;  // empty: nothing changed
    } cases[] = {
        {"a file added", [](const QString &t) { writeFile(t + "/alfa/novo.txt", 5000); },
         "Novos: 1\nRemovidos: 0\nAlterados: 0\nSem alteração: 15"},
        {"a file removed", [](const QString &t) { QFile::remove(t + "/alfa/sub/s1.txt"); },
         "Novos: 0\nRemovidos: 1\nAlterados: 0\nSem alteração: 14"},
        {"a file resized", [](const QString &t) { writeFile(t + "/musica.mp3", 3 * 1048576); },
         "Novos: 0\nRemovidos: 0\nAlterados: 1\nSem alteração: 14"},
        {"a file renamed", [](const QString &t) { QFile::rename(t + "/alfa/a1.txt", t + "/Zeta/a2.txt"); },
         "Novos: 1\nRemovidos: 1\nAlterados: 0\nSem alteração: 14"},
        {"a type text that no longer is the stored one",
         [this](const QString &t) {
             exec("update arquivos set tipomidia = 'Arquivo antigo' where LocalArq = ? and titulocd = ?",
                  {t + "/pagina.html", kTitle});
         },
         "Novos: 0\nRemovidos: 0\nAlterados: 1\nSem alteração: 14"},
        {"several at once",
         [](const QString &t) {
             QFile::remove(t + "/ab");
             QFile::remove(t + "/Zeta/z1.txt");
             writeFile(t + "/Beta/b1.doc", 2 * 1048576);
             makeFolder(t + "/Nova pasta");
             writeFile(t + "/Nova pasta/um.txt");
             writeFile(t + "/Nova pasta/dois.txt");
             writeFile(t + "/Nova pasta/três.txt");
         },
         "Novos: 3\nRemovidos: 2\nAlterados: 1\nSem alteração: 12"},
        {"nothing changed", [](const QString &) {}, QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        closeAllWindows();
        dialogs.clear();
        exec("delete from arquivos");
        const QString tree = folder() + QStringLiteral("/caso%1").arg(++n);
        makeDisc(tree, folder() + "/fora.txt");
        drives.list = {{tree, QStringLiteral("CASO"), true}};
        include(QStringLiteral("Antes"), root);
        include(kTitle, tree);
        include(kTwin, tree);
        include(QStringLiteral("Depois"), root);
        const QStringList others = discRows(QStringLiteral("Antes")) + discRows(kTwin) + discRows("Depois");
        const QStringList before = discRows(kTitle);
        c.change(tree);

        auto *w = shown();
        chooseDisc(w, kTitle);
        dialogs.answerYes();
        clickUpdate(w, QStringLiteral("CASO ("));
        if (c.counts.isEmpty()) {
            EXPECT_EQ(dialogs.messages(), QStringList{"O cd/dvd \"" + kTitle +
                                                      "\" já está atualizado:\n\nNovos: 0\nRemovidos: 0\n"
                                                      "Alterados: 0\nSem alteração: 15\n\n"
                                                      "Nada foi alterado no banco de dados."});
            EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
            EXPECT_EQ(discRows(kTitle), before);  // not even rewritten
        } else {
            ASSERT_EQ(dialogs.calls().size(), 2u) << dialogs.messages().join('\n').toStdString();
            EXPECT_EQ(dialogs.calls()[0].kind, "question");
            EXPECT_EQ(dialogs.calls()[0].title, "Atualizar cd/dvd");
            const int removed = c.counts.section("Removidos: ", 1).section('\n', 0, 0).toInt();
            const QString removes = removed == 0
                                        ? QString()
                                        : QStringLiteral(
                                              "Serão removidos do banco de dados %1 dos 15 arquivos cadastrados deste "
                                              "cd/dvd.\n\n")
                                              .arg(removed);
            EXPECT_EQ(dialogs.calls()[0].text, "Comparação do cd/dvd \"" + kTitle + "\" com " + tree + ":\n\n" +
                                                   c.counts + "\n\n" + removes +
                                                   "Atualizar a lista de arquivos deste cd/dvd no banco de dados?");
            EXPECT_EQ(dialogs.messages(), QStringList{kUpdated.arg(kTitle)});
            EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
            EXPECT_EQ(discRows(kTitle), freshInclude(kTitle, tree));
            // The disc's files are listed again, as they are now.
            QCoreApplication::processEvents();
            EXPECT_EQ(w->discFilesModel()->count(), discRows(kTitle).size());
            EXPECT_EQ(child<QLabel>(w, "lblarquivosnocd")->text(),
                      QStringLiteral("Este cd/dvd possuí %1 arquivos.").arg(discRows(kTitle).size()));
        }
        EXPECT_EQ(discRows(QStringLiteral("Antes")) + discRows(kTwin) + discRows("Depois"), others);
        EXPECT_FALSE(existingWindow<frmcarregando>());
        EXPECT_FALSE(existingWindow<frmadicionando>());
        EXPECT_FALSE(w->busy());
    }
}

// The answer "No" changes nothing; the button is offered only with a disc chosen.
TEST_F(Update, OfferedWithAChosenDiscAndAppliedOnlyOnYes)
{
    include(kTitle, root);
    writeFile(root + "/novo.txt");
    const QStringList before = discRows(kTitle);
    auto *w = shown();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_FALSE(child<QPushButton>(w, "cmdatualizar")->isEnabled());
    EXPECT_EQ(child<QPushButton>(w, "cmdatualizar")->text(), "Atualizar cd/dvd");
    chooseDisc(w, kTitle);
    EXPECT_TRUE(child<QPushButton>(w, "cmdatualizar")->isEnabled());
    dialogs.answerNo();
    clickUpdate(w, QStringLiteral("DISCO ("));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, "question");
    EXPECT_EQ(discRows(kTitle), before);
}

// Names with wildcards, apostrophes, other scripts and bytes that are not UTF-8, in a folder picked with
// "Uma pasta...": nothing is lost, and the rows are those of a fresh include.
TEST_F(Update, OddNamesFromAChosenFolder)
{
    const QString tree = folder() + "/nomes";
    makeFolder(tree + "/pasta d'água_%");
    for (const char *name : {"100%.txt", "a_b.txt", "d'Ávila.mp3", "日本語.txt", "🎵 <&>.wav", "pasta d'água_%/x.txt"})
        writeFile(tree + "/" + QString::fromUtf8(name), 100);
    auto raw = [&](const QByteArray &name) {
        const QByteArray path = QFile::encodeName(tree) + "/" + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    };
    raw("lat\xe9-1.txt");
    include(kTitle, tree);
    include(kTwin, tree);
    const QStringList twin = discRows(kTwin);
    raw("outro\xff\xfe.dat");
    QFile::remove(tree + "/a_b.txt");
    writeFile(tree + "/100%.txt", 3 * 1048576);
    writeFile(tree + QString::fromUtf8("/pasta d'água_%/y'%_.txt"));

    auto *w = shown();
    chooseDisc(w, kTitle);
    dialogs.answerFile(tree);
    dialogs.answerYes();
    clickUpdate(w, QStringLiteral("Uma pasta..."));
    ASSERT_EQ(dialogs.calls().size(), 3u) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.calls()[0].kind, "folder");
    EXPECT_TRUE(dialogs.calls()[1].text.contains("Novos: 2\nRemovidos: 1\nAlterados: 1\nSem alteração: 5"))
        << dialogs.calls()[1].text.toStdString();
    EXPECT_EQ(dialogs.messages(), QStringList{kUpdated.arg(kTitle)});
    const QStringList rows = discRows(kTitle);
    EXPECT_EQ(rows, freshInclude(kTitle, tree));
    EXPECT_EQ(rows.filter("\\xFF\\xFE").size(), 1) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.filter(QString::fromUtf8("y'%_.txt|")).size(), 1);
    EXPECT_EQ(discRows(kTwin), twin);
}

// A disc image chosen with "Uma imagem de cd/dvd (.iso)...": the same rows as a fresh include of the image.
TEST_F(Update, FromAnImage)
{
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, true);
    makeImage(tree, folder() + "/antes.iso", true);
    include(kTitle, folder() + "/antes.iso");
    writeFile(tree + "/novo.txt", 10);
    QFile::remove(tree + "/zebra.TXT");
    makeImage(tree, folder() + "/depois.iso", true);
    auto *w = shown();
    chooseDisc(w, kTitle);
    dialogs.answerFile(folder() + "/depois.iso");
    dialogs.answerYes();
    clickUpdate(w, QStringLiteral("Uma imagem de cd/dvd"));
    ASSERT_EQ(dialogs.calls().size(), 3u) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.calls()[0].kind, "open");
    // Paths are compared within the disc, whichever image file holds it.
    EXPECT_TRUE(dialogs.calls()[1].text.contains("Novos: 1\nRemovidos: 1\nAlterados: 0\n"))
        << dialogs.calls()[1].text.toStdString();
    EXPECT_EQ(dialogs.messages(), QStringList{kUpdated.arg(kTitle)});
    EXPECT_EQ(discRows(kTitle), freshInclude(kTitle, folder() + "/depois.iso"));
}

// Another computer changes the disc while this one asks: the update writes nothing and says the disc it
// compared no longer exists.
TEST_F(Update, DiscChangedElsewhereMeanwhileIsLeftAlone)
{
    struct Case {
        const char *what;
        std::function<void()> meanwhile;
        QString titleAfter;  // whose rows must stay as they are afterwards
    } cases[] = {
        {"removed", [&] { exec("delete from arquivos where titulocd = ?", {kTitle}); }, QString()},
        {"renamed", [&] { exec("update arquivos set titulocd = 'Renomeado' where titulocd = ?", {kTitle}); },
         QStringLiteral("Renomeado")},
        {"renamed in letter case only",
         [&] {
             exec("update arquivos set titulocd = ? where titulocd = ?", {kTitle.toUpper(), kTitle});
         },
         kTitle.toUpper()},
        {"its title taken by another disc",
         [&] {
             exec("update arquivos set titulocd = 'Renomeado' where titulocd = ?", {kTitle});
             include(kTitle, folder() + "/outro");
         },
         kTitle},
        {"updated by another computer",
         [&] {
             exec("delete from arquivos where titulocd = ?", {kTitle});
             include(kTitle, root, QDate(2024, 3, 1));
         },
         kTitle},
    };
    makeFolder(folder() + "/outro");
    writeFile(folder() + "/outro/só.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        closeAllWindows();
        dialogs.clear();
        exec("delete from arquivos");
        include(kTitle, root);
        include(kTwin, root);
        const QStringList twin = discRows(kTwin);
        writeFile(root + "/novo.txt");
        auto *w = shown();
        chooseDisc(w, kTitle);
        QStringList afterMeanwhile;
        asking.atQuestion = [&] {
            c.meanwhile();
            if (!c.titleAfter.isNull())
                afterMeanwhile = discRows(c.titleAfter);
        };
        dialogs.answerYes();
        clickUpdate(w, QStringLiteral("DISCO ("));
        EXPECT_EQ(dialogs.messages(), QStringList{kGone.arg(kTitle)});
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        if (!c.titleAfter.isNull()) {
            EXPECT_FALSE(afterMeanwhile.isEmpty());
            EXPECT_EQ(discRows(c.titleAfter), afterMeanwhile);
        } else {
            EXPECT_TRUE(discRows(kTitle).isEmpty());
        }
        EXPECT_EQ(discRows(kTwin), twin);
        QFile::remove(root + "/novo.txt");
        // The disc list is read again: it shows the discs as they are now.
        QCoreApplication::processEvents();
        EXPECT_EQ(child<QListWidget>(w, "lstcds")->findItems(kTitle, Qt::MatchExactly).size(),
                  column("select count(*) from arquivos where titulocd = ?", {kTitle}).value(0).toInt() > 0 ? 1 : 0);
    }
}

// Removed while its tree is walked: found out before anything is asked.
TEST_F(Update, DiscRemovedDuringTheWalkIsToldBeforeAnythingIsAsked)
{
    include(kTitle, root);
    writeFile(root + "/novo.txt");
    auto *w = shown();
    chooseDisc(w, kTitle);
    clickUpdate(w, QStringLiteral("DISCO ("),
                [&] { QTimer::singleShot(0, [&] { exec("delete from arquivos where titulocd = ?", {kTitle}); }); });
    EXPECT_EQ(dialogs.messages(), QStringList{kGone.arg(kTitle)});
    EXPECT_TRUE(column("select count(*) from arquivos").value(0) == "0");
}

// "Cancelar" while the tree is walked: nothing is asked or written, and the user is told.
TEST_F(Update, CancelWhileWalkingChangesNothing)
{
    include(kTitle, root);
    writeFile(root + "/novo.txt");
    const QStringList before = discRows(kTitle);
    auto *w = shown();
    chooseDisc(w, kTitle);
    clickUpdate(w, QStringLiteral("DISCO ("), [&] {
        QTimer::singleShot(0, [] {
            auto *d = existingWindow<frmcarregando>();
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), "Carregando lista");
            QTest::mouseClick(d->cmdcancelar, Qt::LeftButton);
        });
    });
    EXPECT_EQ(dialogs.messages(), QStringList{"A operação foi cancelada.\nNada foi alterado no banco de dados."});
    EXPECT_EQ(discRows(kTitle), before);
    EXPECT_FALSE(w->busy());
    EXPECT_TRUE(child<QPushButton>(w, "cmdatualizar")->isEnabled());
}

// A row the catalogue refuses halfway through the new rows: the transaction is rolled back whole.
TEST_F(Update, FailureInTheMiddleOfTheApplyChangesNothing)
{
    include(kTitle, root);
    include(kTwin, root);
    const QStringList before = discRows(kTitle) + discRows(kTwin);
    makeFolder(root + "/zz");
    writeFile(root + "/zz/recusado.txt");  // written last
    refuseFileNamed("recusado.txt");
    auto *w = shown();
    chooseDisc(w, kTitle);
    dialogs.answerYes();
    clickUpdate(w, QStringLiteral("DISCO ("));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "Ocorreu o seguinte erro ao tentar atualizar o cd/dvd: disco cheio\n"
                                     "Nada foi alterado no banco de dados.");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(discRows(kTitle) + discRows(kTwin), before);
    EXPECT_FALSE(existingWindow<frmadicionando>());
    EXPECT_FALSE(writeInProgress());
}

// The plain function stopped between slices (the command line's Ctrl+C) stores nothing either.
TEST_F(Update, StoppedBetweenSlicesChangesNothing)
{
    include(kTitle, root);
    const QStringList before = discRows(kTitle);
    writeFile(root + "/novo.txt");
    ListModel list(discs::includeListHeaders());
    discs::DiscWalk walk(root);
    ASSERT_EQ(discs::scanDisc(walk, discs::IconCaller::Include, list, quietScan()), discs::ScanOutcome::Listed);
    Connection c;
    c.open(databasePath(), databaseKey());
    const discs::DiscComparison compared = discs::compareDisc(c, kTitle, list);
    EXPECT_EQ(compared.changes.added, 1);
    int slices = 0;
    discs::UpdateHooks hooks;
    hooks.sliceDone = [] { return true; };
    hooks.sliceEnded = [&](int, int) { ++slices; };
    hooks.stopRequested = [&] { return slices == 5; };
    const discs::UpdateResult out = discs::applyUpdate(databasePath(), databaseKey(), compared.disc, list,
                                                       QDate::currentDate(), hooks);
    EXPECT_EQ(out.status, discs::UpdateResult::Status::Stopped);
    EXPECT_EQ(discs::updateFailureMessage(out, kTitle),
              "A atualização foi interrompida.\nNada foi alterado no banco de dados.");
    EXPECT_EQ(discRows(kTitle), before);
    // The same comparison applies once it is let run.
    hooks.stopRequested = {};
    EXPECT_TRUE(
        discs::applyUpdate(databasePath(), databaseKey(), compared.disc, list, QDate::currentDate(), hooks).applied());
    EXPECT_EQ(discRows(kTitle), freshInclude(kTitle, root));
    // Applied once, the comparison no longer describes the disc.
    EXPECT_EQ(
        discs::applyUpdate(databasePath(), databaseKey(), compared.disc, list, QDate::currentDate(), hooks).status,
        discs::UpdateResult::Status::DiscGone);
}

// Rows of one path (an image may hold two files of one name) are paired in their order.
TEST_F(Update, RowsOfOnePathArePairedInOrder)
{
    ListModel stored(discs::includeListHeaders());
    stored.appendTexts({"a", "0,00 MB", "Arquivo A", "/d/a"});
    stored.appendTexts({"a", "1,00 MB", "Arquivo A", "/d/a"});
    stored.appendTexts({"b", "0,00 MB", "Arquivo B", "/d/b"});
    ASSERT_TRUE(
        discs::storeDisc(databasePath(), databaseKey(), stored, {kTitle, "Misto", ""}, QDate(2024, 1, 1), {}).stored());
    Connection c;
    c.open(databasePath(), databaseKey());
    struct Case {
        QList<QStringList> now;
        int added, removed, changed, unchanged;
    } cases[] = {
        {{{"a", "0,00 MB", "Arquivo A", "/d/a"}, {"a", "1,00 MB", "Arquivo A", "/d/a"}}, 0, 1, 0, 2},
        {{{"a", "1,00 MB", "Arquivo A", "/d/a"}, {"a", "0,00 MB", "Arquivo A", "/d/a"}}, 0, 1, 2, 0},
        {{{"a", "0,00 MB", "Arquivo A", "/d/a"},
          {"a", "1,00 MB", "Arquivo A", "/d/a"},
          {"a", "1,00 MB", "Arquivo A", "/d/a"},
          {"B", "0,00 MB", "Arquivo B", "/d/B"}},
         2,
         1,
         0,
         2},
    };
    for (const Case &k : cases) {
        ListModel now(discs::includeListHeaders());
        for (const QStringList &r : k.now)
            now.appendTexts(r);
        const discs::DiscComparison got = discs::compareDisc(c, kTitle, now);
        EXPECT_EQ(got.disc.rows, 3);
        EXPECT_EQ(got.changes.added, k.added);
        EXPECT_EQ(got.changes.removed, k.removed);
        EXPECT_EQ(got.changes.changed, k.changed);
        EXPECT_EQ(got.changes.unchanged, k.unchanged);
    }
    EXPECT_EQ(discs::compareDisc(c, kTitle.toUpper(), stored).disc.rows, 0) << "found by its exact title";
}

// While the update runs, what the user reaches cannot misfile rows: during the walk another disc clicked,
// the disc list reloaded, the removal and an include pressed; during the apply the catalogue is marked as
// being written (backup, restore and "Testar local" refuse).
TEST_F(Update, WhatTheUserDoesMeanwhileMisfilesNothing)
{
    const QString otherTree = folder() + "/outro";
    makeFolder(otherTree);
    writeFile(otherTree + "/só.txt");
    include(QStringLiteral("Outro"), otherTree);
    include(kTitle, root);
    const QStringList other = discRows(QStringLiteral("Outro"));
    writeFile(root + "/novo.txt");
    auto *w = shown();
    chooseDisc(w, kTitle);
    bool busyDuringWalk = false, writingDuringApply = false;
    dialogs.answerYes();
    asking.atQuestion = [&] {
        QTimer::singleShot(
            0, [&] { writingDuringApply = writeInProgress() && existingWindow<frmadicionando>() && w->busy(); });
    };
    clickUpdate(w, QStringLiteral("DISCO ("), [&] {
        QTimer::singleShot(0, [&] {
            busyDuringWalk = w->busy() && !child<QPushButton>(w, "cmdatualizar")->isEnabled();
            auto *list = child<QListWidget>(w, "lstcds");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->findItems("Outro", Qt::MatchExactly).first()).center());
            QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "cmdincluirm"), Qt::LeftButton);
            child<QLineEdit>(w, "txtititulo")->setFocus();
            QTest::keyClicks(child<QLineEdit>(w, "txtititulo"), "Intruso");
            QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
        });
    });
    EXPECT_TRUE(busyDuringWalk);
    EXPECT_TRUE(writingDuringApply);
    ASSERT_EQ(dialogs.calls().size(), 2u) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.calls()[0].kind, "question");
    EXPECT_TRUE(dialogs.calls()[0].text.contains("\"" + kTitle + "\""));
    EXPECT_EQ(dialogs.messages(), QStringList{kUpdated.arg(kTitle)});
    EXPECT_EQ(discRows(kTitle), freshInclude(kTitle, root));
    EXPECT_EQ(discRows(QStringLiteral("Outro")), other);
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Intruso'"), QStringList{"0"});
    // The reload asked for meanwhile came once the update ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QListWidget>(w, "lstcds")->count(), 2);
    EXPECT_FALSE(w->busy());
}

// What the walk could not read is told, with the include's warning, before the question: it is missing
// from the comparison.
TEST_F(Update, UnreadablePartsAreToldBeforeTheQuestion)
{
    include(kTitle, root);
    makeTooDeepLink(root + "/Zeta");
    auto *w = shown();
    chooseDisc(w, kTitle);
    dialogs.answerYes();
    clickUpdate(w, QStringLiteral("DISCO ("));
    ASSERT_EQ(dialogs.calls().size(), 3u) << dialogs.messages().join('\n').toStdString();
    const DialogCall &told = dialogs.calls()[0];
    EXPECT_EQ(told.icon, MsgIcon::Exclamation);
    EXPECT_EQ(told.title, "Atualizar cd/dvd");
    EXPECT_TRUE(told.text.startsWith("1 pasta ou arquivo deste cd/dvd não pôde ser lido e ficou fora da lista:\n" +
                                     root + "/Zeta/ppp"))
        << told.text.toStdString();
    EXPECT_EQ(dialogs.calls()[1].kind, "question");
    EXPECT_TRUE(dialogs.calls()[1].text.contains("Novos: 1\nRemovidos: 0\nAlterados: 0\nSem alteração: 15"));
    EXPECT_EQ(dialogs.calls()[2].text, kUpdated.arg(kTitle));
    removeTree(root + "/Zeta");
}

// What the listing could not read keeps its stored rows, counted apart and never as removed: a folder, a
// file, the entries of an archive. A disc that went away, or whose most part could not be read, may not
// replace anything.
TEST_F(Update, WhatCouldNotBeReadIsNeverTakenForRemoved)
{
    const QString archived = folder() + "/compactados";
    makeDisc(archived, folder() + "/fora.txt");
    runTool(archived, "tar", {"czf", "caixa.tgz", "alfa"});  // three entries and their folders
    struct Case {
        const char *what;
        QStringList moved;  // out of the tree while it is listed: what the listing could not read
        QStringList unreadable;  // as the listing reports them
        bool lost;
        int removed;
        bool refused;  // lost(): nothing may be replaced
    } cases[] = {
        {"a folder", {"alfa"}, {"alfa"}, false, 0, false},
        {"a file", {"pagina.html"}, {"pagina.html"}, false, 0, false},
        {"a folder, and a file removed for real", {"alfa", "ab"}, {"alfa"}, false, 1, false},
        {"the entries of an archive", {}, {"caixa.tgz"}, false, 0, false},
        {"the disc went away", {}, {}, true, 0, true},
        {"most of the disc",
         {"alfa", "Beta", "Zeta", "musica.mp3", "pagina.html", "LEIAME", "ab"},
         {"alfa", "Beta", "Zeta", "musica.mp3", "pagina.html", "LEIAME", "ab"},
         false,
         0,
         true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        exec("delete from arquivos");
        ListModel all(discs::includeListHeaders());
        discs::DiscWalk full(archived);
        full.setArchiveContents(true);
        ASSERT_EQ(discs::scanDisc(full, discs::IconCaller::Include, all, quietScan()), discs::ScanOutcome::Listed);
        ASSERT_TRUE(discs::storeDisc(databasePath(), databaseKey(), all, {kTitle, "Backup", ""}, QDate(2024, 2, 29), {})
                        .stored());
        include(kTwin, root);
        const QStringList twin = discRows(kTwin);
        const QStringList stored = discRows(kTitle);
        for (const QString &m : k.moved)
            ASSERT_TRUE(QDir().rename(archived + "/" + m, folder() + "/fora-" + m));
        ListModel now(discs::includeListHeaders());
        discs::DiscWalk walk(archived);
        walk.setArchiveContents(QString(k.what) != QLatin1String("the entries of an archive"));
        ASSERT_EQ(discs::scanDisc(walk, discs::IconCaller::Include, now, quietScan()), discs::ScanOutcome::Listed);
        for (const QString &m : k.moved)
            ASSERT_TRUE(QDir().rename(folder() + "/fora-" + m, archived + "/" + m));
        discs::ListingGaps gaps = walk.gaps();
        gaps.lost = k.lost;
        for (const QString &u : k.unreadable)
            gaps.unreadable.push_back((archived + "/" + u).toStdString());
        // The stored rows that lie in (or are) what could not be read, and are not listed now.
        QSet<QString> listedNow;
        for (int r = 0; r < now.count(); ++r)
            listedNow.insert(now.text(r, discs::IncPath));
        int unread = 0;
        for (const QString &row : stored) {
            const QString path = row.section('|', 2, 2);
            if (listedNow.contains(path))
                continue;
            for (const QString &u : k.unreadable)
                unread += path == archived + "/" + u || path.startsWith(archived + "/" + u + "/") ? 1 : 0;
        }
        ASSERT_TRUE(k.unreadable.isEmpty() || unread > 0);
        Connection c;
        c.open(databasePath(), databaseKey());
        const discs::DiscComparison compared = discs::compareDisc(c, kTitle, now, gaps);
        EXPECT_EQ(compared.changes.unread, unread);
        EXPECT_EQ(compared.changes.removed, k.removed);
        EXPECT_EQ(compared.lost(), k.refused);
        if (k.refused)
            continue;
        ASSERT_TRUE(
            discs::applyUpdate(databasePath(), databaseKey(), compared.disc, now, QDate::currentDate(), {}).applied());
        // Every stored row of what was not read is still there as it was; the rest is what was listed now.
        const QStringList after = discRows(kTitle);
        EXPECT_EQ(after.size(), now.count() + unread);
        int kept = 0;
        for (const QString &row : stored) {
            const QString path = row.section('|', 2, 2);
            for (const QString &u : k.unreadable) {
                const QString part = archived + "/" + u;
                if ((path == part || path.startsWith(part + "/")) && after.contains(row))
                    ++kept;
            }
        }
        EXPECT_EQ(kept, unread);
        EXPECT_EQ(discRows(kTwin), twin);
    }
}

// The window keeps what could not be read too, and says so in its question.
TEST_F(Update, TheWindowKeepsWhatCouldNotBeRead)
{
    include(kTitle, root);
    makeTooDeepLink(root + "/Zeta");
    discs::DiscWalk walk(root);
    ASSERT_TRUE(walk.walk({}, {}));
    ASSERT_EQ(walk.gaps().unreadable.size(), 1u);
    const QString unreadable = QString::fromStdString(walk.gaps().unreadable.front());
    exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
         "select 'velho.txt', titulocd, ?, tamanho, criacao, tipomidia, tipodados, comentarios from arquivos "
         "where titulocd = ? and nomearq = 'z1.txt'",
         {unreadable + "/velho.txt", kTitle});
    auto *w = shown();
    chooseDisc(w, kTitle);
    dialogs.answerYes();
    clickUpdate(w, QStringLiteral("DISCO ("));
    ASSERT_EQ(dialogs.calls().size(), 3u) << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(dialogs.calls()[1].text.contains("Novos: 1\nRemovidos: 0\nAlterados: 0\nSem alteração: 15\n"
                                                 "Não lidos (mantidos como estão): 1\n\nAtualizar"))
        << dialogs.calls()[1].text.toStdString();
    EXPECT_EQ(dialogs.calls()[2].text, kUpdated.arg(kTitle));
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = ? and LocalArq = ?",
                     {kTitle, unreadable + "/velho.txt"}),
              QStringList{"1"});
    removeTree(root + "/Zeta");
}

// A disc mounted elsewhere is compared within its root; one that shares almost nothing with the stored
// disc is said to be perhaps another one, with how much would be removed, before the question.
TEST_F(Update, TheWindowWarnsOfAnotherDisc)
{
    include(kTitle, folder() + "/../" + QFileInfo(folder()).fileName() + "/disco");  // the same tree, another path
    const QString other = folder() + "/outro";
    makeFolder(other);
    writeFile(other + "/unico.txt");
    drives.list = {{root, QStringLiteral("DISCO"), true}, {other, QStringLiteral("OUTRO"), true}};
    auto *w = shown();
    chooseDisc(w, kTitle);
    clickUpdate(w, QStringLiteral("DISCO ("));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(dialogs.calls()[0].text.contains("já está atualizado")) << dialogs.calls()[0].text.toStdString();
    dialogs.clear();
    const QStringList before = discRows(kTitle);
    dialogs.answerNo();
    clickUpdate(w, QStringLiteral("OUTRO ("));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(dialogs.calls()[0].text.endsWith(
        "Novos: 1\nRemovidos: 15\nAlterados: 0\nSem alteração: 0\n\n"
        "Serão removidos do banco de dados 15 dos 15 arquivos cadastrados deste cd/dvd.\n"
        "Atenção: só 0 dos 15 arquivos cadastrados deste cd/dvd continuam iguais; talvez este não seja o mesmo "
        "cd/dvd.\n\nAtualizar a lista de arquivos deste cd/dvd no banco de dados?"))
        << dialogs.calls()[0].text.toStdString();
    EXPECT_EQ(discRows(kTitle), before);
}

// A stop that comes after the last row but before the commit is a stop.
TEST_F(Update, AStopBeforeTheCommitIsAStop)
{
    include(kTitle, root);
    const QStringList before = discRows(kTitle);
    writeFile(root + "/novo.txt");
    ListModel list(discs::includeListHeaders());
    discs::DiscWalk walk(root);
    ASSERT_EQ(discs::scanDisc(walk, discs::IconCaller::Include, list, quietScan()), discs::ScanOutcome::Listed);
    Connection c;
    c.open(databasePath(), databaseKey());
    const discs::DiscComparison compared = discs::compareDisc(c, kTitle, list, walk.gaps());
    bool last = false;
    discs::UpdateHooks hooks;
    hooks.progress = [&](int i, int n) { last = i == n; };
    hooks.stopRequested = [&] { return last; };
    EXPECT_EQ(
        discs::applyUpdate(databasePath(), databaseKey(), compared.disc, list, QDate::currentDate(), hooks).status,
        discs::UpdateResult::Status::Stopped);
    EXPECT_EQ(discRows(kTitle), before);
    // The include's last slice too: nothing of the disc stays.
    discs::StoreHooks store;
    store.batchRows = 4;
    bool lastRow = false;
    store.progress = [&](int i, int n) { lastRow = i == n; };
    store.stopRequested = [&] { return lastRow; };
    const discs::StoreResult out = discs::storeDisc(databasePath(), databaseKey(), list, {"Parado", "Misto", ""},
                                                    QDate::currentDate(), store);
    EXPECT_EQ(out.status, discs::StoreResult::Status::Stopped);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(discRows("Parado"), QStringList());
}

// A walk knows when its disc went away under it: the folder it read is no longer the one at its path.
TEST(DiscWalkRoot, StillThereUntilTheFolderIsReplaced)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/cdrom";
    makeFolder(root + "/a");
    discs::DiscWalk walk(root);
    ASSERT_TRUE(walk.walk({}, {}));
    EXPECT_TRUE(walk.stillThere());
    ASSERT_TRUE(QDir().rename(root, dir.path() + "/retirado"));
    EXPECT_FALSE(walk.stillThere());
    makeFolder(root);  // an empty mount point in its place
    EXPECT_FALSE(walk.stillThere());
}
