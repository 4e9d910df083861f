// The report windows with 100,000 items in cadcd: the general media report
// (Geral) and a personalised report with the three name filters and a date
// range, each beside its bare statement stepped to its end with every listed
// cell read, in the same run.
#include "benchsupport.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "reports/frmrelatorio.h"
#include "reports/relatorio.h"

#include <QApplication>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 5;

using zel::reports::Filters;
using zel::reports::Kind;

// The report's statement, bound as the report binds it, stepped to its end with every listed cell read.
int bare(const Filters &filters)
{
    modcontrole::abrirbanco();
    zel::Statement st(zel::conexao(), zel::reports::reportSql(Kind::Media, filters).c_str());
    int i = 0;
    if (filters.byDate) {
        st.bind(++i, filters.from);
        st.bind(++i, filters.to);
    }
    for (const Filters::Name &n : filters.names)
        st.bind(++i, QLatin1Char('%') + n.text + QLatin1Char('%'));
    std::vector<int> cols;
    for (const char *c : zel::reports::columns(Kind::Media))
        cols.push_back(st.column(c));
    int rows = 0;
    volatile size_t bytes = 0;
    while (st.next()) {
        for (int c : cols) {
            int n = 0;
            st.utf8(c, &n);
            bytes = bytes + size_t(n);
        }
        ++rows;
    }
    return rows;
}

void report(const char *what, double bareMs, double windowMs, int rows)
{
    std::printf("%-58s bare %8.1f ms  window %8.1f ms  ratio %.2fx (floor 1.50x)  %d rows\n", what, bareMs, windowMs,
                windowMs / bareMs, rows);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::Folder folder;
    bench::fillMedia(folder.path, kItems);
    modcontrole::abrirbanco();

    // The general report: "select * from cadcd", no filter.
    {
        int bareRows = 0;
        zel::reports::geral(Kind::Media);  // creates the window once
        const double b = bench::medianMs(kRuns, [&] { bareRows = bare({}); });
        const double w = bench::medianMs(kRuns, [] { zel::reports::geral(Kind::Media); });
        const int rows = zel::existingWindow<fmrretcd>()->model()->count();
        if (rows != bareRows)
            std::printf("row counts differ: %d and %d\n", rows, bareRows);
        report("Geral, 100,000 items", b, w, rows);
    }

    // A personalised report: a date range and the three name filters.
    {
        Filters f;
        f.byDate = true;
        f.from = QDate(2002, 1, 1);
        f.to = QDate(2020, 12, 31);
        f.names = {{"artista", QStringLiteral("a")}, {"dist", QStringLiteral("E")}, {"genero", QStringLiteral("o")}};
        int bareRows = 0;
        const double b = bench::medianMs(kRuns, [&] { bareRows = bare(f); });
        const double w = bench::medianMs(kRuns, [&] { zel::reports::personalizado(Kind::Media, f, nullptr); });
        const int rows = zel::existingWindow<fmrretcd>()->model()->count();
        if (rows != bareRows)
            std::printf("row counts differ: %d and %d\n", rows, bareRows);
        report("Personalizado, date range + artist, distributor, genre", b, w, rows);
    }
    return 0;
}
