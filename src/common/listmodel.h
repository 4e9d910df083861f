#pragma once
// The one list model of every list window: rows of texts (kept packed as
// UTF-8, converted only when a cell is shown) and an optional icon number.
// A million rows take a few hundred megabytes and load in a fraction of a second.
// The rows' storage is in rows.h, the views over the model in listviews.h.

#include "common/listviews.h"
#include "common/rows.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zel {

class Statement;

class ListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(const QStringList &headers, QObject *parent = nullptr);
    ~ListModel() override;

    // Columns whose stored ISO date (yyyy-MM-dd) is shown in the short date format.
    void setDateColumns(const QList<int> &columns) { m_dateColumns = columns; }
    bool isDateColumn(int column) const { return m_dateColumns.contains(column); }
    // Icon number (1..n) to picture; rows with icon 0 have none.
    void setIconProvider(std::function<QIcon(int)> provider) { m_icons = std::move(provider); }

    void clear();
    // From now on the rows are read from source as they are shown or written, a page of 256 rows at a time,
    // the last 64 pages kept: memory does not grow with the rows. Appending to such a list empties it first.
    void setSource(std::unique_ptr<RowSource> source);
    RowSource *source() const { return m_source.get(); }
    // The source read more of its rows, or expects another count of them: the rows it could not give before
    // are read again as they are shown, and the list's rows follow its count (at their end).
    void sourceChanged();
    // The source's rows read again when next shown (those shown now at once): after a read that could not
    // reach them, once they can be reached.
    void rereadSource();
    void append(PackedRow &&row);
    void append(std::vector<PackedRow> &&rows);
    void append(RowBatch &&rows);
    void appendTexts(const QStringList &cells, int icon = 0);
    // Appends one row from the current row of a statement, taking the given columns in order.
    void appendFrom(const Statement &st, const std::vector<int> &columns, int icon = 0);

    // The cell as the list shows it.
    QString text(int row, int column) const;
    // The cell as stored (UTF-8), valid until the rows change (and, for a list read from a source, until
    // 63 other pages have been read).
    std::string_view cellUtf8(int row, int column) const { return cell(row, column); }
    // Every cell of a row as stored, each followed by '\0', valid as cellUtf8.
    std::string_view rowUtf8(int row) const
    {
        const RowRef r = rowRef(row);
        return {r.data, r.size};
    }
    int icon(int row) const { return rowRef(row).icon; }
    int count() const { return m_source ? int(m_sourceRows) : int(m_rows.size()); }
    QStringList headers() const { return m_headers; }
    // Changes the header text of one column (the column count stays).
    void setHeader(int column, const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::string_view cell(int row, int column) const;
    void push(std::string_view packed, int icon);
    RowRef rowRef(int row) const
    {
        if (!m_source)
            return m_rows[size_t(row)];
        return sourceRow(size_t(row));
    }
    RowRef sourceRow(size_t row) const;
    void dropSource();

    QStringList m_headers;
    QList<int> m_dateColumns;
    std::function<QIcon(int)> m_icons;
    RowArena m_arena;
    std::vector<RowRef> m_rows;
    // A list read on demand: its source and the pages last read.
    struct Page;
    std::unique_ptr<RowSource> m_source;
    size_t m_sourceRows = 0;
    size_t m_sourceReady = 0;
    mutable std::vector<std::unique_ptr<Page>> m_pages;
    mutable quint64 m_clock = 0;
    mutable size_t m_lastPage = 0;
};

}  // namespace zel
