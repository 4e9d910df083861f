/*
 * Fills the media list model from cadcd and, where it can, answers a filter change from rows
 * already held in memory instead of querying the store again. load takes a Stamp of the store's
 * state and compares it with the stamp saved by the previous read. If the stamp is unchanged, the
 * order is the same and the new filter only narrows the old one, filterRead matches the saved rows
 * in memory. Otherwise readStore runs the query and keeps the rows, the cell offsets and the first
 * bytes in m_read. m_kept narrows the result further from one keystroke to the next, and m_last
 * records the last answer so repeatsLastLoad can tell the window when a rebuild would change
 * nothing.
 */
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

// Compares by content with qstrcmp, since the name and the list entry may be different pointers.
// It returns -1 when the name is not a list column, and filterRead then keeps every row, as with
// no filter.
int columnIndex(const char *column)
{
    const auto &cols = cadcd().listColumns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (qstrcmp(cols[i], column) == 0)
            return int(i);
    }
    return -1;
}

}  // namespace

ItemList::Stamp ItemList::stamp(Connection &c)
{
    Stamp s;
    // The connection's generation is part of the stamp, so two stamps taken under different
    // generations never compare equal, even when the data counters match.
    s.connection = c.generation();
    if (c.isServer()) {
        // A server keeps no version of its data: the rows' count and the newest writing transaction
        // among them change with every insert, edit and removal that is committed.
        Statement st(c, "SELECT count(*), coalesce(max(xmin::text::bigint), 0) FROM cadcd");
        // When the query yields no row, both counters stay 0. The whole Stamp is compared as one
        // value, so the only thing that matters is that each field changes when the table does.
        if (st.next()) {
            s.dataVersion = st.integer(1);
            s.ownChanges = st.integer(0);
        }
        return s;
    }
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

int ItemList::load(Connection &c, ListModel &model, const catalogue::OrderOption &order, const char *filterColumn,
                   const QString &text)
{
    // These are reset before anything that can throw. If stamp or the read raises DbError, m_last
    // stays invalid and repeatsLastLoad then answers false.
    m_fromMemory = false;
    m_last.valid = false;
    // An empty text means no filter even when a column is passed. For example, a read filtered on
    // "Ab" in the title column lets "Abc" in the same column be answered from memory, while "A" or
    // another column forces a read of the store. A read with no filter can answer any later
    // filter.
    const char *column = text.isEmpty() ? nullptr : filterColumn;
    const Stamp now = stamp(c);
    int rows = 0;
    // The previous read answers when the store is unchanged, the order is the same and the new filter
    // narrows the old one: no filter then, or the same column with a text that begins with the old text.
    if (m_read.valid && m_read.stamp == now && m_read.order == order.column &&
        (m_read.column.empty() || (column && m_read.column == column && text.startsWith(m_read.text)))) {
        m_fromMemory = true;
        rows = filterRead(model, column, text);
    } else {
        rows = readStore(c, model, order, column, text, now);
    }
    // The column and text are stored in the same normalized form that repeatsLastLoad builds, so
    // the empty text with a column given matches a load with no column.
    m_last = {true, now, order.column, column ? column : "", column ? text : QString()};
    return rows;
}

bool ItemList::repeatsLastLoad(Connection &c, const catalogue::OrderOption &order, const char *filterColumn,
                               const QString &text) const
{
    if (!m_last.valid || m_last.order != order.column)
        return false;
    const char *column = text.isEmpty() ? nullptr : filterColumn;
    if (m_last.column != (column ? column : "") || m_last.text != (column ? text : QString()))
        return false;
    // A failing stamp query counts as a change, so the window rebuilds rather than keeping a list
    // it cannot check.
    try {
        return stamp(c) == m_last.stamp;
    } catch (const DbError &) {
        return false;
    }
}

int ItemList::readStore(Connection &c, ListModel &model, const catalogue::OrderOption &order, const char *filterColumn,
                        const QString &text, const Stamp &now)
{
    // The old read and m_kept are dropped before the query, so if the query throws, no stale rows
    // remain to be filtered later. m_kept's row indexes would also be meaningless against the new
    // rows.
    m_read.valid = false;
    m_read.rows.clear();
    m_read.starts.clear();
    m_read.firsts.clear();
    m_kept.valid = false;
    model.clear();
    const catalogue::Table &table = cadcd();
    Statement st(c, table.loadSql(order, filterColumn).c_str());
    if (filterColumn)
        st.bind(1, text + QLatin1Char('%'));
    std::vector<int> columns;
    for (const char *c : table.listColumns())
        columns.push_back(st.column(c));
    std::vector<Row> rows;
    std::vector<std::uint32_t> starts;
    std::vector<unsigned char> firsts;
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
            starts.push_back(std::uint32_t(row.cells.size()));
            firsts.push_back(cells[i].empty() ? 0 : static_cast<unsigned char>(cells[i].front()));
            row.cells.append(cells[i]);
        }
        // The last entry is one past the end of the row so that the last cell also ends at its
        // next start minus 1. For example, the cells "Ab", "" and "C" give "Ab\0\0C" and the
        // starts 0, 3, 4 and 6. Cell 1 spans 3 to 3, which is empty, and cell 2 spans 4 to 5,
        // which is "C".
        starts.push_back(std::uint32_t(row.cells.size() + 1));
        rows.push_back(std::move(row));
    }
    RowBatch batch;
    batch.reserve(rows.size());
    for (const Row &row : rows) {
        batch.add(row.cells);
        batch.endRow();
    }
    model.append(std::move(batch));
    m_read = {true,
              now,
              order.column,
              filterColumn ? filterColumn : "",
              filterColumn ? text : QString(),
              std::move(rows),
              std::move(starts),
              std::move(firsts)};
    return int(m_read.rows.size());
}

// This method is const but updates the mutable m_kept. Rows are chosen in one of three ways: from
// the rows the shorter text kept, from a scan of first bytes when the pattern's first byte
// decides, or from a full scan. The model receives the kept rows in the same order as the read,
// which keeps the store's sort.
int ItemList::filterRead(ListModel &model, const char *filterColumn, const QString &text) const
{
    model.clear();
    const int at = filterColumn ? columnIndex(filterColumn) : -1;
    const size_t stride = cadcd().listColumns().size() + 1;
    RowBatch batch;
    auto keep = [&](std::uint32_t i) {
        batch.add(m_read.rows[i].cells);
        batch.endRow();
    };
    if (at < 0) {
        m_kept.valid = false;
        batch.reserve(m_read.rows.size());
        for (std::uint32_t i = 0; i < m_read.rows.size(); ++i)
            keep(i);
    } else {
        const LikePattern pattern((text + QLatin1Char('%')).toUtf8().toStdString());
        // Adding to the text only removes rows: the rows the shorter text kept are the only candidates.
        const bool narrows = m_kept.valid && m_kept.column == at && text.startsWith(m_kept.text);
        std::vector<std::uint32_t> kept;
        auto test = [&](std::uint32_t i) {
            const Row &row = m_read.rows[i];
            // A NULL matches no pattern, as in the store.
            if ((row.nulls >> at) & 1u)
                return;
            // The stride is the number of columns plus 1 because each row has one extra start
            // entry. s[1] - 1 drops the '\0' separator that follows the cell.
            const std::uint32_t *s = m_read.starts.data() + i * stride + at;
            const std::string_view cell(row.cells.data() + s[0], s[1] - 1 - s[0]);
            // mayMatch runs before matches, so a row that mayMatch rejects never reaches matches.
            if (!pattern.mayMatch(cell) || !pattern.matches(cell))
                return;
            kept.push_back(i);
            keep(i);
        };
        if (narrows) {
            for (std::uint32_t i : m_kept.rows)
                test(i);
        } else if (pattern.firstByteDecides()) {
            // The firsts table has no extra entry per row, so the pointer starts at column at of
            // row 0 and moves forward by the number of columns for each row.
            const size_t columns = stride - 1;
            const unsigned char *first = m_read.firsts.data() + at;
            for (std::uint32_t i = 0; i < m_read.rows.size(); ++i, first += columns)
                if (pattern.mayStartWith(*first))
                    test(i);
        } else {
            for (std::uint32_t i = 0; i < m_read.rows.size(); ++i)
                test(i);
        }
        // m_kept records the column and text of this key, so the next key with a longer text in
        // the same column tests only these rows.
        m_kept = {true, at, text, std::move(kept)};
    }
    const int n = int(batch.size());
    model.append(std::move(batch));
    return n;
}

}  // namespace zel::media
