#include "common/celldelegate.h"

#include "common/listmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace zel {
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
        if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText) ||
            opt.decorationPosition != QStyleOptionViewItem::Left) {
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
            const QRect iconRect = QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize,
                                                       place);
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
            const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal
                                                                                 : QPalette::Disabled;
            focus.backgroundColor = opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                                : QPalette::Window);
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
        if (opt.direction == Qt::LeftToRight && !(alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) &&
            !text.back().isSpace() && face.drawsAlone(text)) {
            // The cell's font draws the whole text and its ellipsis: the line is as high as the font, and the
            // text is elided and drawn straight away, not laid out.
            const QString shown = face.metrics.elidedText(text, opt.textElideMode, room.width(),
                                                          Qt::TextLongestVariant);
            const int height = qCeil(face.ascent + face.descent);
            if (!opt.showDecorationSelected)  // only its height matters: the text starts at the left
                room = textPlace(opt, display, margin, room.width(), height);
            const int top = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                QSize(room.width(), height), room)
                                .top();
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
                                            layout.boundingRect().size().toSize(), room)
                            .top();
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
                if (c < 0x20 || (c >= 0x7f && c < 0xa0) || QChar::script(c) > QChar::Script_Latin ||
                    !raw.supportsCharacter(c))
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
            m_face->ellipsis = m_face->raw.supportsCharacter(QChar(0x2026)) ||
                               m_face->raw.supportsCharacter(QChar(u'.'));
        }
        return *m_face;
    }
    mutable std::unique_ptr<Face> m_face;
    mutable QFont m_rowFont;
    mutable int m_rowHeight = 0;
};

}  // namespace

QAbstractItemDelegate *newCellDelegate(QObject *parent) { return new CellDelegate(parent); }

int listRowHeight(const QFont &font, const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QFontMetricsF metrics(font);
    // How far accented capitals reach above the font's ascent and descenders below its descent (in some
    // fonts, DejaVu Sans among them, the accents of capitals are taller than the ascent).
    const QRectF capitals = metrics.tightBoundingRect(QStringLiteral("ÂÁÀÉÊÍÓÔÚÃÕÇ"));
    const QRectF descenders = metrics.tightBoundingRect(QStringLiteral("gjpqyÇ"));
    const qreal beyond = std::max(
        {qreal(0), -capitals.top() - metrics.ascent(), descenders.bottom() - metrics.descent()});
    // The line is centred in the row (as the delegate places it): what reaches beyond it on either side
    // needs that room on both, and the style's margin after it.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, widget);
    const int text = qCeil(metrics.ascent() + metrics.descent()) + 2 * (qCeil(beyond) + margin);
    // A small icon, and a pixel above and below.
    const int icon = std::max(QFontMetrics(font).height(),
                              style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget)) +
                     2;
    return std::max(text, icon);
}

void setListDelegate(QAbstractItemView *view) { view->setItemDelegate(new CellDelegate(view)); }

}  // namespace zel
