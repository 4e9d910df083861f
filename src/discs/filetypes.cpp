/*
 * Maps the ending of a file name to a numbered icon, builds the "Arquivo XXX" media-type text and
 * writes byte counts as mebibytes with two decimals in the user's locale. Endings are read two
 * ways: the QString path counts code points, keeping a surrogate pair as one character, while the
 * UTF-8 entry points first try a byte-wise ASCII tail and decode to QString only when one of the
 * last bytes is not ASCII. Both paths end in the same classify table. SizeFormatter uses its own
 * integer formatter only after checking, on fixed probe values, that it writes exactly what the
 * locale writes. iconPicture loads each icon resource once, on first request, into a static cache.
 */
#include "discs/filetypes.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace zel::discs {
namespace {

// Last n characters (code points) of a text, upper-cased.
QString ending(const QString &text, int n)
{
    // Walks back n code points from the end; a low surrogate with a high surrogate before it moves
    // start back one more unit, so the pair counts once. Example: "a" plus one emoji is 3 UTF-16
    // units; with n = 1, start goes 3 → 2, then 1, giving the emoji. A text shorter than n stops
    // at 0 and is returned whole.
    qsizetype start = text.size();
    for (int taken = 0; taken < n && start > 0; ++taken) {
        --start;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
    }
    return text.mid(start).toUpper();
}

struct Row {
    // Unused slots stay null; classify skips them.
    std::array<const char *, 5> endings;
    int icon;
};

// Rows 2 to 12 of the table; row 1 (audio) depends on the caller.
constexpr Row kRows[] = {
    {{"AVI", "MPG", "ASF"}, 2},
    {{"BMP", "GIF", "JPG"}, 4},
    {{"TXT", "LOG", "BIN"}, 5},
    {{"INI", "SYS", "DAT", "INF"}, 6},
    {{"BAT"}, 7},
    {{"REG", "KEY"}, 8},
    {{"TML", "HTM"}, 9},
    {{"ZIP", "TAR", "RAR", "CAB", ".GZ"}, 10},
    {{"PDF"}, 11},
    {{"DOC", "RTF"}, 12},
    {{"DLL", "OCX"}, 13},
};

// Audio endings are tested first, then the rows in order, and the first match wins; anything
// unmatched gets kGeneralIcon. MID and MIDI count as audio only for some callers: Include accepts
// both, ShowAll only MIDI, every other caller neither. Only the three-character ending is compared
// with the table, so ".GZ" matches a name such as "a.gz".
int classify(std::string_view three, std::string_view four, IconCaller caller)
{
    if (three == "MP3" || three == "WAV" || three == "WMA")
        return 1;
    if (caller == IconCaller::Include && (three == "MID" || four == "MIDI"))
        return 1;
    if (caller == IconCaller::ShowAll && four == "MIDI")
        return 1;
    for (const Row &row : kRows) {
        for (const char *e : row.endings) {
            if (e && three == e)
                return row.icon;
        }
    }
    return kGeneralIcon;
}

// Only ASCII lower-case letters change; every other byte, including UTF-8 lead and continuation
// bytes, is kept.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// The last n bytes upper-cased, when they are n ASCII characters (false otherwise).
bool asciiTail(std::string_view s, size_t n, std::string &out)
{
    out.clear();
    // A string shorter than n is taken whole; an empty string gives an empty result and true.
    const size_t take = std::min(n, s.size());
    for (size_t i = s.size() - take; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
        out.push_back(upper(s[i]));
    }
    return true;
}

}  // namespace

int iconeArquivo(const QString &text, IconCaller caller)
{
    const QString three = ending(text, 3);
    const QString four = ending(text, 4);
    return classify(three.toStdString(), four.toStdString(), caller);
}

QString tipoMidiaArquivo(const QString &name) { return QStringLiteral("Arquivo ") + ending(name, 3); }

// When the last four bytes are ASCII, three is four without its first character. Example:
// "song.midi" gives four "MIDI" and three "IDI"; "a.mp3" gives ".MP3" and "MP3". A non-ASCII byte
// among them sends the name through iconeArquivo, which counts code points.
int iconOf(std::string_view utf8, IconCaller caller)
{
    std::string three, four;
    if (asciiTail(utf8, 4, four)) {
        three = four.size() > 3 ? four.substr(1) : four;
        return classify(three, four, caller);
    }
    return iconeArquivo(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), caller);
}

void appendMediaType(std::string &out, std::string_view nameUtf8)
{
    out.append("Arquivo ");
    std::string three;
    // Same result as tipoMidiaArquivo, appended in place, with a QString round trip only for
    // non-ASCII endings.
    if (asciiTail(nameUtf8, 3, three)) {
        out.append(three);
        return;
    }
    out.append(ending(QString::fromUtf8(nameUtf8.data(), qsizetype(nameUtf8.size())), 3).toStdString());
}

QString sizeText(qint64 bytes)
{
    // Example: 1572864 bytes is 1.5 MiB, written with the locale's decimal point and two decimals,
    // then " MB".
    const double mb = double(bytes) / 1024.0 / 1024.0;
    return QLocale().toString(mb, 'f', 2) + QStringLiteral(" MB");
}

QString unknownSizeText() { return QStringLiteral("tamanho não lido"); }

SizeFormatter::SizeFormatter()
{
    const QLocale locale;
    m_group = locale.groupSeparator().toStdString();
    m_decimal = locale.decimalPoint().toStdString();
    // The fast form is used only where it writes exactly what the locale writes.
    m_fast = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    // The probes cover zero, a value that rounds to zero, 1.5 MiB, 1024 MiB (one group separator),
    // the 0.125 and 0.375 MiB halves that test rounding, and a value with several digit groups;
    // one mismatch turns the fast form off for good.
    if (m_fast) {
        for (qint64 probe : {qint64(0), qint64(500), qint64(1572864), qint64(1073741824), qint64(131072), qint64(393216),
                              qint64(123456789012345)}) {
            std::string mine;
            m_fast = true;
            append(mine, probe);
            if (mine != sizeText(probe).toStdString()) {
                m_fast = false;
                break;
            }
        }
    }
}

void SizeFormatter::append(std::string &out, qint64 bytes) const
{
    // Negative counts, and any locale that failed the probes, go through sizeText.
    if (!m_fast || bytes < 0) {
        out.append(sizeText(bytes).toStdString());
        return;
    }
    // Hundredths of a mebibyte, to the nearest; halves (0,125 MB) round up, as the locale's formatting does.
    auto whole = static_cast<unsigned long long>(bytes) / 1048576;
    // Adding half the divisor before the integer division rounds to the nearest hundredth.
    // Example: 131072 bytes gives (13107200 + 524288) / 1048576 = 13, so "0,13". A remainder of at
    // least 0.995 MiB gives 100, which is carried into whole.
    auto cents = (static_cast<unsigned long long>(bytes) % 1048576 * 100 + 524288) / 1048576;
    if (cents == 100) {
        ++whole;
        cents = 0;
    }
    const std::string digits = std::to_string(whole);
    const size_t n = digits.size();
    // A separator goes before digit i when the digits left after it number a multiple of three:
    // "1234567" becomes "1", "234", "567" joined by m_group.
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(m_group);
        out.push_back(digits[i]);
    }
    out.append(m_decimal);
    out.push_back(char('0' + cents / 10));
    out.push_back(char('0' + cents % 10));
    out.append(" MB");
}

QIcon iconPicture(int n)
{
    // Slot 0 is never filled; numbers outside 1..kIconCount use kGeneralIcon. Names are
    // zero-padded to two digits, so icon 5 loads "05.svg".
    static std::array<QIcon, kIconCount + 1> cache;
    if (n < 1 || n > kIconCount)
        n = kGeneralIcon;
    if (cache[size_t(n)].isNull())
        cache[size_t(n)] = QIcon(QStringLiteral(":/icons/discs/%1.svg").arg(n, 2, 10, QLatin1Char('0')));
    return cache[size_t(n)];
}

}  // namespace zel::discs
