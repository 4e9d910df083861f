/*
 * Keeps list columns and splitter sizes between runs in the settings, under a key built by
 * layoutKey. A ColumnKeeper, parented to its view, restores the saved widths and order once the
 * view has a model. It then sizes every column the user has not set from its heading and the first
 * kMeasuredRows rows. Header signals record later user changes into m_widths and m_order, and a
 * single-shot timer writes them once changes stop. m_arranging marks the keeper's own resizing and
 * moving, so the signals these cause are not taken as the user's. SplitterKeeper does the same for
 * a splitter, restoring on its first Show event.
 */
#include "common/listcolumns.h"

#include "common/listmodel.h"
#include "data/settings.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSplitter>
#include <QStyle>
#include <QtMath>

#include <algorithm>

namespace zel {

namespace {

constexpr int kSaveDelayMs = 500;  // a drag resizes a column many times; the settings are written once after it

// "120,0,80": a number per column.
QString joined(const std::vector<int> &numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(u',');
}

// The numbers of a setting, or none when it does not hold exactly count numbers.
std::vector<int> numbers(const QString &text, int count)
{
    // Empty parts are skipped, so "120,,80" reads as two numbers; with count 3 the whole setting
    // is then rejected rather than shifting columns.
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.size() != count)
        return {};
    std::vector<int> out;
    for (const QString &part : parts) {
        bool ok = false;
        // Spaces around a number are allowed. A non-number or a negative number discards the whole
        // setting, while a 0 survives as an automatic width.
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0)
            return {};
        out.push_back(n);
    }
    return out;
}

}  // namespace

QString layoutKey(const QWidget *widget)
{
    const QWidget *window = widget->window();
    QString key = QStringLiteral("Janelas/");
    // Only objectName values make the key, so two widgets of the same name in one window share
    // their settings.
    if (window != widget)
        key += window->objectName() + u'/';
    return key + widget->objectName();
}

// Ten letters times five gives the fifty characters, with 240 pixels as the floor. A font drawing
// the ten letters in 60 pixels gives max(240, 300) = 300.
int listColumnMaximum(const QWidget *view)
{
    // About fifty characters of the list's font: a long title or path shows its start, and the columns
    // after it stay in sight.
    return std::max(240, QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("abcdefghij")) * 5);
}

// The keeper's parent is the view, so it is destroyed with it and its destructor writes any
// pending change.
ColumnKeeper::ColumnKeeper(QAbstractItemView *view, QHeaderView *header) : QObject(view), m_view(view), m_header(header)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ColumnKeeper::save);
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Resizes before restore are the header's own first layout; those during m_arranging come
        // from restore or sizeColumns.
        if (!m_restored || m_arranging || logical < 0)
            return;
        // The last column of a header that stretches it follows the view's width, not the user.
        if (m_header->stretchLastSection() && m_header->visualIndex(logical) == m_header->count() - 1)
            return;
        // m_widths may be shorter than the header when columns were added after restore; it grows
        // with zeros, meaning automatic widths, to fill the gap.
        if (size_t(logical) >= m_widths.size())
            m_widths.resize(size_t(logical) + 1, 0);
        m_widths[size_t(logical)] = size;
        m_dirty = true;
        m_saveTimer.start();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_restored || m_arranging)
            return;
        // The whole visual order is taken again, one logical index per visual position. Moving
        // column 2 to the front of three columns gives 2,0,1.
        m_order.clear();
        for (int v = 0; v < m_header->count(); ++v)
            m_order.push_back(m_header->logicalIndex(v));
        m_dirty = true;
        m_saveTimer.start();
    });
}

ColumnKeeper::~ColumnKeeper()
{
    // Only what was noted as it changed is written: the view is being taken apart.
    if (m_dirty)
        save();
}

// restore runs once, even on an empty model, so the user's widths are in place before sizing.
// m_filled is set only once rows were measured, so until the list has rows each prepare sizes the
// automatic columns again.
void ColumnKeeper::prepareSlow()
{
    if (!m_view->model())
        return;
    if (!m_restored) {
        restore();
        m_restored = true;
    }
    const int rows = m_view->model()->rowCount();
    sizeColumns(rows);
    m_filled = rows > 0;
}

void ColumnKeeper::restore()
{
    // m_key stays empty until this runs, and save writes nothing while it is empty.
    m_key = layoutKey(m_view);
    const int count = m_header->count();
    // Every width starts at 0 (automatic). Only saved widths above 0 replace it, clamped between
    // the header's minimum section size and 10000.
    m_widths.assign(size_t(count), 0);
    const std::vector<int> widths = numbers(settings::value(m_key + QStringLiteral("/larguras"), {}), count);
    const std::vector<int> order = numbers(settings::value(m_key + QStringLiteral("/ordem"), {}), count);
    m_arranging = true;
    if (!widths.empty()) {
        for (int i = 0; i < count; ++i) {
            if (widths[size_t(i)] > 0) {
                m_widths[size_t(i)] = std::clamp(widths[size_t(i)], m_header->minimumSectionSize(), 10000);
                m_header->resizeSection(i, m_widths[size_t(i)]);
            }
        }
    }
    if (!order.empty()) {
        // The saved order is used only as a permutation of 0..count-1. For three columns "2,0,1"
        // passes, while "0,0,2" sorts to 0,0,2 and is dropped.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        bool permutation = true;
        for (int i = 0; i < count; ++i)
            permutation = permutation && sorted[size_t(i)] == i;
        if (permutation) {
            // Logical column order[v] is placed at visual position v, from left to right. Each
            // move shifts only positions from v on, so the columns already placed stay put.
            for (int v = 0; v < count; ++v)
                m_header->moveSection(m_header->visualIndex(order[size_t(v)]), v);
            m_order = order;
        }
    }
    m_arranging = false;
}

void ColumnKeeper::sizeColumns(int rows)
{
    const QAbstractItemModel *model = m_view->model();
    // A ListModel is read through text and icon, without building QVariants; any other model is
    // read through its display and decoration data.
    const auto *list = qobject_cast<const ListModel *>(model);
    const QStyle *style = m_view->style();
    const QFontMetricsF metrics(m_view->font());
    // The delegate's room: the style's margin on both sides of the text, and of the icon.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    const int icon = m_view->iconSize().isValid() ? m_view->iconSize().width()
                                                  : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_view);
    const int maximum = listColumnMaximum(m_view);
    // At most kMeasuredRows rows are read per column, however long the list.
    const int measured = std::min(rows, kMeasuredRows);
    m_arranging = true;
    for (int column = 0; column < m_header->count() && column < model->columnCount(); ++column) {
        if (size_t(column) < m_widths.size() && m_widths[size_t(column)] > 0)
            continue;  // the user's width wins
        qreal widest = 0;
        bool icons = false;
        for (int row = 0; row < measured; ++row) {
            const QString text = list ? list->text(row, column) : model->index(row, column).data().toString();
            if (!text.isEmpty())
                widest = std::max(widest, metrics.horizontalAdvance(text));
            // Only the first column is checked for icons, and one row with an icon is enough to
            // reserve room for all.
            if (column == 0 && !icons)
                icons = list ? list->icon(row) > 0 : !model->index(row, column).data(Qt::DecorationRole).isNull();
        }
        // Example: text 100.3 pixels wide with a margin of 3 gives 101 + 6 + 1 = 108, and icons of
        // 16 add 16 + 6 for 130. The width is capped at the maximum but never set below the
        // header's size hint, so an empty column gets its heading's width.
        int width = widest > 0 ? qCeil(widest) + 2 * margin + 1 : 0;
        if (icons)
            width += icon + 2 * margin;
        width = std::max(std::min(width, maximum), m_header->sectionSizeHint(column));
        m_header->resizeSection(column, width);
    }
    m_arranging = false;
}

// Widths are written only when some column has a user width, and the order only once the user
// moved a column, so an untouched list leaves no settings. The zeros written for automatic columns
// keep them automatic when read back.
void ColumnKeeper::save()
{
    m_saveTimer.stop();
    if (!m_dirty || m_key.isEmpty())
        return;
    m_dirty = false;
    if (std::any_of(m_widths.begin(), m_widths.end(), [](int w) { return w > 0; }))
        settings::setValue(m_key + QStringLiteral("/larguras"), joined(m_widths));
    if (!m_order.empty())
        settings::setValue(m_key + QStringLiteral("/ordem"), joined(m_order));
}

// ---- Splitter ------------------------------------------------------------------

namespace {

// The splitter owns it. Handle moves before the first Show are not recorded.
class SplitterKeeper final : public QObject {
public:
    explicit SplitterKeeper(QSplitter *splitter) : QObject(splitter), m_splitter(splitter)
    {
        m_saveTimer.setSingleShot(true);
        m_saveTimer.setInterval(kSaveDelayMs);
        connect(&m_saveTimer, &QTimer::timeout, this, &SplitterKeeper::save);
        splitter->installEventFilter(this);
        connect(splitter, &QSplitter::splitterMoved, this, [this] {
            if (!m_restored)
                return;
            const QList<int> sizes = m_splitter->sizes();
            m_sizes.assign(sizes.cbegin(), sizes.cend());
            m_dirty = true;
            m_saveTimer.start();
        });
    }
    ~SplitterKeeper() override
    {
        if (m_dirty)
            save();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_splitter && event->type() == QEvent::Show && !m_restored) {
            m_key = layoutKey(m_splitter);
            // Sizes are applied only when the setting has one number per splitter child and at
            // least one is above 0. The splitter counts as restored either way, so later moves are
            // saved.
            const std::vector<int> sizes = numbers(settings::value(m_key + QStringLiteral("/tamanhos"), {}),
                                                   m_splitter->count());
            if (!sizes.empty() && std::any_of(sizes.begin(), sizes.end(), [](int s) { return s > 0; }))
                m_splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
            m_restored = true;
        }
        // The event always goes on; the filter only watches.
        return QObject::eventFilter(watched, event);
    }

private:
    void save()
    {
        m_saveTimer.stop();
        if (!m_dirty || m_key.isEmpty())
            return;
        m_dirty = false;
        settings::setValue(m_key + QStringLiteral("/tamanhos"), joined(m_sizes));
    }

    QSplitter *m_splitter;
    QString m_key;
    std::vector<int> m_sizes;
    QTimer m_saveTimer;
    bool m_restored = false;
    bool m_dirty = false;
};

}  // namespace

// The splitter is the keeper's parent and deletes it, so nothing else keeps the pointer.
void rememberSizes(QSplitter *splitter) { new SplitterKeeper(splitter); }

}  // namespace zel
