#pragma once
// A date field that is empty until a date is typed (in the form of the date
// fields, zel::dateFieldFormat(): the short date format with a four-digit year)
// or picked from its calendar, and can be emptied again.

#include <QDate>
#include <QLineEdit>

#include <optional>

class QCalendarWidget;

namespace zel::reports {

class DatePicker final : public QLineEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent, const char *name);

    // The date the field holds; none when it is empty or its text is not a date.
    std::optional<QDate> date() const;
    void setDate(const QDate &date);
    // Opens the calendar under the field (on the date it holds, today's when none).
    void abrirCalendario();
    QCalendarWidget *calendar() const { return m_calendar; }

private:
    QCalendarWidget *m_calendar = nullptr;
};

}  // namespace zel::reports
