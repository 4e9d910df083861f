/*
 * Supplies the program's QStyle: a proxy of the platform style that answers the two
 * toolbar-extension standard icons with an icon engine of its own and hands every other standard
 * icon to the base style. The engine draws in a 16-unit square scaled to the smaller side of the
 * target rectangle, so one drawing serves every size.
 */
#include "app/style.h"

#include "common/paintedicon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>

#include <algorithm>

namespace app {
namespace {

// Two chevrons, pointing right (a horizontal bar's hidden items) or down (a vertical one's), in the
// palette's button text colour.
class ExtensionArrows final : public zel::PaintedIcon {
public:
    explicit ExtensionArrows(Qt::Orientation orientation) : m_orientation(orientation) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        // Disabled mode takes the disabled button-text colour and every other mode the active one;
        // the palette is read at each paint, so a palette change shows at the next paint.
        const QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                         QPalette::ButtonText);
        const qreal side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(QRectF(rect).center());
        // After centring, the drawing runs from -8 to 8 on both axes; a 24×20 rectangle gives side
        // 20 and scale 1.25, so the 8.5×8-unit chevrons cover about 10.6×10 pixels.
        painter->scale(side / 16.0, side / 16.0);
        // A quarter turn makes the right-pointing chevrons point down.
        if (m_orientation == Qt::Vertical)
            painter->rotate(90);
        QPainterPath path;
        // Chevrons start at x = -4 and x = 1 and each tip lies 3.5 further right, giving strokes
        // over -4..-0.5 and 1..4.5.
        for (const qreal x : {-4.0, 1.0}) {
            path.moveTo(x, -4);
            path.lineTo(x + 3.5, 0);
            path.lineTo(x, 4);
        }
        painter->setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    // The copy keeps the orientation, so copies of the QIcon point the same way.
    QIconEngine *clone() const override { return new ExtensionArrows(m_orientation); }
    QString key() const override { return QStringLiteral("ExtensionArrows"); }

private:
    Qt::Orientation m_orientation;
};

class Style final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (icon) {
        case SP_ToolBarHorizontalExtensionButton:
            // The QIcon takes ownership of the engine, so none is deleted here.
            return QIcon(new ExtensionArrows(Qt::Horizontal));
        case SP_ToolBarVerticalExtensionButton:
            return QIcon(new ExtensionArrows(Qt::Vertical));
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};

}  // namespace

QStyle *makeStyle() { return new Style; }

}  // namespace app
