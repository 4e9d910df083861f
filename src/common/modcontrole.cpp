/*
 * Two small window helpers: abrirlink passes a path or address to the program's shell and ignores
 * the owner window, and notopo sets or clears a window's stay-on-top flag.
 */
#include "common/modcontrole.h"

#include "common/shell.h"

#include <QWidget>

namespace modcontrole {

void abrirlink(const QString &pathOrUrl, QWidget *) { zel::shell().open(pathOrUrl); }

}  // namespace modcontrole

namespace modnotopo {

void notopo(const QString &estado, QWidget *window)
{
    if (!window)
        return;
    bool onTop;
    if (estado == QLatin1String("ativo"))
        onTop = true;
    else if (estado == QLatin1String("desativo"))
        onTop = false;
    else
        return;
    // When the flag already matches, nothing is done, which spares the window a hide and re-show.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing the flags hides the window; restore it where it was.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

}  // namespace modnotopo
