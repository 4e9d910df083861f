/*
 * Holds a list's rows in one of two ways. In memory, each row is its cells packed as UTF-8 with
 * '\0' after each, stored in an arena and indexed by RowRef. Otherwise the rows are read on demand
 * from a RowSource in pages of kPageRows rows, with at most kKeptPages pages kept and the one used
 * longest ago reused. count, rowRef and cell choose between the two by whether m_source is set,
 * and every append drops a source first, so the two never mix. sourceChanged and rereadSource keep
 * the view's rows and cached pages in step with a source that grows, shrinks or can reach more
 * rows.
 */
#include "common/listmodel.h"

#include "data/database.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace zel {

ListModel::ListModel(const QStringList &headers, QObject *parent) : QAbstractTableModel(parent), m_headers(headers) {}

// first is the page's first row, or SIZE_MAX when the page holds nothing reusable, so no lookup
// matches it. used is the m_clock value of its last use, which decides the page to reuse.
struct ListModel::Page {
    size_t first = SIZE_MAX;
    quint64 used = 0;
    RowBatch rows;
};

namespace {
constexpr size_t kPageRows = 256;
constexpr size_t kKeptPages = 64;
}  // namespace

ListModel::~ListModel() = default;

// With neither rows nor a source nothing is reset and no signal is sent. shrink_to_fit gives back
// the index's memory, not only its size.
void ListModel::clear()
{
    if (m_rows.empty() && !m_source)
        return;
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_arena.clear();
    m_source.reset();
    m_sourceRows = 0;
    m_sourceReady = 0;
    m_pages.clear();
    endResetModel();
}

void ListModel::setSource(std::unique_ptr<RowSource> source)
{
    // Counts are clamped to the largest int because Qt's row numbers are ints.
    const size_t rows = source ? std::min<size_t>(source->count(), size_t(std::numeric_limits<int>::max())) : 0;
    // An empty list is filled as appending fills it; one with rows has them all replaced.
    const bool filling = count() == 0 && rows > 0;
    if (filling)
        beginInsertRows({}, 0, int(rows) - 1);
    else
        beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_arena.clear();
    m_pages.clear();
    m_lastPage = 0;
    m_sourceRows = rows;
    m_source = std::move(source);
    // How many rows the source could give when set; sourceChanged compares against it to tell
    // which pages are stale.
    m_sourceReady = m_source ? m_source->ready() : 0;
    if (filling)
        endInsertRows();
    else
        endResetModel();
}

void ListModel::sourceChanged()
{
    if (!m_source)
        return;
    const size_t rows = std::min<size_t>(m_source->count(), size_t(std::numeric_limits<int>::max()));
    const size_t ready = std::min(m_source->ready(), rows);
    if (rows == m_sourceRows && ready == m_sourceReady)
        return;
    // Pages read with rows the source could not give yet, or past its new end, are read again when shown.
    const size_t stale = std::min(m_sourceReady, rows);
    std::erase_if(m_pages, [&](const std::unique_ptr<Page> &p) { return p->first + kPageRows > stale; });
    m_lastPage = 0;
    // The count change is reported as a removal or insertion at the end. The dataChanged after it
    // then covers every row from stale to the new end.
    if (rows < m_sourceRows) {
        beginRemoveRows({}, int(rows), int(m_sourceRows) - 1);
        m_sourceRows = rows;
        endRemoveRows();
    } else if (rows > m_sourceRows) {
        beginInsertRows({}, int(m_sourceRows), int(rows) - 1);
        m_sourceRows = rows;
        endInsertRows();
    }
    m_sourceReady = ready;
    if (stale < rows)
        Q_EMIT dataChanged(index(int(stale), 0), index(int(rows) - 1, columnCount() - 1));
}

// Every cached page is dropped and every row announced changed, so the views read their visible
// rows again at once.
void ListModel::rereadSource()
{
    if (!m_source || m_sourceRows == 0)
        return;
    m_pages.clear();
    m_lastPage = 0;
    Q_EMIT dataChanged(index(0, 0), index(int(m_sourceRows) - 1, columnCount() - 1));
}

void ListModel::dropSource()
{
    if (m_source)
        clear();
}

// m_lastPage is checked first because a view reads every cell of a row, and nearby rows, from the
// same page. Otherwise the at most 64 pages are searched one by one.
RowRef ListModel::sourceRow(size_t row) const
{
    const size_t first = row - row % kPageRows;
    const Page *found = nullptr;
    if (m_lastPage < m_pages.size() && m_pages[m_lastPage]->first == first) {
        found = m_pages[m_lastPage].get();
    } else {
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (m_pages[i]->first == first) {
                m_lastPage = i;
                found = m_pages[i].get();
                break;
            }
        }
    }
    if (!found) {
        // A page of its own while there is room, else the one read longest ago.
        size_t slot = m_pages.size();
        if (slot < kKeptPages) {
            m_pages.push_back(std::make_unique<Page>());
        } else {
            // The smallest used value marks the page read longest ago.
            slot = 0;
            for (size_t i = 1; i < m_pages.size(); ++i) {
                if (m_pages[i]->used < m_pages[slot]->used)
                    slot = i;
            }
        }
        Page &page = *m_pages[slot];
        page.rows.clear();
        page.first = first;
        // The list's last page may be short: with 1000 rows the page at 768 reads 232.
        const size_t n = std::min(kPageRows, m_sourceRows - first);
        m_source->read(first, n, page.rows);
        // A source that gave too few rows: the missing ones are empty (never another row's cells).
        while (page.rows.size() < n) {
            for (int c = 0; c < m_headers.size(); ++c)
                page.rows.add(std::string_view());
            page.rows.endRow(0);
        }
        m_lastPage = slot;
        found = &page;
        if (!m_source->lastReadWhole()) {
            // Rows that could not be reached now are not kept: the page is read again when next asked for.
            page.first = SIZE_MAX;
            return page.rows.m_rows[row - first];
        }
    }
    const_cast<Page *>(found)->used = ++m_clock;
    return found->rows.m_rows[row - first];
}

// dropSource empties a source-backed list first, so appended rows never follow rows of a source.
void ListModel::append(PackedRow &&row)
{
    dropSource();
    const int at = count();
    beginInsertRows({}, at, at);
    push(row.m_data, row.m_icon);
    endInsertRows();
}

void ListModel::push(std::string_view packed, int icon)
{
    // The cells are copied into the model's arena and the RowRef points at that copy, so the
    // caller's bytes need not outlive the call.
    const std::string_view stored = m_arena.store(packed);
    m_rows.push_back({stored.data(), uint32_t(stored.size()), int32_t(icon)});
}

void ListModel::append(RowBatch &&rows)
{
    dropSource();
    if (rows.empty())
        return;
    const int at = count();
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    if (rows.m_arena.bytesUsed() < RowArena::kFirstBlock * 4) {
        // A small batch (a folder of a disc) is copied: its half-empty block is not kept.
        for (const RowRef &r : rows.m_rows)
            push(std::string_view(r.data, r.size), r.icon);
    } else {
        // The batch's arena blocks are taken over whole, with no copy, so its RowRefs stay valid
        // as they are. When the list is empty the index vector is moved rather than copied.
        m_arena.adopt(std::move(rows.m_arena));
        if (m_rows.empty())
            m_rows = std::move(rows.m_rows);
        else
            m_rows.insert(m_rows.end(), rows.m_rows.begin(), rows.m_rows.end());
    }
    rows.clear();
    endInsertRows();
}

void ListModel::append(std::vector<PackedRow> &&rows)
{
    dropSource();
    if (rows.empty())
        return;
    const int at = count();
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (auto &r : rows)
        push(r.m_data, r.m_icon);
    endInsertRows();
}

void ListModel::appendTexts(const QStringList &cells, int icon)
{
    PackedRow row;
    for (const QString &c : cells) {
        const QByteArray u = c.toUtf8();
        row.add(std::string_view(u.constData(), size_t(u.size())));
    }
    row.setIcon(icon);
    append(std::move(row));
}

void ListModel::appendFrom(const Statement &st, const std::vector<int> &columns, int icon)
{
    PackedRow row;
    for (int c : columns) {
        int n = 0;
        const char *p = st.utf8(c, &n);
        row.add(std::string_view(p, size_t(n)));
    }
    row.setIcon(icon);
    append(std::move(row));
}

// Walks the row's '\0'-separated cells. For "a\0bb\0c\0" and column 1 it skips past the first '\0'
// and returns "bb". A row out of range or a column past the last cell gives an empty view, and a
// last cell without its '\0' is still returned whole.
std::string_view ListModel::cell(int row, int column) const
{
    if (row < 0 || row >= count())
        return {};
    const RowRef r = rowRef(row);
    std::string_view s(r.data, r.size);
    for (int i = 0; i < column; ++i) {
        const size_t end = s.find('\0');
        if (end == std::string_view::npos)
            return {};
        s.remove_prefix(end + 1);
    }
    const size_t end = s.find('\0');
    return end == std::string_view::npos ? s : s.substr(0, end);
}

QString ListModel::text(int row, int column) const
{
    const std::string_view c = cell(row, column);
    QString t = QString::fromUtf8(c.data(), qsizetype(c.size()));
    if (m_dateColumns.contains(column) && !t.isEmpty()) {
        // Only the first ten characters are parsed, so a date followed by a time still shows as a
        // date. A text that is not an ISO date is shown as stored.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid())
            return QLocale().toString(d, QLocale::ShortFormat);
    }
    return t;
}

qint64 RowKeys::at(size_t i) const
{
    std::vector<qint64> one;
    read(i, 1, one);
    return one.front();
}

void RowKeys::read(size_t first, size_t n, std::vector<qint64> &out) const
{
    out.clear();
    if (first >= m_size)
        return;
    n = std::min(n, m_size - first);
    out.reserve(n);
    // Keys are kept in blocks of kBlock: m_firsts holds each block's first key, and m_offsets
    // holds where its deltas start in m_bytes. Reading decodes from the start of first's block and
    // keeps keys only from first on, continuing into later blocks until n keys are out.
    size_t block = first / kBlock;
    size_t i = block * kBlock;
    while (out.size() < n) {
        qint64 key = m_firsts[block];
        const uint8_t *p = m_bytes.data() + m_offsets[block];
        const size_t end = std::min(m_size, (block + 1) * kBlock);
        for (;;) {
            if (i >= first)
                out.push_back(key);
            if (++i == end || out.size() == n)
                break;
            // Each delta is a base-128 varint, low seven bits first; a set high bit means another
            // byte follows.
            quint64 z = 0;
            for (int shift = 0;; shift += 7) {
                const uint8_t b = *p++;
                z |= quint64(b & 0x7F) << shift;
                if (!(b & 0x80))
                    break;
            }
            // Zigzag decoding: z 3 gives -2, z 4 gives 2. The sum is taken as unsigned so that
            // wrapping is defined.
            key = qint64(quint64(key) + ((z >> 1) ^ (~(z & 1) + 1)));
        }
        ++block;
    }
}

void RowKeys::squeeze()
{
    m_firsts.shrink_to_fit();
    m_offsets.shrink_to_fit();
    m_bytes.shrink_to_fit();
}

// Counts capacity, so this is what is allocated; squeeze brings it down to what is used.
size_t RowKeys::bytesUsed() const
{
    return m_firsts.capacity() * sizeof(qint64) + m_offsets.capacity() * sizeof(size_t) + m_bytes.capacity();
}

// A flat table: only the invalid root index has rows or columns.
int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_headers.size()); }

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(index.row(), index.column());
    // Icons appear only in the first column, only with a provider set, and only for an icon number
    // above 0.
    if (role == Qt::DecorationRole && index.column() == 0 && m_icons) {
        const int i = icon(index.row());
        if (i > 0)
            return m_icons(i);
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

void ListModel::setHeader(int column, const QString &text)
{
    // A column out of range or an unchanged text sends no headerDataChanged.
    if (column < 0 || column >= m_headers.size() || m_headers.at(column) == text)
        return;
    m_headers[column] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

}  // namespace zel
