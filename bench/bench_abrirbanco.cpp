// Cost of abrirbanco per operation on a catalogue of 100,000 items:
// the first open (key derivation) and every later call (handle reused).
#include "benchsupport.h"
#include "data/catalog.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // The connection built below is only the filler's own; the one abrirbanco opens is reached
    // afterwards through zel::conexao().
    QCoreApplication app(argc, argv);
    bench::Folder folder;
    const QString &path = folder.path;
    {
        // The 100,000 rows go in through one transaction and one prepared statement before any
        // timing starts, so the fill never counts.
        zel::Connection c;
        c.open(path, zel::databaseKey());
        zel::Transaction t(c);
        zel::Statement st(
            c, "insert into cadcd (numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
               "classificacao, idioma, ano, duracao, dist, comentario) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (int i = 0; i < 100000; ++i) {
            // For i = 4500 the row gets number "4500 ", date 2020-01-01 plus 500 days and artist
            // "Artista 1500 ".
            st.bindAll(QString::number(i) + " ", QDate(2020, 1, 1).addDays(i % 2000), QString("Título %1").arg(i),
                       QString("Artista %1 ").arg(i % 3000), "CD", "MÚSICA", "Rock ", "Diretor ", "Livre ",
                       "Português ", "1999 ", "60 min ", "Gravadora ", "Comentário ");
            st.run();
            // Reset lets the same statement be bound again for the next row.
            st.reset();
        }
        t.commit();
    }
    QElapsedTimer timer;
    timer.start();
    modcontrole::abrirbanco();
    const double first = timer.nsecsElapsed() / 1e6;
    // The global connection's state is the only sign the open worked; without it no timings are
    // printed and the exit code is 1.
    if (!zel::conexao().isOpen()) {
        std::fprintf(stderr, "catalogue did not open\n");
        return 1;
    }
    const int calls = 10000;
    timer.restart();
    for (int i = 0; i < calls; ++i)
        modcontrole::abrirbanco();
    // Nanoseconds over 1e3 give microseconds, then divided across the 10,000 calls.
    const double later = timer.nsecsElapsed() / 1e3 / calls;
    timer.restart();
    // A separate connection on the same file and key, so the open and key cost is seen without
    // abrirbanco around it.
    zel::Connection fresh;
    fresh.open(path, zel::databaseKey());
    const double bare = timer.nsecsElapsed() / 1e6;
    std::printf("abrirbanco, first call (key derivation): %.1f ms\n", first);
    std::printf("abrirbanco, later calls: %.1f us per call (%d calls)\n", later, calls);
    std::printf("bare open of a new connection with the key, for comparison: %.1f ms\n", bare);
    return 0;
}
