#include "reports/c_relatorios.h"

#include "common/listmodel.h"
#include "reports/htmloutput.h"

#include <QHeaderView>
#include <QTreeView>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using zel::ListModel;
using zel::reports::HtmlOutput;

namespace {

// The first cell of a row always ends in "&nbsp;"; a further one only when it holds text.
void writeCell(HtmlOutput &out, std::string_view text, bool first)
{
    if (text.empty() && !first) {
        out.line("<td nowrap>&nbsp;</td>");
        return;
    }
    out.markup("<td nowrap>").text(text).line("&nbsp;</td>");
}

// Reads the cells of a row as the list shows them: straight from the packed rows of a ListModel
// (dates in the short format, each distinct one converted once), through data() for any other model.
class RowReader {
public:
    RowReader(const QAbstractItemModel &model, const std::vector<int> &columns)
        : m_model(model), m_list(qobject_cast<const ListModel *>(&model)), m_columns(columns)
    {
        m_cells.resize(columns.size());
    }

    const std::vector<std::string_view> &read(int row)
    {
        if (m_list)
            readPacked(row);
        else
            readData(row);
        return m_cells;
    }

private:
    void readPacked(int row)
    {
        m_split.clear();
        std::string_view packed = m_list->rowUtf8(row);
        for (;;) {
            const size_t end = packed.find('\0');
            m_split.push_back(packed.substr(0, end));
            if (end == std::string_view::npos)
                break;
            packed.remove_prefix(end + 1);
        }
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int c = m_columns[i];
            const std::string_view stored = size_t(c) < m_split.size() ? m_split[size_t(c)] : std::string_view();
            m_cells[i] = m_list->isDateColumn(c) && !stored.empty() ? shownDate(row, c, stored) : stored;
        }
    }

    std::string_view shownDate(int row, int column, std::string_view stored)
    {
        // An ISO date (yyyy-MM-dd) is looked up by its number, anything else by its text.
        if (const uint32_t day = isoDay(stored)) {
            auto found = m_days.find(day);
            if (found == m_days.end())
                found = m_days.emplace(day, m_list->text(row, column).toStdString()).first;
            return found->second;
        }
        auto it = m_dates.find(std::string(stored));
        if (it == m_dates.end())
            it = m_dates.emplace(std::string(stored), m_list->text(row, column).toStdString()).first;
        return it->second;
    }

    // yyyyMMdd of an ISO date; 0 for any other text.
    static uint32_t isoDay(std::string_view s)
    {
        if (s.size() != 10 || s[4] != '-' || s[7] != '-')
            return 0;
        uint32_t n = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            const unsigned d = static_cast<unsigned char>(s[size_t(i)]) - unsigned('0');
            if (d > 9)
                return 0;
            n = n * 10 + d;
        }
        return n;
    }

    void readData(int row)
    {
        m_owned.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_owned[i] = m_model.index(row, m_columns[i]).data(Qt::DisplayRole).toString().toStdString();
            m_cells[i] = m_owned[i];
        }
    }

    const QAbstractItemModel &m_model;
    const ListModel *m_list;
    const std::vector<int> &m_columns;
    std::vector<std::string_view> m_cells;
    std::vector<std::string_view> m_split;
    std::vector<std::string> m_owned;
    std::unordered_map<uint32_t, std::string> m_days;
    std::unordered_map<std::string, std::string> m_dates;
};

}  // namespace

void c_relatorios::Progresbar(QProgressBar *bar)
{
    m_bar = bar;
    if (bar)
        bar->setRange(0, 100);
}

void c_relatorios::Exportar_listaparaHTML(const QTreeView *list, HtmlOutput &out)
{
    const QAbstractItemModel *model = list ? list->model() : nullptr;
    if (!model)
        return;
    const int rows = model->rowCount();
    if (rows == 0)
        return;

    // Columns in the order the list shows them (the user may have dragged a header).
    std::vector<int> columns;
    const QHeaderView *header = list->header();
    for (int v = 0; v < model->columnCount(); ++v)
        columns.push_back(header ? header->logicalIndex(v) : v);

    out.line("<table border='2' align='center'>").endLine();
    out.line("<tr>");
    for (int c : columns)
        out.markup("<TH nowrap bgcolor='#FFFFCC'>")
            .text(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
            .line("</th>");
    out.line("</tr>");

    RowReader reader(*model, columns);
    int shown = -1;
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string_view> &cells = reader.read(r);
        out.line("<tr>");
        for (size_t i = 0; i < cells.size(); ++i)
            writeCell(out, cells[i], i == 0);
        out.line("</tr>");
        if (m_bar) {
            // The bar moves in whole percents; it repaints only when the percent changes.
            const int percent = int(double(r + 1) / double(rows) * 100.0);
            if (percent != shown) {
                m_bar->setValue(percent);
                shown = percent;
            }
        }
    }
    out.line("</table>");
    if (m_bar)
        m_bar->setValue(0);
}
