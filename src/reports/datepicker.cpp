/*
 * A line edit that holds a date as text in the date-field form, with a trailing action that draws
 * the style's drop-down arrow and opens a popup calendar under the field. Choosing a day in the
 * calendar, by click or by activation, writes it through setDate and hides the popup. date()
 * parses the text back only when asked, so typed text and picked dates are read the same way.
 */
#include "reports/datepicker.h"

#include "common/paintedicon.h"
#include "data/datefield.h"

#include <QAction>
#include <QCalendarWidget>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace zel::reports {
namespace {

// The arrow the style draws on a drop-down, in the field's own colours: greyed with the field when it is
// disabled, so the date boxes read as the drop-downs beside them do.
class ComboArrow final : public zel::PaintedIcon {
public:
    explicit ComboArrow(const QWidget *field) : m_field(field) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The field is held through a QPointer, so an icon copy that outlives the field paints
        // nothing instead of using a dead widget.
        if (!m_field)
            return;
        QStyleOption option;
        // initFrom takes the field's palette, direction and state; the mode then overrides only
        // the enabled flag and the colour group, so a disabled action draws the greyed arrow.
        option.initFrom(m_field);
        option.rect = rect;
        if (mode == QIcon::Disabled) {
            option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        } else {
            option.state |= QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(QPalette::Active);
        }
        m_field->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, m_field);
    }

    // A copy paints for the same field.
    QIconEngine *clone() const override { return new ComboArrow(m_field); }
    QString key() const override { return QStringLiteral("ComboArrow"); }

private:
    QPointer<const QWidget> m_field;
};

}  // namespace

DatePicker::DatePicker(QWidget *parent, const char *name) : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    QAction *open = addAction(QIcon(new ComboArrow(this)), QLineEdit::TrailingPosition);
    open->setObjectName(objectName() + QStringLiteral("_calendario"));
    open->setToolTip(QStringLiteral("Calendário"));
    connect(open, &QAction::triggered, this, &DatePicker::abrirCalendario);

    m_calendar = new QCalendarWidget(this);
    // As a Popup the calendar is its own top-level window that closes on a click outside it, so it
    // is placed in global coordinates below.
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setGridVisible(true);
    // Enter or a double-click (activated) and a single click both pick the date.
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
    // The date boxes of the report window are disabled while their filter is off; the action then
    // does nothing.
    if (!isEnabled())
        return;
    m_calendar->setSelectedDate(date().value_or(QDate::currentDate()));
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

}  // namespace zel::reports
