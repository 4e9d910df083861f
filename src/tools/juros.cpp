/*
 * Fixed-point arithmetic for the calculator: a value is a qint64 count of ten-thousandths
 * (kScale). lerNumero builds that count from the decimal digits of a text. multiplicar, dividir,
 * somar and subtrair work in 128-bit integers and narrow back to 64 bits, giving nothing when the
 * result does not fit. exibir turns a value back into text. calcular chains them: read the amount
 * and the percentage, multiply, divide by 100, then add or subtract.
 */
#include "tools/juros.h"

#include <QByteArray>
#include <QLocale>

#include <limits>

namespace zel::juros {
namespace {

// 128-bit integers hold any product of two 64-bit values, so a result is range-checked after the
// operation rather than before it.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

// The largest negative magnitude is one above the largest positive one: 2^63 against 2^63 − 1.
constexpr UWide kLimitNegative = UWide(1) << 63;  // |INT64_MIN|
constexpr UWide kLimitPositive = UWide(std::numeric_limits<qint64>::max());  // INT64_MAX
// Exponents beyond this are far outside the range either way; saturating keeps the sums small.
constexpr qint64 kExponentCap = 1'000'000'000;

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Applies the sign to a magnitude and checks the range; e.g. magnitude 2^63 gives INT64_MIN when
// negative and nothing otherwise.
std::optional<qint64> fromMagnitude(UWide magnitude, bool negative)
{
    if (negative) {
        if (magnitude > kLimitNegative)
            return std::nullopt;
        if (magnitude == 0)
            return 0;
        // Subtracting 1 before the cast keeps 2^63 out of qint64, which cannot hold it: 2^63
        // becomes −(2^63 − 1) − 1.
        return -qint64(magnitude - 1) - 1;
    }
    if (magnitude > kLimitPositive)
        return std::nullopt;
    return qint64(magnitude);
}

std::optional<qint64> fromWide(Wide value)
{
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

// n ÷ d (d > 0), the quotient rounded to the nearest whole, a tie to the even one.
Wide roundedDivision(Wide n, Wide d)
{
    // Division truncates toward zero; the remainder then decides whether to step one away from
    // zero.
    Wide q = n / d;
    const Wide r = n % d;  // same sign as n
    const Wide twice = (r < 0 ? -r : r) * 2;
    // Example with d = 2: 7 gives q 3, twice 2 = d and q is odd, so 4; 5 gives q 2, even, so 2
    // stays; −7 gives q −3, odd, so −4.
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += (n < 0 ? -1 : 1);
    return q;
}

// "&H" and "&O": whole numbers in base 16 or 8.
std::optional<qint64> readBased(const QString &s, qsizetype pos, int base)
{
    UWide magnitude = 0;
    bool tooBig = false;
    for (; pos < s.size(); ++pos) {
        const char16_t c = s.at(pos).unicode();
        // digit starts at base, so any character that is not a digit of this base stops the loop.
        int digit = base;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit >= base)
            break;
        // Once the value is too big, later digits are still consumed but no longer multiplied in,
        // so the magnitude cannot wrap.
        if (!tooBig) {
            magnitude = magnitude * base + UWide(digit);
            tooBig = magnitude > kLimitPositive;
        }
    }
    if (tooBig)
        return std::nullopt;
    // A whole number up to INT64_MAX times kScale fits in 128 bits; fromMagnitude then rejects
    // anything above INT64_MAX ten-thousandths.
    return fromMagnitude(magnitude * kScale, false);
}

}  // namespace

std::optional<qint64> lerNumero(const QString &text)
{
    // Blanks are removed everywhere first, so "1 000" reads as 1000.
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (!isBlank(c))
            s.append(c);
    }

    qsizetype pos = 0;
    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar prefix = s.at(1).toUpper();
        if (prefix == u'H')
            return readBased(s, 2, 16);
        if (prefix == u'O')
            return readBased(s, 2, 8);
        // & followed by any other character reads as 0.
        return 0;
    }

    bool negative = false;
    if (pos < s.size() && (s.at(pos) == u'+' || s.at(pos) == u'-')) {
        negative = s.at(pos) == u'-';
        ++pos;
    }

    // The value is digits × 10^exponent, digits without leading zeros.
    QByteArray digits;
    qint64 exponent = 0;
    bool anyDigit = false;
    auto take = [&](QChar c) {
        anyDigit = true;
        // Leading zeros count as digits for anyDigit but are not stored; e.g. "0.05" leaves digits
        // "5" and exponent −2.
        if (digits.isEmpty() && c == u'0')
            return;
        digits.append(char(c.unicode()));
    };
    for (; pos < s.size() && isDigit(s.at(pos)); ++pos)
        take(s.at(pos));
    if (pos < s.size() && s.at(pos) == u'.') {
        ++pos;
        for (; pos < s.size() && isDigit(s.at(pos)); ++pos) {
            take(s.at(pos));
            --exponent;
        }
    }
    // A sign or point with no digit, such as "-" or ".", reads as 0.
    if (!anyDigit)
        return 0;

    // Exponent: E or D, optional sign, digits; without digits it is not part of the number.
    if (pos < s.size() && (s.at(pos).toUpper() == u'E' || s.at(pos).toUpper() == u'D')) {
        qsizetype p = pos + 1;
        bool expNegative = false;
        if (p < s.size() && (s.at(p) == u'+' || s.at(p) == u'-')) {
            expNegative = s.at(p) == u'-';
            ++p;
        }
        if (p < s.size() && isDigit(s.at(p))) {
            qint64 e = 0;
            for (; p < s.size() && isDigit(s.at(p)); ++p)
                e = qMin(e * 10 + (s.at(p).unicode() - u'0'), kExponentCap);
            exponent += expNegative ? -e : e;
        }
    }

    // All digits zero, e.g. "0.000": the value is 0 whatever the exponent.
    if (digits.isEmpty())
        return 0;
    // Trailing zeros move into the exponent: "1500" becomes digits "15" with exponent 2, so the
    // count below covers only significant digits.
    while (digits.endsWith('0')) {
        digits.chop(1);
        ++exponent;
    }

    // Four decimal places: the count of ten-thousandths is digits × 10^(exponent + 4).
    const qint64 shift = exponent + 4;
    if (shift >= 0) {
        // 2^63 has 19 digits: 20 or more digits cannot fit.
        if (qint64(digits.size()) + shift > 19)
            return std::nullopt;
        UWide magnitude = 0;
        for (char d : digits)
            magnitude = magnitude * 10 + UWide(d - '0');
        for (qint64 i = 0; i < shift; ++i)
            magnitude *= 10;
        return fromMagnitude(magnitude, negative);
    }

    // A negative shift drops that many trailing digits and rounds on them; e.g. "1.23456" keeps
    // 12345, and the dropped "6" is above 5, so 12346 (1.2346).
    const qint64 dropped = -shift;
    const qint64 keptCount = qint64(digits.size()) - dropped;
    if (keptCount > 19)
        return std::nullopt;
    UWide magnitude = 0;
    for (qint64 i = 0; i < keptCount; ++i)
        magnitude = magnitude * 10 + UWide(digits.at(i) - '0');
    // The first dropped digit decides, the rest breaks a tie; a dropped run
    // longer than the digits begins with zeros and stays below one half.
    if (keptCount >= 0) {
        const char first = digits.at(keptCount);
        bool restNonZero = false;
        for (qsizetype i = keptCount + 1; i < digits.size(); ++i)
            restNonZero = restNonZero || digits.at(i) != '0';
        // A tie goes to even: "0.00005" keeps 0 and stays 0, while "0.00015" keeps 1, which is
        // odd, so it becomes 2 (0.0002).
        if (first > '5' || (first == '5' && (restNonZero || magnitude % 2 != 0)))
            ++magnitude;
    }
    return fromMagnitude(magnitude, negative);
}

// The product of two scaled values carries kScale twice, so one rounded division by kScale returns
// it to ten-thousandths; e.g. 2.5 × 10 is 25000 × 100000 / 10000 = 250000, i.e. 25.
std::optional<qint64> multiplicar(qint64 a, qint64 b) { return fromWide(roundedDivision(Wide(a) * Wide(b), kScale)); }

// For d ≥ 1 the rounded quotient is never larger in size than a, so it always fits qint64 and
// needs no check.
qint64 dividir(qint64 a, qint64 d) { return qint64(roundedDivision(Wide(a), Wide(d))); }

std::optional<qint64> somar(qint64 a, qint64 b) { return fromWide(Wide(a) + Wide(b)); }

std::optional<qint64> subtrair(qint64 a, qint64 b) { return fromWide(Wide(a) - Wide(b)); }

QString exibir(qint64 value)
{
    // The magnitude is taken in unsigned arithmetic so INT64_MIN, whose size does not fit qint64,
    // is negated without overflow.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / quint64(kScale));
    const quint64 fraction = magnitude % quint64(kScale);
    if (fraction != 0) {
        // The fraction is padded to four digits so its leading zeros stay, then its trailing zeros
        // are cut: fraction 500 gives "0500", then "05", so 1.05.
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        // QLocale() is the default locale, so the separator may be a comma.
        text += QLocale().decimalPoint() + decimals;
    }
    return text;
}

Calculo calcular(const QString &total, const QString &porcentagem, bool juros)
{
    Calculo c;
    // A failed read or product returns at once with both fields empty; only the final add or
    // subtract can leave resultado set and novoValor empty.
    const std::optional<qint64> amount = lerNumero(total);
    if (!amount)
        return c;
    const std::optional<qint64> percentage = lerNumero(porcentagem);
    if (!percentage)
        return c;
    const std::optional<qint64> product = multiplicar(*amount, *percentage);
    if (!product)
        return c;
    // Dividing by 100 turns the percentage into a fraction; e.g. amount 200 and percentage 5 give
    // product 1000, resultado 10, and novoValor 210 for interest or 190 for discount.
    c.resultado = dividir(*product, 100);
    c.novoValor = juros ? somar(*amount, *c.resultado) : subtrair(*amount, *c.resultado);
    return c;
}

}  // namespace zel::juros
