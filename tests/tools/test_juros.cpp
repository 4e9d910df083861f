// The calculator's arithmetic: reading numbers, rounding, range and display.
#include "tools/juros.h"
#include "support/testenv.h"

#include <QLocale>

#include <limits>

using namespace zel::juros;

namespace {
// Bounds of the fixed-point values; nullopt marks a step whose result falls outside them.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr std::optional<qint64> kOverflow = std::nullopt;
}  // namespace

// Values are held in ten-thousandths, so "&HFF" = 255 becomes 2550000. Reading stops at the first
// character that cannot continue the number and keeps what was read, so "12abc" gives 12 and
// "&O18" gives 1.
TEST(Juros, NumberReading)
{
    struct Case {
        const char *text;
        std::optional<qint64> value;  // ten-thousandths
    };
    // The exponent is applied before rounding, so 92233720368547758070000e-23 is
    // 0.9223372036854775807 and becomes 9223, although the mantissa alone would not fit 64 bits;
    // "0.99999999999999999999" rounds up to 10000.
    const std::vector<Case> cases = {
        {"10,5", 100000},  // a comma ends the number
        {"1.000,50", 10000},  // the point is the decimal separator
        {" 1 2 ", 120000},  // blanks skipped anywhere
        {"\t1\n0", 100000},  // tabs and line feeds too
        {"- 3", -30000},
        {"&HFF", 2550000},
        {"&hff", 2550000},
        {"& H 1 0", 160000},
        {"&O17", 150000},
        {"&O18", 10000},  // 8 is no octal digit
        {"&H", 0},
        {"&X1", 0},
        {"-&H10", 0},  // the prefix comes first or not at all
        {"1e3", 10000000},
        {"1D2", 1000000},
        {"2.5E-2", 250},
        {"1e", 10000},  // an exponent without digits is not read
        {"1e+", 10000},
        {"12abc", 120000},
        {"-", 0},
        {"", 0},
        {"abc", 0},
        {".", 0},
        {"+.5", 5000},
        {"-2.5", -25000},
        {"0000000000000000000000000001", 10000},
        {"1.000000000000000000000000000001", 10000},
        {"0.99999999999999999999", 10000},
        {"922337203685477.5807", kMax},
        {"922337203685477.5808", kOverflow},
        {"-922337203685477.5808", kMin},
        {"-922337203685477.5809", kOverflow},
        {"92233720368547758070000e-23", 9223},
        {"1e400", kOverflow},
        {"1e99999999999999999999", kOverflow},
        {"1e-400", 0},
        {"&HFFFFFFFFFFFFFFFF", kOverflow},
        {"&H7FFFFFFFFFFFFFFF", kOverflow},  // fits 64 bits, not the ten-thousandths
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lerNumero(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    }
}

// Anything past the fourth decimal is rounded half to even: 0.00015 is 1.5 ten-thousandths and
// becomes 2, 0.00025 is 2.5 and also becomes 2, while 0.000051 is just above half and becomes 1.
TEST(Juros, TiesGoToTheEvenDigit)
{
    struct Case {
        const char *text;
        qint64 value;
    };
    const std::vector<Case> reading = {
        {"0.00005", 0},  {"0.00015", 2},    {"0.00025", 2},     {"-0.00015", -2},   {"-0.00025", -2},
        {"0.000051", 1}, {"0.00004999", 0}, {"1.23455", 12346}, {"1.23445", 12344},
    };
    for (const Case &c : reading)
        EXPECT_EQ(lerNumero(QString::fromUtf8(c.text)), c.value) << c.text;

    // 0.0001 × 0.5 = 0.00005 → 0; 0.0003 × 0.5 = 0.00015 → 0.0002.
    EXPECT_EQ(multiplicar(1, 5000), 0);
    EXPECT_EQ(multiplicar(3, 5000), 2);
    EXPECT_EQ(multiplicar(-3, 5000), -2);
    // dividir rounds the quotient the same way: 50/100 = 0.5 gives 0, 150/100 = 1.5 gives 2,
    // 151/100 = 1.51 gives 2.
    EXPECT_EQ(dividir(50, 100), 0);
    EXPECT_EQ(dividir(150, 100), 2);
    EXPECT_EQ(dividir(250, 100), 2);
    EXPECT_EQ(dividir(-150, 100), -2);
    EXPECT_EQ(dividir(151, 100), 2);
}

// multiplicar treats both operands as ten-thousandths, so 10000 is 1.0 and kMax × 1.0 stays kMax
// while 10001 pushes it past; kMin negated has no positive counterpart, so it overflows.
TEST(Juros, RangeOfEachStep)
{
    EXPECT_EQ(multiplicar(kMax, 10000), kMax);
    EXPECT_EQ(multiplicar(kMax, 10001), kOverflow);
    EXPECT_EQ(multiplicar(kMin, -10000), kOverflow);
    EXPECT_EQ(somar(kMax, 1), kOverflow);
    EXPECT_EQ(somar(kMax, -1), kMax - 1);
    EXPECT_EQ(subtrair(kMin, 1), kOverflow);
    EXPECT_EQ(subtrair(kMin + 1, 1), kMin);
}

// Trailing zeros are dropped, no thousands grouping is added and the decimal separator comes from
// the default locale.
TEST(Juros, DisplayForm)
{
    EXPECT_EQ(exibir(125000), QStringLiteral("12,5"));
    EXPECT_EQ(exibir(1000000), QStringLiteral("100"));
    EXPECT_EQ(exibir(1250), QStringLiteral("0,125"));
    EXPECT_EQ(exibir(0), QStringLiteral("0"));
    EXPECT_EQ(exibir(-5000), QStringLiteral("-0,5"));
    EXPECT_EQ(exibir(12345678901230000), QStringLiteral("1234567890123")) << "no grouping";
    EXPECT_EQ(exibir(kMin), QStringLiteral("-922337203685477,5808"));
    EXPECT_EQ(exibir(kMax), QStringLiteral("922337203685477,5807"));

    // The default locale is put back so later tests see the usual separator; EXPECT does not
    // abort, so the restore always runs.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(exibir(125000), QStringLiteral("12.5")) << "the separator follows the locale";
    QLocale::setDefault(saved);
}

// resultado is total × percentage / 100 and novoValor adds it for juros or subtracts it otherwise,
// e.g. 1000 and 10 give 100, then 1100 or 900; a value out of range comes back empty.
TEST(Juros, Calculation)
{
    struct Case {
        const char *total, *porcentagem;
        bool juros;
        std::optional<qint64> resultado, novoValor;
    };
    // With a discount the largest whole amount stays in range: 922337203685477 − 9223372036854.77
    // = 913113831648622.23.
    const std::vector<Case> cases = {
        {"1000", "10", true, 1000000, 11000000},
        {"1000", "10", false, 1000000, 9000000},
        {"100", "12.5", true, 125000, 1125000},
        {"100", "12,5", true, 120000, 1120000},  // the comma ends the percentage
        {"", "10", true, 0, 0},
        {"100", "-10", true, -100000, 900000},  // a negative percentage lowers the amount
        {"0.0001", "50", true, 0, 1},  // 0.00005 rounds to the even 0
        // The largest whole amount: the product fits, the new value does not.
        {"922337203685477", "1", true, 92233720368547700, kOverflow},
        {"922337203685477", "1", false, 92233720368547700, 9131138316486222300},
        {"1e400", "1", true, kOverflow, kOverflow},
        {"1", "1e400", true, kOverflow, kOverflow},
        {"922337203685477", "100.0001", true, kOverflow, kOverflow},  // the product is out of range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.total) + " × " + c.porcentagem);
        const Calculo r = calcular(QString::fromUtf8(c.total), QString::fromUtf8(c.porcentagem), c.juros);
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(r.novoValor, c.novoValor);
        // falhou reports a failure whenever either value is missing.
        EXPECT_EQ(r.falhou(), !c.resultado || !c.novoValor);
    }
}
