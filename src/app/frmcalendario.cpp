/*
 * Builds the "Calendário" window: a top-level window with only a title and a close button, holding
 * one QCalendarWidget in Brazilian Portuguese. The fixed-size layout constraint keeps the window
 * exactly the calendar's own size.
 */
#include "app/frmcalendario.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QVBoxLayout>

frmcalendario::frmcalendario(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmcalendario"));
    setWindowTitle(QStringLiteral("Calendário"));
    auto *layout = new QVBoxLayout(this);
    auto *calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("calendario"));
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));  // Portuguese month and day names
    layout->addWidget(calendar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
