// "Arquivos duplicados" on a catalogue of 1,000,000 files (or as many as the first argument says; the second
// is the number of warm runs): nine in ten files stand alone, the last tenth repeats names spread over the
// whole table in capitals (100,000 groups of two, their copies far apart in the table). Timed: the grouping
// alone (findDuplicates, events let run as the window lets them) and the window opened from its menu to its
// list laid out and painted, with the longest time it went without handling events, each beside the bare
// grouped statement (the engine's own GROUP BY on lower(name) and size text, ASCII folding only). The first
// run is cold (the connection reopened, the system's file cache dropped when run as root), then the median of
// the warm runs.
#include "benchsupport.h"
#include "common/listmodel.h"
#include "common/pump.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discs/store/duplicates.h"
#include "discs/ui/frmduplicados.h"
#include "windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::dropCaches;
using bench::timed;
using bench::Timed;

void fill(const QString &path, int files)
{
    zel::Connection c;
    c.open(path, zel::databaseKey());
    zel::Transaction t(c);
    zel::Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                         "comentarios) VALUES (?,?,?,?,?,?,?,?)");
    const char *ext[] = {"mp3", "txt", "jpg", "doc", "htm", "dll", "zip", "avi", "exe", "pdf"};
    const int alone = files - files / 10;
    for (int i = 0; i < files; ++i) {
        const bool copy = i >= alone;
        const int k = copy ? (i - alone) * 9 : i;
        QByteArray name = "arquivo " + QByteArray::number(k) + "." + ext[k % 10];
        if (copy)
            name = name.toUpper();
        const QByteArray title = "Disco " + QByteArray::number(i / 1000).rightJustified(4, '0');
        st.bind(1, name).bind(2, title).bind(3, "/media/cdrom/pasta " + QByteArray::number(i % 300) + "/" + name);
        st.bind(4, QByteArray::number((k % 5000) / 100.0 + 0.01, 'f', 2).replace('.', ',') + " MB");
        st.bind(5, "2020-01-01").bind(6, QByteArray("Arquivo ") + QByteArray(ext[k % 10]).toUpper());
        st.bind(7, "Backup").bind(8, "comentário do disco");
        st.run();
        st.reset();
    }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::Folder folder;
    QElapsedTimer clock;
    clock.start();
    fill(folder.path, files);
    std::printf("catalogue: %d rows written in %.1f s; file %.0f MB; %d warm runs\n", files, clock.nsecsElapsed() / 1e9,
                QFile(folder.path).size() / 1048576.0, runs);
    {
        QFile f(folder.path);
        f.open(QIODevice::ReadOnly);
        while (!f.read(1 << 20).isEmpty()) {}
    }
    bench::QuietDialogs dialogs;
    zel::setDialogs(&dialogs);
    modcontrole::abrirbanco();

    size_t groups = 0;
    const auto grouping = [&] {
        zel::EventPump pump;
        const zel::discs::Duplicates d = zel::discs::findDuplicates(zel::conexao(), [&pump] {
            pump.tick();
            return true;
        });
        groups = d.groups.size();
    };
    const auto window = [&] {
        frmduplicados *w = frmduplicados::abrir();
        QApplication::processEvents();
        QApplication::processEvents();
        groups = w ? size_t(w->model()->count()) : 0;
        if (w) {
            w->close();
            QApplication::processEvents();
        }
    };
    long keys = 0;
    const auto report = [&](const char *what, const char *how, const Timed &ours, double bare) {
        std::printf("%-28s %-5s ours %7.4f s | bare grouped statement %7.4f s | %5.2fx | %zu | %ld keys | longest "
                    "freeze %.3f s\n",
                    what, how, ours.seconds, bare, ours.seconds / bare, groups, keys, ours.longestFreeze);
    };
    for (const auto &[what, operation] : {std::pair<const char *, std::function<void()>>{"findDuplicates", grouping},
                                          {"window to its list painted", window}}) {
        bool dropped = dropCaches();
        const Timed cold = timed(operation);
        dropped = dropCaches() && dropped;
        const double coldBare = bench::bareOnce(zel::discs::duplicateKeysSql(), {}, &keys);
        report(what, dropped ? "cold" : "cold*", cold, coldBare);
        std::vector<double> ours, bare, freezes, oursCpu, bareCpu;
        for (int i = 0; i < runs; ++i) {
            const Timed t = timed(operation);
            ours.push_back(t.seconds);
            freezes.push_back(t.longestFreeze);
            oursCpu.push_back(t.cpuMs);
            double seconds = 0;
            bareCpu.push_back(
                bench::processCpuMs([&] { seconds = bench::bareOnce(zel::discs::duplicateKeysSql(), {}, &keys); }));
            bare.push_back(seconds);
        }
        Timed warm;
        warm.seconds = bench::medianOf(ours);
        warm.longestFreeze = bench::medianOf(freezes);
        report(what, "warm", warm, bench::medianOf(bare));
        std::printf("%-28s       processor time ours %.1f ms | bare %.1f ms\n", "", bench::medianOf(oursCpu),
                    bench::medianOf(bareCpu));
    }
    std::printf("memory: peak resident %ld MB\n", bench::statusKb("VmHWM:") / 1024);
    std::printf("(groups for findDuplicates, list rows for the window; cold*: the system's file cache could not "
                "be dropped)\n");
    if (!dialogs.messages.isEmpty())
        std::printf("messages: %s\n", dialogs.messages.join(" / ").toUtf8().constData());
    zel::setDialogs(nullptr);
    return 0;
}
