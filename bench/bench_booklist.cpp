// The book list with 100,000 books: opening frmlivros and changing the
// ordering, side by side with the bare query that feeds each (the same
// statement stepped to its end, every listed cell read).
#include "common/catalogue.h"
#include "benchsupport.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "books/frmlivros.h"
#include "books/livros.h"
#include "data/catalog.h"
#include "data/settings.h"

#include <QApplication>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kBooks = 100000;
// Each timing below is the median of this many runs.
constexpr int kRuns = 5;

// Writes every book through its own connection in one transaction, rebinding one statement per
// row.
void fill(const QString &path)
{
    zel::Connection c;
    c.open(path, zel::databaseKey());
    zel::Transaction t(c);
    zel::Statement st(c, "insert into livros (data, isbn, titulo, autor, editora, genero, idioma, paginas, ano, "
                         "comentarios) values (?,?,?,?,?,?,?,?,?,?)");
    const char *idiomas[] = {"Português ", "Inglês ", "Francês ", "Espanhol "};
    for (int i = 0; i < kBooks; ++i) {
        // Scatters i so the columns do not follow insertion order; the unsigned product wraps
        // modulo 2^32. For i = 1, r = 2654435761 % 1000003 = 427799, giving ISBN "978-000427799 "
        // and a date 4799 days after 2000-01-01.
        const int r = int((i * 2654435761u) % 1000003u);
        // Books with r ending in 0, one in ten, get a blank ISBN.
        const QString isbn = r % 10 == 0 ? QStringLiteral(" ")
                                         : QStringLiteral("978-%1 ").arg(r, 9, 10, QLatin1Char('0'));
        st.bindAll(QDate(2000, 1, 1).addDays(r % 9000), isbn,
                   bench::name(r % 7919) + " " + bench::name(r % 401) + " " + QString::number(i),
                   bench::name(r % 3001) + " " + bench::name(r % 101) + " ", bench::name(r % 211) + " ",
                   bench::name(r % 61) + " ", idiomas[r % 4], QString::number(50 + r % 900) + " ",
                   QString::number(1900 + r % 120) + " ",
                   QStringLiteral("Comentário sobre o livro ") + QString::number(i) + " ");
        st.run();
        st.reset();
    }
    t.commit();
}

// Runs the very SQL the list loads for this order; the count it returns is not used by the
// callers.
int bare(const zel::catalogue::OrderOption &order)
{
    return bench::bareList(zel::books::livros(), zel::books::livros().loadSql(order));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder;
    const QString path = folder.path;
    std::printf("filling %d books: %.0f ms\n", kBooks, bench::ms([&] { fill(path); }));
    modcontrole::abrirbanco();  // the key derivation of the first open is not the list's cost

    const auto options = zel::books::orderOptions();
    std::printf("\n%-28s %10s %10s %7s %8s\n", "operation", "list ms", "query ms", "ratio", "rows");

    frmlivros *w = nullptr;
    // Each timed run is followed by the bare query, so both see the same load of the machine.
    std::vector<double> opens, openBares;
    for (int run = 0; run < kRuns; ++run) {
        opens.push_back(bench::ms([&] {
            // The earlier window is closed and any deletion it deferred runs inside the timed run,
            // so every run opens a fresh window.
            if (w) {
                w->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            w = zel::openWindow<frmlivros>();
            // Lets the work queued by opening the window run before the clock stops.
            QApplication::processEvents();
        }));
        openBares.push_back(bench::ms([&] { bare(options[0]); }));
    }
    const double open = bench::medianOf(opens);
    const double openBare = bench::medianOf(openBares);
    // The row count comes from the window of the last run; a ratio above 1 means the window costs
    // more than its query alone.
    std::printf("%-28s %10.1f %10.1f %7.2f %8d\n", "open frmlivros (by data)", open, openBare, open / openBare,
                w->model()->count());

    std::vector<std::vector<double>> reorder(options.size()), reorderBare(options.size());
    for (int run = 0; run < kRuns; ++run) {
        // With 4 options, i runs 1 to 4 and k takes 1, 2, 3, 0.
        for (size_t i = 1; i <= options.size(); ++i) {
            const size_t k = i % options.size();  // data last, so every click changes the order
            // The radio button is found by the option's object name.
            auto *button = w->findChild<QRadioButton *>(options[k].option);
            reorder[k].push_back(bench::ms([&] {
                button->click();
                QApplication::processEvents();
            }));
            reorderBare[k].push_back(bench::ms([&] { bare(options[k]); }));
        }
    }
    for (size_t i = 0; i < options.size(); ++i) {
        const double list = bench::medianOf(reorder[i]);
        const double query = bench::medianOf(reorderBare[i]);
        // The row count is the model's count after the last click, so it is the same on every
        // line.
        std::printf("%-28s %10.1f %10.1f %7.2f %8d\n", (std::string("order by ") + options[i].column).c_str(), list,
                    query, list / query, w->model()->count());
    }
    return 0;
}
