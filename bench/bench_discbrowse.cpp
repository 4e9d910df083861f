// Browsing a catalogue of 1,000,000 files on 1,000 discs (or as many files as
// the first argument says, e.g. 3000000; the second is the number of warm runs),
// each operation side by side with the bare query that feeds it: "Lista de
// CD/DVD", a click on a disc of 5,000 files, "Localizar" by part of a name (few
// and many results) and "Exibir Tudo" of every row, with the longest time the
// window went without handling events and the memory it took.
// Each operation is timed from the click to the list laid out and painted (the events it left pending run). Its
// first run is cold (the connection opened again, so its page cache is empty, and
// the system's file cache dropped when the benchmark may: run it as root), then
// the median of the warm runs; the bare query is opened and run the same way.
// "Exibir Tudo" also gives the time from the click to its first rows painted, and the end adds "ADICIONAR
// CD/DVD" of one more disc of 1,000 files and "Remover" of that disc, each beside the bare statements that
// write the same rows in one transaction and delete them.
#include "benchsupport.h"
#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discs/scan/drives.h"
#include "discs/ui/frmcontrolemidia.h"
#include "windowbench.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTableView>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <vector>
#include <functional>

namespace {

using bench::bareOnce;
using bench::dropCaches;
using bench::QuietDialogs;
using bench::statusKb;
using bench::timed;
using bench::Timed;

// The one drive a new disc is included from.
class BrowseDrives final : public zel::discs::Drives {
public:
    explicit BrowseDrives(QString root) : m_root(std::move(root)) {}
    QList<zel::discs::Drive> volumes() override { return {{m_root, QStringLiteral("NOVO"), true}}; }
    QString systemRoot() override { return QStringLiteral("/nonexistent"); }

private:
    QString m_root;
};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::Folder folder;
    const QString path = folder.path;

    // "Disco 0000" holds 5,000 files, the others about 996 each. A catalogue made once is kept (ten million
    // rows take minutes to write) in ZEL_BENCH_CACHE (/var/tmp/zelmora-bench) and copied for each run.
    QElapsedTimer clock;
    clock.start();
    const QString cacheFolder = qEnvironmentVariable("ZEL_BENCH_CACHE", QStringLiteral("/var/tmp/zelmora-bench"));
    const QString cached = cacheFolder + QStringLiteral("/discbrowse-%1.mde").arg(files);
    if (QFile::exists(cached)) {
        QFile::remove(path);
        if (!QFile::copy(cached, path)) {
            std::printf("the kept catalogue %s cannot be copied\n", qPrintable(cached));
            return 1;
        }
    } else {
        bench::fillDiscFiles(path, files);
        QDir().mkpath(cacheFolder);
        QFile::copy(path, cached);
    }
    std::printf("catalogue: %d rows written in %.1f s; file %.0f MB; %d warm runs; load average %s\n", files,
                clock.nsecsElapsed() / 1e9, QFile(path).size() / 1048576.0, runs,
                [] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    f.open(QIODevice::ReadOnly);
                    return f.readAll().trimmed();
                }()
                    .constData());

    // The file just written is read once through, so the first operation measured does not pay alone for
    // bringing it into the system's cache (when that cache cannot be dropped, every cold run finds it there).
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        while (!f.read(1 << 20).isEmpty()) {}
    }
    QuietDialogs dialogs;
    zel::setDialogs(&dialogs);
    auto *w = zel::openWindow<frmcontrolemidia>();
    auto *cmdlistam = w->findChild<QPushButton *>("cmdlistam");
    auto *lstcds = w->findChild<QListWidget *>("lstcds");
    auto *txtlnome = w->findChild<QLineEdit *>("txtlnome");
    auto *cmdlocalizar = w->findChild<QPushButton *>("cmdlocalizar");
    auto *cmdlexibirtudo = w->findChild<QPushButton *>("cmdlexibirtudo");
    QApplication::processEvents();
    modcontrole::abrirbanco();
    long rows = 0;
    auto report = [](const char *what, const char *how, const Timed &ours, double bareSeconds, long n) {
        std::printf("%-32s %-5s ours %7.4f s | bare query %7.4f s | %5.2fx | rows %7ld | longest freeze %.3f s | "
                    "resident %ld MB\n",
                    what, how, ours.seconds, bareSeconds, ours.seconds / bareSeconds, n, ours.longestFreeze,
                    statusKb("VmRSS:") / 1024);
    };
    // The list laid out and painted: what the user sees. The events pending after the operation run (twice:
    // a layout may ask for one more paint), which lays out the list and paints what changed. A forced repaint
    // of the whole window is timed apart, for reference: it paints every control again, changed or not.
    auto shown = [] {
        QApplication::processEvents();
        QApplication::processEvents();
    };
    // An operation's cold run, then the median of its warm runs, each beside the bare query run the same way.
    auto measure = [&](const char *what, const std::function<void()> &prepare, const std::function<void()> &operation,
                       const std::function<long()> &listed, const char *sql, const QStringList &values) {
        // ZEL_BENCH_ONLY=text runs only the operations whose name holds the text (for profiling one of them).
        if (const char *only = std::getenv("ZEL_BENCH_ONLY"); only && !std::strstr(what, only))
            return;
        bool dropped = dropCaches();
        prepare();
        const Timed cold = timed([&] {
            operation();
            shown();
        });
        const long n = listed();
        dropped = dropCaches() && dropped;
        const double coldBare = bareOnce(sql, values, &rows);
        report(what, dropped ? "cold" : "cold*", cold, coldBare, n);
        std::vector<double> ours, bare, freezes, oursCpu, bareCpu, repaints;
        for (int i = 0; i < runs; ++i) {
            prepare();
            const Timed t = timed([&] {
                operation();
                shown();
            });
            ours.push_back(t.seconds);
            freezes.push_back(t.longestFreeze);
            oursCpu.push_back(t.cpuMs);
            repaints.push_back(bench::clockMs(CLOCK_MONOTONIC, [w] { w->repaint(); }));
            double seconds = 0;
            bareCpu.push_back(bench::processCpuMs([&] { seconds = bareOnce(sql, values, &rows); }));
            bare.push_back(seconds);
        }
        Timed warm;
        warm.seconds = bench::medianOf(ours);
        warm.longestFreeze = bench::medianOf(freezes);
        report(what, "warm", warm, bench::medianOf(bare), listed());
        std::printf("%-32s       processor time ours %.1f ms | bare query %.1f ms | %5.2fx; a forced repaint of the "
                    "whole window after it %.1f ms\n",
                    "", bench::medianOf(oursCpu), bench::medianOf(bareCpu),
                    bench::medianOf(oursCpu) / bench::medianOf(bareCpu), bench::medianOf(repaints));
    };

    // Lista de CD/DVD.
    measure(
        "Lista de CD/DVD", [] {}, [&] { cmdlistam->click(); }, [&] { return long(lstcds->count()); },
        // The plain DISTINCT statement, which reads every entry of the title index.
        "SELECT DISTINCT titulocd FROM arquivos order by titulocd collate ptbr", {});

    // A click on the disc of 5,000 files.
    // Each run first shows another disc (untimed): a click on the disc already shown lists nothing again.
    const auto clickDisc = [&](int row) {
        lstcds->setCurrentRow(row);
        Q_EMIT lstcds->itemClicked(lstcds->item(row));
    };
    measure(
        "click on a disc of 5,000 files",
        [&] {
            clickDisc(1);
            shown();
        },
        [&] { clickDisc(0); }, [&] { return long(w->discFilesModel()->count()); },
        "select * from arquivos where titulocd = ?", {"Disco 0000"});

    // Localizar by part of a name; the bare query has the one condition.
    w->carregarloc();
    for (const char *word : {"raro", "mp3"}) {
        measure(
            qstrcmp(word, "raro") == 0 ? "Localizar, few results" : "Localizar, many results",
            [&] { txtlnome->setText(QString::fromLatin1(word)); }, [&] { cmdlocalizar->click(); },
            [&] { return long(w->searchModel()->count()); }, "SELECT * FROM arquivos WHERE nomearq like ?",
            {QStringLiteral("%%1%").arg(QLatin1String(word))});
    }

    // Exibir Tudo, and when its list first paints rows with their cells once the click came (the list is shown
    // while the rest is read): its first row's cells read, as the paint would, the paint itself not timed.
    auto *found = w->findChild<QTableView *>("lstlocalizar");
    QElapsedTimer clicked;
    std::vector<double> firstRows;
    bool waitingForRows = false;
    bench::PaintWatch watch([&] {
        if (waitingForRows && w->searchModel()->count() > 0 && !w->searchModel()->text(0, 0).isEmpty()) {
            waitingForRows = false;
            firstRows.push_back(clicked.nsecsElapsed() / 1e9);
        }
    });
    found->viewport()->installEventFilter(&watch);
    // The engine's page cache, apart from the rest of what the process holds.
    // (SQLCipher is loaded by the program as it opens the catalogue: its own sqlite3_db_status is asked for.)
    const auto cacheKb = [] {
        void *loaded = ::dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_NOLOAD);
        using DbStatus = int (*)(sqlite3 *, int, int *, int *, int);
        const auto status = loaded ? reinterpret_cast<DbStatus>(::dlsym(loaded, "sqlite3_db_status")) : nullptr;
        int used = 0, highest = 0;
        if (status)
            status(zel::conexao().handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        if (loaded)
            ::dlclose(loaded);
        return long(used / 1024);
    };
    const long before = statusKb("VmRSS:"), cacheBefore = cacheKb();
    measure(
        "Exibir Tudo",
        [&] {
            // "Limpar" first, so each run shows its rows anew.
            w->findChild<QPushButton *>("cmdllimpar")->click();
            shown();
        },
        [&] {
            waitingForRows = true;
            clicked.start();
            cmdlexibirtudo->click();
        },
        [&] { return long(w->searchModel()->count()); }, "SELECT * FROM arquivos", {});
    found->viewport()->removeEventFilter(&watch);
    if (!firstRows.empty()) {
        const double cold = firstRows.front();
        firstRows.erase(firstRows.begin());
        std::printf("%-32s first rows painted: cold %.4f s, warm median %.4f s (target 0.5 s)\n", "Exibir Tudo", cold,
                    firstRows.empty() ? 0.0 : bench::medianOf(firstRows));
    }
    const long after = statusKb("VmRSS:"), cacheAfter = cacheKb();
    std::printf("memory: resident %ld MB before Exibir Tudo, %ld MB after; peak %ld MB; the engine's page cache %ld MB "
                "before, %ld MB after; beyond it %ld MB before, %ld MB after\n",
                before / 1024, after / 1024, statusKb("VmHWM:") / 1024, cacheBefore / 1024, cacheAfter / 1024,
                (before - cacheBefore) / 1024, (after - cacheAfter) / 1024);

    // Dragging the scroll bar of the full list to places all over it: each place's rows read and painted,
    // beside the bare statement that reads a page of rows there.
    if (const char *only = std::getenv("ZEL_BENCH_ONLY"); !only || std::strstr("Exibir Tudo scroll", only)) {
        auto *list = w->findChild<QTableView *>("lstlocalizar");
        QScrollBar *bar = list->verticalScrollBar();
        QRandomGenerator random(42);
        std::vector<double> drags, pages;
        for (int i = 0; i < 40; ++i) {
            const int to = int(random.bounded(bar->maximum() + 1));
            drags.push_back(bench::ms([&] {
                bar->setValue(to);
                shown();
            }));
            const qint64 first = random.bounded(qint64(files));
            pages.push_back(bench::ms([&] {
                zel::Statement st(zel::conexao(), "SELECT * FROM arquivos WHERE rowid BETWEEN ? AND ?");
                st.bind(1, first).bind(2, first + 255);
                while (st.next()) {}
            }));
        }
        std::sort(drags.begin(), drags.end());
        std::printf("%-32s drag to 40 places: median %.1f ms, slowest %.1f ms | bare page of 256 rows median %.1f ms "
                    "| resident %ld MB\n",
                    "Exibir Tudo, scroll", bench::medianOf(drags), drags.back(), bench::medianOf(pages),
                    statusKb("VmRSS:") / 1024);
    }
    // One more disc of 1,000 files included, then removed: neither should grow with the catalogue.
    if (const char *only = std::getenv("ZEL_BENCH_ONLY"); !only || std::strstr("ADICIONAR Remover", only)) {
        const QString root = QDir(folder.dir.path()).filePath(QStringLiteral("disco novo"));
        for (int i = 0; i < 1000; ++i) {
            const QString sub = QStringLiteral("%1/pasta %2").arg(root).arg(i / 100);
            QDir().mkpath(sub);
            QFile f(QStringLiteral("%1/arquivo novo %2.mp3").arg(sub).arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(i % 7, 'x'));
        }
        BrowseDrives drives(root);
        zel::discs::setDrives(&drives);
        dialogs.yes = true;
        auto *cmdincluirm = w->findChild<QPushButton *>("cmdincluirm");
        auto *txtititulo = w->findChild<QLineEdit *>("txtititulo");
        auto *cmdiinluir = w->findChild<QPushButton *>("cmdiinluir");
        auto *cmdcremover = w->findChild<QPushButton *>("cmdcremover");
        std::vector<double> includes, removals, bareIncludes, bareRemovals;
        for (int run = 0; run <= runs; ++run) {
            const QString title = QStringLiteral("Disco novo %1").arg(run);
            // The bare statements: the same 1,000 rows written in one transaction, then deleted by title.
            zel::Connection &c = zel::conexao();
            bareIncludes.push_back(bench::ms([&] {
                zel::Transaction t(c);
                zel::Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, "
                                     "tipodados, comentarios) VALUES (?,?,?,?,?,?,?,?)");
                for (int i = 0; i < 1000; ++i) {
                    const QString name = QStringLiteral("arquivo novo %1.mp3").arg(i);
                    st.bindAll(name, QStringLiteral("Piso"), QStringLiteral("/pasta %1/%2").arg(i / 100).arg(name),
                               QStringLiteral("0 KB"), QStringLiteral("2026-01-01"), QStringLiteral("Arquivo MP3"),
                               QStringLiteral("Misto"), QString());
                    st.run();
                    st.reset();
                }
                t.commit();
            }));
            bareRemovals.push_back(bench::ms([&] {
                zel::Statement st(c, "DELETE FROM arquivos WHERE titulocd = ?");
                st.bind(1, QStringLiteral("Piso"));
                st.run();
            }));
            cmdincluirm->click();
            shown();
            txtititulo->setText(title);
            const qsizetype told = dialogs.messages.size();
            includes.push_back(bench::ms([&] {
                cmdiinluir->click();
                shown();
            }));
            if (dialogs.messages.size() != told + 1 || !dialogs.messages.last().contains(QStringLiteral("sucesso")))
                std::printf("include %d: %s\n", run, dialogs.messages.mid(told).join(" / ").toUtf8().constData());
            cmdlistam->click();
            shown();
            const QList<QListWidgetItem *> items = lstcds->findItems(title, Qt::MatchExactly);
            if (items.size() != 1) {
                std::printf("the disc included is not listed\n");
                break;
            }
            lstcds->setCurrentItem(items.first());
            shown();
            removals.push_back(bench::ms([&] {
                cmdcremover->click();
                shown();
            }));
        }
        // The first run of each is cold (the statements and pages of the include not read before).
        std::printf("%-32s first %.1f ms, warm median %.1f ms | bare insert in one transaction %.1f ms | resident "
                    "%ld MB\n",
                    "ADICIONAR CD/DVD, 1,000 files", includes.front(),
                    bench::medianOf({includes.begin() + 1, includes.end()}),
                    bench::medianOf({bareIncludes.begin() + 1, bareIncludes.end()}), statusKb("VmRSS:") / 1024);
        std::printf("%-32s first %.1f ms, warm median %.1f ms | bare delete by title %.1f ms | resident %ld MB\n",
                    "Remover, a disc of 1,000 files", removals.front(),
                    bench::medianOf({removals.begin() + 1, removals.end()}),
                    bench::medianOf({bareRemovals.begin() + 1, bareRemovals.end()}), statusKb("VmRSS:") / 1024);
        zel::discs::setDrives(nullptr);
    }
    std::printf("(cold* : the system's file cache could not be dropped; only the connection was reopened)\n");
    if (!dialogs.messages.isEmpty())
        std::printf("messages: %s\n", dialogs.messages.join(" / ").toUtf8().constData());
    w->close();
    zel::setDialogs(nullptr);
    return 0;
}
