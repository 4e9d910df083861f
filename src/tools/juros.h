#pragma once
// The arithmetic of the interest and discount calculator: amounts are fixed
// point, a signed 64-bit count of ten-thousandths, and every step rounds to
// four decimal places with a tie going to the even last digit.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zel::juros {

// One unit is 0.0001.
inline constexpr qint64 kScale = 10000;

// Reads the leading number of a text and converts it to fixed point.
// Blanks, tabs and line feeds are skipped wherever they occur; then come an
// optional sign, digits, an optional point and digits, and an optional
// exponent (E or D, optional sign, digits). "&H" and "&O" read hexadecimal and
// octal digits. Reading stops at the first character that does not fit (a
// comma ends the number); a text without a leading number reads as 0.
// The digits are taken exactly (no binary floating point on the way).
// Returns nothing when the value does not fit the fixed-point range.
std::optional<qint64> lerNumero(const QString &text);

// a × b, rounded to four places; nothing when out of range.
std::optional<qint64> multiplicar(qint64 a, qint64 b);
// a ÷ d for a whole divisor d > 0, rounded to four places.
qint64 dividir(qint64 a, qint64 d);
// a + b and a − b; nothing when out of range.
std::optional<qint64> somar(qint64 a, qint64 b);
std::optional<qint64> subtrair(qint64 a, qint64 b);

// The shortest decimal text of a fixed-point value: the locale's decimal
// separator, no grouping, no trailing zeros, no separator for whole values,
// a leading minus when negative.
QString exibir(qint64 value);

// The outcome of "Calcular": the result R = round(round(A × P) ÷ 100) and the
// new amount A + R ("Juros") or A − R (otherwise). A step that leaves the
// range stops there; the fields reached so far are filled.
struct Calculo {
    std::optional<qint64> resultado;
    std::optional<qint64> novoValor;
    bool falhou() const { return !resultado || !novoValor; }
};
Calculo calcular(const QString &total, const QString &porcentagem, bool juros);

}  // namespace zel::juros
