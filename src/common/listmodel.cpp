#include "common/listmodel.h"

#include "common/listcolumns.h"
#include "data/database.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QtMath>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace zel {

void PackedRow::add(std::string_view utf8)
{
    m_data.append(utf8);
    m_data.push_back('\0');
}

void PackedRow::add(const QString &text)
{
    const QByteArray u = text.toUtf8();
    add(std::string_view(u.constData(), size_t(u.size())));
}

namespace {
constexpr size_t kFirstBlock = 64 * 1024;
constexpr size_t kLargestBlock = 32 * 1024 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;

#ifdef Q_OS_LINUX
// Large blocks given back by a list are kept for the next load (up to kPoolBytes): its pages are then
// already there, and the next million rows are not paid for again in pages the system zeroes. Kept
// blocks are marked free to the system (MADV_FREE), which takes them back when memory runs short.
constexpr size_t kPoolBytes = 256 * 1024 * 1024;
struct BlockPool {
    std::mutex lock;
    std::vector<std::pair<char *, size_t>> blocks;
    size_t bytes = 0;
};
BlockPool &pool()
{
    static BlockPool p;
    return p;
}

char *takePooled(size_t capacity)
{
    BlockPool &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    for (size_t i = p.blocks.size(); i-- > 0;) {
        if (p.blocks[i].second == capacity) {
            char *data = p.blocks[i].first;
            p.blocks.erase(p.blocks.begin() + qsizetype(i));
            p.bytes -= capacity;
            return data;
        }
    }
    return nullptr;
}

// False when the pool is full: the caller unmaps the block.
bool givePooled(char *data, size_t capacity)
{
    BlockPool &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.bytes + capacity > kPoolBytes)
        return false;
#ifdef MADV_FREE
    madvise(data, capacity, MADV_FREE);
#endif
    p.blocks.emplace_back(data, capacity);
    p.bytes += capacity;
    return true;
}
#endif
}  // namespace

RowArena::RowArena(RowArena &&other) noexcept : m_blocks(std::move(other.m_blocks)), m_rowStart(other.m_rowStart)
{
    other.m_blocks.clear();
    other.m_rowStart = 0;
}

RowArena &RowArena::operator=(RowArena &&other) noexcept
{
    if (this != &other) {
        clear();
        m_blocks = std::move(other.m_blocks);
        m_rowStart = other.m_rowStart;
        other.m_blocks.clear();
        other.m_rowStart = 0;
    }
    return *this;
}

void RowArena::appendSlow(std::string_view bytes)
{
    // The open row moves whole to a new block, with room for these bytes and a separator.
    const size_t open = m_blocks.empty() ? 0 : m_blocks.back().used - m_rowStart;
    const size_t needed = open + bytes.size() + 1;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes.size() + 1) {
        const char *from = m_blocks.empty() ? nullptr : m_blocks.back().data + m_rowStart;
        newBlock(needed);
        Block &b = m_blocks.back();
        if (open > 0) {
            std::memcpy(b.data, from, open);
            m_blocks[m_blocks.size() - 2].used -= open;
        }
        b.used = open;
        m_rowStart = 0;
    }
    Block &b = m_blocks.back();
    if (!bytes.empty())
        std::memcpy(b.data + b.used, bytes.data(), bytes.size());
    b.used += bytes.size();
}

void RowArena::newBlock(size_t atLeast)
{
    // Blocks double up to 32 MB: small lists stay small, big ones take few blocks.
    size_t capacity = m_blocks.empty() ? kFirstBlock : std::min(m_blocks.back().capacity * 2, kLargestBlock);
    capacity = std::max(capacity, atLeast);
    Block b{nullptr, capacity, 0, false};
#ifdef Q_OS_LINUX
    if (capacity >= kHugePage && (b.data = takePooled(capacity)) != nullptr) {
        b.mapped = true;
    } else if (capacity >= kHugePage) {
        void *p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, capacity, MADV_HUGEPAGE);
            b.data = static_cast<char *>(p);
            b.mapped = true;
        }
    }
#endif
    if (!b.data)
        b.data = static_cast<char *>(std::malloc(capacity));
    if (!b.data)
        throw std::bad_alloc();
    m_blocks.push_back(b);
}

std::string_view RowArena::store(std::string_view bytes)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes.size())
        newBlock(bytes.size());
    Block &b = m_blocks.back();
    char *at = b.data + b.used;
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    b.used += bytes.size();
    m_rowStart = b.used;
    return {at, bytes.size()};
}

void RowArena::adopt(RowArena &&other)
{
    // The adopted blocks go before the last one, so the block still being filled stays last.
    if (m_blocks.empty()) {
        m_blocks = std::move(other.m_blocks);
        m_rowStart = other.m_rowStart;
    } else {
        m_blocks.insert(m_blocks.end() - 1, other.m_blocks.begin(), other.m_blocks.end());
    }
    other.m_blocks.clear();
}

size_t RowArena::bytesUsed() const
{
    size_t n = 0;
    for (const Block &b : m_blocks)
        n += b.used;
    return n;
}

void RowArena::clear()
{
    for (const Block &b : m_blocks) {
#ifdef Q_OS_LINUX
        if (b.mapped) {
            if (!givePooled(b.data, b.capacity))
                munmap(b.data, b.capacity);
            continue;
        }
#endif
        std::free(b.data);
    }
    m_blocks.clear();
    m_rowStart = 0;
}

void RowBatch::add(const QString &text)
{
    const QByteArray u = text.toUtf8();
    add(std::string_view(u.constData(), size_t(u.size())));
}

void RowBatch::clear()
{
    m_rows.clear();
    m_arena.clear();
}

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
    if (rows.m_arena.bytesUsed() < kFirstBlock * 4) {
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

namespace {

// Draws a cell as the style's own item delegate does (background and selection, icon, text elided at the
// right, focus frame), in half the time: the style's way works out the text's size for the icon's, the
// text's and the check box's places and lays the text out again to draw it, which was most of what a list
// took to paint. Here a text the cell's font draws alone is elided and drawn straight away, placed by the
// font's height; any other text is laid out once, and that layout gives both its place and its glyphs (an
// elided one is laid out again, elided, as the style does). Cells with a check box, wrapped text or the
// icon elsewhere than on the left (none in our lists) are left to the style. A line break in a cell shows
// as a space on the row's one line (the style's way starts a second line, cut off).
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row as high as listRowHeight (a text from a fallback font higher than that keeps its height).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_rowFont != option.font || !m_rowHeight) {
            m_rowFont = option.font;
            m_rowHeight = listRowHeight(option.font, option.widget);
        }
        size.setHeight(std::max(size.height(), m_rowHeight));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText)
            || opt.decorationPosition != QStyleOptionViewItem::Left) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget *widget = opt.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        painter->save();
        painter->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The icon, then the text, each with the style's margin on both sides.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QRect display = opt.rect;
        if (opt.features & QStyleOptionViewItem::HasDecoration) {
            const int width = opt.decorationSize.width() + 2 * margin;
            const QRect place = QStyle::visualRect(opt.direction, opt.rect,
                                                   QRect(opt.rect.left(), opt.rect.top(), width, opt.rect.height()));
            const QRect iconRect = QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, place);
            QIcon::Mode mode = QIcon::Normal;
            if (!(opt.state & QStyle::State_Enabled))
                mode = QIcon::Disabled;
            else if (opt.state & QStyle::State_Selected)
                mode = QIcon::Selected;
            opt.icon.paint(painter, iconRect, opt.decorationAlignment, mode,
                           opt.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
            display = QStyle::visualRect(opt.direction, opt.rect, opt.rect.adjusted(width, 0, 0, 0));
        }
        if (!opt.text.isEmpty()) {
            QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
                group = QPalette::Inactive;
            painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                          : QPalette::Text));
            drawText(painter, opt, display, margin);
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor =
                opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

private:
    // The text in the room the icon leaves (display), placed as the style places it: the style centres a
    // block as high as the whole text's line, rounded up, and draws the shown (perhaps elided) text's line
    // from that block's top. A line is as high as the highest font it uses: a character the cell's font
    // lacks (CJK, say) comes from a fallback font and makes the line higher than the font's own, even when
    // elision leaves that character out.
    void drawText(QPainter *painter, const QStyleOptionViewItem &opt, const QRect &display, int margin) const
    {
        QString text = opt.text;
        const auto lineBreak = [](QChar c) {
            return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        };
        if (std::any_of(text.cbegin(), text.cend(), lineBreak))
            std::replace_if(text.begin(), text.end(), lineBreak, u' ');
        const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        QRect room = display.adjusted(margin, 0, -margin, 0);
        const Face &face = faceOf(opt.font);
        if (opt.direction == Qt::LeftToRight && !(alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify))
            && !text.back().isSpace() && face.drawsAlone(text)) {
            // The cell's font draws the whole text and its ellipsis: the line is as high as the font, and the
            // text is elided and drawn straight away, not laid out.
            const QString shown = face.metrics.elidedText(text, opt.textElideMode, room.width(), Qt::TextLongestVariant);
            const int height = qCeil(face.ascent + face.descent);
            if (!opt.showDecorationSelected)  // only its height matters: the text starts at the left
                room = textPlace(opt, display, margin, room.width(), height);
            const int top = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, QSize(room.width(), height),
                                                room).top();
            painter->setFont(opt.font);
            painter->setLayoutDirection(Qt::LeftToRight);
            painter->drawText(QPointF(room.x(), top + face.ascent), shown);
            return;
        }
        // Otherwise the text is laid out, and its line gives its height; an elided text is laid out again,
        // elided, and drawn from the whole text's top.
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(alignment);
        QTextLayout layout(text, opt.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(room.width());
        const qreal naturalWidth = line.naturalTextWidth();
        if (!opt.showDecorationSelected) {
            room = textPlace(opt, display, margin, naturalWidth, qCeil(line.height()));
            if (alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify))
                line.setLineWidth(room.width());
        }
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        const int top = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                            layout.boundingRect().size().toSize(), room).top();
        if (naturalWidth > room.width()) {
            layout.setText(face.metrics.elidedText(text, opt.textElideMode, room.width(), Qt::TextLongestVariant));
            layout.beginLayout();
            line = layout.createLine();
            line.setLineWidth(room.width());
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
        }
        layout.draw(painter, QPointF(room.x(), top));
    }

    // Where the style puts a text of the given width and height when the selection leaves the icon alone: a
    // place only as large as the text, aligned in the display room; less the margins.
    static QRect textPlace(const QStyleOptionViewItem &opt, const QRect &display, int margin, qreal width, int height)
    {
        const QSize size = QSize(qCeil(width) + 2 * margin, height).boundedTo(display.size());
        return QStyle::alignedRect(opt.direction, opt.displayAlignment, size, display).adjusted(margin, 0, -margin, 0);
    }

    // The cell font's own face (the first of its fallback list) and its metrics, kept while cells share a font.
    struct Face {
        QFont font;
        QFontMetrics metrics{QFont()};
        QRawFont raw;
        qreal ascent = 0;
        qreal descent = 0;
        bool ellipsis = false;

        // True when every character is drawn by this face alone, as are the ellipsis or its three dots: a
        // printable character of a script the font takes as a whole (Latin, common or inherited) that the face
        // has. The text's line, elided or not, then has the face's height.
        bool drawsAlone(const QString &text) const
        {
            if (!ellipsis)
                return false;
            for (qsizetype i = 0; i < text.size(); ++i) {
                char32_t c = text[i].unicode();
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    ++i;
                }
                if (c < 0x20 || (c >= 0x7f && c < 0xa0) || QChar::script(c) > QChar::Script_Latin
                    || !raw.supportsCharacter(c))
                    return false;
            }
            return true;
        }
    };
    const Face &faceOf(const QFont &font) const
    {
        if (!m_face || m_face->font != font) {
            m_face.reset(new Face{font, QFontMetrics(font), QRawFont::fromFont(font)});
            const QFontMetricsF metrics(font);
            m_face->ascent = metrics.ascent();
            m_face->descent = metrics.descent();
            m_face->ellipsis = m_face->raw.supportsCharacter(QChar(0x2026)) || m_face->raw.supportsCharacter(QChar(u'.'));
        }
        return *m_face;
    }
    mutable std::unique_ptr<Face> m_face;
    mutable QFont m_rowFont;
    mutable int m_rowHeight = 0;
};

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
    view->setItemDelegate(new CellDelegate(view));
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

int listRowHeight(const QFont &font, const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QFontMetricsF metrics(font);
    // How far accented capitals reach above the font's ascent and descenders below its descent (in some
    // fonts, DejaVu Sans among them, the accents of capitals are taller than the ascent).
    const QRectF capitals = metrics.tightBoundingRect(QStringLiteral("ÂÁÀÉÊÍÓÔÚÃÕÇ"));
    const QRectF descenders = metrics.tightBoundingRect(QStringLiteral("gjpqyÇ"));
    const qreal beyond = std::max({qreal(0), -capitals.top() - metrics.ascent(), descenders.bottom() - metrics.descent()});
    // The line is centred in the row (as the delegate places it): what reaches beyond it on either side
    // needs that room on both, and the style's margin after it.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, widget);
    const int text = qCeil(metrics.ascent() + metrics.descent()) + 2 * (qCeil(beyond) + margin);
    // A small icon, and a pixel above and below.
    const int icon = std::max(QFontMetrics(font).height(), style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget)) + 2;
    return std::max(text, icon);
}

void setListDelegate(QAbstractItemView *view) { view->setItemDelegate(new CellDelegate(view)); }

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
