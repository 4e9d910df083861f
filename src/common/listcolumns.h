#pragma once
// What the lists keep between runs: their column widths and order, sized to heading and content the first
// time a list is filled, and the sizes of a splitter between lists. Each is kept in the settings under its
// window's objectName and its own ("Janelas/frmcd/lstlista/larguras").

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QAbstractItemView;
class QHeaderView;
class QSplitter;
class QWidget;

namespace zel {

// The settings key of a list or splitter: "Janelas/<window>/<widget>" (the widget's own name alone when it is
// a window itself).
QString layoutKey(const QWidget *widget);

// The widest an automatically sized column gets (a heading wider than that is never cut).
int listColumnMaximum(const QWidget *view);
// How many rows are measured to size a column: the first ones, never every row of a long list.
inline constexpr int kMeasuredRows = 256;

// Keeps a list's columns. The first time the list is shown or laid out, the widths and order the user set
// come back from the settings; the other columns are sized to their heading, and again to heading and
// content (within listColumnMaximum) the first time the list holds rows. A width or order the user changes
// afterwards is written to the settings (shortly after, and when the list goes).
class ColumnKeeper final : public QObject {
public:
    ColumnKeeper(QAbstractItemView *view, QHeaderView *header);
    ~ColumnKeeper() override;
    // Called whenever the view is shown or laid out; does its work once (the sizing once the list has rows).
    void prepare()
    {
        if (!m_filled)
            prepareSlow();
    }

private:
    void prepareSlow();
    void restore();
    void sizeColumns(int rows);
    void save();

    QAbstractItemView *m_view;
    QHeaderView *m_header;
    QString m_key;
    std::vector<int> m_widths;  // per logical column: the width the user set, 0 for an automatic one
    std::vector<int> m_order;  // logical columns in the order shown, once the user moved one
    QTimer m_saveTimer;
    bool m_restored = false;
    bool m_filled = false;
    bool m_arranging = false;  // our own resizing and moving, not the user's
    bool m_dirty = false;
};

// Restores a splitter's sizes from the settings when it is first shown and writes them when the user moves
// its handle.
void rememberSizes(QSplitter *splitter);

}  // namespace zel
