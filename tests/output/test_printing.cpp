// The page model, modimpressao and the list and statistics printouts, on the
// recording device and on a real PDF file read back with pdftotext.
#include "support/recordingprinter.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/shell.h"
#include "common/windows.h"
#include "output/listprintout.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace zel;
using namespace zel::printing;
using namespace zel::test;

namespace {

// The eight media headings in the order addMedia fills the cells; the printouts find the columns
// they print by these heading texts, as ColumnsAreTakenByHeadingWherever shows.
const QStringList kMediaHeadings = {QStringLiteral("Código"),
                                    QStringLiteral("Numero do cd"),
                                    QStringLiteral("Título do CD/DVD/VHS"),
                                    QStringLiteral("Artista/Elenco"),
                                    QStringLiteral("Tipo"),
                                    QStringLiteral("Gênero"),
                                    QStringLiteral("Direção"),
                                    QStringLiteral("Distribuidora/produtora")};
// The seven book columns, filled by hand in the book test, since addMedia does not match them.
const QStringList kBookHeadings = {
    QStringLiteral("Código"),  QStringLiteral("ISBN"),   QStringLiteral("Título do livro"),  QStringLiteral("Autor"),
    QStringLiteral("Editora"), QStringLiteral("Gênero"), QStringLiteral("Ano de publicação")};

// A list window as the printouts see it: lstlista over a ListModel and lbltotal.
struct ListWindow {
    // The window deletes itself on close and is the parent of the model, the view and the label,
    // so closing it frees all four; its title is the one the statistics printout prints as its
    // second line.
    explicit ListWindow(const QStringList &headings)
    {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Estatísticas de CD/DVD/VHS"));
        model = new ListModel(headings, window);
        view = makeListView(window, "lstlista", model);
        // Its object name is lbltotal; its text is printed in the statistics block of a list
        // printout.
        total = named(new QLabel(QStringLiteral("Total: 0 itens"), window), "lbltotal");
        window->show();
    }
    QWidget *window;
    ListModel *model;
    QTreeView *view;
    QLabel *total;
};

// A media row: title, artist, type, genre, direction, distributor (the other cells are codes).
void addMedia(ListModel *m, int n, const QString &title, const QString &artist = QStringLiteral("Artista "),
              const QString &direction = QStringLiteral("Diretor "))
{
    // Cells follow kMediaHeadings: code n, number "00n", title, artist, "DVD", genre, direction,
    // distributor; for n = 2 the first two are "2" and "002". Genre, distributor and the default
    // artist and direction end in a blank, which the printouts trim (MediaPageLayout expects
    // "Ação" and "Artista").
    m->appendTexts({QString::number(n), QStringLiteral("00") + QString::number(n), title, artist, QStringLiteral("DVD"),
                    QStringLiteral("Ação "), direction, QStringLiteral("Dist ")});
}

class PrintTest : public AppTest, protected RecordingPrinter {
protected:
    void SetUp() override
    {
        // modimpressao::pagina and tituloRelatorio are namespace-level state a printout leaves
        // behind; clearing them lets each test check only what its own printouts set.
        AppTest::SetUp();
        // Message boxes and file dialogs go to dialogs, so tests count and read them instead of
        // showing them.
        setDialogs(&dialogs);
        modimpressao::pagina = 0;
        modimpressao::tituloRelatorio.clear();
    }
    // Texts of one page as (x, y, text) lines, in printing order.
    std::vector<PrintedText> pageTexts(int page) const { return rec.page(page); }
    // Only the texts of one page, in printing order, without positions.
    QStringList texts(int page) const
    {
        QStringList out;
        for (const PrintedText &t : rec.page(page))
            out << t.text;
        return out;
    }
    // The first text equal to text anywhere when page is 0, else only on that page (pages count
    // from 1); the pointer points into rec.texts and holds while rec is unchanged.
    const PrintedText *find(const QString &text, int page = 0) const
    {
        for (const PrintedText &t : rec.texts)
            if (t.text == text && (page == 0 || t.page == page))
                return &t;
        return nullptr;
    }
};

QString pageLine(int n)
{
    // The line is upper-cased before the number is added, so "Página" prints as "PÁGINA"; tests
    // look for that word to tell pages with a header from pages without.
    return (mainWindowCaption() + QStringLiteral("     -    Página: ")).toUpper() + QString::number(n);
}

// ------------------------------------------------------------------------------------------------
// The device's page model.

TEST_F(PrintTest, TabStopsCountAverageCharactersAndEndTheLineWhenBehind)
{
    RecordingDevice d(&rec, 10000, 10000);
    d.useFixedMetrics();
    d.setFontSize(10);  // 100 twips a character, 200 a line
    // x before, tab stop, then x and y after. A stop s lies at (s - 1) × 100 twips here, stop 0
    // counting as 1, so stop 44 is at 4300; when x is already past the stop the line ends first (y
    // + 200) and x goes to the stop, as for x 500 and stop 1.
    struct Case {
        double x;
        int stop;
        double x2, y2;
    } cases[] = {
        {0, 0, 0, 0},  // below 1 counts as 1
        {0, 1, 0, 0},          {0, 44, 4300, 0},  // on the line
        {4300, 44, 4300, 0},  // exactly there: stays
        {4301, 44, 4300, 200},  // beyond: ends the line first
        {500, 1, 0, 200},
    };
    for (const Case &c : cases) {
        d.setX(c.x);
        d.setY(0);
        d.tab(c.stop);
        EXPECT_EQ(d.x(), c.x2) << "x " << c.x << " stop " << c.stop;
        EXPECT_EQ(d.y(), c.y2) << "x " << c.x << " stop " << c.stop;
    }
    // The same stop at another size lies elsewhere: 44 at 11 points stands under 48 at 10.
    d.setFontSize(11);
    d.setX(0);
    d.tab(44);
    // At 11 points a character is 110 twips, so stop 44 is at 43 × 110 = 4730: stops follow the
    // current size.
    EXPECT_EQ(d.x(), 43 * 110);
}

TEST_F(PrintTest, RuleFillsTheWidthAndLeavesTheLineOpen)
{
    RecordingDevice d(&rec, 10050, 10000);
    d.useFixedMetrics();
    d.setFontSize(10);
    // The start x of 700 plays no part: the rule is drawn from x 0, as checked below.
    d.setX(700);
    d.setY(300);
    d.fillRule(QLatin1Char('_'));
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.texts[0].text, QString(100, QLatin1Char('_')));  // 100 × 100 <= 10050 < 101 × 100
    EXPECT_EQ(rec.texts[0].x, 0);
    // x stops at the end of the 100 characters drawn, 10000, not at the width 10050; y stays on
    // the rule's line.
    EXPECT_EQ(d.x(), 10000);
    EXPECT_EQ(d.y(), 300);
    d.tab(0);  // the open rule makes the next text start on a new line
    EXPECT_EQ(d.y(), 500);
}

// Every text of a recording lies inside the printable width (round metrics: 10 twips a point a character).
void expectInsideWidth(const Recording &rec, double width)
{
    // The right edge of a text under round metrics is 10 twips per point per character: 43
    // characters at 11 points from 4730 end at 9460.
    for (const PrintedText &t : rec.texts) {
        EXPECT_GE(t.x, 0) << t.text.toStdString();
        EXPECT_LE(t.x + 10 * t.size * t.text.size(), width) << t.text.toStdString() << " at " << t.x;
    }
}

TEST_F(PrintTest, CellsWrapWithinTheirColumnsAndTheRowMovesDown)
{
    // 10 points: 100 twips a character, 200 a line; stop 10 is at 900, stop 91 at 9000; the width is 10000.
    struct Piece {
        double x, y;
        QString text;
    };
    // The first cell runs from stop 1 to stop 10, 900 twips or 9 characters; a last cell runs to
    // the width. "aaaa bbbb" fills 9 exactly so "cccc" goes below; 26 letters break 9, 9, 8; the
    // cell at 9000 holds 10 characters, so "one two three four" becomes "one two" and "three
    // four"; a single cell spans 100 characters, so 120 w's break 100 and 20.
    struct Case {
        const char *name;
        std::vector<PrintDevice::Cell> cells;
        std::vector<Piece> pieces;
        // How many lines the row takes; the longest cell decides it, and empty cells still take
        // one.
        int lines;
    } cases[] = {
        {"fits",
         {{0, QStringLiteral("um dois")}, {10, QStringLiteral("x")}},
         {{0, 0, QStringLiteral("um dois")}, {900, 0, QStringLiteral("x")}},
         1},
        {"cell longer than its column: broken at blanks",
         {{0, QStringLiteral("aaaa bbbb cccc")}, {10, QStringLiteral("x")}},
         {{0, 0, QStringLiteral("aaaa bbbb")}, {900, 0, QStringLiteral("x")}, {0, 200, QStringLiteral("cccc")}},
         2},
        {"word longer than its column: broken between letters",
         {{0, QStringLiteral("abcdefghijklmnopqrstuvwxyz")}, {10, QStringLiteral("x y")}},
         {{0, 0, QStringLiteral("abcdefghi")},
          {900, 0, QStringLiteral("x y")},
          {0, 200, QStringLiteral("jklmnopqr")},
          {0, 400, QStringLiteral("stuvwxyz")}},
         3},
        {"last cell runs to the right edge",
         {{0, QStringLiteral("a")}, {91, QStringLiteral("one two three four")}},
         {{0, 0, QStringLiteral("a")}, {9000, 0, QStringLiteral("one two")}, {9000, 200, QStringLiteral("three four")}},
         2},
        {"cell longer than the whole line",
         {{0, QString(25, QLatin1Char('w')) + QStringLiteral(" fim")}},
         {{0, 0, QString(25, QLatin1Char('w')) + QStringLiteral(" fim")}},
         1},
        {"cell longer than the whole line, wrapped",
         {{0, QString(120, QLatin1Char('w'))}},
         {{0, 0, QString(100, QLatin1Char('w'))}, {0, 200, QString(20, QLatin1Char('w'))}},
         2},
        {"empty cells take one line", {{0, QString()}, {10, QString()}}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDevice d(&rec, 10000, 10000);
        d.useFixedMetrics();
        d.setFontSize(10);
        d.setY(1000);
        // The row is laid out first and printed separately, so its line count is known before
        // anything is drawn.
        const PrintDevice::Row row = d.layoutRow(std::span<const PrintDevice::Cell>(c.cells));
        EXPECT_EQ(row.lines(), c.lines);
        d.printRow(row);
        // Pieces come line by line: every cell's first line, then the second lines, as the third
        // case shows with "x y" before "jklmnopqr".
        ASSERT_EQ(rec.texts.size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(rec.texts[i].text, c.pieces[i].text) << i;
            EXPECT_EQ(rec.texts[i].x, c.pieces[i].x) << i;
            EXPECT_EQ(rec.texts[i].y, 1000 + c.pieces[i].y) << i;
        }
        // After printRow, x is back at 0.
        EXPECT_EQ(d.x(), 0);
        EXPECT_EQ(d.y(), 1000 + 200 * c.lines);  // the row's last line is ended
        expectInsideWidth(rec, 10000);
    }
}

TEST_F(PrintTest, PrintedTextGoesOnBelowAtTheRightEdgeAndRulesStopAtTheWidth)
{
    RecordingDevice d(&rec, 10000, 10000);
    d.useFixedMetrics();
    d.setFontSize(10);
    d.setX(9500);
    // Ten characters from x 9500 leave room for five on this line; the other five go on the next
    // line at the same x, and x ends at 10000.
    d.print(QStringLiteral("abcdefghij"));
    EXPECT_EQ(d.x(), 10000);
    d.printLine(QStringLiteral(" tail"));  // nothing fits after x = 10000: the text starts on the next line
    // A rule asked for 132 characters stops at the 100 that fit the width, and each printRule ends
    // its line.
    d.printRule(QLatin1Char('_'), 132);
    d.printRule(QLatin1Char('-'), 40);
    QStringList lines;
    for (const PrintedText &t : rec.texts)
        lines << QStringLiteral("%1@%2,%3").arg(t.text).arg(t.x).arg(t.y);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("abcde@9500,0"),
                         QStringLiteral("fghij@9500,200"),
                         QStringLiteral(" tail@0,400"),
                         QString(100, QLatin1Char('_')) + QStringLiteral("@0,600"),
                         QString(40, QLatin1Char('-')) + QStringLiteral("@0,800"),
                     }));
    // Five lines of 200: the two of the wrapped text, the tail and the two rules.
    EXPECT_EQ(d.y(), 1000);
    expectInsideWidth(rec, 10000);
}

TEST_F(PrintTest, RealMetricsDependOnTheFontAndArialHasAStandIn)
{
    RecordingDevice d(&rec);
    d.setFontName(QStringLiteral("Arial"));
    d.setFontSize(10);
    // Without useFixedMetrics the line height and average width come from the font, not from the
    // round 100 and 200 figures.
    const double h10 = d.lineHeight(), w10 = d.averageCharWidth();
    EXPECT_GT(h10, 150);  // about 1.15 × 200 twips
    EXPECT_LT(h10, 300);
    d.setFontSize(20);
    // Both measures scale with the size, within 2 twips.
    EXPECT_NEAR(d.lineHeight(), 2 * h10, 2);
    EXPECT_NEAR(d.averageCharWidth(), 2 * w10, 2);
    d.setBold(true);
    // Widths are measured per text, so four M's are wider than four i's in a proportional face.
    EXPECT_GT(d.textWidth(QStringLiteral("MMMM")), d.textWidth(QStringLiteral("iiii")));
    EXPECT_FALSE(d.drawnFace().isEmpty());
    // Where Arial is not installed and Liberation Sans is, the face really drawn is Liberation
    // Sans.
    if (!QFontDatabase::hasFamily(QStringLiteral("Arial")) &&
        QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) {
        EXPECT_EQ(d.drawnFace(), QStringLiteral("Liberation Sans"));
    }
}

// ------------------------------------------------------------------------------------------------
// The list printout on the recording device (round metrics: 10 pt lines are 200 twips, 11 pt 220;
// the header ends at y = 900 and each row takes 660).

TEST_F(PrintTest, MediaPageLayout)
{
    // A page 16000 twips high, tall enough for the whole list on one page.
    recordOn(16000);
    ListWindow w(kMediaHeadings);
    // Leading and trailing blanks are trimmed in print, while '&', '<', '>' and quotes are printed
    // as they are.
    addMedia(w.model, 1, QStringLiteral("  Ópera & <Malandro>  "), QStringLiteral(" Chico \"Buarque\" "),
             QStringLiteral(" Ruy d'Guerra "));
    addMedia(w.model, 2, QStringLiteral("100% _raro_"));
    w.total->setText(QStringLiteral("Total de CD/DVD/VHS: 2"));
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    ASSERT_TRUE(rec.ended);
    // One page, and pagina counts it, since it carries a header.
    EXPECT_EQ(rec.pages, 1);
    EXPECT_EQ(modimpressao::pagina, 1);
    EXPECT_EQ(modimpressao::tituloRelatorio, QStringLiteral("RELATÓRIO DE CD/DVD/VHS"));

    struct Expect {
        QString text;
        double x, y, size;
        bool bold;
    };
    const double H = 16000;
    // Header: page line at H - 400, title at stop 30 of 14 points (29 × 140), rule at 300,
    // headings at 500 at stops 48, 96 and 118 of 10 points, dashes at 700. Rows start at 900 in 11
    // points at stops 44, 88 and 108; each takes three lines of 220 (cells, distributor and
    // direction, a blank), so the second row starts at 1560 and the statistics at 2220.
    const Expect expected[] = {
        {pageLine(1), 0, H - 400, 10, true},  // the first page number in the device's default size
        {QStringLiteral("RELATÓRIO DE CD/DVD/VHS"), 29 * 140, 20, 14, true},
        {QString(132, QLatin1Char('_')), 0, 300, 10, false},  // the width: 13200 / 100
        {QStringLiteral("TÍTULO DO CD/DVD"), 0, 500, 10, false},
        {QStringLiteral("ARTISTA/ELENCO"), 47 * 100, 500, 10, false},
        {QStringLiteral("GÊNERO"), 95 * 100, 500, 10, false},
        {QStringLiteral("TIPO"), 117 * 100, 500, 10, false},
        {QString(132, QLatin1Char('-')), 0, 700, 10, false},
        {QStringLiteral("Ópera & <Malandro>"), 0, 900, 11, false},
        {QStringLiteral("Chico \"Buarque\""), 43 * 110, 900, 11, false},
        {QStringLiteral("Ação"), 87 * 110, 900, 11, false},
        {QStringLiteral("DVD"), 107 * 110, 900, 11, false},
        {QStringLiteral("Dist\\grav: Dist"), 0, 1120, 11, false},
        {QStringLiteral("Direção: Ruy d'Guerra"), 87 * 110, 1120, 11, false},
        {QStringLiteral(" "), 0, 1340, 11, false},
        {QStringLiteral("100% _raro_"), 0, 1560, 11, false},
        {QStringLiteral("Artista"), 43 * 110, 1560, 11, false},
        {QStringLiteral("Ação"), 87 * 110, 1560, 11, false},
        {QStringLiteral("DVD"), 107 * 110, 1560, 11, false},
        {QStringLiteral("Dist\\grav: Dist"), 0, 1780, 11, false},
        {QStringLiteral("Direção: Diretor"), 87 * 110, 1780, 11, false},
        {QStringLiteral(" "), 0, 2000, 11, false},
        {QStringLiteral("Estatísticas"), 0, 2220, 11, false},
        {QString(87, QLatin1Char('_')), 0, 2440, 11, false},
        {QStringLiteral("Total de CD/DVD/VHS: 2"), 0, 2880, 11, false},  // after the empty line
        {QString(87, QLatin1Char('_')), 0, 3100, 11, false},
    };
    const std::vector<PrintedText> page = rec.page(1);
    // Three texts follow the expected ones: the generated line, one more line and the site
    // address.
    ASSERT_GE(page.size(), std::size(expected) + 3);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expect &e = expected[i];
        const PrintedText &t = page[i];
        EXPECT_EQ(t.text, e.text) << i;
        EXPECT_EQ(t.x, e.x) << e.text.toStdString();
        EXPECT_EQ(t.y, e.y) << e.text.toStdString();
        EXPECT_EQ(t.size, e.size) << e.text.toStdString();
        EXPECT_EQ(t.bold, e.bold) << e.text.toStdString();
        // Every text is recorded with the face Arial, whatever face is drawn.
        EXPECT_EQ(t.face, QStringLiteral("Arial")) << e.text.toStdString();
    }
    // rodape: generated line, empty line, rights, site.
    const PrintedText &gerado = page[std::size(expected)];
    EXPECT_TRUE(gerado.text.startsWith(QStringLiteral("Gerado "))) << gerado.text.toStdString();
    EXPECT_TRUE(gerado.text.contains(QStringLiteral(" às ")));
    // The generated line comes right after the block's closing rule, 3100 + 220, and the next text
    // after an empty line, at 3760.
    EXPECT_EQ(gerado.y, 3320);
    EXPECT_EQ(page[std::size(expected) + 1].y, 3760);
    EXPECT_EQ(page.back().text, siteAddress());
    EXPECT_EQ(page.size(), std::size(expected) + 3);

    // The last printed row is the selected one; the progress window is gone.
    EXPECT_EQ(selectedRow(w.view), 1);
    // The view ends with the last printed row selected, row 1 of the two.
    EXPECT_TRUE(w.view->selectionModel()->isRowSelected(1, {}));
    // The progress window is closed when the printout ends, and no box was shown.
    EXPECT_EQ(existingWindow<frmcarregando>(), nullptr);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(PrintTest, PageBreaksTable)
{
    // H, rows, the first row of each page, where the statistics block starts (page, y).
    struct Case {
        // Each case: page height H, number of rows, the first row on each page with a header, and
        // where "Estatísticas" lands. A row goes to a new page when it would start at or past L =
        // H - 1000; the statistics block must start above H - 2500, else it goes to a fresh page
        // at y 0.
        const char *name;
        double height;
        int rows;
        std::vector<int> firstRows;
        int statsPage;
        double statsY;
    } cases[] = {
        // L = 4200 = 900 + 5 × 660: the sixth row starts exactly at L and goes to page 2.
        {"fills exactly to L", 5200, 6, {1, 6}, 2, 900 + 660 + 0},
        // One twip more and the sixth row still fits on page 1; the block then needs a fresh page.
        {"one twip below L", 5201, 6, {1}, 2, 0},
        {"three pages", 5200, 12, {1, 6, 11}, 3, 900 + 2 * 660},
        // Three rows end at 2880 >= H - 2500 = 2700: the block goes to a fresh page without header.
        {"block forced to a fresh page", 5200, 3, {1}, 2, 0},
        {"block stays", 5200, 2, {1}, 1, 900 + 2 * 660},
    };
    // For H = 5200 and 12 rows, rows 1 to 5 fill page 1 up to 4200, rows 6 to 10 page 2 and rows
    // 11 and 12 page 3, leaving the block at 900 + 2 × 660 = 2220.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recordOn(c.height);
        ListWindow w(kMediaHeadings);
        for (int i = 1; i <= c.rows; ++i)
            addMedia(w.model, i, QStringLiteral("Item %1").arg(i));
        ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
        // Pages with a header are those holding rows; a fresh statistics page is counted apart.
        const int headerPages = int(c.firstRows.size());
        for (int p = 1; p <= headerPages; ++p) {
            const PrintedText *first = find(QStringLiteral("Item %1").arg(c.firstRows[size_t(p - 1)]), p);
            ASSERT_NE(first, nullptr) << "page " << p;
            EXPECT_EQ(first->y, 900) << "page " << p;
            // The page number at H - 400 in bold; 10 points on the first page, then the rows' 11.
            const PrintedText *number = find(pageLine(p), p);
            ASSERT_NE(number, nullptr) << "page " << p;
            EXPECT_EQ(number->y, c.height - 400);
            EXPECT_TRUE(number->bold);
            EXPECT_EQ(number->size, p == 1 ? 10 : 11);
            EXPECT_TRUE(find(QStringLiteral("TÍTULO DO CD/DVD"), p));
        }
        for (int i = 1; i <= c.rows; ++i) {
            // A row's page is the last page whose first row is not after it: with first rows {1,
            // 6, 11}, row 7 is on page 2.
            int expectedPage = 1;
            for (int p = 0; p < headerPages; ++p)
                if (i >= c.firstRows[size_t(p)])
                    expectedPage = p + 1;
            const PrintedText *row = find(QStringLiteral("Item %1").arg(i));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->page, expectedPage) << "row " << i;
            // Every row starts above L.
            EXPECT_LT(row->y, c.height - 1000) << "row " << i;
        }
        const PrintedText *stats = find(QStringLiteral("Estatísticas"));
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->page, c.statsPage);
        EXPECT_EQ(stats->y, c.statsY);
        EXPECT_EQ(rec.pages, c.statsPage);
        // Only when the block went to a fresh page: that page starts with the block and has no
        // page number.
        if (c.statsPage > headerPages) {
            // The fresh page has neither header nor page number.
            EXPECT_EQ(texts(c.statsPage).first(), QStringLiteral("Estatísticas"));
            EXPECT_FALSE(texts(c.statsPage).join(QLatin1Char('|')).contains(QStringLiteral("PÁGINA")));
        }
        // pagina counts only pages with a header: for "one twip below L" it is 1 while rec.pages
        // is 2.
        EXPECT_EQ(modimpressao::pagina, headerPages);
        // Each case closes its window before the next one records.
        closeAllWindows();
    }
}

TEST_F(PrintTest, BookRowsSpacesOnlyCellAndOverlongTitle)
{
    recordOn(16000);
    ListWindow w(kBookHeadings);
    // Código, ISBN, Título, Autor, Editora, Gênero, Ano
    w.model->appendTexts({QStringLiteral("1"), QStringLiteral(" 85-359 "), QStringLiteral("Dom Casmurro"),
                          QStringLiteral("Machado "), QStringLiteral("    "), QStringLiteral("Romance "),
                          QStringLiteral("1899 ")});
    // A title wider than its column (43 characters to the author's stop): it goes on below, in its column.
    const QString longTitle(50, QLatin1Char('T'));
    w.model->appendTexts({QStringLiteral("2"), QStringLiteral("978"), longTitle, QStringLiteral("Autor"),
                          QStringLiteral("Editora X"), QStringLiteral("Gênero"), QStringLiteral("2001")});
    // The book printout uses its own title, headings and second-line labels.
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Book));
    EXPECT_EQ(modimpressao::tituloRelatorio, QStringLiteral("RELATÓRIO DE LIVROS"));
    const QStringList headings = {QStringLiteral("NOME DO LIVRO"), QStringLiteral("AUTOR"), QStringLiteral("GÊNERO"),
                                  QStringLiteral("ANO")};
    // The book headings share the 10-point stops 48, 96 and 118, at 4700, 9500 and 11700.
    const double headingX[] = {0, 4700, 9500, 11700};
    for (int i = 0; i < 4; ++i) {
        const PrintedText *h = find(headings[i]);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->x, headingX[i]);
    }
    // The ISBN goes on the row's second line after its label, trimmed of its blanks.
    const PrintedText *isbn = find(QStringLiteral("ISBN: 85-359"));
    const PrintedText *editora = find(QStringLiteral("Editora: "));
    ASSERT_NE(isbn, nullptr);
    ASSERT_NE(editora, nullptr);  // the label alone
    // The publisher is on the second line in the author's column, 43 × 110.
    EXPECT_EQ(editora->x, 43 * 110);
    EXPECT_EQ(editora->y, isbn->y);
    // The year is trimmed and printed at stop 108 of 11 points.
    EXPECT_EQ(find(QStringLiteral("1899"))->x, 107 * 110);

    // The 50-character title breaks after 43 characters, the room from stop 1 to the author's stop
    // 44, leaving 7 below.
    const PrintedText *title = find(QString(43, QLatin1Char('T')));
    const PrintedText *rest = find(QString(7, QLatin1Char('T')));
    const PrintedText *author = find(QStringLiteral("Autor"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(title->x, 0);
    EXPECT_EQ(rest->x, 0);
    EXPECT_EQ(rest->y, title->y + 220);
    EXPECT_EQ(author->y, title->y);  // the other cells stay on the row's first line
    EXPECT_EQ(author->x, 43 * 110);
    EXPECT_EQ(find(QStringLiteral("2001"))->y, author->y);
    EXPECT_EQ(find(QStringLiteral("ISBN: 978"))->y, rest->y + 220);  // the row's second line moved down
}

// The words of the texts of a recording (or of cells), in order.
QStringList wordsOf(const QStringList &texts)
{
    // Splits on single spaces only and drops empty pieces, so runs of blanks do not count as
    // words.
    QStringList out;
    for (const QString &t : texts)
        out << t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return out;
}

const QString kLongCast = QStringLiteral("Fernanda Montenegro, Marília Pêra, Antônio Fagundes, Glória Pires, "
                                         "Tony Ramos e Regina Duarte");
const QString kLongDirection = QStringLiteral("Sandra Werneck, Walter Salles, Daniela Thomas e Fernando Meirelles");
// The title ends in a 78-letter word, which can only be broken between letters.
const QString kLongTitle = QStringLiteral("Fotos Viagem Nordeste 2019 ") +
                           QStringLiteral("Abcdefghijklmnopqrstuvwxyz").repeated(3);

TEST_F(PrintTest, LongCellsGoOnBelowInTheirColumns)
{
    recordOn(16000);
    ListWindow w(kMediaHeadings);
    addMedia(w.model, 1, kLongTitle, kLongCast, kLongDirection);
    addMedia(w.model, 2, QStringLiteral("Seguinte"));
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    // Every piece of the wrapped cells stays inside the width under round metrics.
    expectInsideWidth(rec, kWidth);

    // Each cell's words, in order, in its column.
    auto column = [&](double x, double from, double to) {
        QStringList out;
        // The texts drawn in 11 points at exactly x with from <= y < to: the pieces of one column
        // between two lines, leaving out the 10-point header.
        for (const PrintedText &t : rec.texts)
            if (t.x == x && t.y >= from && t.y < to && t.size == 11)
                out << t.text;
        return out;
    };
    const PrintedText *genre = find(QStringLiteral("Ação"));
    const PrintedText *type = find(QStringLiteral("DVD"));
    const PrintedText *next = find(QStringLiteral("Seguinte"));
    ASSERT_TRUE(genre && type && next);
    EXPECT_EQ(genre->y, 900);  // genre and type stay on the row's first line
    EXPECT_EQ(type->y, 900);
    // The row's second line comes after its longest cell; the direction goes on below in its column.
    const PrintedText *dist = find(QStringLiteral("Dist\\grav: Dist"));
    ASSERT_NE(dist, nullptr);
    // The title's pieces lie between the row's first line and its second, the distributor line.
    const QStringList title = column(0, 900, dist->y);
    const QStringList cast = column(43 * 110, 900, dist->y);
    // Compared without blanks, since the blanks where a line breaks are not printed.
    EXPECT_EQ(title.join(QString()).remove(QLatin1Char(' ')), QString(kLongTitle).remove(QLatin1Char(' ')));
    EXPECT_EQ(title.size(), 3);  // the 78-letter word is broken: 43 characters a line
    EXPECT_EQ(wordsOf(cast), wordsOf({kLongCast}));
    EXPECT_GE(cast.size(), 2);
    // The distributor line comes after as many lines as the longer of title and cast.
    EXPECT_EQ(dist->y, 900 + 220 * std::max(title.size(), cast.size()));
    const QStringList direction = column(87 * 110, dist->y, next->y);
    EXPECT_EQ(wordsOf(direction), wordsOf({QStringLiteral("Direção: ") + kLongDirection}));
    EXPECT_GE(direction.size(), 2);
    EXPECT_EQ(next->y, dist->y + 220 * (direction.size() + 1));  // after the blank line
}

TEST_F(PrintTest, WrappedRowsCountForThePageBreak)
{
    // H = 5200: the limit is 4200, the page number at 4800. Four rows end at 900 + 4 × 660 = 3540; the fifth
    // takes 5 + 1 lines (1320 twips) and would pass the page number: it starts page 2 under its header.
    recordOn(5200);
    ListWindow w(kMediaHeadings);
    // Only the fifth row gets a long cast: 40 "Nome" words, 199 characters, which the 43-character
    // column breaks into five lines of eight words (8 × 5 - 1 = 39 characters each).
    for (int i = 1; i <= 6; ++i)
        addMedia(w.model, i, QStringLiteral("Item %1").arg(i),
                 i == 5 ? QStringLiteral("Nome ").repeated(40).trimmed() : QStringLiteral("Artista"));
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    const PrintedText *fifth = find(QStringLiteral("Item 5"));
    const PrintedText *sixth = find(QStringLiteral("Item 6"));
    ASSERT_TRUE(fifth && sixth);
    EXPECT_EQ(find(QStringLiteral("Item 4"))->page, 1);
    EXPECT_EQ(fifth->page, 2);
    EXPECT_EQ(fifth->y, 900);
    EXPECT_TRUE(find(QStringLiteral("TÍTULO DO CD/DVD"), 2));
    int castLines = 0;
    for (const PrintedText &t : rec.texts)
        if (t.text.startsWith(QStringLiteral("Nome"))) {
            ++castLines;
            EXPECT_EQ(t.page, 2);
            // Each cast line ends above the page number at H - 400.
            EXPECT_LE(t.y + 220, 5200 - 400);
        }
    EXPECT_EQ(castLines, 5);
    EXPECT_EQ(sixth->page, 2);
    EXPECT_EQ(sixth->y, 900 + 7 * 220);  // the five cast lines, the second line, the blank one
}

TEST_F(PrintTest, ClosingLineDateFollowsTheProgramLocale)
{
    // Puts the default locale back when the test ends, also when an ASSERT leaves early.
    struct RestoreLocale {
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    // The program's locale, not the system's: another language than the system's shows which is read.
    for (const QLocale &locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        recordOn(16000);
        ListWindow w({QStringLiteral("Gênero"), QStringLiteral("Quantidade")});
        // The date is read before and after the printout and either is accepted, so a day changing
        // during the printout does not fail the test.
        const QString before = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
        // A statistics printout with no general label still ends with the generated line.
        ASSERT_TRUE(imprimirEstatisticas(w.window, QStringLiteral("ESTATÍSTICAS"), w.view, nullptr));
        const QString after = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
        QString gerado;
        for (const PrintedText &t : rec.texts)
            if (t.text.startsWith(QStringLiteral("Gerado ")))
                gerado += t.text;  // (one line; wrapped pieces would follow it)
        EXPECT_TRUE(gerado.startsWith(QStringLiteral("Gerado ") + before + QStringLiteral(" às ")) ||
                    gerado.startsWith(QStringLiteral("Gerado ") + after + QStringLiteral(" às ")))
            << gerado.toStdString();
        closeAllWindows();
    }
}

TEST_F(PrintTest, EmptyListPrintsHeaderStatisticsAndClosingLines)
{
    recordOn(16000);
    ListWindow w(kMediaHeadings);
    w.total->setText(QStringLiteral("Nenhum item"));
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    // An empty list still makes one page with its header; the statistics block starts where the
    // first row would, at 900.
    EXPECT_EQ(rec.pages, 1);
    EXPECT_TRUE(find(pageLine(1)));
    EXPECT_TRUE(find(QStringLiteral("TÍTULO DO CD/DVD")));
    EXPECT_EQ(find(QStringLiteral("Estatísticas"))->y, 900);
    EXPECT_TRUE(find(QStringLiteral("Nenhum item")));
    // The site address is still the last text.
    EXPECT_EQ(rec.texts.back().text, siteAddress());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(PrintTest, ColumnsAreTakenByHeadingWherever)
{
    // The report list lacks "Numero do cd" and orders its columns otherwise.
    recordOn(16000);
    ListWindow w({QStringLiteral("Direção"), QStringLiteral("Tipo"), QStringLiteral("Distribuidora/produtora"),
                  QStringLiteral("Gênero"), QStringLiteral("Artista/Elenco"), QStringLiteral("Título do CD/DVD/VHS")});
    w.model->appendTexts({QStringLiteral("D"), QStringLiteral("VHS"), QStringLiteral("P"), QStringLiteral("G"),
                          QStringLiteral("A"), QStringLiteral("T")});
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    // Each cell is placed by its heading's column, not by its position: the title, last in the
    // model, prints at x 0.
    EXPECT_EQ(find(QStringLiteral("T"))->x, 0);
    EXPECT_EQ(find(QStringLiteral("A"))->x, 43 * 110);
    EXPECT_EQ(find(QStringLiteral("G"))->x, 87 * 110);
    EXPECT_EQ(find(QStringLiteral("VHS"))->x, 107 * 110);
    // Distributor and direction keep their labels on the second line.
    EXPECT_TRUE(find(QStringLiteral("Dist\\grav: P")));
    EXPECT_TRUE(find(QStringLiteral("Direção: D")));
}

// ------------------------------------------------------------------------------------------------
// Failures.

TEST_F(PrintTest, FailureEndsAtOnceClosesProgressAndSaysSo)
{
    // failText is the number of the drawn text that fails (1 is the first), -1 for none; failEnd
    // makes ending the document fail; failOpen makes the device factory throw PrintError.
    struct Case {
        const char *name;
        int failText;
        bool failEnd;
        bool failOpen;
    } cases[] = {
        {"device fails in the first header", 1, false, false},
        {"device fails among the rows", 40, false, false},
        {"document cannot be ended", -1, true, false},
        {"no device", -1, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Both switches are set in every case, since they stay on the fixture from one case to the
        // next.
        failAtText = c.failText;
        failAtEnd = c.failEnd;
        // With no device at all the same box must appear; rec is then not checked.
        if (c.failOpen)
            setDeviceFactory(
                [](QWidget *) -> std::unique_ptr<PrintDevice> { throw PrintError(QStringLiteral("sem impressora")); });
        else
            recordOn(5200);
        ListWindow w(kMediaHeadings);
        for (int i = 1; i <= 30; ++i)
            addMedia(w.model, i, QStringLiteral("Item %1").arg(i));
        // Every way of failing returns false and shows exactly one critical box with the same
        // wording.
        EXPECT_FALSE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
        EXPECT_EQ(dialogs.last().text, QStringLiteral("Ocorreu um erro ao tentar imprimir, verifique se a impressora "
                                                      "está ligada e conectada ao computador"));
        EXPECT_EQ(existingWindow<frmcarregando>(), nullptr);
        // No printout is left marked as running, so the next one can start.
        EXPECT_FALSE(printoutRunning());
        if (!c.failOpen) {
            EXPECT_FALSE(rec.ended);
            // A failed printout is aborted, never ended.
            EXPECT_TRUE(rec.aborted);
            if (c.failText > 0) {
                EXPECT_EQ(int(rec.texts.size()), c.failText - 1);  // nothing after the failing step
            }
        }
        closeAllWindows();
    }
    // The next printout works again.
    failAtText = -1;
    failAtEnd = false;
    recordOn(16000);
    dialogs.clear();
    ListWindow w(kMediaHeadings);
    // With the switches cleared, a printout after the failures succeeds with no box.
    EXPECT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    EXPECT_TRUE(dialogs.calls().empty());
}

// ------------------------------------------------------------------------------------------------
// Statistics printout.

TEST_F(PrintTest, StatisticsPrintout)
{
    recordOn(16000);
    ListWindow w({QStringLiteral("Gênero"), QStringLiteral("Quantidade")});
    w.model->appendTexts({QStringLiteral("Rock"), QStringLiteral("12")});
    w.model->appendTexts({QStringLiteral("MPB & <samba>"), QStringLiteral("3")});
    QLabel geral(w.window);
    ASSERT_TRUE(imprimirEstatisticas(w.window, QStringLiteral("ESTATÍSTICAS DE CD/DVD/VHS"), w.view, &geral));
    const std::vector<PrintedText> &t = rec.texts;
    QStringList lines;
    for (const PrintedText &p : t)
        lines << QStringLiteral("%1@%2,%3/%4").arg(p.text).arg(p.x).arg(p.y).arg(p.size);
    // A rule of kWidth / 120 dashes: as many 12-point characters as fit the width.
    const QString rule12(int(kWidth) / 120, QLatin1Char('-'));
    // Report title and window title in 14 points (lines of 280), then 12 points (lines of 240).
    // Each row prints every column as "heading: " at 0 and its value at stop 50 (49 × 120 = 5880),
    // one line each, and a rule closes the row.
    const QStringList expected = {
        QStringLiteral("ESTATÍSTICAS DE CD/DVD/VHS@0,0/14"),
        QStringLiteral("Estatísticas de CD/DVD/VHS@0,280/14"),
        rule12 + QStringLiteral("@0,560/12"),
        QStringLiteral("Gênero: @0,800/12"),  // the empty text ended the rule's line
        QStringLiteral("Rock@5880,800/12"),
        QStringLiteral("Quantidade: @0,1040/12"),
        QStringLiteral("12@5880,1040/12"),
        rule12 + QStringLiteral("@0,1280/12"),
        QStringLiteral("Gênero: @0,1520/12"),
        QStringLiteral("MPB & <samba>@5880,1520/12"),
        QStringLiteral("Quantidade: @0,1760/12"),
        QStringLiteral("3@5880,1760/12"),
        rule12 + QStringLiteral("@0,2000/12"),
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    // No header, no page number; the closing lines after the empty lblgeral.
    EXPECT_FALSE(lines.join(QLatin1Char('|')).contains(QStringLiteral("PÁGINA")));
    // The generated line comes two lines below the last rule, after the line of the empty
    // lblgeral.
    EXPECT_TRUE(rec.texts[size_t(expected.size())].text.startsWith(QStringLiteral("Gerado ")));
    EXPECT_EQ(rec.texts[size_t(expected.size())].y, 2000 + 2 * 240);
    EXPECT_EQ(rec.texts.back().text, siteAddress());
    // The last printed row, row 1, is left selected, as in the list printout.
    EXPECT_EQ(selectedRow(w.view), 1);
}

TEST_F(PrintTest, StatisticsTextPassingTheFootContinuesOnANewPage)
{
    // A page only 3000 twips high, so ten rows of three lines each must go on over more than one
    // page.
    recordOn(3000);
    ListWindow w({QStringLiteral("Gênero"), QStringLiteral("Quantidade")});
    for (int i = 0; i < 10; ++i)
        w.model->appendTexts({QStringLiteral("G%1").arg(i), QString::number(i)});
    ASSERT_TRUE(imprimirEstatisticas(w.window, QStringLiteral("ESTATÍSTICAS DE LIVROS"), w.view, nullptr));
    EXPECT_GT(rec.pages, 1);
    // y + 20 × size is the bottom of the text's line at 20 twips per point; none may pass the
    // page's foot.
    for (const PrintedText &t : rec.texts)
        EXPECT_LE(t.y + 20 * t.size, 3000) << t.text.toStdString();
}

// ------------------------------------------------------------------------------------------------
// The real device on a PDF file.

// The words of each page of a PDF file, as pdftotext reads them; lines starting with "Gerado" left out.
std::vector<QStringList> pdfWords(const QString &path)
{
    QProcess p;
    // pdftotext writes the text in UTF-8 to standard output ("-"), with a form feed between pages.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A missing or failed run gives no pages, so the page-count comparison fails.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // The form feed after the last page leaves an empty piece, dropped here.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    std::vector<QStringList> out;
    for (const QString &page : pages) {
        QStringList words;
        for (const QString &line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QStringLiteral("Gerado")))
                words << line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Words are sorted so pages compare as collections, whatever reading order pdftotext uses.
        words.sort();
        out.push_back(words);
    }
    return out;
}

std::vector<QStringList> recordedWords(const Recording &rec)
{
    // One word list per recorded page; a text's page counts from 1.
    std::vector<QStringList> out(size_t(rec.pages));
    for (const PrintedText &t : rec.texts) {
        if (t.text.startsWith(QStringLiteral("Gerado")))
            continue;
        out[size_t(t.page - 1)] << t.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    for (QStringList &w : out)
        w.sort();
    return out;
}

TEST_F(PrintTest, PdfMatchesTheRecordingDevice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ListWindow w(kMediaHeadings);
    const QString odd[] = {QStringLiteral("Ação & <Reação>"), QStringLiteral("Pão d'Açúcar \"ao vivo\""),
                           QStringLiteral("100% _puro_"), QStringLiteral("Coração Ñandú Øre")};
    // odd[i % 4] starts at odd[1] for i = 1; the titles mix accents, '&', '<', '>', quotes, '%'
    // and '_'.
    for (int i = 1; i <= 70; ++i)
        addMedia(w.model, i, odd[i % 4] + QStringLiteral(" %1").arg(i), QStringLiteral("Élis Regína"),
                 QStringLiteral("Glauber Rôcha"));
    w.total->setText(QStringLiteral("Total de CD/DVD/VHS: 70"));

    const QString pdf = folder() + QStringLiteral("/lista.pdf");
    double width = 0, height = 0;
    int dpi = 0;
    // The first printout goes to the PDF device, and the factory keeps its width, height and
    // resolution for the recording printout that follows.
    setDeviceFactory([&](QWidget *) {
        auto d = openPdfDevice(pdf);
        width = d->width();
        height = d->height();
        dpi = d->dpi();
        return d;
    });
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    ASSERT_GT(QFileInfo(pdf).size(), 0);

    // The same printout on a recording device of the same page and resolution.
    setDeviceFactory([&](QWidget *) { return std::make_unique<RecordingDevice>(&rec, width, height, dpi); });
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    // 70 rows must fill at least three pages, so page breaks are compared too.
    ASSERT_GE(rec.pages, 3);

    const std::vector<QStringList> fromPdf = pdfWords(pdf);
    const std::vector<QStringList> recorded = recordedWords(rec);
    // Same number of pages, then per page the words one side has beyond the other: removeOne drops
    // one occurrence for each word of the other side, so repeated words must match in count.
    ASSERT_EQ(fromPdf.size(), recorded.size());
    for (size_t p = 0; p < recorded.size(); ++p) {
        QStringList onlyPdf = fromPdf[p], onlyRecorded = recorded[p];
        for (const QString &word : recorded[p])
            onlyPdf.removeOne(word);
        for (const QString &word : fromPdf[p])
            onlyRecorded.removeOne(word);
        EXPECT_EQ(onlyPdf, QStringList()) << "page " << p + 1;
        EXPECT_EQ(onlyRecorded, QStringList()) << "page " << p + 1;
    }
}

// The words of a PDF file with their boxes (points), as pdftotext -bbox reads them, and its page size.
struct PdfWord {
    // Boxes are in points; page counts from 1.
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};
std::vector<PdfWord> pdfBoxes(const QString &path, double *pageWidth, double *pageHeight)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // static, so each pattern is built once for all calls.
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    std::vector<PdfWord> out;
    int page = 0;
    qsizetype at = 0;
    // Words between one page tag and the next belong to that page; words before the first tag get
    // page 0, after it pages count from 1. The size returned is that of the last page.
    while (true) {
        const QRegularExpressionMatch pm = pageRe.match(html, at);
        const qsizetype nextPage = pm.hasMatch() ? pm.capturedStart() : html.size();
        for (auto it = wordRe.globalMatch(html.mid(at, nextPage - at)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString text = m.captured(5);
            // &amp; is replaced last, so text written as "&amp;lt;" comes back as "&lt;" and not
            // "<".
            text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"));
            text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            out.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                           m.captured(4).toDouble(), text});
        }
        // After the last page tag its words are taken up to the end of the output, then the loop
        // stops.
        if (!pm.hasMatch())
            break;
        *pageWidth = pm.captured(1).toDouble();
        *pageHeight = pm.captured(2).toDouble();
        ++page;
        at = pm.capturedEnd();
    }
    return out;
}

TEST_F(PrintTest, PdfKeepsEveryWordOfLongCellsInsideThePrintableArea)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ListWindow w(kMediaHeadings);
    for (int i = 1; i <= 40; ++i)
        addMedia(w.model, i, i % 3 ? QStringLiteral("Filme %1").arg(i) : kLongTitle, kLongCast, kLongDirection);
    w.total->setText(QStringLiteral("Total de CD/DVD/VHS: 40"));
    const QString pdf = folder() + QStringLiteral("/longas.pdf");
    setDeviceFactory([&](QWidget *) { return openPdfDevice(pdf); });
    ASSERT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));

    double pageWidth = 0, pageHeight = 0;
    const std::vector<PdfWord> words = pdfBoxes(pdf, &pageWidth, &pageHeight);
    ASSERT_FALSE(words.empty());
    // A page wider than 500 points shows the size was read.
    ASSERT_GT(pageWidth, 500);
    // The quarter-inch margins of the PDF device (18 points), half a point for rounding.
    const double margin = 18 - 0.5;
    QStringList all;
    for (const PdfWord &word : words) {
        EXPECT_GE(word.xMin, margin) << word.text.toStdString();
        EXPECT_LE(word.xMax, pageWidth - margin) << word.text.toStdString() << " on page " << word.page;
        EXPECT_GE(word.yMin, margin) << word.text.toStdString();
        EXPECT_LE(word.yMax, pageHeight - margin) << word.text.toStdString();
        all << word.text;
    }
    // Every word of every cell, as often as printed; the 78-letter word in pieces, in order.
    QStringList expected = wordsOf({kLongCast, kLongDirection});
    for (const QString &word : expected)
        EXPECT_GE(all.count(word), 40) << word.toStdString();
    for (const QString &word : wordsOf({QStringLiteral("Fotos Viagem Nordeste 2019"), QStringLiteral("Ação DVD")}))
        EXPECT_GE(all.count(word), word == QStringLiteral("Ação") || word == QStringLiteral("DVD") ? 40 : 13)
            << word.toStdString();
    // The 78-letter word, the part after the title's last blank.
    const QString longWord = kLongTitle.section(QLatin1Char(' '), -1);
    QString pieces;
    for (const PdfWord &word : words)
        if (word.page == 1 && longWord.contains(word.text) && word.text.size() > 1)  // ("e" of the cast is no piece)
            pieces += word.text;
    // Page 1 holds row 3, the first long title, so its pieces joined in output order must begin
    // with the whole word.
    EXPECT_TRUE(pieces.startsWith(longWord)) << pieces.toStdString();
}

TEST_F(PrintTest, FailedPdfLeavesNoFile)
{
    const QString pdf = folder() + QStringLiteral("/sem/pasta/lista.pdf");  // no such folder
    setDeviceFactory([&](QWidget *) { return openPdfDevice(pdf); });
    ListWindow w(kMediaHeadings);
    addMedia(w.model, 1, QStringLiteral("Item"));
    // Opening the PDF fails: the printout returns false with the error box and no file is made.
    EXPECT_FALSE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(PrintTest, APdfWhoseFolderIsRemovedDuringThePrintoutIsReported)
{
    // Skipped when the machine has a default printer; the save dialog is only expected without
    // one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    const QString errorText = QStringLiteral("A impressão falhou.");
    const struct {
        const char *name;
        bool madeAgain;
    } cases[] = {{"folder removed", false}, {"folder removed and made again", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QString sub = folder() + QStringLiteral("/impressoes");
        ASSERT_TRUE(QDir().mkpath(sub));
        const QString pdf = sub + QStringLiteral("/lista.pdf");
        // The answer the save dialog gives: a PDF path in the subfolder.
        dialogs.answerFile(pdf);
        bool cleaned = false;
        // runPrintout takes the parent, the body that draws on the device, and a pair of a cleanup
        // callback and the error text to show.
        const bool printed = runPrintout(nullptr,
                                         [&](PrintDevice &d) {
                                             d.printLine(QStringLiteral("Primeira linha"));
                                             d.newPage();
                                             d.printLine(QStringLiteral("Segunda página"));
                                             // While the document is being written, its folder goes away.
                                             ASSERT_TRUE(QDir(sub).removeRecursively());
                                             if (c.madeAgain) {
                                                 ASSERT_TRUE(QDir().mkpath(sub));
                                             }
                                         },
                                         {[&] { cleaned = true; }, errorText});
        EXPECT_FALSE(printed);
        // The cleanup callback runs on failure.
        EXPECT_TRUE(cleaned);
        ASSERT_EQ(dialogs.calls().size(), 2u);  // the save dialog, then the box
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
        EXPECT_EQ(dialogs.last().text, errorText);
        // No file at the path afterwards, even when the folder was made again during the printout.
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_FALSE(printoutRunning());
        // Removes the folder before the next case makes it again.
        QDir(sub).removeRecursively();
    }
    // A printout whose folder stays is saved and says nothing.
    dialogs.clear();
    const QString pdf = folder() + QStringLiteral("/lista.pdf");
    dialogs.answerFile(pdf);
    // Success: no box, only the save dialog, and a file that is not empty.
    EXPECT_TRUE(runPrintout(nullptr, [](PrintDevice &d) { d.printLine(QStringLiteral("Linha")); }, {{}, errorText}));
    EXPECT_EQ(dialogs.calls().size(), 1u);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(PrintTest, WithoutPrinterOffersAPdfFileAndCancelSaysNothing)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    ListWindow w(kMediaHeadings);
    addMedia(w.model, 1, QStringLiteral("Único"));

    EXPECT_FALSE(imprimirLista(w.window, w.view, w.total, ListKind::Media));  // no answer: cancelled
    ASSERT_EQ(dialogs.calls().size(), 1u);
    // The only dialog is the PDF save dialog; cancelling it shows no error.
    EXPECT_EQ(dialogs.last().kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Salvar impressão em PDF"));
    EXPECT_EQ(dialogs.last().preset, QStringLiteral("Arquivos PDF (*.pdf)"));
    // No progress window is left open after the cancel.
    EXPECT_EQ(existingWindow<frmcarregando>(), nullptr);

    dialogs.clear();
    const QString pdf = folder() + QStringLiteral("/impressao");
    dialogs.answerFile(pdf);
    EXPECT_TRUE(imprimirLista(w.window, w.view, w.total, ListKind::Media));
    EXPECT_EQ(dialogs.calls().size(), 1u);  // the dialog only
    // The name given without an extension is saved with ".pdf" added.
    EXPECT_GT(QFileInfo(pdf + QStringLiteral(".pdf")).size(), 0);
}

}  // namespace
