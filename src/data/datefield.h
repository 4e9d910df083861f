#pragma once
// The one form of the date fields (the editors' date picker, the reports' date boxes), written and read
// alike: the locale's short date format with the year in four digits. Many locales' short format has a
// two-digit year ("M/d/yy"), which reads back in the 1900s. Lists show dates as zel::shortDate does.

#include <QDate>
#include <QLocale>
#include <QString>

namespace zel {

inline QString dateFieldFormat()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            ++i;
            continue;
        }
        while (i < format.size() && format.at(i) == u'y')
            ++i;
        out += QStringLiteral("yyyy");
    }
    return out;
}

inline QString dateFieldText(const QDate &date) { return QLocale().toString(date, dateFieldFormat()); }

// The date of a field's text; invalid when it is not one, or when its year has fewer than four digits
// (never taken for a year of the first century).
inline QDate parseDateField(const QString &text)
{
    const QDate d = QLocale().toDate(text.trimmed(), dateFieldFormat());
    return d.isValid() && d.year() >= 1000 ? d : QDate();
}

}  // namespace zel
