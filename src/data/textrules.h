#pragma once
// How the editors store their text fields.

#include <QDate>
#include <QLocale>
#include <QString>

namespace zel {

// Trimmed text plus one blank: optional text columns of items and books.
inline QString trimmedPlusBlank(const QString &typed) { return typed.trimmed() + QLatin1Char(' '); }

// Dates are shown in the system's short date format and stored as ISO dates.
inline QString shortDate(const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); }
inline QDate parseShortDate(const QString &text) { return QLocale().toDate(text.trimmed(), QLocale::ShortFormat); }

}  // namespace zel
