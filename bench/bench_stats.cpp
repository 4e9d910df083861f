// The statistics windows on a large catalogue: 100,000 items and 100,000 books
// with 5,000 names in each of the seven lookup lists, and 1,000,000 catalogued
// files. Each category statistic (frmestcd, frmestlivro) is timed side by side
// with its bare grouped statement, stepped to its end; the file statistics
// (frmestcddvd, opened anew so that it computes) with its bare aggregate
// statement and against the one-second floor.
#include "benchsupport.h"
#include "common/windows.h"
#include "common/listmodel.h"
#include "reports/estatisticas.h"
#include "reports/frmestcd.h"
#include "reports/frmestcddvd.h"
#include "reports/frmestlivro.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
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

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder;
    std::printf("filling %d items, %d books, %d names per list, %d files: %.0f ms\n", kItems, kItems, kNames, kFiles,
                bench::ms([&] { fill(folder.path); }));
    modcontrole::abrirbanco();  // the key derivation of the first open is not the statistics' cost

    std::printf("\n%-22s %10s %10s %7s %8s   floor\n", "statistic", "window ms", "query ms", "ratio", "rows");
    for (const zel::reports::CategoryEntry &e : zel::reports::categoryEntries()) {
        zel::reports::CategoryWindow *w =
            e.books ? static_cast<zel::reports::CategoryWindow *>(zel::openWindow<frmestlivro>())
                    : zel::openWindow<frmestcd>();
        const std::string sql = zel::reports::categoryCountSql(e);
        bare(sql.c_str());  // warm the cache
        std::vector<double> shown, queried;
        for (int run = 0; run < kRuns; ++run) {
            shown.push_back(bench::ms([&] {
                w->mostrar(e);
                QApplication::processEvents();
            }));
            queried.push_back(bench::ms([&] { bare(sql.c_str()); }));
        }
        const double s = bench::medianOf(shown), q = bench::medianOf(queried);
        std::printf("%-22s %10.1f %10.1f %7.2f %8d   ratio <= 1.50\n", e.menu, s, q, s / q, w->model()->count());
    }

    frmestcddvd *w = nullptr;
    std::vector<double> shown, queried;
    bare(zel::reports::fileFiguresSql());
    for (int run = 0; run < kRuns; ++run) {
        shown.push_back(bench::ms([&] {
            if (w) {
                w->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            w = frmestcddvd::abrir();
            QApplication::processEvents();
        }));
        queried.push_back(bench::ms([&] { bare(zel::reports::fileFiguresSql()); }));
    }
    const double s = bench::medianOf(shown), q = bench::medianOf(queried);
    std::printf("%-22s %10.1f %10.1f %7.2f %8d   ratio <= 1.50, window < 1000 ms\n", "mnuestarquivos", s, q, s / q,
                kFiles);
    std::printf("  %s, %s, %s\n", qPrintable(w->lblcdsarq->text()), qPrintable(w->lblcontarquivos->text()),
                qPrintable(w->lbltamanhobd->text()));
    return 0;
}
