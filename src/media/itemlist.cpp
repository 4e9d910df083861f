#include "media/itemlist.h"

#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/textmatch.h"
#include "media/cadcd.h"

#include <algorithm>
#include <iterator>

namespace zel::media {

namespace {

int columnIndex(const char *column)
{
    const auto &cols = cadcd().listColumns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (qstrcmp(cols[i], column) == 0)
            return int(i);
    }
    return -1;
}

std::string_view cellOf(const std::string &cells, int column)
{
    std::string_view s = cells;
    for (int i = 0; i < column; ++i) {
        const size_t end = s.find('\0');
        if (end == std::string_view::npos)
            return {};
        s.remove_prefix(end + 1);
    }
    return s.substr(0, s.find('\0'));
}

}  // namespace

ItemList::Stamp ItemList::stamp()
{
    Connection &c = conexao();
    Stamp s;
    s.connection = c.generation();
    // Commits of other connections, this program's or another's, change the data version;
    // this connection's own writes are counted by total_changes().
    Statement version(c, "PRAGMA data_version");
    if (version.next())
        s.dataVersion = version.integer(0);
    Statement own(c, "select total_changes()");
    if (own.next())
        s.ownChanges = own.integer(0);
    return s;
}

int ItemList::load(ListModel &model, const catalogue::OrderOption &order, const char *filterColumn,
                   const QString &text)
{
    m_fromMemory = false;
    m_last.valid = false;
    const char *column = text.isEmpty() ? nullptr : filterColumn;
    const Stamp now = stamp();
    int rows = 0;
    // The previous read answers when the store is unchanged, the order is the same and the new filter
    // narrows the old one: no filter then, or the same column with a text that begins with the old text.
    if (m_read.valid && m_read.stamp == now && m_read.order == order.column &&
        (m_read.column.empty() || (column && m_read.column == column && text.startsWith(m_read.text)))) {
        m_fromMemory = true;
        rows = filterRead(model, column, text);
    } else {
        rows = readStore(model, order, column, text, now);
    }
    m_last = {true, now, order.column, column ? column : "", column ? text : QString()};
    return rows;
}

bool ItemList::repeatsLastLoad(const catalogue::OrderOption &order, const char *filterColumn,
                               const QString &text) const
{
    if (!m_last.valid || m_last.order != order.column)
        return false;
    const char *column = text.isEmpty() ? nullptr : filterColumn;
    if (m_last.column != (column ? column : "") || m_last.text != (column ? text : QString()))
        return false;
    try {
        return stamp() == m_last.stamp;
    } catch (const DbError &) {
        return false;
    }
}

int ItemList::readStore(ListModel &model, const catalogue::OrderOption &order, const char *filterColumn,
                        const QString &text, const Stamp &now)
{
    m_read.valid = false;
    m_read.rows.clear();
    m_indexedColumn = -1;
    model.clear();
    const catalogue::Table &table = cadcd();
    Statement st(conexao(), table.loadSql(order, filterColumn).c_str());
    if (filterColumn)
        st.bind(1, text + QLatin1Char('%'));
    std::vector<int> columns;
    for (const char *c : table.listColumns())
        columns.push_back(st.column(c));
    std::vector<Row> rows;
    std::vector<std::string_view> cells(columns.size());
    while (st.next()) {
        Row row{{}, 0};
        size_t bytes = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            int n = 0;
            const char *p = st.utf8(columns[i], &n);
            cells[i] = std::string_view(p, size_t(n));
            bytes += size_t(n) + 1;
            if (st.isNull(columns[i]))
                row.nulls |= 1u << i;
        }
        row.cells.reserve(bytes);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                row.cells.push_back('\0');
            row.cells.append(cells[i]);
        }
        rows.push_back(std::move(row));
    }
    std::vector<PackedRow> packed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        packed[i].reserve(rows[i].cells.size() + 1);
        packed[i].addPacked(rows[i].cells);
    }
    model.append(std::move(packed));
    m_read = {true, now, order.column, filterColumn ? filterColumn : "", filterColumn ? text : QString(),
              std::move(rows)};
    return int(m_read.rows.size());
}

int ItemList::filterRead(ListModel &model, const char *filterColumn, const QString &text) const
{
    model.clear();
    const int at = filterColumn ? columnIndex(filterColumn) : -1;
    if (at >= 0 && m_indexedColumn != at) {
        m_columnText.clear();
        m_columnStart.assign(1, 0);
        m_columnStart.reserve(m_read.rows.size() + 1);
        for (const Row &row : m_read.rows) {
            m_columnText.append(cellOf(row.cells, at));
            m_columnStart.push_back(m_columnText.size());
        }
        m_indexedColumn = at;
    }
    const LikePattern pattern((text + QLatin1Char('%')).toUtf8().toStdString());
    std::vector<PackedRow> packed;
    packed.reserve(at < 0 ? m_read.rows.size() : 0);
    for (size_t i = 0; i < m_read.rows.size(); ++i) {
        const Row &row = m_read.rows[i];
        // A NULL matches no pattern, as in the store.
        if (at >= 0) {
            if ((row.nulls >> at) & 1u)
                continue;
            const std::string_view cell(m_columnText.data() + m_columnStart[i],
                                        m_columnStart[i + 1] - m_columnStart[i]);
            if (!pattern.matches(cell))
                continue;
        }
        PackedRow p;
        p.reserve(row.cells.size() + 1);
        p.addPacked(row.cells);
        packed.push_back(std::move(p));
    }
    const int n = int(packed.size());
    model.append(std::move(packed));
    return n;
}

}  // namespace zel::media
