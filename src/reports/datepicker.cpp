#include "reports/datepicker.h"

#include "data/datefield.h"

#include <QAction>
#include <QCalendarWidget>
#include <QStyle>

namespace zel::reports {

DatePicker::DatePicker(QWidget *parent, const char *name) : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    QAction *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setObjectName(objectName() + QStringLiteral("_calendario"));
    open->setToolTip(QStringLiteral("Calendário"));
    connect(open, &QAction::triggered, this, &DatePicker::abrirCalendario);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setGridVisible(true);
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
        setDate(d);
        m_calendar->hide();
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        setDate(d);
        m_calendar->hide();
    });
}

std::optional<QDate> DatePicker::date() const
{
    const QDate d = parseDateField(text());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

void DatePicker::setDate(const QDate &date) { setText(dateFieldText(date)); }

void DatePicker::abrirCalendario()
{
    if (!isEnabled())
        return;
    m_calendar->setSelectedDate(date().value_or(QDate::currentDate()));
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

}  // namespace zel::reports
