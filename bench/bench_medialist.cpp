// The media list with 100,000 items in cadcd: opening frmcd, changing the
// ordering and each keystroke of the filter, side by side with the bare
// query that feeds each (the same statement stepped to its end, every cell read).
#include "common/catalogue.h"
#include "benchsupport.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "media/cadcd.h"
#include "media/frmcd.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 5;

// The statement the list runs, stepped to its end with every listed cell read.
int bare(const zel::catalogue::OrderOption &order, const char *column = nullptr, const QString &pattern = {})
{
    const auto &table = zel::media::cadcd();
    return bench::bareList(table, table.loadSql(order, column), column ? &pattern : nullptr);
}

void type(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder;
    const QString path = folder.path;
    std::printf("filling %d items: %.0f ms\n", kItems, bench::ms([&] { bench::fillMedia(path, kItems); }));
    modcontrole::abrirbanco();  // the key derivation of the first open is not the list's cost

    const auto options = zel::media::orderOptions();
    std::printf("\n%-28s %10s %10s %7s %8s\n", "operation", "list ms", "query ms", "ratio", "rows");

    // Opening: the window is created, loads the list and shows it; closed again between runs.
    frmcd *w = nullptr;
    // Each timed run is followed by the bare query, so both see the same load of the machine.
    std::vector<double> opens, openBares;
    for (int run = 0; run < kRuns; ++run) {
        opens.push_back(bench::ms([&] {
            if (w) {
                w->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            w = zel::openWindow<frmcd>();
            QApplication::processEvents();
        }));
        openBares.push_back(bench::ms([&] { bare(options[0]); }));
    }
    const double open = bench::medianOf(opens);
    const double openBare = bench::medianOf(openBares);
    std::printf("%-28s %10.1f %10.1f %7.2f %8d\n", "open frmcd (by data)", open, openBare, open / openBare,
                w->model()->count());

    // Reordering: each timed click changes the order, so the store is read every time.
    std::vector<std::vector<double>> reorder(options.size()), reorderBare(options.size());
    for (int run = 0; run < kRuns; ++run) {
        for (size_t i = 0; i < options.size(); ++i) {
            if (!options[i].reloads)
                continue;
            auto *button = w->findChild<QRadioButton *>(options[i].option);
            reorder[i].push_back(bench::ms([&] {
                button->click();
                QApplication::processEvents();
            }));
            reorderBare[i].push_back(bench::ms([&] { bare(options[i]); }));
        }
    }
    for (size_t i = 0; i < options.size(); ++i) {
        if (!options[i].reloads)
            continue;
        std::sort(reorder[i].begin(), reorder[i].end());
        const double list = reorder[i][reorder[i].size() / 2];
        const double query = bench::medianOf(reorderBare[i]);
        std::printf("%-28s %10.1f %10.1f %7.2f %8d\n", (std::string("order by ") + options[i].column).c_str(), list,
                    query, list / query, w->model()->count());
    }
    w->findChild<QRadioButton *>("optdata")->click();

    auto *filter = w->findChild<QLineEdit *>("txtFiltro");
    auto *column = w->findChild<QComboBox *>("cboLocalizar");
    struct Typing {
        const char *column, *sqlColumn, *text;
    };
    const Typing typings[] = {
        {"Artista", "artista", "Robeca"}, {"Título", "titulo", "Título Ma"}, {"Artista", "artista", "%"}};
    double worst = 0;
    for (const Typing &t : typings) {
        column->setCurrentText(QString::fromUtf8(t.column));
        filter->clear();
        QApplication::processEvents();
        std::printf("\nfilter on %s, typing \"%s\" key by key (ordered by data):\n", t.column, t.text);
        const QString text = QString::fromUtf8(t.text);
        for (int i = 0; i < text.size(); ++i) {
            const double list = bench::ms([&] {
                type(filter, text.mid(i, 1));
                QApplication::processEvents();
            });
            const int rows = w->model()->count();
            const bool memory = w->lastLoadFromMemory();
            const QString typed = text.left(i + 1);
            const double query = bench::medianMs(kRuns, [&] { bare(options[0], t.sqlColumn, typed + "%"); });
            worst = std::max(worst, list);
            std::printf("%-28s %10.1f %10.1f %7.2f %8d %s\n", ("  \"" + typed + "\"").toUtf8().constData(), list, query,
                        list / query, rows, memory ? "(narrowed the previous read)" : "(read the store)");
        }
    }
    // Backspace back to the empty filter, and a change made by another connection between two keys.
    std::printf("\nbackspace key by key from \"Título Ma\" (filter on Título):\n");
    column->setCurrentText(QStringLiteral("Título"));
    filter->setText(QStringLiteral("Título Ma"));
    QApplication::processEvents();
    while (!filter->text().isEmpty()) {
        const double list = bench::ms([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(filter, &press);
            QApplication::processEvents();
        });
        worst = std::max(worst, list);
        std::printf("%-28s %10.1f %10s %7s %8d %s\n", ("  \"" + filter->text() + "\"").toUtf8().constData(), list, "",
                    "", w->model()->count(),
                    w->lastLoadFromMemory() ? "(narrowed the previous read)" : "(read the store)");
    }
    {
        zel::Connection other;
        other.open(path, zel::databaseKey());
        zel::Statement(other, "update cadcd set titulo = 'Outro' where \"código\" = 5").run();
    }
    const double changed = bench::ms([&] {
        type(filter, QStringLiteral("T"));
        QApplication::processEvents();
    });
    std::printf("%-28s %10.1f %10s %7s %8d %s\n", "  \"T\" after another change", changed, "", "", w->model()->count(),
                w->lastLoadFromMemory() ? "(narrowed the previous read)" : "(read the store)");

    // Narrowing keys repeated: the first key after the store was read (it indexes the filtered column) and the
    // one after it, medians, each beside the bare statement of its text.
    {
        column->setCurrentText(QStringLiteral("Artista"));
        std::vector<double> first, second, firstBare, secondBare, firstKey, secondKey;
        for (int run = 0; run < kRuns; ++run) {
            {
                // A change made elsewhere: the cleared filter reads the store again.
                zel::Connection other;
                other.open(path, zel::databaseKey());
                zel::Statement(other, "update cadcd set comentario = comentario where \"código\" = 5").run();
            }
            filter->clear();
            QApplication::processEvents();
            first.push_back(bench::ms([&] {
                firstKey.push_back(bench::ms([&] { type(filter, QStringLiteral("R")); }));
                QApplication::processEvents();
            }));
            firstBare.push_back(bench::ms([&] { bare(options[0], "artista", QStringLiteral("R%")); }));
            second.push_back(bench::ms([&] {
                secondKey.push_back(bench::ms([&] { type(filter, QStringLiteral("o")); }));
                QApplication::processEvents();
            }));
            secondBare.push_back(bench::ms([&] { bare(options[0], "artista", QStringLiteral("Ro%")); }));
        }
        const double f = bench::medianOf(first), fb = bench::medianOf(firstBare);
        const double n = bench::medianOf(second), nb = bench::medianOf(secondBare);
        std::printf("\nnarrowing keys \"R\", \"o\" on Artista from an empty filter, medians of %d:\n", kRuns);
        std::printf("%-28s %10.1f %10.1f %7.2f %8d\n", "  first key after a read", f, fb, f / fb, w->model()->count());
        std::printf("%-28s %10.1f %10.1f %7.2f %8d\n", "  next key", n, nb, n / nb, w->model()->count());
        // The key itself (the list rebuilt) apart from the painting of the window that follows.
        std::printf("%-28s %10.1f %10s %7s  then painted in %.1f ms\n", "  first key, list rebuilt",
                    bench::medianOf(firstKey), "", "", f - bench::medianOf(firstKey));
        std::printf("%-28s %10.1f %10s %7s  then painted in %.1f ms\n", "  next key, list rebuilt",
                    bench::medianOf(secondKey), "", "", n - bench::medianOf(secondKey));
    }

    std::printf("\nslowest keystroke: %.1f ms (target: under 100 ms)\n", worst);
    return 0;
}
