#pragma once
// The list views over a ListModel: report-style tree and table views, their row height and cell drawing.

class QAbstractItemView;
class QFont;
class QTableView;
class QTreeView;
class QWidget;

namespace zel {

class ListModel;

// The height of every list's rows in a font: the line with its accented capitals ("Â", "Ó") and descenders
// whole, or a small icon, and the style's margin above and below.
int listRowHeight(const QFont &font, const QWidget *widget);
// Draws a view's items as the lists draw their cells, rows of listRowHeight: for a list not made by the
// factories below (the disc window's title list).
void setListDelegate(QAbstractItemView *view);

// A list view in report style over a ListModel: whole rows selected, uniform
// row heights (what keeps a million rows fast), no tree decoration. Its columns are sized to heading and
// content when it is first filled; the widths and order the user sets are kept in the settings under the
// window's and the list's objectName (ColumnKeeper, listcolumns.h).
QTreeView *makeListView(QWidget *parent, const char *name, ListModel *model);
// The same list as a table view, for lists that may hold a million rows (the disc window's file lists): a
// tree view keeps and lays out an item for every row (about 40 bytes and 140 ms for a million), a table
// view of fixed row height nothing per row. It looks and behaves as the other lists: whole rows selected,
// no grid, no row numbers, left-aligned movable headers, Tab leaves the list; its columns are kept as the
// tree list's are.
QTableView *makeTableListView(QWidget *parent, const char *name, ListModel *model);
// Index of the selected row of a list view; the first row when none is selected; -1 when empty.
int selectedRow(const QTreeView *view);

}  // namespace zel
