// The disc window's file-list exports with a disc of 100,000 files: the HTML page and the text file
// written through QSaveFile, each beside writing the same bytes through QSaveFile directly; and the
// disc-list printout to PDF beside drawing the same texts at the same places on the same PDF device.
// The files are timed on the clock and in processor time of this thread (what the work itself costs,
// whatever else the shared machine runs). "bench_fileexports files" leaves the printout out.
#include "benchsupport.h"
#include "common/listmodel.h"
#include "discs/store/discstore.h"
#include "discs/store/fileexports.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kFiles = 100000;
constexpr int kRuns = 3;  // the printout
constexpr int kFileRuns = 9;  // the HTML page and the text files

void fill(zel::ListModel &m, bool odd)
{
    zel::RowBatch rows;
    rows.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        // One name in a hundred holds mark-up, and (for the page) characters outside Windows-1252.
        QString name = bench::name(i % 7919) + QString::number(i) + QStringLiteral(".mp3");
        if (i % 100 == 0)
            name += odd ? QStringLiteral(" <a & b> 千と千尋") : QStringLiteral(" <a & b> ação");
        rows.add(name);
        rows.add(QStringLiteral("Disco de músicas 7"));
        rows.add(QStringLiteral("cópias de segurança"));
        rows.add(QStringLiteral("Músicas"));
        rows.add(QStringLiteral("Arquivo MP3"));
        rows.add(QStringLiteral("/media/cdrom/pasta ") + QString::number(i / 50) + "/" + name);
        rows.add(QStringLiteral("3,20 MB"));
        rows.add(QStringLiteral("2011-05-02"));
        rows.endRow();
    }
    m.append(std::move(rows));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void report(const char *what, const std::vector<double> &ours, const std::vector<double> &floor)
{
    const double a = bench::medianOf(ours), b = bench::medianOf(floor);
    std::printf("%-34s %9.1f ms   floor %9.1f ms   ratio %.2f (limit 2.00)\n", what, a, b, a / b);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder(false);
    using zel::discs::FileList;

    zel::ListModel odd(zel::discs::fileListHeaders());
    zel::ListModel plain(zel::discs::fileListHeaders());
    fill(odd, true);
    fill(plain, false);
    const QString file = folder.dir.filePath("lista");
    const QString copy = folder.dir.filePath("copia");

    struct Case {
        const char *name;
        zel::ListModel *model;
        bool html;
    };
    const Case cases[] = {{"HTML page (1% CJK, mark-up)", &odd, true},
                          {"text file, Windows-1252", &plain, false},
                          {"text file, UTF-8 fallback", &odd, false}};
    for (const Case &c : cases) {
        const auto ours = [&] {
            QSaveFile out(file);
            out.open(QIODevice::WriteOnly);
            if (c.html)
                zel::discs::writeFileListHtml(out, *c.model, FileList::Disc);
            else
                zel::discs::writeFileListText(out, *c.model, FileList::Disc, QDateTime::currentDateTime());
            out.commit();
        };
        QByteArray bytes;
        const auto floor = [&] {
            QSaveFile out(copy);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        };
        std::vector<double> oursMs, floorMs, oursCpu, floorCpu;
        for (int run = 0; run < kFileRuns; ++run) {
            oursMs.push_back(bench::ms(ours));
            bytes = readAll(file);
            floorMs.push_back(bench::ms(floor));
            oursCpu.push_back(bench::processCpuMs(ours));
            floorCpu.push_back(bench::processCpuMs(floor));
        }
        report(c.name, oursMs, floorMs);
        report("  processor time", oursCpu, floorCpu);
    }
    if (argc > 1 && std::strcmp(argv[1], "files") == 0)
        return 0;

    // The printout: recorded once to learn what is drawn where, then timed to PDF beside replaying the record.
    zel::printing::Recording rec;
    const QString pdf = folder.dir.filePath("lista.pdf");
    const QString pdfCopy = folder.dir.filePath("copia.pdf");
    std::vector<double> ours, floor;
    for (int run = 0; run < kRuns; ++run) {
        rec = {};
        zel::printing::setDeviceFactory([&](QWidget *) { return zel::printing::openPdfDevice(pdf); });
        ours.push_back(bench::ms([&] {
            zel::printing::runPrintout(nullptr, [&](zel::printing::PrintDevice &p) {
                zel::discs::printFileList(p, plain, FileList::Disc,
                                          QStringLiteral("Este cd/dvd possuí 100000 arquivos."));
            });
        }));
        {
            auto probe = zel::printing::openPdfDevice(pdfCopy);
            const double w = probe->width(), h = probe->height();
            const int dpi = probe->dpi();
            probe->abort();
            probe.reset();
            zel::printing::setDeviceFactory([&, w, h, dpi](QWidget *) {
                return std::unique_ptr<zel::printing::PrintDevice>(
                    std::make_unique<zel::printing::RecordingDevice>(&rec, w, h, dpi));
            });
            zel::printing::runPrintout(nullptr, [&](zel::printing::PrintDevice &p) {
                zel::discs::printFileList(p, plain, FileList::Disc,
                                          QStringLiteral("Este cd/dvd possuí 100000 arquivos."));
            });
        }
        floor.push_back(bench::ms([&] {
            auto p = zel::printing::openPdfDevice(pdfCopy);
            int page = 1;
            for (const zel::printing::PrintedText &t : rec.texts) {
                while (page < t.page) {
                    p->newPage();
                    ++page;
                }
                p->setFontName(t.face);
                p->setFontSize(t.size);
                p->setBold(t.bold);
                p->setX(t.x);
                p->setY(t.y);
                p->print(t.text);
            }
            p->endDoc();
        }));
    }
    zel::printing::setDeviceFactory({});
    std::printf("printout: %zu texts on %d pages\n", rec.texts.size(), rec.pages);
    report("printout to PDF", ours, floor);
    return 0;
}
