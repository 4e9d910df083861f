#pragma once
// How the editors store their text fields, and the size text of a file.

#include <QDate>
#include <QLocale>
#include <QString>

#include <string_view>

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

// The hundredths of a megabyte a size text stands for ("1.234,56 MB" -> 123456), whatever locale wrote it:
// the separator before the last two digits is the decimal one, any other between digits groups thousands
// ("1,234.56 MB", "1 234,56 MB" alike). -1 for a text that is no size ("tamanho não lido", empty).
inline qint64 sizeTextHundredths(std::string_view text)
{
    if (text.size() >= 3 && text.substr(text.size() - 3) == " MB")
        text.remove_suffix(3);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() < 4 || !digit(text[text.size() - 1]) || !digit(text[text.size() - 2]) ||
        digit(text[text.size() - 3]))
        return -1;
    const qint64 cents = (text[text.size() - 2] - '0') * 10 + (text[text.size() - 1] - '0');
    text.remove_suffix(2);
    // The decimal separator: one character, perhaps of several bytes.
    size_t separator = 0;
    while (!text.empty() && !digit(text.back()) && separator++ < 4)
        text.remove_suffix(1);
    if (text.empty() || !digit(text.front()) || !digit(text.back()))
        return -1;
    qint64 whole = 0;
    bool lastDigit = true;
    for (const char c : text) {
        if (digit(c)) {
            if (whole > (qint64(1) << 50))
                return -1;
            whole = whole * 10 + (c - '0');
            lastDigit = true;
        } else if (!lastDigit && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            return -1;  // two separators in a row
        } else {
            lastDigit = false;
        }
    }
    return whole * 100 + cents;
}

}  // namespace zel
