/*
 * Classifies catalogued files by the last characters of their names into an icon number and a
 * media-type text, and formats sizes. The QString path counts code points, so a surrogate pair is
 * one character. The UTF-8 path reads the last bytes directly while they are ASCII and falls back
 * to the QString path for any other byte. SizeFormatter tests its own output against sizeText at
 * construction and keeps using sizeText where they differ. iconPicture loads each icon once and
 * then reuses it.
 */
#include "discs/scan/filetypes.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace zel::discs {
namespace {

// Last n characters (code points) of a text, upper-cased.
QString ending(const QString &text, int n)
{
    qsizetype start = text.size();
    for (int taken = 0; taken < n && start > 0; ++taken) {
        // Each step backs over one code unit, and over a second one when it ends a surrogate pair.
        --start;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
    }
    return text.mid(start).toUpper();
}

// Packs three bytes into one integer so the switch can compare endings; as constexpr it also
// builds the case labels.
constexpr unsigned code(const char *e) { return unsigned(e[0]) << 16 | unsigned(e[1]) << 8 | unsigned(e[2]); }

// three: the upper-cased ending of three characters (shorter endings match no row);
// midi: the last four characters are "MIDI". Rows 2 to 12 of the table by their endings; row 1 (audio)
// depends on the caller. A switch: every file of a listing passes here.
int classify(std::string_view three, bool midi, IconCaller caller)
{
    // Verify and DiscFiles do not get this row for "MIDI"; its ending "IDI" then matches no case
    // and yields the general icon.
    if (midi && (caller == IconCaller::Include || caller == IconCaller::ShowAll))
        return 1;
    // An ending shorter than three characters matches no row.
    if (three.size() != 3)
        return kGeneralIcon;
    switch (code(three.data())) {
    case code("MP3"):
    case code("WAV"):
    case code("WMA"):
        return 1;
    case code("MID"):
        return caller == IconCaller::Include ? 1 : kGeneralIcon;
    case code("AVI"):
    case code("MPG"):
    case code("ASF"):
        return 2;
    case code("BMP"):
    case code("GIF"):
    case code("JPG"):
        return 4;
    case code("TXT"):
    case code("LOG"):
    case code("BIN"):
        return 5;
    case code("INI"):
    case code("SYS"):
    case code("DAT"):
    case code("INF"):
        return 6;
    case code("BAT"):
        return 7;
    case code("REG"):
    case code("KEY"):
        return 8;
    // "TML" is the ending of an ".HTML" name.
    case code("TML"):
    case code("HTM"):
        return 9;
    case code("ZIP"):
    case code("TAR"):
    case code("RAR"):
    case code("CAB"):
    // The dot is part of the ending, so a name ending in ".gz" matches through its last three
    // characters.
    case code(".GZ"):
        return 10;
    case code("PDF"):
        return 11;
    case code("DOC"):
    case code("RTF"):
        return 12;
    case code("DLL"):
    case code("OCX"):
        return 13;
    default:
        return kGeneralIcon;
    }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// The last n bytes upper-cased, when they are ASCII characters (false otherwise).
bool asciiTail(std::string_view s, size_t n, char *out, size_t &taken)
{
    // For a name shorter than n, taken ends below n; out must have room for n bytes.
    taken = std::min(n, s.size());
    for (size_t i = 0; i < taken; ++i) {
        const char c = s[s.size() - taken + i];
        // A byte of 0x80 or more belongs to a multibyte UTF-8 sequence, whose characters only the
        // QString path counts correctly.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        out[i] = upper(c);
    }
    return true;
}

}  // namespace

int iconeArquivo(const QString &text, IconCaller caller)
{
    const std::string three = ending(text, 3).toStdString();
    return classify(three, ending(text, 4) == QLatin1String("MIDI"), caller);
}

QString tipoMidiaArquivo(const QString &name) { return QStringLiteral("Arquivo ") + ending(name, 3); }

int iconOf(std::string_view utf8, IconCaller caller)
{
    char tail[4];
    size_t taken = 0;
    if (asciiTail(utf8, 4, tail, taken)) {
        const std::string_view four(tail, taken);
        // With four bytes, the last three are the ending and all four are compared with "MIDI":
        // "SONG.MIDI" gives "IDI" and true. With three or fewer bytes the tail is passed whole.
        return classify(taken == 4 ? four.substr(1) : four, four == "MIDI", caller);
    }
    return iconeArquivo(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), caller);
}

void appendMediaType(std::string &out, std::string_view nameUtf8)
{
    out.append("Arquivo ");
    char tail[3];
    size_t taken = 0;
    if (asciiTail(nameUtf8, 3, tail, taken)) {
        out.append(tail, taken);
        return;
    }
    // A non-ASCII tail goes through QString so the three characters are code points, not bytes.
    out.append(ending(QString::fromUtf8(nameUtf8.data(), qsizetype(nameUtf8.size())), 3).toStdString());
}

QString unknownSizeText() { return QStringLiteral("tamanho não lido"); }

SizeFormatter::SizeFormatter()
{
    const QLocale locale;
    m_group = locale.groupSeparator().toStdString();
    m_decimal = locale.decimalPoint().toStdString();
    // The fast form is used only where it writes exactly what the locale writes.
    m_fast = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    if (m_fast) {
        for (qint64 probe : {qint64(0), qint64(500), qint64(1572864), qint64(1073741824), qint64(131072),
                             qint64(393216), qint64(123456789012345)}) {
            std::string mine;
            // Set before each probe so append() takes its own branch and does not call sizeText.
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
    // Negative sizes, and any locale whose output differed on a probe, go through sizeText.
    if (!m_fast || bytes < 0) {
        out.append(sizeText(bytes).toStdString());
        return;
    }
    // Hundredths of a mebibyte, to the nearest; halves (0,125 MB) round up, as the locale's formatting does.
    auto whole = static_cast<unsigned long long>(bytes) / 1048576;
    // 1572864 bytes: whole 1, remainder 524288, (52428800 + 524288) / 1048576 = 50, giving "1,50
    // MB". 131072 bytes (0,125 MB) gives 13.
    auto cents = (static_cast<unsigned long long>(bytes) % 1048576 * 100 + 524288) / 1048576;
    // A remainder of at least 0,995 MiB rounds to 100 hundredths, carried into the whole part.
    if (cents == 100) {
        ++whole;
        cents = 0;
    }
    const std::string digits = std::to_string(whole);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A separator goes before each digit that starts a group of three from the right: 1234
        // becomes "1.234" with a dot separator.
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
    // Index 0 is unused; slots are filled on first request and reused after.
    static std::array<QIcon, kIconCount + 1> cache;
    if (n < 1 || n > kIconCount)
        n = kGeneralIcon;
    if (cache[size_t(n)].isNull())
        cache[size_t(n)] = QIcon(QStringLiteral(":/icons/discs/%1.svg").arg(n, 2, 10, QLatin1Char('0')));
    return cache[size_t(n)];
}

}  // namespace zel::discs
