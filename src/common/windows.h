#pragma once
// One instance of each window: openWindow<W>() creates the window the first
// time (top-level, modeless, deleted on close) and afterwards shows the
// existing one. existingWindow<W>() finds an open one without creating it.

#include <QPointer>
#include <QWidget>

namespace zel {

template <typename W>
QPointer<W> &windowSlot()
{
    static QPointer<W> window;
    return window;
}

template <typename W>
W *existingWindow()
{
    return windowSlot<W>().data();
}

template <typename W>
W *openWindow()
{
    QPointer<W> &slot = windowSlot<W>();
    if (!slot) {
        slot = new W();
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    W *w = slot.data();
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

// Loads "fundo.gif" from the program's folder as the window's background;
// a missing or unreadable picture leaves the plain background.
void loadBackground(QWidget *window);

// Entry fields turn pale yellow (255, 255, 192) while they hold the focus and
// go back to white (or the given colour) when they lose it. A read-only field
// keeps its colour, and a disabled one the style's disabled colour.
void installFocusColour(QWidget *field, const QColor &normal = Qt::white);

// Enter moves the focus to the next control, as Tab does; the key still
// reaches the control itself unless swallow is set.
void installEnterAsTab(QWidget *field, bool swallow = false);

// Sets the object name of a widget or action and returns it (names follow the controls' own names).
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

}  // namespace zel
