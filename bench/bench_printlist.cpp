// "Imprimir lista" of the media list with 100,000 items, printed to a PDF file,
// side by side with the floor: the same lines drawn with bare QPainter calls on
// the same PDF printer (cells read from the list, positions and page breaks
// computed up front). Also the peak memory each run adds: pages are not kept.
#include "benchsupport.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "media/frmcd.h"
#include "output/listprintout.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTreeView>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 100000;
int kRuns = 3;  // runs of each side; the first argument sets it

// Finds the line of /proc/self/status that starts with the field name and a colon, and parses the
// number after it. For example, "VmHWM:   204800 kB" gives 204800, because std::stol skips the
// spaces and stops at " kB". It returns -1 when no line matches or the file cannot be read.
long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Resets the peak resident size, so VmHWM afterwards is the peak of what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Gives the position of a heading in the model's headers, or -1 when the heading is absent.
int column(const zel::ListModel &m, const char *heading)
{
    return int(m.headers().indexOf(QString::fromUtf8(heading)));
}

// The floor: the printout's lines at the same positions, drawn with bare QPainter calls.
int bareDraw(const zel::ListModel &m, const QString &path)
{
    // A4 with 6.35 mm margins on a high-resolution PDF printer, so the floor writes to the same
    // kind of device as the printout.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
    QPainter p(&printer);
    const double dpi = printer.resolution();
    const double H = printer.pageRect(QPrinter::DevicePixel).height();
    QFont rowFont(zel::printing::resolveFace(QStringLiteral("Arial")));
    rowFont.setPointSizeF(11);
    QFont boldFont = rowFont;
    boldFont.setBold(true);
    QFont headFont = rowFont;
    headFont.setPointSizeF(10);
    const QFontMetricsF fm(rowFont, &printer);
    // About the average character width; the floor needs positions, not the printout's exact ones.
    const double line = fm.height(), avg = fm.horizontalAdvance(QLatin1Char('x')), asc = fm.ascent();
    // The bottom limit for rows is 1000 twips (1/1440 inch) above the page bottom, converted to
    // device pixels. At 1200 dpi that is 1000 * 1200 / 1440 ≈ 833 pixels.
    const double limit = H - 1000 * dpi / 1440;
    // The column indexes are found once here, so the row loop does no header search.
    const int cols[6] = {
        column(m, "Título do CD/DVD/VHS"),    column(m, "Artista/Elenco"), column(m, "Gênero"), column(m, "Tipo"),
        column(m, "Distribuidora/produtora"), column(m, "Direção")};
    const QString rule(110, QLatin1Char('_'));
    int pages = 1;
    double y = 0;
    // Draws the page number 400 twips above the bottom, the title, the rules and the headings,
    // then moves y below the four heading lines. `pages` must already hold the new page's number
    // when this runs.
    auto header = [&] {
        p.setFont(boldFont);
        p.drawText(QPointF(0, H - 400 * dpi / 1440 + asc), QStringLiteral("PÁGINA: ") + QString::number(pages));
        p.drawText(QPointF(29 * avg, 20 + asc), QStringLiteral("RELATÓRIO DE CD/DVD/VHS"));
        p.setFont(headFont);
        p.drawText(QPointF(0, 20 + line + asc), rule);
        p.drawText(QPointF(0, 20 + 2 * line + asc), QStringLiteral("TÍTULO DO CD/DVD"));
        p.drawText(QPointF(47 * avg, 20 + 2 * line + asc), QStringLiteral("ARTISTA/ELENCO"));
        p.drawText(QPointF(95 * avg, 20 + 2 * line + asc), QStringLiteral("GÊNERO"));
        p.drawText(QPointF(117 * avg, 20 + 2 * line + asc), QStringLiteral("TIPO"));
        p.drawText(QPointF(0, 20 + 3 * line + asc), rule);
        p.setFont(rowFont);
        y = 20 + 4 * line;
    };
    header();
    for (int r = 0; r < m.count(); ++r) {
        // The check comes before each row, so a row that starts just above the limit still draws
        // all three of its lines.
        if (y >= limit) {
            printer.newPage();
            ++pages;
            header();
        }
        p.drawText(QPointF(0, y + asc), m.text(r, cols[0]).trimmed());
        p.drawText(QPointF(43 * avg, y + asc), m.text(r, cols[1]).trimmed());
        p.drawText(QPointF(87 * avg, y + asc), m.text(r, cols[2]).trimmed());
        p.drawText(QPointF(107 * avg, y + asc), m.text(r, cols[3]).trimmed());
        p.drawText(QPointF(0, y + line + asc), QStringLiteral("Dist\\grav: ") + m.text(r, cols[4]).trimmed());
        p.drawText(QPointF(87 * avg, y + line + asc), QStringLiteral("Direção: ") + m.text(r, cols[5]).trimmed());
        p.drawText(QPointF(0, y + 2 * line + asc), QStringLiteral(" "));
        // Each item takes three lines: the main cells, the distributor and director line, and a
        // blank line.
        y += 3 * line;
    }
    // Written after the last row without a page check.
    p.drawText(QPointF(0, y + asc), QStringLiteral("Estatísticas"));
    p.end();
    // Returned so the report can compare it with the printout's own page count.
    return pages;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1)
        kRuns = std::max(1, std::atoi(argv[1]));
    // Line buffering makes each printed line appear at once, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::Folder folder;
    std::printf("filling %d items: %.0f ms\n", kItems, bench::ms([&] {
                    bench::fillMedia(folder.path, kItems, {false, true});
                }));
    modcontrole::abrirbanco();
    frmcd *w = zel::openWindow<frmcd>();
    QApplication::processEvents();
    std::printf("list rows: %d\n", w->model()->count());

    const QString ours = folder.dir.filePath("lista.pdf");
    const QString floor = folder.dir.filePath("floor.pdf");
    // Each printout opens its device through this factory, so it goes to the PDF at `ours` instead
    // of a real printer. The factory is cleared again before main returns.
    zel::printing::setDeviceFactory([&](QWidget *) { return zel::printing::openPdfDevice(ours); });

    std::vector<double> printMs, floorMs;
    std::vector<long> printPeak, floorPeak;
    int floorPages = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Both files are removed first, so each run writes a new file instead of adding to an old
        // one.
        QFile::remove(ours);
        QFile::remove(floor);
        long before = statusKb("VmRSS");
        // After the reset, VmHWM minus the resident size taken just before gives the peak memory
        // this run adds.
        resetPeak();
        bool printed = false;
        printMs.push_back(bench::ms([&] {
            printed = zel::printing::imprimirLista(w, w->findChild<QTreeView *>("lstlista"),
                                                   w->findChild<QLabel *>("lbltotal"), zel::printing::ListKind::Media);
        }));
        printPeak.push_back(statusKb("VmHWM") - before);
        // A failed printout is reported, but its time is still kept in the figures.
        if (!printed)
            std::printf("printout failed\n");

        before = statusKb("VmRSS");
        resetPeak();
        // The floor draws the same model rows that the printout read.
        floorMs.push_back(bench::ms([&] { floorPages = bareDraw(*w->model(), floor); }));
        floorPeak.push_back(statusKb("VmHWM") - before);
    }
    const double t = bench::medianOf(printMs), f = bench::medianOf(floorMs);
    std::printf("\n%-34s %10s %10s %7s %8s\n", "operation", "print ms", "floor ms", "ratio", "target");
    std::printf("%-34s %10.0f %10.0f %7.2f %8s\n", "media list, 100,000 rows, to PDF", t, f, t / f, "<= 1.5");
    // modimpressao::pagina is read after the last run, as the printout's page count.
    std::printf("pages: printout %d, floor %d; PDF sizes %.1f MB and %.1f MB\n", int(modimpressao::pagina), floorPages,
                QFileInfo(ours).size() / 1048576.0, QFileInfo(floor).size() / 1048576.0);
    // After sorting, the middle element is the median: with 3 runs that is index 1; with an even
    // count it is the upper of the two middle values.
    std::sort(printPeak.begin(), printPeak.end());
    std::sort(floorPeak.begin(), floorPeak.end());
    std::printf(
        "peak memory added (median): printout %.1f MB, floor %.1f MB (list of %d rows in memory: not counted)\n",
        printPeak[printPeak.size() / 2] / 1024.0, floorPeak[floorPeak.size() / 2] / 1024.0, kItems);
    zel::printing::setDeviceFactory({});
    return 0;
}
