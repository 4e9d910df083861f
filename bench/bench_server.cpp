// The disc catalogue on a PostgreSQL server beside the same catalogue in a file: 1,000,000 files on 1,000
// discs (or as many as the first argument says; the second is the number of warm runs), generated as
// bench_discbrowse makes them, written to a file and copied to the server with zel::copyCatalogue (the
// copy is timed: a million rows from a file to a server), then VACUUM ANALYZE on the server.
// The window is driven by its controls, the settings pointing the program at one catalogue then the other:
// "Localizar" by a rare part of a name (few results), by two letters (no trigram to help) and by a common
// extension (many results); "Lista de CD/DVD"; a click on a disc of 5,000 files; "Exibir Tudo" with the
// memory it takes. Each is timed from the click to the list painted, its first run cold (on the server:
// the server restarted, so its buffers are empty, and the system's file cache dropped when the benchmark
// may, as root; the program's connection opened again on both) then the median of the warm runs, beside
// the bare statement run the same way (on the server through libpq, every row's text read).
// Then a disc of 100,000 files stored through zel::discs::storeDisc with the hooks the window gives it,
// against a bare COPY of the same rows in one transaction (rolled back), and the same on the file.
//
// The server: a throwaway cluster of tests/support/pgcluster.sh, stopped when the benchmark ends however it
// ends; or, with ZELMORA_BENCH_SERVER set to the address of a database on a running server
// (postgresql:///postgres?host=/run/postgresql&user=zelmora), a database of the benchmark's own made
// there and dropped at the end (no restart then: its cold runs only open the connection again).
#include "benchsupport.h"
#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/pump.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/catalogcopy.h"
#include "data/copyin.h"
#include "data/serverdialect.h"
#include "data/settings.h"
#include "discs/store/discstore.h"
#include "discs/store/discwrite.h"
#include "discs/ui/frmcontrolemidia.h"
#include "windowbench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <map>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef ZELMORA_SOURCE_DIR
#error "ZELMORA_SOURCE_DIR names the source tree (bench/CMakeLists.txt)"
#endif

namespace {

using bench::bareOnce;
using bench::QuietDialogs;
using bench::statusKb;
using bench::timed;
using bench::Timed;

const char kClusterScript[] = ZELMORA_SOURCE_DIR "/tests/support/pgcluster.sh";

// Starts the peak resident memory (VmHWM) again from what is resident now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5\n");
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().trimmed();
}

// Runs the cluster script; false when it failed (its output then printed).
bool clusterScript(const char *action, const QString &state)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("sh"), {QString::fromUtf8(kClusterScript), QString::fromLatin1(action), state});
    p.waitForFinished(-1);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    std::printf("pgcluster.sh %s failed: %s\n", action, p.readAll().constData());
    return false;
}

// Stops the cluster of the state file when this process ends, however it ends (an exception, a crash, a
// kill): a child process waits on a pipe whose only writing end this process holds, and runs the stop
// once the pipe closes. Made before any thread starts.
void guardCluster(const QByteArray &state)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) != 0) {}
        ::execl("/bin/sh", "sh", kClusterScript, "stop", state.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    // Not inherited: the server started from here must not keep the pipe open.
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// The server the benchmark measures: its own cluster or a database on a server it was given.
struct Server {
    QString state;  // the cluster's state file (own cluster only)
    QString clusterDir;  // its folder (socket, data)
    QString admin;  // address of a database to make the benchmark's own from
    QString location;  // the benchmark's catalogue
    QByteArray database;
    bool ownCluster = false;
    bool started = false;

    ~Server() { stop(); }

    void stop()
    {
        if (!started)
            return;
        started = false;
        zel::conexao().close();
        if (ownCluster) {
            if (clusterScript("stop", state))
                std::printf("server: the benchmark's cluster stopped\n");
            return;
        }
        try {
            zel::Connection c;
            c.open(admin, {});
            c.exec(("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)").constData());
            std::printf("server: database %s dropped\n", database.constData());
        } catch (const zel::DbError &e) {
            std::printf("server: database %s could not be dropped: %s\n", database.constData(),
                        e.description().toUtf8().constData());
        }
    }

    // Stops and starts the server again (its buffers empty); false when it is not ours to restart.
    bool restart()
    {
        if (!ownCluster)
            return false;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1); "
                                "if [ \"$(id -u)\" -eq 0 ]; then run='runuser -u postgres --'; else run=; fi; "
                                "$run \"$bin/pg_ctl\" -D \"$1/data\" -m fast -w restart -l \"$1/server.log\""),
                 QStringLiteral("sh"), clusterDir});
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::printf("restart failed: %s\n", p.readAll().constData());
            return false;
        }
        return true;
    }
};

void setUp(Server &s)
{
    s.database = "zb_" + QByteArray::number(QCoreApplication::applicationPid());
    const QString given = qEnvironmentVariable("ZELMORA_BENCH_SERVER");
    if (given.isEmpty()) {
        s.ownCluster = true;
        if (!clusterScript("start", s.state))
            throw std::runtime_error("the cluster did not start");
        s.started = true;
        QFile f(s.state);
        f.open(QIODevice::ReadOnly);
        s.clusterDir = QString::fromUtf8(f.readAll()).trimmed();
        QFile port(s.clusterDir + QStringLiteral("/port"));
        port.open(QIODevice::ReadOnly);
        s.admin = QStringLiteral("postgresql:///postgres?host=") + s.clusterDir +
                  QStringLiteral("&port=%1&user=zelmora").arg(QString::fromLatin1(port.readAll().trimmed()));
    } else {
        s.admin = given;
    }
    QUrl url(s.admin);
    url.setPath(QStringLiteral("/") + QString::fromLatin1(s.database));
    s.location = url.toString();
    zel::Connection c;
    c.open(s.admin, {});
    // The collation the catalogue needs, as the README makes the database (the name is the benchmark's own).
    c.exec(("CREATE DATABASE " + s.database +
            " LOCALE_PROVIDER icu ICU_LOCALE 'pt-BR' LOCALE 'C.UTF-8' TEMPLATE template0")
               .constData());
    s.started = true;
    zel::createCatalogue(s.location, {});
}

bool dropSystemCache()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    const bool dropped = drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
    drop.close();
    return dropped;
}

// What the report's last lines compare.
struct Figures {
    double coldOurs = 0, coldBare = 0, warmOurs = 0, warmBare = 0;
    long rows = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    // The cluster's state file, named now: the guard that stops the cluster must exist before any thread.
    const QByteArray stateFile = "/tmp/zelmora-bench-server." + QByteArray::number(::getpid());
    if (qEnvironmentVariableIsEmpty("ZELMORA_BENCH_SERVER"))
        guardCluster(stateFile);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::Folder folder;
    const QString filePath = folder.path;
    Server server;
    server.state = QString::fromLatin1(stateFile);
    QuietDialogs dialogs;
    int status = 0;
    try {
        std::printf("load average at start: %s\n", loadAverage().constData());
        QElapsedTimer clock;
        clock.start();
        bench::fillDiscFiles(filePath, files);
        std::printf("catalogue file: %d rows written in %.1f s; %.0f MB; %d warm runs\n", files,
                    clock.nsecsElapsed() / 1e9, QFile(filePath).size() / 1048576.0, runs);

        setUp(server);
        std::printf("server: %s (%s)\n", zel::locationForDisplay(server.location).toUtf8().constData(),
                    server.ownCluster ? "the benchmark's own cluster: fsync off, shared_buffers as initdb sets"
                                      : "given by ZELMORA_BENCH_SERVER");

        // The whole catalogue from the file to the server, as zelmora-cli copiar does it.
        clock.restart();
        const zel::TableCounts copied = zel::copyCatalogue(filePath, server.location);
        const double copySeconds = clock.nsecsElapsed() / 1e9;
        std::printf("copy file -> server (zel::copyCatalogue): %lld rows in %.1f s (%.0f rows/s); load average %s\n",
                    static_cast<long long>(copied[2]), copySeconds, double(copied[2]) / copySeconds,
                    loadAverage().constData());
        {
            zel::Connection c;
            c.open(server.location, {});
            // Before any ANALYZE (autovacuum may not have come by yet): what a copied catalogue's first search
            // costs.
            zel::Statement st(c, "SELECT * FROM arquivos WHERE nomearq like ? ORDER BY rowid");
            st.bind(1, QStringLiteral("%relatorio-raro%"));
            long n = 0;
            const double before = bench::ms([&] {
                while (st.next())
                    ++n;
            });
            clock.restart();
            c.exec("VACUUM ANALYZE");
            std::printf("bare rare search before ANALYZE %.1f ms (%ld rows); VACUUM ANALYZE %.1f s\n", before, n,
                        clock.nsecsElapsed() / 1e9);
            zel::Statement size(c, "SELECT pg_database_size(current_database()), pg_total_relation_size('arquivos'), "
                                   "pg_relation_size('arquivos'), current_setting('shared_buffers')");
            size.next();
            std::printf("server database %.0f MB; arquivos %.0f MB with its indexes (%.0f MB without); "
                        "shared_buffers %s\n",
                        size.integer(0) / 1048576.0, size.integer(1) / 1048576.0, size.integer(2) / 1048576.0,
                        size.text(3).toUtf8().constData());
            // The same statement on a connection opened for it (as the window's search opens one): what a new
            // server session costs before its first rows (the session starting, its caches filling).
            std::vector<double> fresh, connectOnly;
            for (int i = 0; i < 5; ++i) {
                fresh.push_back(bench::ms([&] {
                    zel::Connection o;
                    o.open(server.location, {});
                    zel::Statement again(o, "SELECT * FROM arquivos WHERE nomearq like ? ORDER BY rowid");
                    again.bind(1, QStringLiteral("%relatorio-raro%"));
                    while (again.next()) {}
                }));
                connectOnly.push_back(bench::ms([&] {
                    zel::Connection o;
                    o.open(server.location, {});
                }));
            }
            std::printf("bare rare search on a connection opened for it: median %.1f ms (opening the connection "
                        "alone %.1f ms)\n",
                        bench::medianOf(fresh), bench::medianOf(connectOnly));
            zel::Statement plan(c, "EXPLAIN (ANALYZE, BUFFERS) SELECT * FROM arquivos WHERE nomearq like ? "
                                   "ORDER BY rowid");
            plan.bind(1, QStringLiteral("%relatorio-raro%"));
            std::printf("plan of the bare rare search:\n");
            while (plan.next())
                std::printf("    %s\n", plan.text(0).toUtf8().constData());
        }

        {
            QFile f(filePath);
            f.open(QIODevice::ReadOnly);
            while (!f.read(1 << 20).isEmpty()) {}
        }
        zel::setDialogs(&dialogs);
        QPointer<frmcontrolemidia> w = zel::openWindow<frmcontrolemidia>();
        auto *cmdlistam = w->findChild<QPushButton *>("cmdlistam");
        auto *lstcds = w->findChild<QListWidget *>("lstcds");
        auto *txtlnome = w->findChild<QLineEdit *>("txtlnome");
        auto *cmdlocalizar = w->findChild<QPushButton *>("cmdlocalizar");
        auto *cmdlexibirtudo = w->findChild<QPushButton *>("cmdlexibirtudo");
        QApplication::processEvents();

        struct Side {
            const char *name;
            QString location;
            bool onServer;
        };
        const Side sides[] = {{"server", server.location, true}, {"file", filePath, false}};
        // Points the program at one catalogue (the setting a person changes in "Trabalhar em rede").
        auto use = [&](const Side &side) {
            zel::settings::setValue(QString::fromLatin1(zel::settings::kEmRede),
                                    side.onServer ? QStringLiteral("1") : QStringLiteral("0"));
            zel::settings::setValue(QString::fromLatin1(zel::settings::kRedeLocal), side.location);
            modcontrole::abrirbanco();
            if (!zel::conexao().isOpen() || zel::conexao().isServer() != side.onServer)
                throw std::runtime_error(std::string("the catalogue did not open: ") + side.name);
        };
        // Cold: the program's connection opened again (its cache empty, its freed memory given back), the
        // server restarted (its buffers empty) and the system's file cache dropped, where allowed.
        auto makeCold = [&](const Side &side) {
            zel::conexao().close();
            ::malloc_trim(0);
            bool cold = true;
            if (side.onServer)
                cold = server.restart();
            cold = dropSystemCache() && cold;
            modcontrole::abrirbanco();
            return cold;
        };
        auto shown = [] {
            QApplication::processEvents();
            QApplication::processEvents();
        };
        auto report = [](const char *what, const char *side, const char *how, const Timed &ours, double bare, long n) {
            std::printf("%-30s %-6s %-5s ours %8.4f s | bare statement %8.4f s | %6.2fx | rows %7ld | longest "
                        "freeze %.3f s\n",
                        what, side, how, ours.seconds, bare, ours.seconds / bare, n, ours.longestFreeze);
        };
        std::map<std::string, Figures> figures;  // "operation/side"
        long rows = 0;
        // One operation on both catalogues: the cold run, then the median of the warm runs, each beside the
        // bare statement run the same way.
        auto measure = [&](const char *what, const std::function<void()> &prepare,
                           const std::function<void()> &operation, const std::function<long()> &listed, const char *sql,
                           const QStringList &values) {
            if (const char *only = std::getenv("ZEL_BENCH_ONLY"); only && !std::strstr(what, only))
                return;
            Figures both[2];
            for (int s = 0; s < 2; ++s) {
                const Side &side = sides[s];
                use(side);
                Figures &f = both[s];
                bool cold = makeCold(side);
                prepare();
                const Timed c = timed([&] {
                    operation();
                    shown();
                });
                f.rows = listed();
                cold = makeCold(side) && cold;
                f.coldOurs = c.seconds;
                f.coldBare = bareOnce(sql, values, &rows);
                report(what, side.name, cold ? "cold" : "cold*", c, f.coldBare, f.rows);
                std::vector<double> ours, bare, freezes, oursCpu, bareCpu;
                for (int i = 0; i < runs; ++i) {
                    prepare();
                    const Timed t = timed([&] {
                        operation();
                        shown();
                    });
                    ours.push_back(t.seconds);
                    freezes.push_back(t.longestFreeze);
                    oursCpu.push_back(t.cpuMs);
                    double seconds = 0;
                    bareCpu.push_back(bench::processCpuMs([&] { seconds = bareOnce(sql, values, &rows); }));
                    bare.push_back(seconds);
                }
                Timed warm;
                warm.seconds = f.warmOurs = bench::medianOf(ours);
                warm.longestFreeze = bench::medianOf(freezes);
                f.warmBare = bench::medianOf(bare);
                report(what, side.name, "warm", warm, f.warmBare, listed());
                std::printf("%-30s %-6s       processor time of this process: ours %.1f ms | bare statement %.1f "
                            "ms\n",
                            "", side.name, bench::medianOf(oursCpu), bench::medianOf(bareCpu));
                figures[std::string(what) + "/" + side.name] = f;
            }
            std::printf("%-30s server against file, warm: ours %.2fx | bare statement %.2fx\n", what,
                        both[0].warmOurs / both[1].warmOurs, both[0].warmBare / both[1].warmBare);
        };

        // Lista de CD/DVD.
        measure(
            "Lista de CD/DVD", [] {}, [&] { cmdlistam->click(); }, [&] { return long(lstcds->count()); },
            // Every title once, in the list's order (a server takes no DISTINCT ordered by another collation).
            "SELECT titulocd FROM arquivos GROUP BY titulocd order by titulocd collate ptbr", {});

        // A click on the disc of 5,000 files; each run first shows another disc (untimed), and the disc list
        // is the current catalogue's.
        const auto clickDisc = [&](int row) {
            lstcds->setCurrentRow(row);
            Q_EMIT lstcds->itemClicked(lstcds->item(row));
        };
        measure(
            "click on a disc of 5,000 files",
            [&] {
                if (lstcds->count() < 2) {
                    cmdlistam->click();
                    shown();
                }
                clickDisc(1);
                shown();
            },
            [&] { clickDisc(0); }, [&] { return long(w->discFilesModel()->count()); },
            "select * from arquivos where titulocd = ? order by rowid", {QStringLiteral("Disco 0000")});

        // Localizar by part of the name; the bare statement is the one condition the search puts in its own.
        w->carregarloc();
        const struct {
            const char *what;
            const char *typed;
        } searches[] = {{"Localizar relatorio-raro", "relatorio-raro"},
                        {"Localizar ro (two letters)", "ro"},
                        {"Localizar mp3 (many results)", "mp3"}};
        for (const auto &search : searches) {
            measure(
                search.what, [&] { txtlnome->setText(QString::fromUtf8(search.typed)); },
                [&] { cmdlocalizar->click(); }, [&] { return long(w->searchModel()->count()); },
                "SELECT * FROM arquivos WHERE nomearq like ? ORDER BY rowid",
                {QStringLiteral("%%1%").arg(QString::fromUtf8(search.typed))});
        }

        // Exibir Tudo, with the memory each catalogue's list takes.
        std::map<std::string, std::pair<long, long>> memory;  // resident after, peak during ours
        if (const char *only = std::getenv("ZEL_BENCH_ONLY"); !only || std::strstr("Exibir Tudo", only)) {
            for (const Side &side : sides) {
                use(side);
                txtlnome->clear();
                w->searchModel()->clear();
                ::malloc_trim(0);
                const long before = statusKb("VmRSS:");
                resetPeak();
                // When the list is first about to paint rows with their cells (they are shown while the rest is
                // read), the first row's cells read as the paint would.
                QElapsedTimer clicked;
                double firstRows = -1;
                auto *list = w->findChild<QTableView *>("lstlocalizar");
                bench::PaintWatch watch([&] {
                    if (firstRows < 0 && w->searchModel()->count() > 0 && !w->searchModel()->text(0, 0).isEmpty())
                        firstRows = clicked.nsecsElapsed() / 1e9;
                });
                list->viewport()->installEventFilter(&watch);
                const Timed t = timed([&] {
                    clicked.start();
                    cmdlexibirtudo->click();
                    shown();
                });
                list->viewport()->removeEventFilter(&watch);
                std::printf("Exibir Tudo, %-6s one run %.3f s (first rows painted at %.3f s), rows %d: resident %ld "
                            "MB before, %ld MB after; peak %ld MB during it\n",
                            side.name, t.seconds, firstRows, w->searchModel()->count(), before / 1024,
                            statusKb("VmRSS:") / 1024, statusKb("VmHWM:") / 1024);
            }
        }
        measure(
            "Exibir Tudo", [] {}, [&] { cmdlexibirtudo->click(); }, [&] { return long(w->searchModel()->count()); },
            "SELECT * FROM arquivos ORDER BY rowid", {});

        // Storing a disc of 100,000 files.
        Figures writeFigures[2];
        double openMs = 0;
        if (const char *only = std::getenv("ZEL_BENCH_ONLY"); !only || std::strstr("ADICIONAR CD/DVD", only)) {
            w->close();
            QApplication::processEvents();
            zel::ListModel disc(zel::discs::includeListHeaders());
            const char *ext[] = {".mp3", ".txt", ".jpg", ".doc", ".html", ".dll", ".zip", ".avi", ".exe", ".pdf"};
            for (int a = 0, n = 0; a < 50; ++a) {
                for (int b = 0; b < 100; ++b) {
                    for (int f = 0; f < 20; ++f, ++n) {
                        const QString name =
                            QStringLiteral("arquivo %1%2").arg(f).arg(QLatin1String(ext[(a + b + f) % 10]));
                        disc.appendTexts({name, QString::number((n % 977) * 4099) + QStringLiteral(" bytes"),
                                          QStringLiteral("Arquivo ") + name.right(3).toUpper(),
                                          QStringLiteral("/media/cdrom/Pasta %1/Sub %2/")
                                                  .arg(a, 2, 10, QLatin1Char('0'))
                                                  .arg(b, 3, 10, QLatin1Char('0')) +
                                              name});
                    }
                }
            }
            const QString title = QStringLiteral("Disco de teste do benchmark");
            const QDate today = QDate::currentDate();
            const QByteArray date = today.toString(Qt::ISODate).toLatin1();
            const int writeRuns = std::min(runs, 3);
            std::printf("ADICIONAR CD/DVD: a disc of %d files, %d runs each (the first, then the median)\n",
                        disc.count(), writeRuns);
            for (int s = 0; s < 2; ++s) {
                const Side &side = sides[s];
                use(side);
                zel::conexao().close();
                std::vector<double> ours, bare;
                for (int run = 0; run < writeRuns; ++run) {
                    // Ours: storeDisc with the window's hooks (slices of about 30 ms of work, events between
                    // them), from the call to its return; the disc then removed (untimed).
                    zel::EventPump pump;
                    int current = 0;
                    zel::discs::StoreHooks hooks;
                    hooks.progress = [&current](int i, int) { current = i; };
                    hooks.sliceDone = [&pump] { return pump.due(); };
                    hooks.committed = [&pump](int, int) { pump.run(); };
                    zel::discs::StoreResult stored;
                    ours.push_back(bench::ms([&] {
                        stored = zel::discs::storeDisc(side.location, zel::databaseKey(), disc,
                                                       {title, QStringLiteral("Misto"), QString()}, today, hooks);
                    }));
                    if (!stored.stored())
                        throw std::runtime_error("the disc was not stored: " +
                                                 zel::discs::storeFailureMessage(stored).toStdString());
                    zel::Connection c;
                    c.open(side.location, zel::databaseKey());
                    if (zel::discs::removeDisc(c, title) != disc.count())
                        throw std::runtime_error("the stored disc is not whole");
                    if (side.onServer)
                        c.exec("VACUUM arquivos");
                    // The floor: the same rows in one transaction (COPY on the server, rolled back; the file's
                    // prepared INSERT, committed and removed), on a connection already open.
                    bare.push_back(bench::ms([&] {
                        if (side.onServer) {
                            c.exec("BEGIN");
                            zel::CopyIn copy(c, "arquivos",
                                             "nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                                             "comentarios");
                            const QByteArray t = title.toUtf8();
                            for (int i = 0; i < disc.count(); ++i)
                                copy.row({disc.cellUtf8(i, zel::discs::IncName),
                                          {t.constData(), size_t(t.size())},
                                          disc.cellUtf8(i, zel::discs::IncPath),
                                          disc.cellUtf8(i, zel::discs::IncSize),
                                          {date.constData(), size_t(date.size())},
                                          disc.cellUtf8(i, zel::discs::IncType),
                                          "Misto",
                                          ""});
                            copy.finish();
                            c.exec("ROLLBACK");
                        } else {
                            zel::Transaction t(c);
                            zel::Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, "
                                                 "tipomidia, tipodados, comentarios) VALUES (?,?,?,?,?,?,?,?)");
                            auto cell = [&](int row, int column) {
                                const std::string_view v = disc.cellUtf8(row, column);
                                return QByteArray::fromRawData(v.data(), qsizetype(v.size()));
                            };
                            const QByteArray tt = title.toUtf8();
                            for (int i = 0; i < disc.count(); ++i) {
                                st.bind(1, cell(i, zel::discs::IncName)).bind(2, tt);
                                st.bind(3, cell(i, zel::discs::IncPath)).bind(4, cell(i, zel::discs::IncSize));
                                st.bind(5, date).bind(6, cell(i, zel::discs::IncType)).bind(7, "Misto").bind(8, "");
                                st.run();
                                st.reset();
                            }
                            t.commit();
                        }
                    }));
                    if (side.onServer) {
                        c.exec("VACUUM arquivos");
                    } else {
                        zel::discs::removeDisc(c, title);
                    }
                    if (side.onServer && run == 0) {
                        // What storeDisc pays before its first row: its own connection, the catalogue's check.
                        openMs = bench::ms([&] {
                            zel::Connection o;
                            zel::openCatalogue(o, side.location, {});
                        });
                    }
                }
                Figures &f = writeFigures[s];
                f.coldOurs = ours.front();
                f.coldBare = bare.front();
                f.warmOurs = bench::medianOf(ours);
                f.warmBare = bench::medianOf(bare);
                f.rows = disc.count();
                std::printf("%-30s %-6s first ours %8.4f s | bare %8.4f s | %6.2fx\n", "ADICIONAR CD/DVD 100,000",
                            side.name, f.coldOurs / 1e3, f.coldBare / 1e3, f.coldOurs / f.coldBare);
                std::printf("%-30s %-6s median ours %8.4f s | bare %8.4f s | %6.2fx (bare: %s)\n",
                            "ADICIONAR CD/DVD 100,000", side.name, f.warmOurs / 1e3, f.warmBare / 1e3,
                            f.warmOurs / f.warmBare,
                            side.onServer ? "COPY in one transaction" : "prepared INSERT in one transaction");
            }
            std::printf("%-30s server: opening its own connection and checking the catalogue %.1f ms of it\n", "",
                        openMs);
        }

        // The targets.
        std::printf("\ntargets (load average now %s):\n", loadAverage().constData());
        auto has = [&](const std::string &key) { return figures.count(key) > 0; };
        if (has("Localizar relatorio-raro/server")) {
            const Figures &f = figures["Localizar relatorio-raro/server"];
            std::printf("  Localizar by a rare part of a name, server warm: %.1f ms (target under 50 ms): %s; cold "
                        "%.1f ms; file warm %.1f ms\n",
                        f.warmOurs * 1e3, f.warmOurs < 0.050 ? "met" : "NOT met", f.coldOurs * 1e3,
                        figures["Localizar relatorio-raro/file"].warmOurs * 1e3);
        }
        if (has("Localizar ro (two letters)/server"))
            std::printf("  Localizar by two letters, server warm %.1f ms, file warm %.1f ms (no target)\n",
                        figures["Localizar ro (two letters)/server"].warmOurs * 1e3,
                        figures["Localizar ro (two letters)/file"].warmOurs * 1e3);
        for (const char *op : {"Lista de CD/DVD", "click on a disc of 5,000 files"}) {
            if (!has(std::string(op) + "/server"))
                continue;
            const double s = figures[std::string(op) + "/server"].warmOurs,
                         f = figures[std::string(op) + "/file"].warmOurs;
            std::printf("  %s, warm: server %.1f ms, file %.1f ms, %.2fx (target: no slower than the file): %s\n", op,
                        s * 1e3, f * 1e3, s / f, s <= f ? "met" : "NOT met");
        }
        if (writeFigures[0].rows > 0)
            std::printf("  ADICIONAR CD/DVD 100,000 on the server: %.2f s, %.2fx the bare COPY (target within 1.5x): "
                        "%s; the file %.2f s\n",
                        writeFigures[0].warmOurs / 1e3, writeFigures[0].warmOurs / writeFigures[0].warmBare,
                        writeFigures[0].warmOurs <= 1.5 * writeFigures[0].warmBare ? "met" : "NOT met",
                        writeFigures[1].warmOurs / 1e3);
        if (has("Exibir Tudo/server"))
            std::printf("  Exibir Tudo, warm: server %.2f s, file %.2f s, %.2fx (no target)\n",
                        figures["Exibir Tudo/server"].warmOurs, figures["Exibir Tudo/file"].warmOurs,
                        figures["Exibir Tudo/server"].warmOurs / figures["Exibir Tudo/file"].warmOurs);
        std::printf("(cold* : the system's file cache could not be dropped or the server not restarted)\n");
        if (!dialogs.messages.isEmpty())
            std::printf("messages: %s\n", dialogs.messages.join(" / ").toUtf8().constData());
        if (w)
            w->close();
    } catch (const zel::DbError &e) {
        std::printf("failed: %s (%s)\n", e.description().toUtf8().constData(), e.statement().constData());
        status = 1;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        status = 1;
    }
    zel::setDialogs(nullptr);
    server.stop();
    return status;
}
