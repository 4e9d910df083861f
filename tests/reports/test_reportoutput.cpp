// "Imprimir Relatório" and "Salvar em HTML" of the report windows, after a
// personalised report filled them: on the recording device, and the saved page
// read as a browser reads it.
#include "support/recordingprinter.h"
#include "pagejson.h"
#include "reportfixture.h"

#include "common/frmcarregando.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"
#include "output/salvarhtml.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>

using namespace zel;
using namespace zel::printing;
using namespace zel::test;
using reports::Kind;

namespace {

// Mixes the report fixture with the recording printer, so each test reaches rec, the record of
// what was printed, next to the fixture's windows, menus and dialog answers.
class ReportOutput : public ReportTest, protected RecordingPrinter {
protected:
    void SetUp() override
    {
        // The fixture is set up first, then recording is switched on, so whatever the test prints
        // lands in rec.
        ReportTest::SetUp();
        recordOn();
    }

    // Fills a report window as a person does: the genre filter of the panel, then "Visualizar na tela".
    reports::ReportWindow *filterByGenre(bool books, const QString &genre)
    {
        // One helper serves both panels: books picks the book menu item, box, drop-down and button
        // names, otherwise the media ones; the report window returned differs in the same way.
        menu(books ? "mnuretlivros" : "mnuretperscd");
        auto *w = existingWindow<frmconfigret>();
        activate(w);
        toggle(w, books ? "chkgeneroliv" : "chkgenerocd");
        typeInto(w, books ? "cbogeneroliv" : "cbogenerocd", genre);
        click(w, books ? "cmdnatelaliv" : "cmdnatelacd");
        if (books)
            return existingWindow<frmretlivro>();
        return existingWindow<fmrretcd>();
    }

    // The printed texts that are among the given ones, in the order printed.
    QStringList printedAmong(const QStringList &wanted) const
    {
        // Texts not in wanted (headings, totals, page marks) are dropped; order and repeats are
        // kept, so a row printed twice or out of order shows in the comparison.
        QStringList out;
        for (const PrintedText &t : rec.texts)
            if (wanted.contains(t.text))
                out << t.text;
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (const PrintedText &t : rec.texts)
            out << t.text;
        return out;
    }
    // Output files go inside the fixture's folder, so each test writes to a place of its own.
    QString target(const char *name) const { return QDir(folder()).filePath(name); }
};

}  // namespace

TEST_F(ReportOutput, ImprimirRelatorioPrintsTheRowsOfTheReport)
{
    addItems();
    addBooks();
    struct Case {
        bool books;
        const char *genre, *title;
        QStringList titles;
    };
    // Each genre matches exactly three rows of its table, checked by the count below before
    // anything prints.
    const Case cases[] = {
        {false, "rock", "RELATÓRIO DE CD/DVD/VHS", {"Abbey Road", "Selvagem?", "Krig-ha"}},
        {true, "romance", "RELATÓRIO DE LIVROS", {"Dom Casmurro", "O Cortiço", "Iracema"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The record is emptied per case, so texts from the media printout cannot satisfy the book
        // case.
        rec = Recording{};
        reports::ReportWindow *w = filterByGenre(c.books, QString::fromUtf8(c.genre));
        ASSERT_TRUE(w);
        ASSERT_EQ(w->model()->count(), 3);
        // The total line is read from the window before printing, to check that the same text
        // reaches the paper.
        const QString expectedTotal = total(w);
        click(w, "cmdimprimir");
        ASSERT_TRUE(rec.ended);
        EXPECT_EQ(modimpressao::tituloRelatorio, QString::fromUtf8(c.title));
        // Titles of both tables are listed, so a row from the other table or one outside the
        // filter would appear in printedAmong and fail the match.
        const QStringList all = {"Abbey Road",    "Selvagem?",      "Krig-ha",   "Construção",
                                 "I Do Not Want", "La Vie en Rose", "Sem ficha", "Metade",
                                 "Dom Casmurro",  "O Cortiço",      "Iracema",   "Vidas Secas"};
        EXPECT_EQ(printedAmong(all), c.titles);
        EXPECT_TRUE(allTexts().contains(QString::fromUtf8(c.title)));
        EXPECT_TRUE(allTexts().contains(expectedTotal)) << expectedTotal.toStdString();
        // The loading window must be gone once printing ends.
        EXPECT_EQ(existingWindow<frmcarregando>(), nullptr);
        EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
    }
}

// While the rows print, events run: "Geral" is chosen again and refills the window being printed. The
// paper keeps the rows as they stood when the printout started; the window ends with one copy of each row.
TEST_F(ReportOutput, GeralAgainWhilePrintingLosesAndDoublesNothing)
{
    // Builds 3000 rows with a recursive select; titles are zero-padded to four digits, e.g. i = 7
    // gives '00007', and substr(…, -4) keeps '0007', so "Item 0007".
    exec("insert into cadcd (\"código\", numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
         "classificacao, idioma, ano, duracao, dist, comentario) "
         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
         "select i, '', '2024-01-01', 'Item ' || substr('0000' || i, -4), 'Artista ', 'CD', 'x', 'Rock ', 'Dir ', "
         "'', '', '', '', 'Dist ', '' from n");
    menu("mnurettodoscd");
    auto *w = existingWindow<fmrretcd>();
    ASSERT_EQ(w->model()->count(), 3000);
    QStringList expected;
    // Snapshot of the title column (2) in window order before anything changes, to compare with
    // the paper.
    for (int r = 0; r < 3000; ++r)
        expected << w->model()->text(r, 2);
    // Added after the window was filled, so only the refill triggered during printing can show it.
    exec("insert into cadcd (\"código\", data, titulo, artista, genero, dist) values (3001, '2024-02-02', "
         "'Item novo', '', '', '')");

    int refills = 0;
    QTimer timer;
    timer.setInterval(0);
    // With interval 0 the timer fires whenever the event loop runs; it refills once, only while
    // the loading window exists, i.e. during the print.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (existingWindow<frmcarregando>() && refills == 0) {
            ++refills;
            menu("mnurettodoscd");
        }
    });
    timer.start();
    click(w, "cmdimprimir");
    timer.stop();

    ASSERT_TRUE(rec.ended);
    EXPECT_EQ(refills, 1);
    QStringList printed;
    for (const PrintedText &t : rec.texts)
        if (t.text.startsWith(QStringLiteral("Item ")))
            printed << t.text;
    // "Item novo" also starts with "Item ", so equality with the snapshot proves the new row never
    // reached the paper.
    EXPECT_EQ(printed, expected);
    // After the refill the window holds the new row as well, once: 3000 + 1.
    EXPECT_EQ(w->model()->count(), 3001);
    EXPECT_EQ(total(w), QStringLiteral("Você tem 3001 CDs, DVDs, VHS cadastrados"));
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
}

TEST_F(ReportOutput, SalvarEmHtmlSavesTheReportAsShown)
{
    addItems();
    addBooks();
    struct Case {
        bool books;
        const char *genre, *file;
    };
    // "o" and "a" are short enough to match several rows, which the count check below requires.
    const Case cases[] = {{false, "o", "midia.html"}, {true, "a", "livros.html"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.clear();
        shell.opened.clear();
        reports::ReportWindow *w = filterByGenre(c.books, QString::fromUtf8(c.genre));
        ASSERT_TRUE(w);
        ASSERT_GT(w->model()->count(), 1);
        activate(w);
        auto *bar = field<QProgressBar>(w, "barraprogresso");
        bool barShown = false;
        // Latches true if the bar was visible at any value change during the save.
        QObject::connect(bar, &QProgressBar::valueChanged, w, [&] { barShown = barShown || bar->isVisible(); });

        // Both answers are queued before the click: the file name for the save dialog and yes for
        // the question, which leads to the file being opened.
        dialogs.answerFile(target(c.file));
        dialogs.answerYes();
        click(w, "cmdhtml");

        // Exactly two dialogs, save first, then the question; no error message.
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.calls()[0].kind, "save");
        EXPECT_EQ(dialogs.calls()[0].title, "Salvar relatório em html");
        EXPECT_EQ(dialogs.calls()[1].kind, "question");
        EXPECT_EQ(shell.opened, QStringList{target(c.file)});
        EXPECT_TRUE(barShown);
        EXPECT_FALSE(bar->isVisible());

        const reports::HtmlPage page = c.books ? reports::bookListPage() : reports::mediaListPage();
        const QString expected = target("shown.json");
        QFile json(expected);
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        // The expected cells, as the window shows them, go to a JSON file the script compares with
        // the saved page.
        json.write(QJsonDocument(shownAsJson(w->model(), page)).toJson());
        json.close();
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(ZELMORA_TESTS_DIR "/reports/page_cells.py"), target(c.file), expected});
        // waitForFinished returns false if python3 cannot start or takes over 60 seconds; a
        // non-zero exit code means the page cells differ, and the script's output explains how.
        ASSERT_TRUE(python.waitForFinished(60000)) << "python3 is needed to read the page as a browser does";
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                        << python.readAllStandardError().toStdString();
    }
}
