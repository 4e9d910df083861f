/*
 * Keeps each list row as one UTF-8 string of cells separated by '\0', plus an icon number. Rows
 * are built in a PackedRow and moved into ListModel, and a cell becomes a QString only when a view
 * asks for it. append wraps each insertion in Qt's insert notifications, and clear resets the
 * model. makeListView builds a QTreeView over such a model, and selectedRow reads its choice back.
 */
#include "app/listmodel.h"

#include "data/database.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTreeView>

namespace zel {

void PackedRow::add(std::string_view utf8)
{
    m_data.append(utf8);
    // The separator follows every cell, the last one too, so the cells "a" and "b" are stored as
    // a\0b\0.
    m_data.push_back('\0');
}

void PackedRow::add(const QString &text)
{
    const QByteArray u = text.toUtf8();
    add(std::string_view(u.constData(), size_t(u.size())));
}

ListModel::ListModel(const QStringList &headers, QObject *parent) : QAbstractTableModel(parent), m_headers(headers) {}

void ListModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    // Gives back the rows' memory as well, not only their count.
    m_rows.shrink_to_fit();
    endResetModel();
}

void ListModel::append(PackedRow &&row)
{
    const int at = count();
    beginInsertRows({}, at, at);
    m_rows.push_back({std::move(row.m_data), row.m_icon});
    endInsertRows();
}

void ListModel::append(std::vector<PackedRow> &&rows)
{
    if (rows.empty())
        return;
    const int at = count();
    // One insert notification covers the whole batch: with 3 rows already there and 2 appended,
    // rows 3 to 4 are announced.
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (auto &r : rows)
        m_rows.push_back({std::move(r.m_data), r.m_icon});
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

std::string_view ListModel::cell(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    std::string_view s = m_rows[size_t(row)].data;
    // Skips one separator for each earlier column. For "a\0b\0" and column 1, the first pass drops
    // "a\0", and the text up to the next separator is "b". A column past the last cell gives an
    // empty view.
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
    // Only the first ten characters are read as a date, so a date followed by a time still shows
    // as a date alone. Text that does not parse is shown as stored.
    if (m_dateColumns.contains(column) && !t.isEmpty()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid())
            return QLocale().toString(d, QLocale::ShortFormat);
    }
    return t;
}

int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_headers.size()); }

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0 && m_icons) {
        const int i = m_rows[size_t(index.row())].icon;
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

QTreeView *makeListView(QWidget *parent, const char *name, ListModel *model)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
    // Columns keep the default width of 120 instead of the last one stretching to fill the view.
    view->header()->setStretchLastSection(false);
    view->header()->setDefaultSectionSize(120);
    return view;
}

int selectedRow(const QTreeView *view)
{
    if (!view->model() || view->model()->rowCount() == 0)
        return -1;
    // Prefers the selected row. Without one it falls back to the current index, and then to row 0.
    const QModelIndexList rows = view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList{};
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : 0;
}

}  // namespace zel
