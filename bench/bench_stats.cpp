// The statistics windows on a large catalogue: 100,000 items and 100,000 books
// with 5,000 names in each of the seven lookup lists, and 1,000,000 catalogued
// files. Each category statistic (frmestcd, frmestlivro) is timed side by side
// with its bare grouped statement, stepped to its end; the file statistics
// (frmestcddvd, opened anew so that it computes) with the same figures in one
// plain SQL aggregate statement, with a bare scan of the two columns it reads,
// and against the one-second floor. Wall-clock and processor times are both
// shown: on a shared machine the processor times compare fairly.
#include "benchsupport.h"
#include "common/windows.h"
#include "common/listmodel.h"
#include "reports/estatisticas.h"
#include "reports/frmestcd.h"
#include "reports/frmestcddvd.h"
#include "reports/frmestlivro.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr int kNames = 5000;
constexpr int kFiles = 1000000;
constexpr int kFilesPerDisc = 500;
constexpr int kRuns = 5;

// Name n of a list, as the lookup window stores it; items carry it trimmed plus one blank, some in capitals.
QString listName(int n) { return bench::name(n) + " " + bench::name(n / 7 + 11) + " " + QString::number(n); }

void fill(const QString &path)
{
    zel::Connection c;
    c.open(path, zel::databaseKey());
    zel::Transaction t(c);
    for (const char *table : {"cdartista (artista)", "cddist (dist)", "cdgenero (genero)", "cddiretor (diretor)",
                              "livautor (autor)", "liveditora (editora)", "livgenero (genero)"}) {
        zel::Statement st(c, (std::string("insert into ") + table + " values (?)").c_str());
        for (int n = 0; n < kNames; ++n) {
            st.bind(1, listName(n));
            st.run();
            st.reset();
        }
    }
    // Most items carry a listed name (a tenth in capitals); some carry a name no list has.
    auto value = [](unsigned r, int shift) {
        const int n = int((r >> shift) % unsigned(kNames + kNames / 10));
        const QString v = listName(n) + " ";
        return r % 10 == 0 ? v.toUpper() : v;
    };
    zel::Statement items(c, "insert into cadcd (numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
                            "classificacao, idioma, ano, duracao, dist, comentario) "
                            "values ('1 ', '2024-01-01', ?, ?, 'CD', 'MÚSICA', ?, ?, ' ', ' ', ' ', ' ', ?, ' ')");
    zel::Statement books(c, "insert into livros (data, isbn, titulo, autor, editora, genero, idioma, paginas, ano, "
                            "comentarios) values ('2024-01-01', ' ', ?, ?, ?, ?, ' ', ' ', ' ', ' ')");
    for (int i = 0; i < kItems; ++i) {
        const unsigned r = unsigned(i) * 2654435761u;
        items.bindAll(QStringLiteral("Título %1").arg(i), value(r, 0), value(r, 3), value(r, 6), value(r, 9));
        items.run();
        items.reset();
        books.bindAll(QStringLiteral("Livro %1").arg(i), value(r, 1), value(r, 4), value(r, 7));
        books.run();
        books.reset();
    }
    static const char *const types[] = {"Arquivo MP3", "Arquivo JPG", "Arquivo TXT", "Arquivo DLL", "Arquivo TML",
                                        "Arquivo PNG", "Arquivo AVI", "Arquivo EXE", "Arquivo PDF", "Arquivo INI",
                                        "Arquivo ZIP", "Arquivo DOC", "Arquivo WMA", "Arquivo GIF", "Arquivo DAT"};
    zel::Statement files(c, "insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, "
                            "tipodados, comentarios) values (?, ?, ?, '0,12 MB', '2024-01-01', ?, 'Backup', '')");
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("arquivo%1.x").arg(i);
        files.bindAll(name, QStringLiteral("Disco de backup %1").arg(i / kFilesPerDisc), "D:\\pasta\\" + name,
                      types[(unsigned(i) * 2654435761u >> 8) % 15]);
        files.run();
        files.reset();
    }
    t.commit();
}

// A statement stepped to its end with every column of each row read: the baseline.
int bare(const char *sql)
{
    modcontrole::abrirbanco();
    zel::Statement st(zel::conexao(), sql);
    int rows = 0;
    volatile qint64 sink = 0;
    while (st.next()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            int n = 0;
            st.utf8(c, &n);
            sink = sink + n;
        }
        ++rows;
    }
    return rows;
}

// Wall-clock and processor time of one run, in milliseconds. The processor time is what tells the
// figures apart on a machine shared with other work.
struct Timing {
    double wall = 0, cpu = 0;
};

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Timing timed(const std::function<void()> &f)
{
    const double c0 = cpuNow();
    Timing t;
    t.wall = bench::ms(f);
    t.cpu = cpuNow() - c0;
    return t;
}

Timing median(const std::vector<Timing> &runs)
{
    std::vector<double> wall, cpu;
    for (const Timing &t : runs) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    return {bench::medianOf(wall), bench::medianOf(cpu)};
}

void report(const char *what, const Timing &w, const Timing &q, int rows, const char *floor)
{
    std::printf("%-22s %9.1f %9.1f %6.2f   %9.1f %9.1f %6.2f %8d   %s\n", what, w.wall, q.wall, w.wall / q.wall, w.cpu,
                q.cpu, w.cpu / q.cpu, rows, floor);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder;
    std::printf("filling %d items, %d books, %d names per list, %d files: %.0f ms\n", kItems, kItems, kNames, kFiles,
                bench::ms([&] { fill(folder.path); }));
    if (qEnvironmentVariableIsSet("ZELMORA_BENCH_KEEP"))  // a copy of the catalogue to study by hand
        QFile::copy(folder.path, qEnvironmentVariable("ZELMORA_BENCH_KEEP"));
    modcontrole::abrirbanco();  // the key derivation of the first open is not the statistics' cost

    std::printf("\n%-22s %9s %9s %6s   %9s %9s %6s %8s   floor\n", "statistic", "window", "query", "ratio", "win cpu",
                "qry cpu", "ratio", "rows");
    std::printf("%-22s %9s %9s %6s   %9s %9s %6s\n", "", "wall ms", "wall ms", "", "ms", "ms", "");
    for (const zel::reports::CategoryEntry &e : zel::reports::categoryEntries()) {
        zel::reports::CategoryWindow *w = e.books ? static_cast<zel::reports::CategoryWindow *>(
                                                        zel::openWindow<frmestlivro>())
                                                  : zel::openWindow<frmestcd>();
        const std::string sql = zel::reports::categoryCountSql(e);
        bare(sql.c_str());  // warm the cache
        std::vector<Timing> shown, queried;
        for (int run = 0; run < kRuns; ++run) {
            shown.push_back(timed([&] {
                w->mostrar(e);
                QApplication::processEvents();
            }));
            queried.push_back(timed([&] { bare(sql.c_str()); }));
        }
        report(e.menu, median(shown), median(queried), w->model()->count(), "ratio <= 1.50");
    }

    // The file statistics against the same figures in plain SQL, and a bare scan of the two columns as the floor.
    frmestcddvd *w = nullptr;
    std::vector<Timing> shown, queried, scanned;
    const char *scan = "select count(*), sum(length(titulocd)), sum(length(tipomidia)) from arquivos";
    bare(scan);
    for (int run = 0; run < kRuns; ++run) {
        shown.push_back(timed([&] {
            if (w) {
                w->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            w = frmestcddvd::abrir();
            QApplication::processEvents();
        }));
        queried.push_back(timed([&] { bare(zel::reports::fileFiguresSqlOnly()); }));
        scanned.push_back(timed([&] { bare(scan); }));
    }
    report("mnuestarquivos", median(shown), median(queried), kFiles, "ratio <= 1.50, window < 1000 ms");
    report("  vs bare scan", median(shown), median(scanned), kFiles, "(floor: reading the two columns)");
    std::printf("  %s, %s, %s, %s\n", qPrintable(w->lblcdsarq->text()), qPrintable(w->lblcontarquivos->text()),
                qPrintable(w->lblaudioarq->text()), qPrintable(w->lbltamanhobd->text()));
    return 0;
}
