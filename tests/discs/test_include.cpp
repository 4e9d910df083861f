// The disc window's include and verify: checks in their order, the walk's
// dialogs, cancelling, the rows written and the status texts.
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/store/discwrite.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <QTableView>

using namespace zel;
using namespace zel::test;

namespace {

// The message expected when the chosen drive is the system drive, for both include and verify.
const QString kSystemDrive = QStringLiteral(
    "Não é possível catalogar os arquivos do HD, por favor selecione um drive como cd-rom, dvd-rom, etc.");

// Fixture for the disc window. SetUp runs the base setup first and then offers the fixture disc;
// the tests expect 15 files on it.
class Include : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        root = offerFixtureDisc();
    }
    // Opens the disc window and types the title; an empty string leaves the title blank.
    frmcontrolemidia *window(const QString &title)
    {
        auto *w = openWindow<frmcontrolemidia>();
        child<QLineEdit>(w, "txtititulo")->setText(title);
        return w;
    }
    int rows() { return column("select count(*) from arquivos").value(0).toInt(); }

    // Folder of the offered disc; each stored path is this root, a slash and the file name.
    QString root;
};

}  // namespace

TEST_F(Include, EmptyTitleIsRefused)
{
    createCatalogue();
    auto *w = window(QString());
    // Focus goes to the comment field first, so the later check shows that the refusal moves focus
    // back to the title.
    child<QLineEdit>(w, "txticomentario")->setFocus();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(w->focusWidget(), child<QLineEdit>(w, "txtititulo"));
    // Exactly one dialog appears and no row is written.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Digite um título para o cd-rom!");
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(rows(), 0);
}

TEST_F(Include, SystemDriveIsRefusedBeforeAnyDatabaseAccess)
{
    // No catalogue at all: touching the database would show the opening error.
    drives.system = root;
    // The offered disc is the system drive here, so include is refused before anything else
    // happens.
    auto *w = window(QStringLiteral("Meu disco"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({kSystemDrive}));
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    // Nothing is listed either.
    EXPECT_EQ(w->includeModel()->count(), 0);

    // Verify is refused the same way. Clearing first means the next check sees only verify's
    // message.
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({kSystemDrive}));
}

TEST_F(Include, TitleDifferingOnlyInLetterCaseIsADuplicate)
{
    createCatalogue();
    // The stored title differs from the one typed below only in letter case.
    exec("insert into arquivos (nomearq, titulocd) values ('x', 'Fotos 2011')");
    auto *w = window(QStringLiteral("FOTOS 2011"));
    child<QLineEdit>(w, "txticomentario")->setFocus();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(w->focusWidget(), child<QLineEdit>(w, "txtititulo"));
    EXPECT_EQ(dialogs.messages(), QStringList({"Já existe um cd-rom cadastrado com este nome, selecione outro nome!"}));
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(rows(), 1);
    // A wildcard in the title stands for itself: "Fotos%" is a new title.
    dialogs.clear();
    // If like were used unescaped, Fotos% would match Fotos 2011 and be refused; success shows the
    // percent sign is matched literally.
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Fotos%"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os arquivos foram incluídos com sucesso no banco de dados"}));
}

// The title check matches the whole title literally, its letters in any case, accented and in other scripts
// too; a disc being renamed does not count against its own title. On a file it seeks the title index.
TEST_F(Include, TitleCheckMatchesTheWholeTitleInAnyLetterCase)
{
    createCatalogue();
    // The stored titles include like wildcards, a quote, accented letters, other scripts, and ab
    // and aB, which differ only in case.
    for (const char *title : {"Fotos 2011", "fotos 2012", "FOTOS 2013", "Cem%_certo", "D'Angelo", "Água viva", "ab",
                              "aB", "x1y", "Zz", "日本語 ディスク", "emoji 😀", "ação"})
        exec("insert into arquivos (nomearq, titulocd) values ('x', ?)", {QString::fromUtf8(title)});
    // except names the disc being renamed. Only a row whose title equals it exactly, case
    // included, is left out: AB with except ab still finds aB, and zZ with except zz still finds
    // Zz.
    const struct {
        const char *title;
        const char *except;
        bool taken;
    } cases[] = {
        {"Fotos 2011", nullptr, true},
        {"fotos 2011", nullptr, true},
        {"FOTOS 2011", nullptr, true},
        {"fOtOs 2013", nullptr, true},
        {"Fotos 2011 ", nullptr, false},
        {"Fotos 201", nullptr, false},
        {"Fotos 20111", nullptr, false},
        {"Fotos 2014", nullptr, false},
        {"Cem%_certo", nullptr, true},
        {"cem%_CERTO", nullptr, true},
        {"Cemxxcerto", nullptr, false},
        {"Cem%", nullptr, false},
        {"d'angelo", nullptr, true},
        {"ÁGUA VIVA", nullptr, true},
        {"água viva", nullptr, true},
        {"ÁGUA VIVA", "Água viva", false},
        {"AÇÃO", nullptr, true},
        {"Ação", "ação", false},
        {"AB", nullptr, true},
        {"AB", "ab", true},  // "aB" is another disc
        {"X1Y", "x1y", false},
        {"zZ", "Zz", false},
        {"zZ", "zz", true},
        {"日本語 ディスク", nullptr, true},
        {"EMOJI 😀", nullptr, true},
        {"", nullptr, false},
    };
    Connection &c = *catalogueConnection();
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.title) + " / " + (k.except ? k.except : "-"));
        EXPECT_EQ(discs::titleExists(c, QString::fromUtf8(k.title), k.except ? QString::fromUtf8(k.except) : QString()),
                  k.taken);
        // What the engine's own like says of the same title (the scan the check no longer makes on a file).
        const std::string sql = std::string("select count(*) from arquivos where (titulocd like ?") + kLikeEscape +
                                ") and titulocd <> ?";
        // likeLiteral escapes the title's wildcards, so Cem% does not match the stored Cem%_certo.
        const QStringList scanned = column(
            sql.c_str(), {likeLiteral(QString::fromUtf8(k.title)), QString::fromUtf8(k.except ? k.except : "\x01")});
        EXPECT_EQ(scanned.value(0).toInt() > 0, k.taken);
    }
}

TEST_F(Include, WritesEveryFileWithEveryColumn)
{
    createCatalogue();
    auto *w = window(QStringLiteral("  Backup 1 "));  // stored as typed
    child<QLineEdit>(w, "txticomentario")->setText(QStringLiteral("cópia de 'agosto'"));
    // The data type is typed into the combo's edit field rather than picked from its list.
    child<QComboBox>(w, "cboidados")->setEditText(QStringLiteral("Backup"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);

    // Only the success dialog appears.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Todos os arquivos foram incluídos com sucesso no banco de dados");
    EXPECT_EQ(dialogs.last().title, "Adicionar");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    // The status counts the 15 files of the fixture disc.
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "15 arquivos.");
    // Both progress dialogs are gone after a successful include.
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_FALSE(existingWindow<frmadicionando>());

    const QStringList written = column(
        "select nomearq || '|' || titulocd || '|' || LocalArq || '|' || tamanho || '|' || criacao || '|' || tipomidia "
        "|| '|' || tipodados || '|' || comentarios from arquivos order by rowid");
    ASSERT_EQ(written.size(), 15);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Rows in rowid order follow the listing: LEIAME is the fourth and musica.mp3 the fifth. The
    // size column holds the pt_BR text, and the date is today's in ISO form.
    EXPECT_EQ(written[4], "musica.mp3|  Backup 1 |" + root + "/musica.mp3|1,50 MB|" + today +
                              "|Arquivo MP3|Backup|cópia de 'agosto'");
    EXPECT_EQ(written[3],
              "LEIAME|  Backup 1 |" + root + "/LEIAME|0,00 MB|" + today + "|Arquivo AME|Backup|cópia de 'agosto'");
    QStringList paths;
    for (const QString &r : written)
        paths << r.section('|', 2, 2);
    // The stored paths, in rowid order, equal discPaths(root), so rows are written in the order
    // the disc is listed.
    EXPECT_EQ(paths, discPaths(root));
    // The include list shows the same rows, with the include icons.
    EXPECT_EQ(w->includeModel()->count(), 15);
    // Row 6 is tema.mid, whose Include icon is 1.
    EXPECT_EQ(w->includeModel()->icon(6), 1);  // tema.mid
    EXPECT_EQ(w->includeModel()->headers(), QStringList({"Nome do arquivo", "Tamanho", "Tipo", "Local do arquivo"}));
}

TEST_F(Include, VerifyListsWithoutWriting)
{
    createCatalogue();
    auto *w = window(QString());  // no title needed
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    // Verify makes no title check and shows no dialog.
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "15 arquivos.");
    EXPECT_EQ(w->includeModel()->count(), 15);
    // The same rows under Verify get 3, the verify icons.
    EXPECT_EQ(w->includeModel()->icon(6), 3);  // tema.mid: the verify row
    EXPECT_EQ(w->includeModel()->icon(7), 3);  // tema.midi
    // Nothing is written.
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(existingWindow<frmcarregando>());
}

TEST_F(Include, CancelStopsAndWritesNothing)
{
    createCatalogue();
    auto *w = window(QStringLiteral("Cancelado"));
    QString caption, headline;
    // "Cancelar" pressed while the loading dialog is up.
    QTimer::singleShot(0, [&] {
        auto *d = existingWindow<frmcarregando>();
        ASSERT_TRUE(d);
        caption = d->windowTitle();
        headline = d->Label1->text();
        EXPECT_EQ(d->progressobarra->maximum(), 2);
        QTest::mouseClick(d->cmdcancelar, Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(caption, "Carregando lista");
    EXPECT_EQ(headline, "Carregando arquivos ...");
    // The cancel leaves the global cancelado set after the click returns.
    EXPECT_TRUE(cancelado);
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "A operação foi cancelada");
    EXPECT_EQ(w->includeModel()->count(), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(existingWindow<frmadicionando>());

    // The next operation clears the flag and runs to its end.
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    // Starting verify clears it, and verify then lists all 15 files.
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "15 arquivos.");
}

TEST_F(Include, CancelOnADiscWithoutFoldersStopsAtTheListing)
{
    createCatalogue();
    const QString flat = folder() + "/plano";
    makeFolder(flat);
    writeFile(flat + "/um.txt");
    // The only drive is a folder holding one file and no subfolders; cancelling there still leaves
    // no rows.
    drives.list = {{flat, QString(), true}};
    auto *w = openWindow<frmcontrolemidia>();
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Plano"));
    QTimer::singleShot(0, [] { QTest::mouseClick(existingWindow<frmcarregando>()->cmdcancelar, Qt::LeftButton); });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "A operação foi cancelada");
    EXPECT_EQ(rows(), 0);
}

TEST_F(Include, DiscWithoutFilesWritesNothingAndSaysSo)
{
    createCatalogue();
    const QString empty = folder() + "/vazio";
    // The disc holds only an empty folder and a file whose name starts with a dot, and the walk is
    // expected to count neither.
    makeFolder(empty + "/pasta");
    writeFile(empty + "/.oculto");
    drives.list = {{empty, QString(), true}};
    auto *w = openWindow<frmcontrolemidia>();
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Vazio"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(),
              QStringList({"Nenhum arquivo foi encontrado neste cd/dvd; nada foi incluído no banco de dados."}));
    // The status shows 0, and the adding dialog is never opened.
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "0 arquivos.");
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(existingWindow<frmadicionando>());
}

TEST_F(Include, DriveThatCannotBeReadIsReported)
{
    createCatalogue();
    // The drive points at a folder that was never made, so it cannot be read.
    drives.list = {{folder() + "/sem-disco", QString(), true}};
    auto *w = window(QStringLiteral("Nada"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Não foi possível ler está unidade de cd-rom/dvd-rom verifique se o "
                                               "cd-rom/dvd-rom está inserido na unidade e tente novamente!"}));
    // This error uses a lowercase title and the Critical icon.
    EXPECT_EQ(dialogs.last().title, "erro");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(existingWindow<frmcarregando>());
}

TEST_F(Include, WritingFailureKeepsTheDialogAndRemovesWhatWasWritten)
{
    createCatalogue();
    // The database refuses the row for LEIAME, so the write fails partway.
    refuseFileNamed("LEIAME");
    auto *w = window(QStringLiteral("Falha"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().text, "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: disco cheio - 19\n"
                                   "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.");
    // The batches committed before the failing row were removed again.
    EXPECT_EQ(rows(), 0);
    const QString outcome = QStringLiteral("0 de 15 arquivos foram gravados no banco de dados.");
    auto *d = existingWindow<frmadicionando>();
    ASSERT_TRUE(d);  // stays open, on top again
    // The file refuses the row as it is written; the server, the chunk that holds it, once all were listed.
    EXPECT_EQ(d->lbladicionando->text(), onServer() ? "Adiconando arquivo 15 de 15" : "Adiconando arquivo 4 de 15");
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    // The status counts rows left stored, 0, not the 15 listed.
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), outcome) << "the rows written, not the rows listed";
}

TEST_F(Include, DatabaseThatCannotBeOpenedIsReportedOnce)
{
    // No catalogue was created, so opening the database fails.
    auto *w = window(QStringLiteral("Sem banco"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Only the start of the message is fixed; the rest is not checked.
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    EXPECT_FALSE(existingWindow<frmcarregando>());
}

TEST_F(Include, DialogsAndTheirTexts)
{
    auto *c = openWindow<frmcarregando>();
    EXPECT_EQ(c->windowTitle(), "Carregando lista");
    EXPECT_EQ(c->lbltexto->text(),
              "O software está carregando a lista de pastas e subpastas do cd-rom, por favor aguarde, "
              "este processo pode demorar dependendo da quantidade de arquivos no cd-rom ...");
    EXPECT_EQ(c->cmdcancelar->text(), "Cancelar");
    EXPECT_TRUE(c->windowFlags() & Qt::WindowStaysOnTopHint);
    c->lbltexto->setText("outro");
    // A window that is still open is returned again, and its changed text is kept.
    EXPECT_EQ(openWindow<frmcarregando>(), c);  // shown again without closing: keeps its texts
    c->close();
    auto *again = openWindow<frmcarregando>();
    EXPECT_NE(again, c);  // created anew with the initial texts
    EXPECT_EQ(again->lbltexto->text().left(11), "O software ");
    auto *a = openWindow<frmadicionando>();
    EXPECT_EQ(a->windowTitle(), "Adicionando...");
    EXPECT_EQ(a->Label1->text(), "O software está adicionando todos os arquivos do cd-rom para o catalogo do banco de "
                                 "dados, por favor aguarde...");
    EXPECT_EQ(a->lbladicionando->text(), "Adicionado arquivo: 0 de 0");
    EXPECT_EQ(a->cancelar->text(), "Cancelar");
    // With no operation running, Cancelar on the adding dialog leaves it shown.
    QTest::mouseClick(a->cancelar, Qt::LeftButton);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(Include, NoSecondOperationWhileOneRuns)
{
    createCatalogue();
    auto *w = window(QStringLiteral("Um só"));
    bool busy = false, includeEnabled = true, exportEnabled = true;
    // Runs during the include: records the busy flag and the button states, then tries to start
    // more operations in three ways.
    QTimer::singleShot(0, [&] {
        busy = w->busy();
        includeEnabled = child<QPushButton>(w, "cmdiinluir")->isEnabled() ||
                         child<QPushButton>(w, "cmdverificar")->isEnabled();
        exportEnabled = child<QPushButton>(w, "cmdihtml")->isEnabled() ||
                        child<QPushButton>(w, "cmdcimprimir")->isEnabled();
        // click() does nothing on a disabled button, so the invokeMethod below, which emits
        // clicked directly, is what tests the guard inside the slot.
        child<QPushButton>(w, "cmdiinluir")->click();
        child<QPushButton>(w, "cmdverificar")->click();
        QMetaObject::invokeMethod(child<QPushButton>(w, "cmdiinluir"),
                                  "clicked");  // even a click that reaches the slot starts nothing
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(includeEnabled);
    EXPECT_FALSE(exportEnabled);
    // One success message and exactly 15 rows show that none of the extra clicks started a second
    // run.
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os arquivos foram incluídos com sucesso no banco de dados"}));
    EXPECT_EQ(rows(), 15);
    // Once the run ends, the window is idle and its buttons are enabled again.
    EXPECT_FALSE(w->busy());
    EXPECT_TRUE(child<QPushButton>(w, "cmdiinluir")->isEnabled());
}

// A write that stops short for any reason removes what it had stored: the disc is stored whole or not at
// all, and another disc's rows are never touched.
TEST_F(Include, AWriteThatStopsShortRemovesWhatItStored)
{
    const QString path = createCatalogue();
    // A row of another disc; every case checks that it stays as it is.
    exec("insert into arquivos (nomearq, titulocd) values ('outro.txt', 'Outro disco')");
    // Seven made-up rows are passed straight to storeDisc, without the window or the walk.
    ListModel list(discs::includeListHeaders());
    for (int i = 1; i <= 7; ++i)
        list.appendTexts({QStringLiteral("f%1").arg(i), "0,00 MB", "Arquivo F1", QStringLiteral("/d/f%1").arg(i)});
    using Status = discs::StoreResult::Status;
    struct Case {
        const char *what;
        std::function<void()> before;
        std::function<bool(int committed)> stop;
        Status status;
        QString message;
        int kept;  // rows of the disc after the write
    } cases[] = {
        {"a row refused after two slices",
         [&] { refuseFileNamed("f5"); },
         {},
         Status::Failed,
         "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: disco cheio - 19\n"
         "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.",
         0},
        {"stopped after two slices", [&] { allowEveryFile(); }, [](int committed) { return committed >= 4; },
         Status::Stopped,
         "A gravação dos arquivos foi interrompida.\nNenhum arquivo deste cd/dvd foi gravado no banco de dados.", 0},
        {"stored whole", {}, {}, Status::Stored, "Todos os arquivos foram incluídos com sucesso no banco de dados", 7},
        {"the title taken, letter case aside",
         {},
         {},
         Status::TitleTaken,
         "Já existe um cd-rom cadastrado com este nome, selecione outro nome!\n"
         "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.",
         7},
    };
    // The cases run in order on one catalogue. The second clears the refusal set by the first, and
    // the fourth writes the title the third has stored, so it is refused and those 7 rows remain.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before();
        int committed = 0;
        discs::StoreHooks hooks;
        // Slices of 2 rows. In the first case f1 to f4 are committed in two slices, then f5 in the
        // third slice is refused, and the committed rows are removed again.
        hooks.batchRows = 2;
        hooks.committed = [&](int written, int n) {
            EXPECT_EQ(n, 7);
            committed = written;
        };
        if (c.stop)
            hooks.stopRequested = [&] { return c.stop(committed); };
        const discs::StoreResult out = discs::storeDisc(path, databaseKey(), list, {"Meu disco", "Misto", ""},
                                                        QDate(2024, 2, 29), hooks);
        EXPECT_EQ(out.status, c.status);
        // left is expected to be 0 in every case, whether the disc was stored or not.
        EXPECT_EQ(out.left, 0);
        EXPECT_EQ(discs::storeFailureMessage(out), c.message);
        // like 'meu disco' counts the disc's rows whatever their letter case.
        EXPECT_EQ(column("select count(*) from arquivos where titulocd like 'meu disco'"),
                  QStringList{QString::number(c.kept)});
        EXPECT_EQ(column("select nomearq from arquivos where titulocd = 'Outro disco'"), QStringList{"outro.txt"});
    }
}

// The catalogue file replaced under a write (a backup restored by another program): the write says so in
// words, not as a missing permission, and claims nothing of the restored file.
TEST_F(Include, FileReplacedDuringTheWriteIsToldAsSuch)
{
    ZEL_FILE_ONLY();
    const QString path = createCatalogue();
    const QString restored = folder() + "/restaurado.mde";
    // A second, empty catalogue with the same key, to be moved over the one in use.
    zel::createCatalogue(restored, databaseKey());
    ListModel list(discs::includeListHeaders());
    for (int i = 1; i <= 6; ++i)
        list.appendTexts({QStringLiteral("f%1").arg(i), "0,00 MB", "Arquivo F1", QStringLiteral("/d/f%1").arg(i)});
    discs::StoreHooks hooks;
    hooks.batchRows = 2;
    // After the first slice of 2 rows is committed, rename moves the restored file onto the
    // catalogue path mid-write.
    hooks.committed = [&](int written, int) {
        if (written == 2) {
            ASSERT_EQ(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(path).constData()), 0);
        }
    };
    const discs::StoreResult out = discs::storeDisc(path, databaseKey(), list, {"Trocado", "Misto", ""},
                                                    QDate(2024, 2, 29), hooks);
    EXPECT_EQ(out.status, discs::StoreResult::Status::Failed);
    EXPECT_EQ(discs::storeFailureMessage(out),
              "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: o arquivo do banco de dados foi substituído ou "
              "movido por outro programa durante a operação (por exemplo, por uma restauração de backup); nada mais "
              "foi gravado nele. - 8\nNenhum arquivo deste cd/dvd foi gravado no banco de dados.");
    EXPECT_EQ(rows(), 0);  // the file now in place is the restored one
}

TEST_F(Include, WindowClosedDuringAnOperationStopsItAndClosesAfterwards)
{
    createCatalogue();
    // QPointer turns null when the window is deleted, so the end of the test can tell.
    QPointer<frmcontrolemidia> w = window(QStringLiteral("Fechado"));
    bool closedAtOnce = true;
    QTimer::singleShot(0, [&] {
        w->close();
        closedAtOnce = !w->isVisible();
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_FALSE(closedAtOnce);  // the operation still used it
    EXPECT_EQ(rows(), 0);  // and was cancelled
    // Posted events and deferred deletes are processed here; the window closes only now and is
    // then deleted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(existingWindow<frmcontrolemidia>());
}

TEST_F(Include, AnotherComputersLongReadIsWaitedForAndNoRowIsDropped)
{
    ZEL_FILE_ONLY();  // a reader holds the file; on a server no reader holds a writer back
    createCatalogue();
    // Another computer keeps a read open for longer than a busy wait lasts.
    Connection reader;
    reader.open(databasePath(), databaseKey());
    // BEGIN and a stepped read keep a read transaction open even after the statement ends with its
    // block.
    reader.exec("BEGIN");
    {
        Statement st(reader, "select count(*) from arquivos");
        st.next();
    }
    QElapsedTimer clock;
    clock.start();
    QStringList seen;
    QTimer watch;
    watch.setInterval(50);
    // Every 50 ms, records each new text of the adding dialog; after 6500 ms, ends the reader's
    // transaction so the write can go on.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *d = existingWindow<frmadicionando>())
            if (seen.isEmpty() || seen.last() != d->lbladicionando->text())
                seen << d->lbladicionando->text();
        if (clock.elapsed() > 6500 && reader.inTransaction())
            reader.exec("COMMIT");
    });
    watch.start();
    auto *w = window(QStringLiteral("Esperou"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    watch.stop();
    // The write could finish only after the reader committed, past 6500 ms.
    EXPECT_GT(clock.elapsed(), 6500);
    EXPECT_EQ(dialogs.messages(), QStringList{"Todos os arquivos foram incluídos com sucesso no banco de dados"});
    EXPECT_EQ(rows(), 15);
    // At least two waiting texts are recorded, so the seconds shown change while the write waits.
    EXPECT_TRUE(
        seen
            .filter(QRegularExpression(
                "^O banco de dados está em uso por outro computador; aguardando para gravar \\([0-9]+ s\\)\\.\\.\\.$"))
            .size() >= 2)
        << seen.join('\n').toStdString();
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "15 arquivos.");
}

// On a server, another computer writing a disc of the same title (letter case aside) holds the title: the
// write waits with the same message as for the file, and stores the disc once the other gives up.
TEST_F(Include, AnotherComputerWritingTheSameTitleIsWaitedFor)
{
    if (!onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    createCatalogue();
    ListModel list(discs::includeListHeaders());
    for (int i = 1; i <= 3; ++i)
        list.appendTexts({QStringLiteral("g%1").arg(i), "0,00 MB", "Arquivo G1", QStringLiteral("/g/g%1").arg(i)});
    // holding tells this thread the other write has committed its first row; release lets that
    // write continue, and its stopRequested then asks it to stop.
    std::atomic<bool> holding{false}, release{false};
    discs::StoreHooks hooks;
    hooks.batchRows = 1;
    // With one row per slice, the hook runs after the first row and blocks there while the other
    // write holds the title.
    hooks.committed = [&](int, int) {
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    hooks.stopRequested = [&] { return release.load(); };
    discs::StoreResult theirs;
    std::thread otherComputer([&] {
        // The same title in capitals, differing only in letter case from the one typed below.
        theirs = discs::storeDisc(databasePath(), {}, list, {"ESPEROU", "Misto", ""}, QDate(2024, 1, 1), hooks);
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    QStringList seen;
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *d = existingWindow<frmadicionando>())
            if (seen.isEmpty() || seen.last() != d->lbladicionando->text())
                seen << d->lbladicionando->text();
        // After 2500 ms the other write is released and stops, which lets this include store the
        // disc.
        if (clock.elapsed() > 2500)
            release = true;
    });
    watch.start();
    auto *w = window(QStringLiteral("Esperou"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    watch.stop();
    // Set again in case the timer never fired, so the thread ends and join returns.
    release = true;
    otherComputer.join();
    // The other write gave up at the stop request.
    EXPECT_EQ(theirs.status, discs::StoreResult::Status::Stopped);
    EXPECT_EQ(dialogs.messages(), QStringList{"Todos os arquivos foram incluídos com sucesso no banco de dados"});
    EXPECT_EQ(rows(), 15);
    EXPECT_FALSE(
        seen
            .filter(QRegularExpression(
                "^O banco de dados está em uso por outro computador; aguardando para gravar \\([0-9]+ s\\)\\.\\.\\.$"))
            .isEmpty())
        << seen.join('\n').toStdString();
}

TEST_F(Include, CatalogueLostBeforeTheWriteClosesTheDialogAndSaysNothingWasWritten)
{
    createCatalogue();
    auto *w = window(QStringLiteral("Sem banco na gravação"));
    // During the walk the location is changed to a file that does not exist.
    QTimer::singleShot(0, [&] { settings::setValue(settings::kRedeLocal, folder() + QStringLiteral("/nada.mde")); });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    EXPECT_FALSE(existingWindow<frmadicionando>());
    // None of the 15 listed rows are stored, and no write is left marked as running.
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "0 de 15 arquivos foram gravados no banco de dados.");
    EXPECT_FALSE(writeInProgress());
}

TEST_F(Include, TitleTakenDuringTheWalkIsRefusedAtTheWrite)
{
    createCatalogue();
    auto *w = window(QStringLiteral("Disputado"));
    // Another computer catalogues a disc of that title while this one is walked.
    QTimer::singleShot(0, [&] { exec("insert into arquivos (nomearq, titulocd) values ('x', 'DISPUTADO')"); });
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "Já existe um cd-rom cadastrado com este nome, selecione outro nome!\n"
                                     "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.");
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "0 de 15 arquivos foram gravados no banco de dados.");
    // Only the inserted row remains.
    EXPECT_EQ(rows(), 1);
}

// Giving up the wait for another computer removes the slices already stored (waiting again, if need be, to
// remove them): the title is free again and the same disc can be catalogued.
TEST_F(Include, GivingUpTheWaitRemovesWhatWasStored)
{
    ZEL_FILE_ONLY();  // a reader holds the file; on a server no reader holds a writer back
    createCatalogue();
    // One row per slice and 300 ms before asking whether to keep waiting; both are set back to 0
    // after the include.
    discs::setWriteBatchRows(1);
    discs::setWaitBeforeAskingMs(300);
    Connection reader;
    reader.open(databasePath(), databaseKey());
    QStringList seen;
    QTimer watch;
    watch.setInterval(0);
    // Takes the count of stored files from the adding dialog's text.
    const QRegularExpression stored("^Adiconando arquivo ([0-9]+) de");
    // With interval 0, the timer fires on each pass of the event loop while the include runs.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *d = existingWindow<frmadicionando>();
        const QString text = d ? d->lbladicionando->text() : QString();
        if (seen.isEmpty() || seen.last() != text)
            seen << text;
        // Another computer starts a long read once three files are stored, and ends it while this one waits
        // to remove them.
        const QRegularExpressionMatch m = stored.match(text);
        // Once 3 files are stored, the reader opens a read transaction, so the next slice must
        // wait.
        if (!reader.inTransaction() && m.hasMatch() && m.captured(1).toInt() >= 3) {
            reader.exec("BEGIN");
            Statement st(reader, "select count(*) from arquivos");
            st.next();
        }
        // The reader commits once the write waits to remove, so the removal can finish.
        if (reader.inTransaction() && text.contains("aguardando para remover"))
            reader.exec("COMMIT");
    });
    watch.start();
    // The question asked after the wait is answered no, which gives up.
    dialogs.answerNo();
    auto *w = window(QStringLiteral("Desistiu"));
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    watch.stop();
    // Reset before any ASSERT, so a failure does not leave the small slices and short wait for
    // later tests.
    discs::setWriteBatchRows(0);
    discs::setWaitBeforeAskingMs(0);
    ASSERT_EQ(dialogs.messages().size(), 1) << seen.join('\n').toStdString();
    EXPECT_EQ(dialogs.messages()[0],
              "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: o banco de dados está em uso por outro "
              "computador ou programa; tente novamente em instantes. - 5\n"
              "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.");
    const auto questions = std::count_if(dialogs.calls().begin(), dialogs.calls().end(),
                                         [](const DialogCall &c) { return c.kind == "question"; });
    // Only one question is asked; the wait to remove goes ahead without asking again.
    EXPECT_EQ(questions, 1);
    // The slices already stored were removed.
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(seen.filter("aguardando para gravar").isEmpty());
    EXPECT_FALSE(seen.filter("aguardando para remover").isEmpty());
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "0 de 15 arquivos foram gravados no banco de dados.");

    // The title is free: the same disc is catalogued whole.
    dialogs.clear();
    // The adding dialog may still be open from the failure, so it is closed before retrying.
    if (auto *d = existingWindow<frmadicionando>())
        d->close();
    // The same title now stores all 15 files.
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Todos os arquivos foram incluídos com sucesso no banco de dados"});
    EXPECT_EQ(rows(), 15);
}
