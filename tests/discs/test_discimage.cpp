// Disc images (.iso) read without mounting: the same rows as the same tree
// walked as a folder, chosen with "..." and included through the window's
// dialogs, damaged images refused with nothing written, cancelling.
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmcontrolemidia.h"
#include "imagefixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>

using namespace zel;
using namespace zel::discs;
using namespace zel::test;

namespace {

class DiscImageTest : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        // The drive list is replaced by one entry under the test folder, so the window's drive
        // choices come from the fixture rather than from the machine running the tests.
        drives.list = {{folder() + "/nenhum", QStringLiteral("VAZIO"), true}};
    }
    void TearDown() override
    {
        // Runs before the base teardown, while the test folder is still there for it to clear.
        removeRawNames(folder());
        DiscTest::TearDown();
    }
    // A tree and its image.
    QString image(const QString &name, bool rockRidge)
    {
        const QString tree = folder() + "/" + name;
        // The tree is built first and the image is made from it, so each image has a folder twin
        // that scanDisc can read for comparison.
        makeImageTree(tree, rockRidge);
        makeImage(tree, tree + ".iso", rockRidge);
        // The image lies beside its tree with ".iso" appended, which is why callers get the tree
        // back with chopped(4).
        return tree + ".iso";
    }
    // Counts every row of arquivos, whatever title it belongs to, so it measures everything any
    // inclusion wrote.
    int rows() { return column("select count(*) from arquivos").value(0).toInt(); }
    // "..." -> "Uma imagem de cd/dvd (.iso)..." answered with the file.
    void chooseImage(frmcontrolemidia *w, const QString &iso)
    {
        // The answer is queued before the trigger because the action raises its open dialog while
        // trigger() runs.
        dialogs.answerFile(iso);
        auto *action = w->findChild<QAction *>(QStringLiteral("mnuimagem"));
        ASSERT_TRUE(action);
        // value(1) gives a null pointer when the menu has fewer than two entries, so a missing or
        // moved entry fails this check instead of crashing at the trigger.
        ASSERT_EQ(child<QPushButton>(w, "cmdpasta")->menu()->actions().value(1), action);
        action->trigger();
    }

};

}  // namespace

TEST_F(DiscImageTest, ImageGivesTheRowsOfTheSameTreeAsAFolder)
{
    // Each case names an image kind and the number of rows its tree yields. Rock Ridge keeps
    // entries that Joliet does not, such as the atalhos links and the name that is not UTF-8, so
    // its count is higher.
    struct Case {
        const char *name;
        bool rockRidge;
        int files;
    } cases[] = {{"rockridge", true, 18}, {"joliet", false, 14}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString iso = image(QString::fromLatin1(c.name), c.rockRidge);
        const QString tree = iso.chopped(4);
        // Both callers are compared because the icon column depends on the caller, as the walk
        // tests show for tema.mid.
        for (IconCaller caller : {IconCaller::Include, IconCaller::Verify}) {
            ListModel fromFolder(includeListHeaders()), fromImage(includeListHeaders());
            DiscWalk walk(tree);
            ASSERT_EQ(scanDisc(walk, caller, fromFolder, kQuietScan), ScanOutcome::Listed);
            DiscImage disc(iso);
            ASSERT_TRUE(disc.check()) << disc.error().toStdString();
            ASSERT_EQ(scanImage(disc, caller, fromImage, kQuietScan), ImageOutcome::Listed)
                << disc.error().toStdString();
            // The folder counts must agree as well as the rows, because the image reader keeps its
            // own list of folders.
            EXPECT_EQ(disc.folderCount(), walk.folderCount());
            // includeRows strips each model's root, so rows rooted at the tree and rows rooted at
            // the image compare as equal text.
            const QStringList expected = includeRows(fromFolder, tree);
            EXPECT_EQ(includeRows(fromImage, iso), expected);
            EXPECT_EQ(expected.size(), c.files);
            // The fixture holds what it claims.
            EXPECT_TRUE(expected.contains("vazio.dat|0,00 MB|Arquivo DAT|/vazio.dat|6"));
            EXPECT_TRUE(expected.contains("cópia.doc|0,00 MB|Arquivo DOC|/Documentos/cópia.doc|12"));
            EXPECT_TRUE(expected.filter(kLongJolietName).size() == 1);
            // Root files come first and in name order, so the first row is the alphabetically
            // first root file.
            EXPECT_EQ(expected.value(0).section('|', 0, 0), "abacate.doc");
            if (c.rockRidge) {
                EXPECT_TRUE(expected.contains("para-leia-me.txt|0,00 MB|Arquivo TXT|/atalhos/para-leia-me.txt|5"));
                EXPECT_TRUE(expected.contains("via-pasta.doc|0,00 MB|Arquivo DOC|/atalhos/via-pasta.doc|12"));
                // The raw name is listed with its bytes spelled out as backslash escapes, the same
                // form the folder walk gives.
                EXPECT_EQ(expected.filter("bin\\xFF\\xFE.dat").size(), 1);
            }
        }
        // The image's root stands where the drive's would: the image file itself.
        ListModel m(includeListHeaders());
        DiscImage disc(iso);
        ASSERT_EQ(scanImage(disc, IconCaller::Include, m, kQuietScan), ImageOutcome::Listed);
        // Paths in the model start at the image file's path, which plays the part a drive's root
        // plays for a mounted disc.
        EXPECT_EQ(m.text(0, IncPath), iso + "/abacate.doc");
        // Like a walked folder's root, the image's first folder keeps its trailing separator.
        EXPECT_EQ(disc.folder(0), (iso + "/").toStdString());
    }
}

TEST_F(DiscImageTest, ChosenWithTheDotsButtonItsStoredRowsEqualThoseOfTheFolder)
{
    // A catalogue is needed here because inclusion writes to arquivos.
    createCatalogue();
    const QString iso = image(QStringLiteral("arvore"), true);
    const QString tree = iso.chopped(4);
    drives.system = folder();  // an image lying on the system drive is still accepted
    auto *w = openWindow<frmcontrolemidia>();
    w->show();
    chooseImage(w, iso);
    // Exactly one dialog call is expected: the open dialog that the menu entry raised.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, "open");
    EXPECT_EQ(dialogs.last().title, "Selecione a imagem do cd/dvd");
    EXPECT_EQ(dialogs.last().preset, "Imagens de cd/dvd (*.iso)");
    EXPECT_EQ(chosenRoot(w), iso);
    EXPECT_EQ(child<QComboBox>(w, "driverlocal")->currentText(), iso);
    // Cleared so that the messages checked after inclusion are only those that inclusion produced.
    dialogs.clear();

    // While the image is read, the search panel is used: typing there loses no row.
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Imagem"));
    child<QLineEdit>(w, "txticomentario")->setText(QStringLiteral("cópia, \"nova\""));
    child<QComboBox>(w, "cboidados")->setEditText(QStringLiteral("Backup"));
    QString dialogCaption;
    // The zero timer fires once the event loop turns during the blocking inclusion started below.
    // The loading window is up at that point, so the caption is read and the search panel is used
    // in the middle of the read.
    QTimer::singleShot(0, [&] {
        // If no loading window exists, the caption stays empty and the caption check after the
        // click fails.
        if (auto *d = existingWindow<frmcarregando>())
            dialogCaption = d->windowTitle();
        child<QPushButton>(w, "cmdlocalizarm")->click();
        child<QLineEdit>(w, "txtlnome")->setFocus();
        QTest::keyClicks(child<QLineEdit>(w, "txtlnome"), QStringLiteral("notas"));
    });
    // The click returns only after inclusion ends, so the expectations that follow see its
    // finished state.
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogCaption, "Carregando lista");
    // Text typed while the image was being read must survive the end of inclusion.
    EXPECT_EQ(child<QLineEdit>(w, "txtlnome")->text(), "notas");
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os arquivos foram incluídos com sucesso no banco de dados"}));
    // 18 matches the Rock Ridge tree's row count in the first test.
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "18 arquivos.");
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_FALSE(existingWindow<frmadicionando>());

    // The same tree as a folder, under another title.
    dialogs.clear();
    // Including the same tree as a folder, under another title, gives a second set of rows to
    // compare with the image's.
    chooseFolder(dialogs, w, tree);
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Pasta"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os arquivos foram incluídos com sucesso no banco de dados"}));

    // Gives the rows of one title in insertion order, with the root's prefix replaced, so rows
    // rooted at the image and rows rooted at the tree read alike.
    auto stored = [&](const QString &title, const QString &root) {
        QStringList out;
        for (QString row : column("select nomearq || '|' || LocalArq || '|' || tamanho || '|' || criacao || '|' || "
                                  "tipomidia || '|' || tipodados || '|' || comentarios from arquivos "
                                  "where titulocd = ? order by rowid",
                                  {title}))
            out << row.replace(root + "/", QStringLiteral("<raiz>/"));
        return out;
    };
    const QStringList fromImage = stored(QStringLiteral("Imagem"), iso);
    EXPECT_EQ(fromImage.size(), 18);
    EXPECT_EQ(fromImage, stored(QStringLiteral("Pasta"), tree));
    // criacao holds the date of inclusion, not file times, so the expected row is built with
    // today's date. tipodados and comentarios carry what was typed, quotes and comma included.
    EXPECT_EQ(fromImage.value(0), "abacate.doc|<raiz>/abacate.doc|0,00 MB|" +
                                      QDate::currentDate().toString(Qt::ISODate) +
                                      "|Arquivo DOC|Backup|cópia, \"nova\"");

    // Verificar reads the image as well, writing nothing.
    chooseImage(w, iso);
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    // Verificar raises no dialog when every entry was read.
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "18 arquivos.");
    // 36 is the 18 rows of each of the two inclusions; verifying added none.
    EXPECT_EQ(rows(), 36);
}

TEST_F(DiscImageTest, DamagedImageIsReportedAndNothingIsWritten)
{
    createCatalogue();
    const QString iso = image(QStringLiteral("boa"), true);
    // Full size of the good image, halved for the first case.
    const qint64 whole = QFileInfo(iso).size();
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        QString reason;  // the start of the reason given
    } cases[] = {
        {"metade.iso", [&](const QString &to) { truncatedCopy(iso, to, whole / 2); },
         QStringLiteral("a imagem está incompleta (tem ")},
        {"inicio.iso", [&](const QString &to) { truncatedCopy(iso, to, 40000); },
         QStringLiteral("a imagem está incompleta (tem 40.000 bytes e deveria ter ")},
        {"estragada.iso", [&](const QString &to) { wreckedCopy(iso, to); },
         QStringLiteral("a imagem está danificada ou incompleta")},
        {"texto.iso", [](const QString &to) { writeFile(to, 100000); },
         QStringLiteral("o arquivo não é uma imagem de cd/dvd no formato ISO 9660")},
        {"vazio.iso", [](const QString &to) { writeFile(to, 0); },
         QStringLiteral("o arquivo não é uma imagem de cd/dvd no formato ISO 9660")},
    };
    // One window serves every case; each case picks its image anew.
    auto *w = openWindow<frmcontrolemidia>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = folder() + "/" + QString::fromLatin1(c.name);
        // Writes the damaged file at bad. The 40000-byte case expects the count shown with a dot,
        // 40.000, as Portuguese formats it.
        c.make(bad);
        chooseImage(w, bad);
        child<QLineEdit>(w, "txtititulo")->setText(QString::fromLatin1(c.name));
        // Incluir and Verificar must both refuse the image in the same way.
        for (QPushButton *button : {child<QPushButton>(w, "cmdiinluir"), child<QPushButton>(w, "cmdverificar")}) {
            // The label is set to a marker so the later check shows that a refused image leaves it
            // untouched.
            child<QLabel>(w, "lblstat")->setText(QStringLiteral("antes"));
            dialogs.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            // Exactly one message is expected: the error, with no success or summary box after it.
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Erro");
            EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
            const QString prefix = "Não foi possível ler a imagem de cd/dvd " + bad + ": " + c.reason;
            EXPECT_TRUE(dialogs.last().text.startsWith(prefix)) << dialogs.last().text.toStdString();
            EXPECT_TRUE(dialogs.last().text.endsWith(". Nada foi listado nem incluído no banco de dados."));
            // The include list stays empty, because nothing is listed before the image is known to
            // be readable.
            EXPECT_EQ(w->includeModel()->count(), 0);
            EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "antes");
            EXPECT_FALSE(existingWindow<frmcarregando>());
            EXPECT_FALSE(existingWindow<frmadicionando>());
        }
    }
    // No case wrote any row.
    EXPECT_EQ(rows(), 0);
}

TEST_F(DiscImageTest, CancelWhileTheImageIsReadWritesNothing)
{
    createCatalogue();
    const QString iso = image(QStringLiteral("cancelada"), true);
    auto *w = openWindow<frmcontrolemidia>();
    chooseImage(w, iso);
    dialogs.clear();
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Cancelada"));
    // The zero timer fires inside the inclusion started on the next line, while its loading window
    // is open, and presses that window's Cancelar button.
    QTimer::singleShot(0, [] { QTest::mouseClick(existingWindow<frmcarregando>()->cmdcancelar, Qt::LeftButton); });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    // Cancelling is reported in the status label only, with no message box.
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "A operação foi cancelada");
    EXPECT_EQ(w->includeModel()->count(), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    // Nothing reaches arquivos.
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(existingWindow<frmadicionando>());
}

namespace {

// Messages logged while it lives.
class LogCollector {
public:
    // The previous handler is kept so the destructor can put it back; while this object lives,
    // every message goes to collect.
    LogCollector() { m_previous = qInstallMessageHandler(&LogCollector::collect); }
    ~LogCollector() { qInstallMessageHandler(m_previous); }
    // Copying is deleted because each copy's destructor would reinstall the previous handler once
    // more.
    LogCollector(const LogCollector &) = delete;
    LogCollector &operator=(const LogCollector &) = delete;
    // A function-local static, shared by every collector and kept after they end, so callers clear
    // it before use.
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }

private:
    // Type and context are ignored, and nothing is passed on to the previous handler, so collected
    // messages do not reach the normal output.
    static void collect(QtMsgType, const QMessageLogContext &, const QString &text) { lines() << text; }
    QtMessageHandler m_previous;
};

}  // namespace

TEST_F(DiscImageTest, LinkChainResolvesInBoundedWorkAndWhatItCannotResolveIsCounted)
{
    const QString tree = folder() + "/corrente";
    // makeLinkChain builds a tree of symbolic links; the image keeps them because Rock Ridge is
    // asked for.
    makeLinkChain(tree);
    const QString iso = tree + ".iso";
    makeImage(tree, iso, true);

    ListModel fromFolder(includeListHeaders()), fromImage(includeListHeaders());
    DiscWalk walk(tree);
    // The walked folder gives the expected rows, since the system itself resolves the links there.
    ASSERT_EQ(scanDisc(walk, IconCaller::Include, fromFolder, kQuietScan), ScanOutcome::Listed);
    DiscImage disc(iso);
    ASSERT_TRUE(disc.check()) << disc.error().toStdString();
    ASSERT_EQ(scanImage(disc, IconCaller::Include, fromImage, kQuietScan), ImageOutcome::Listed)
        << disc.error().toStdString();
    // The rows of the mounted disc: f.txt and the link that reaches it within the system's limit.
    const QStringList expected = includeRows(fromFolder, tree);
    EXPECT_EQ(expected,
              QStringList({"f.txt|1,00 MB|Arquivo TXT|/f.txt|5", "perto.txt|1,00 MB|Arquivo TXT|/perto.txt|5"}));
    EXPECT_EQ(includeRows(fromImage, iso), expected);
    // Each link is resolved in a few steps per link the system would follow, not in 2^30.
    constexpr size_t kLinks = 35;
    EXPECT_GT(disc.linkSteps(), 0u);
    // The bound is 35 links × 41 × 2 = 2870 steps.
    EXPECT_LE(disc.linkSteps(), kLinks * 41 * 2) << disc.linkSteps();
    // L0..L25 and longe.txt lie beyond the limit and are said to; the loop is no file at all.
    EXPECT_EQ(disc.unreadableCount(), 27u);
    // Only kUnreadableShown paths are kept, although all 27 are counted.
    ASSERT_EQ(disc.unreadablePaths().size(), DiscWalk::kUnreadableShown);
    for (const std::string &path : disc.unreadablePaths()) {
        const QString shown = QString::fromStdString(path);
        EXPECT_TRUE(shown.startsWith(iso + "/L") || shown == iso + "/longe.txt") << path;
        EXPECT_FALSE(shown.contains("roda")) << path;
    }

    // The window tells what the image could not give, as for a drive.
    createCatalogue();
    auto *w = openWindow<frmcontrolemidia>();
    chooseImage(w, iso);
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(),
              "2 arquivos.\n27 pastas ou arquivos deste cd/dvd não puderam ser lidos.");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Verificar");
    EXPECT_TRUE(dialogs.last().text.startsWith(
        "27 pastas ou arquivos deste cd/dvd não puderam ser lidos e ficaram fora da lista:\n" + iso + "/"))
        << dialogs.last().text.toStdString();
    // 27 counted minus 22 left out means the message names five paths before "(e mais 22)".
    EXPECT_TRUE(dialogs.last().text.endsWith("\n(e mais 22)"));
}

TEST_F(DiscImageTest, CancelWhileLinksAreResolvedStopsThere)
{
    const QString tree = folder() + "/corrente";
    makeLinkChain(tree);
    const QString iso = tree + ".iso";
    makeImage(tree, iso, true);
    size_t whole = 0;
    {
        DiscImage disc(iso);
        ListModel list(includeListHeaders());
        ASSERT_EQ(scanImage(disc, IconCaller::Include, list, kQuietScan), ImageOutcome::Listed);
        // whole is the step count of a full, uncancelled resolution, which the cancelled one must
        // stay below.
        whole = disc.linkSteps();
        ASSERT_GT(whole, 1u);
    }
    DiscImage disc(iso);
    ASSERT_TRUE(disc.check());
    int eventsWhileResolving = 0;
    // The fields are, in order: setRange, setValue, events, cancelled. The events hook counts only
    // calls made once link resolution has begun.
    const ScanHooks hooks{[](int) {}, [](int) {},
                          [&](bool) {
                              if (disc.linkSteps() > 0)
                                  ++eventsWhileResolving;
                          },
                          // "Cancelar" pressed (or Ctrl+C) once links are being resolved.
                          [&] { return disc.linkSteps() > 0; }};
    ListModel list(includeListHeaders());
    EXPECT_EQ(scanImage(disc, IconCaller::Include, list, hooks), ImageOutcome::Cancelled);
    EXPECT_EQ(list.count(), 0);
    // No folder is recorded, because the scan stopped while resolving links, before any folder
    // list was kept.
    EXPECT_EQ(disc.folderCount(), 0u);
    EXPECT_GE(eventsWhileResolving, 1);
    // Seen at the first look, before the links were all resolved.
    EXPECT_GT(disc.linkSteps(), 0u);
    EXPECT_LT(disc.linkSteps(), whole);
}

TEST_F(DiscImageTest, EntriesSharingANameAreEachListed)
{
    // A folder and two files that end up with one name, two files of one name,
    // and two folders of one name, whose contents come together.
    const QString tree = folder() + "/nomes";
    // The names are distinct here so the tool can build the image; renamedCopy later rewrites them
    // in the image's bytes so that they collide.
    makeFolder(tree + "/dirfile2");
    writeFile(tree + "/dirfile2/inside.txt", 7);
    writeFile(tree + "/dirfile1", 1048576);
    writeFile(tree + "/dirfileX", 2 * 1048576);
    writeFile(tree + "/dupe1.txt", 3 * 1048576);
    writeFile(tree + "/dupe2.txt", 4 * 1048576);
    makeFolder(tree + "/pastaA");
    writeFile(tree + "/pastaA/a.txt", 5 * 1048576);
    makeFolder(tree + "/pastaB");
    writeFile(tree + "/pastaB/b.txt", 6 * 1048576);
    for (bool rockRidge : {true, false}) {
        SCOPED_TRACE(rockRidge ? "rock ridge" : "joliet");
        const QString made = tree + (rockRidge ? "-rr.iso" : "-joliet.iso");
        // Each kind gets its own image; the renamed copy then takes one fixed name, replaced on
        // each round.
        makeImage(tree, made, rockRidge);
        const QString iso = folder() + "/mesmo-nome.iso";
        renamedCopy(
            made, iso,
            {{"dirfile1", "dirfile2"}, {"dirfileX", "dirfile2"}, {"dupe2.txt", "dupe1.txt"}, {"pastaB", "pastaA"}});
        DiscImage disc(iso);
        ASSERT_TRUE(disc.check()) << disc.error().toStdString();
        ListModel m(includeListHeaders());
        ASSERT_EQ(scanImage(disc, IconCaller::Include, m, kQuietScan), ImageOutcome::Listed)
            << disc.error().toStdString();
        QStringList rows = includeRows(m, iso);
        // Sorted because the order among entries sharing a name is not what this test checks.
        rows.sort();
        // The type text comes from the name's last three characters, so "dirfile2" gives LE2, just
        // as LEIAME gives AME. b.txt shows under /pastaA because the two same-named folders are
        // merged.
        EXPECT_EQ(rows, QStringList({
                            "a.txt|5,00 MB|Arquivo TXT|/pastaA/a.txt|5",
                            "b.txt|6,00 MB|Arquivo TXT|/pastaA/b.txt|5",
                            "dirfile2|1,00 MB|Arquivo LE2|/dirfile2|3",
                            "dirfile2|2,00 MB|Arquivo LE2|/dirfile2|3",
                            "dupe1.txt|3,00 MB|Arquivo TXT|/dupe1.txt|5",
                            "dupe1.txt|4,00 MB|Arquivo TXT|/dupe1.txt|5",
                            "inside.txt|0,00 MB|Arquivo TXT|/dirfile2/inside.txt|5",
                        }));
        // Colliding names are not counted as unreadable.
        EXPECT_EQ(disc.unreadableCount(), 0u);
    }
}

TEST_F(DiscImageTest, ImageFailuresAreToldInPortugueseAndLibarchivesTextIsLogged)
{
    const QString iso = image(QStringLiteral("boa"), true);
    const qint64 whole = QFileInfo(iso).size();
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        QString reason;  // the whole reason given to the person
        QString logged;  // what the log holds instead (libarchive's own words), when libarchive read it
    } cases[] = {
        {"metade.iso",
         [&](const QString &to) { truncatedCopy(iso, to, whole / 2); },
         QStringLiteral("a imagem está incompleta (tem %L1 bytes e deveria ter %L2)").arg(whole / 2).arg(whole),
         {}},
        {"texto.iso",
         [](const QString &to) { writeFile(to, 100000); },
         QStringLiteral("o arquivo não é uma imagem de cd/dvd no formato ISO 9660"),
         {}},
        {"sumiu.iso", [](const QString &) {}, QStringLiteral("o arquivo não foi encontrado"), {"sumiu.iso"}},
        {"estragada.iso",
         [&](const QString &to) { wreckedCopy(iso, to); },
         QStringLiteral("a imagem está danificada ou incompleta"),
         {"Invalid"}},
        {"registro.iso",
         [&](const QString &to) { recordChangedCopy(iso, to, [](QByteArray &r) { r[0] = 3; }); },
         QStringLiteral("a imagem está danificada ou incompleta"),
         {"Invalid length of directory record"}},
        {"extensao.iso",
         [&](const QString &to) {
             // recordChangedCopy alters one directory record of the good image; the lambda
             // receives that record's bytes.
             recordChangedCopy(iso, to, [](QByteArray &r) {
                 // Sector 8 Mi, far beyond the image, in both byte orders.
                 r.replace(2, 8, QByteArray("\0\0\x80\0\0\x80\0\0", 8));
             });
         },
         QStringLiteral("a imagem está danificada ou incompleta"),
         {"Invalid location of extent of file"}},
        {"pequena.iso",
         [&](const QString &to) {
             // The volume says it has 20 sectors and has them, but its directory lies beyond.
             truncatedCopy(iso, to, 20 * 2048);
             QFile f(to);
             f.open(QIODevice::ReadWrite);
             // Offset 16 * 2048 is the start of sector 16, where ISO 9660 places the primary
             // volume descriptor. Byte 80 of that descriptor holds the volume space size, written
             // in both byte orders.
             f.seek(16 * 2048 + 80);
             f.write(QByteArray("\x14\0\0\0\0\0\0\x14", 8));
         },
         QStringLiteral("não é uma imagem de cd/dvd reconhecida"),
         {"Unrecognized archive format"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = folder() + "/" + QString::fromLatin1(c.name);
        c.make(bad);
        // A collector per case puts the normal handler back when the case ends.
        LogCollector log;
        // Cleared because the list outlives each collector and still holds the previous case's
        // lines.
        LogCollector::lines().clear();
        DiscImage disc(bad);
        ListModel m(includeListHeaders());
        // check() can fail before any scan, as it does for a missing file; either way error() must
        // hold the reason.
        if (disc.check()) {
            EXPECT_EQ(scanImage(disc, IconCaller::Include, m, kQuietScan), ImageOutcome::Failed);
        }
        // The whole reason must match, not only its start.
        EXPECT_EQ(disc.error(), c.reason);
        EXPECT_EQ(m.count(), 0);
        const QString logged = LogCollector::lines().join('\n');
        // An empty logged value means the case checks only the reason.
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(logged.contains(c.logged)) << logged.toStdString();
        }
    }

    // What each failure of the system, or of the image, tells the person.
    const struct {
        int error;
        bool recognised;
        const char *reason;
    } reasons[] = {
        {ENOENT, false, "o arquivo não foi encontrado"},
        {EACCES, false, "não há permissão para ler o arquivo"},
        {EPERM, true, "não há permissão para ler o arquivo"},
        {EIO, true, "houve um erro de leitura no disco onde o arquivo está"},
        {ENOMEM, true, "não há memória para ler a imagem"},
        {EMFILE, false, "o arquivo não pôde ser lido"},
        {EILSEQ, false, "não é uma imagem de cd/dvd reconhecida"},
        {-1, false, "não é uma imagem de cd/dvd reconhecida"},
        {-1, true, "a imagem está danificada ou incompleta"},
        {EILSEQ, true, "a imagem está danificada ou incompleta"},
    };
    for (const auto &r : reasons)
        EXPECT_EQ(imageFailureReason(r.error, r.recognised), QString::fromUtf8(r.reason))
            << r.error << " " << r.recognised;
}
