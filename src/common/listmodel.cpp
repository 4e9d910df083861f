#include "common/listmodel.h"

#include "data/database.h"

#include <QLocale>

#include <algorithm>

namespace zel {

ListModel::ListModel(const QStringList &headers, QObject *parent) : QAbstractTableModel(parent), m_headers(headers) {}

void ListModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_arena.clear();
    endResetModel();
}

void ListModel::append(PackedRow &&row)
{
    const int at = count();
    beginInsertRows({}, at, at);
    push(row.m_data, row.m_icon);
    endInsertRows();
}

void ListModel::push(std::string_view packed, int icon)
{
    const std::string_view stored = m_arena.store(packed);
    m_rows.push_back({stored.data(), uint32_t(stored.size()), int32_t(icon)});
}

void ListModel::append(RowBatch &&rows)
{
    if (rows.empty())
        return;
    const int at = count();
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    if (rows.m_arena.bytesUsed() < RowArena::kFirstBlock * 4) {
        // A small batch (a folder of a disc) is copied: its half-empty block is not kept.
        for (const RowRef &r : rows.m_rows)
            push(std::string_view(r.data, r.size), r.icon);
    } else {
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

std::string_view ListModel::cell(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    std::string_view s(m_rows[size_t(row)].data, m_rows[size_t(row)].size);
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

void ListModel::setHeader(int column, const QString &text)
{
    if (column < 0 || column >= m_headers.size() || m_headers.at(column) == text)
        return;
    m_headers[column] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

}  // namespace zel
