// "Salvar em HTML" of the media list with 100,000 items: the whole command (scripted dialog, page written
// through QSaveFile, bar driven), side by side with writing the same bytes with one buffered write.
// QSaveFile syncs the file to disk when it commits (a save must not leave half a page behind), so the command
// is measured against the same bytes written with one buffered write through QSaveFile; the plain buffered
// write (no sync) is set beside the page written alone, which shows what the encoding itself costs.
// "bench_htmllist page" writes the page alone many times and gives its processor time (for a profiler).
#include "benchsupport.h"
#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "media/frmcd.h"
#include "output/c_relatorios.h"
#include "output/salvarhtml.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 9;

// Answers the save dialog with the bench's file and the question with No.
class SaveTo final : public zel::Dialogs {
public:
    explicit SaveTo(QString path) : m_path(std::move(path)) {}
    void message(QWidget *, zel::MsgIcon, const QString &, const QString &text) override
    {
        std::printf("unexpected message: %s\n", text.toUtf8().constData());
    }
    bool question(QWidget *, const QString &, const QString &) override { return false; }
    QString input(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return m_path; }

private:
    QString m_path;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder;
    std::printf("filling %d items: %.0f ms\n", kItems, bench::ms([&] {
                    bench::fillMedia(folder.path, kItems, {true, false});
                }));

    const QString page = folder.dir.filePath("lista.html");
    const QString copy = folder.dir.filePath("copia.html");
    SaveTo dialogs(page);
    zel::setDialogs(&dialogs);

    frmcd *w = zel::openWindow<frmcd>();
    QApplication::processEvents();
    auto *save = w->findChild<QPushButton *>("mnusalvarhtml");

    // Each run of the command is followed by the floors, so all see the same load of the machine. Each writes
    // a new file (the old one removed before the clock starts), as the command does through QSaveFile: the
    // cost of truncating the last run's 50 MB is no part of either.
    std::vector<double> saves, plainPages, writes, syncedWrites;
    const auto *list = w->findChild<QTreeView *>("lstlista");
    c_relatorios exporter;
    // The same page written by the same code into a plain file: the command without QSaveFile's sync.
    const auto writePlainPage = [&] {
        QFile out(copy);
        out.open(QIODevice::WriteOnly);
        zel::reports::writeListPage(out, zel::reports::mediaListPage(), list, exporter);
        out.close();
    };
    if (argc > 1 && std::strcmp(argv[1], "page") == 0) {
        // The page alone, many times (for a profiler): its processor time.
        std::vector<double> cpu;
        for (int run = 0; run < 40; ++run) {
            QFile::remove(copy);
            cpu.push_back(bench::processCpuMs(writePlainPage));
        }
        std::printf("processor time: the page alone, median of %zu runs: %.1f ms\n", cpu.size(), bench::medianOf(cpu));
        zel::setDialogs(nullptr);
        return 0;
    }
    QByteArray bytes;
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(page);
        saves.push_back(bench::ms([&] { save->click(); }));
        QFile::remove(copy);
        plainPages.push_back(bench::ms(writePlainPage));
        QFile in(page);
        in.open(QIODevice::ReadOnly);
        bytes = in.readAll();
        QFile::remove(copy);
        writes.push_back(bench::ms([&] {
            QFile out(copy);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.close();
        }));
        QFile::remove(copy);
        syncedWrites.push_back(bench::ms([&] {
            QSaveFile out(copy);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        }));
    }
    // On a shared machine the fastest run is the one least disturbed by others; both are shown.
    const auto fastest = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("\nfastest runs: command %.1f ms, page alone %.1f ms, buffered write %.1f ms, synced write %.1f ms"
                " (ratios %.2f and %.2f to the buffered write)\n",
                fastest(saves), fastest(plainPages), fastest(writes), fastest(syncedWrites),
                fastest(saves) / fastest(writes), fastest(plainPages) / fastest(writes));
    const double saved = bench::medianOf(saves);
    const double plain = bench::medianOf(plainPages);
    const double floor = bench::medianOf(writes);
    const double synced = bench::medianOf(syncedWrites);
    std::printf("\nmedia list of %d rows, page of %.1f MB (median of %d runs)\n", w->model()->count(),
                bytes.size() / 1e6, kRuns);
    std::printf("%-44s %9.1f ms\n", "Salvar em HTML (whole command)", saved);
    std::printf("%-44s %9.1f ms   ratio %.2f (the command syncs, this floor does not)\n",
                "floor: same bytes, one buffered write", floor, saved / floor);
    std::printf("%-44s %9.1f ms   ratio %.2f (target: within 2x; both sync)\n",
                "floor: same bytes, one write + QSaveFile sync", synced, saved / synced);
    std::printf("%-44s %9.1f ms   ratio %.2f to the buffered write (for reference: the encoding's own cost)\n",
                "the page alone, into a plain file (no sync)", plain, plain / floor);

    // Processor time alone, of every thread (the page's pieces are written on a thread of their own; the machine
    // is shared; wall times above include waiting for it and for the disk). The sync is work of the processor
    // too (the kernel writes the pages out in the syncing thread), so the command is set beside the synced
    // write, and the page alone beside the plain buffered write.
    std::vector<double> cpuSaves, cpuSynced, cpuPages, cpuWrites;
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(page);
        cpuSaves.push_back(bench::processCpuMs([&] { save->click(); }));
        QFile::remove(copy);
        cpuSynced.push_back(bench::processCpuMs([&] {
            QSaveFile out(copy);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        }));
        QFile::remove(copy);
        cpuPages.push_back(bench::processCpuMs(writePlainPage));
        QFile::remove(copy);
        cpuWrites.push_back(bench::processCpuMs([&] {
            QFile out(copy);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.close();
        }));
    }
    const double cpuSave = bench::medianOf(cpuSaves);
    const double cpuSync = bench::medianOf(cpuSynced);
    const double cpuPage = bench::medianOf(cpuPages);
    const double cpuWrite = bench::medianOf(cpuWrites);
    std::printf("%-44s %9.1f ms\n", "processor time: Salvar em HTML", cpuSave);
    std::printf("%-44s %9.1f ms   ratio %.2f\n", "processor time: one write + QSaveFile sync", cpuSync,
                cpuSave / cpuSync);
    std::printf("%-44s %9.1f ms\n", "processor time: the page alone (no sync)", cpuPage);
    std::printf("%-44s %9.1f ms   ratio %.2f\n", "processor time: one buffered write", cpuWrite, cpuPage / cpuWrite);
    std::printf("%-44s %9.1f ms   ratio %.2f (for reference)\n", "processor time: command / buffered write", cpuSave,
                cpuSave / cpuWrite);
    zel::setDialogs(nullptr);
    return 0;
}
