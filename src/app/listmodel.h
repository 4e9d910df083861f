#pragma once
// The one list model of every list window: rows of texts (kept packed as
// UTF-8, converted only when a cell is shown) and an optional icon number.
// A million rows take a few hundred megabytes and load in a fraction of a second.

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QTreeView;
class QWidget;

namespace zel {

class Statement;

// One row being built: cells appended in column order.
class PackedRow {
public:
    void add(std::string_view utf8);
    void add(const QString &text);
    // Appends several cells at once, given already separated by '\0' (no trailing separator).
    void addPacked(std::string_view cells) { add(cells); }
    // Room for the given bytes of cells (each cell also takes one separator byte).
    void reserve(size_t bytes) { m_data.reserve(bytes); }
    void setIcon(int icon) { m_icon = icon; }
    int icon() const { return m_icon; }
    const std::string &data() const { return m_data; }

private:
    friend class ListModel;
    std::string m_data;  // cells separated by '\0'
    int m_icon = 0;
};

class ListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(const QStringList &headers, QObject *parent = nullptr);

    // Columns whose stored ISO date (yyyy-MM-dd) is shown in the short date format.
    void setDateColumns(const QList<int> &columns) { m_dateColumns = columns; }
    // Icon number (1..n) to picture; rows with icon 0 have none.
    void setIconProvider(std::function<QIcon(int)> provider) { m_icons = std::move(provider); }

    void clear();
    void append(PackedRow &&row);
    void append(std::vector<PackedRow> &&rows);
    void appendTexts(const QStringList &cells, int icon = 0);
    // Appends one row from the current row of a statement, taking the given columns in order.
    void appendFrom(const Statement &st, const std::vector<int> &columns, int icon = 0);

    // The cell as the list shows it.
    QString text(int row, int column) const;
    // The cell as stored (UTF-8), valid until the rows change.
    std::string_view cellUtf8(int row, int column) const { return cell(row, column); }
    int icon(int row) const { return m_rows[size_t(row)].icon; }
    int count() const { return int(m_rows.size()); }
    QStringList headers() const { return m_headers; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        std::string data;
        int icon = 0;
    };
    std::string_view cell(int row, int column) const;

    QStringList m_headers;
    QList<int> m_dateColumns;
    std::function<QIcon(int)> m_icons;
    std::vector<Row> m_rows;
};

// A list view in report style over a ListModel: whole rows selected, uniform
// row heights (what keeps a million rows fast), no tree decoration.
QTreeView *makeListView(QWidget *parent, const char *name, ListModel *model);
// Index of the selected row of a list view; the first row when none is selected; -1 when empty.
int selectedRow(const QTreeView *view);

}  // namespace zel
