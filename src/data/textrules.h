#pragma once
// How the editors store their text fields, and the size text of a file.

#include <QDate>
#include <QLocale>
#include <QString>

namespace zel {

// Trimmed text plus one blank: optional text columns of items and books.
inline QString trimmedPlusBlank(const QString &typed) { return typed.trimmed() + QLatin1Char(' '); }

// Dates are shown in the system's short date format and stored as ISO dates.
inline QString shortDate(const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); }
inline QDate parseShortDate(const QString &text) { return QLocale().toDate(text.trimmed(), QLocale::ShortFormat); }

// The locale of every text the program and the command line write (size texts, numbers, dates): the
// system's, or the Brazilian one where the system names no language (LANG=C, C.UTF-8, POSIX or unset).
inline void useProgramLocale()
{
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// Size text of a length in bytes: mebibytes with two decimals and grouped thousands in the
// user's locale, then " MB" ("1,50 MB"). Catalogued files and the database file use it.
inline QString sizeText(qint64 bytes)
{
    const double mb = double(bytes) / 1024.0 / 1024.0;
    return QLocale().toString(mb, 'f', 2) + QStringLiteral(" MB");
}

}  // namespace zel
