#include "common/listmodel.h"

#include "common/celldelegate.h"
#include "common/listcolumns.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

// The list factories: the tree and table views every list is, sharing their set-up and delegate.

namespace zel {
namespace {

// The factories' views: before their first layouts they let their ColumnKeeper restore and size the columns.
class ListTreeView final : public QTreeView {
public:
    using QTreeView::QTreeView;
    void doItemsLayout() override
    {
        if (keeper)
            keeper->prepare();
        QTreeView::doItemsLayout();
    }
    ColumnKeeper *keeper = nullptr;

protected:
    void showEvent(QShowEvent *event) override
    {
        if (keeper)
            keeper->prepare();
        QTreeView::showEvent(event);
    }
};

class ListTableView final : public QTableView {
public:
    using QTableView::QTableView;
    void doItemsLayout() override
    {
        if (keeper)
            keeper->prepare();
        QTableView::doItemsLayout();
    }
    ColumnKeeper *keeper = nullptr;

protected:
    void showEvent(QShowEvent *event) override
    {
        if (keeper)
            keeper->prepare();
        QTableView::showEvent(event);
    }
};

// What every list shares, tree or table: its name, one whole row selected at a time, nothing edited in place.
void setUpList(QAbstractItemView *view, const char *name, ListModel *model)
{
    view->setItemDelegate(newCellDelegate(view));
    view->setObjectName(QString::fromLatin1(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
}

// The column headers every list shares.
void setUpColumns(QHeaderView *columns)
{
    columns->setStretchLastSection(false);
    columns->setDefaultSectionSize(120);
}

}  // namespace

QTreeView *makeListView(QWidget *parent, const char *name, ListModel *model)
{
    auto *view = new ListTreeView(parent);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    setUpList(view, name, model);
    setUpColumns(view->header());
    view->keeper = new ColumnKeeper(view, view->header());
    return view;
}

QTableView *makeTableListView(QWidget *parent, const char *name, ListModel *model)
{
    auto *view = new ListTableView(parent);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setTabKeyNavigation(false);
    setUpList(view, name, model);
    QHeaderView *rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The tree lists' row height.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(listRowHeight(view->font(), view));
    QHeaderView *columns = view->horizontalHeader();
    setUpColumns(columns);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(true);
    view->keeper = new ColumnKeeper(view, columns);
    return view;
}

int selectedRow(const QTreeView *view)
{
    if (!view->model() || view->model()->rowCount() == 0)
        return -1;
    const QModelIndexList rows = view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList{};
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : 0;
}

}  // namespace zel
