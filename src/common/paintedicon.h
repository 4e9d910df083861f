#pragma once
// An icon drawn in code at whatever size is asked (no picture file): derive, implement paint(), clone()
// and key(); its pictures are the painting on a transparent ground.

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace zel {

class PaintedIcon : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }
};

}  // namespace zel
