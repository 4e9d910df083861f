#include "reports/cp1252.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace zel::cp1252 {
namespace {

iconv_t handle(void *cd) { return static_cast<iconv_t>(cd); }

// The character at the start of a UTF-8 text and its length in bytes; a byte that starts no valid
// sequence is U+FFFD of length 1.
std::pair<char32_t, size_t> decodeOne(std::string_view s)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    size_t len = 0;
    char32_t cp = 0;
    if (c < 0x80)
        return {c, 1};
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    if (s.size() < len)
        return {0xFFFD, 1};
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return {0xFFFD, 1};
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return {0xFFFD, 1};
    return {cp, len};
}

size_t asciiPrefix(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

size_t nonAsciiPrefix(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80)
        ++i;
    return i;
}

}  // namespace

void numericReference(char32_t character, std::string &out)
{
    out += "&#";
    out += std::to_string(static_cast<uint32_t>(character));
    out += ';';
}

void questionMark(char32_t, std::string &out) { out += '?'; }

Encoder::Encoder()
{
    iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv: Windows-1252 is not available");
    m_cd = cd;
}

Encoder::~Encoder() { iconv_close(handle(m_cd)); }

uint16_t &Encoder::known(char32_t character)
{
    if (character < 0x800) {
        if (m_small.empty())
            m_small.assign(0x800, 0);
        return m_small[character];
    }
    return m_large[character];
}

void Encoder::append(std::string_view utf8, std::string &out, const Replacement &replace)
{
    while (!utf8.empty()) {
        // Most text is ASCII, which Windows-1252 keeps byte for byte.
        const size_t ascii = asciiPrefix(utf8);
        out.append(utf8.data(), ascii);
        utf8.remove_prefix(ascii);
        if (utf8.empty())
            break;
        std::string_view run = utf8.substr(0, nonAsciiPrefix(utf8));
        utf8.remove_prefix(run.size());
        // Character by character, each asked of the converter the first time it is met; the answer
        // (one byte of the code page, or none) is the same every time.
        while (!run.empty()) {
            const auto [character, length] = decodeOne(run);
            if (length < 2) {
                // Bytes that are no UTF-8: the rest of the run goes through the converter as it stands.
                convertRun(run, out, replace);
                break;
            }
            uint16_t &answer = known(character);
            if (answer == 0) {
                std::string one;
                bool unencodable = false;
                convertRun(run.substr(0, length), one,
                           [&unencodable](char32_t, std::string &) { unencodable = true; });
                if (unencodable)
                    answer = kUnencodable;
                else if (one.size() == 1)
                    answer = uint16_t(static_cast<unsigned char>(one[0]) + 1);
                else
                    out.append(one);  // not one byte (never seen): not remembered
            }
            if (answer == kUnencodable)
                replace(character, out);
            else if (answer != 0)
                out.push_back(char(answer - 1));
            run.remove_prefix(length);
        }
    }
}

void Encoder::convertRun(std::string_view run, std::string &out, const Replacement &replace)
{
    // A run of characters outside ASCII through the converter; it never grows (each takes 2 or more bytes in
    // UTF-8 and 1 in the code page), so room for the run's bytes is enough.
    while (!run.empty()) {
        const size_t at = out.size();
        out.resize(at + run.size());
        char *in = const_cast<char *>(run.data());
        size_t inLeft = run.size();
        char *o = out.data() + at;
        size_t outLeft = run.size();
        const size_t r = iconv(handle(m_cd), &in, &inLeft, &o, &outLeft);
        out.resize(size_t(o - out.data()));
        run.remove_prefix(run.size() - inLeft);
        if (r != size_t(-1))
            continue;
        // EILSEQ (a character the code page lacks, or bytes that are no UTF-8) or EINVAL (a sequence cut short).
        iconv(handle(m_cd), nullptr, nullptr, nullptr, nullptr);
        const auto [character, length] = decodeOne(run);
        replace(character, out);
        run.remove_prefix(length);
    }
}

void Encoder::append(QStringView text, std::string &out, const Replacement &replace)
{
    const QByteArray utf8 = text.toUtf8();
    append(std::string_view(utf8.constData(), size_t(utf8.size())), out, replace);
}

std::vector<char32_t> Encoder::unencodable(std::string_view utf8)
{
    std::vector<char32_t> found;
    std::string sink;
    append(utf8, sink, [&found](char32_t c, std::string &) {
        for (char32_t f : found)
            if (f == c)
                return;
        found.push_back(c);
    });
    return found;
}

std::vector<char32_t> Encoder::unencodable(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return unencodable(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::string encode(std::string_view utf8, const Replacement &replace)
{
    Encoder e;
    std::string out;
    e.append(utf8, out, replace);
    return out;
}

std::string encode(QStringView text, const Replacement &replace)
{
    Encoder e;
    std::string out;
    e.append(text, out, replace);
    return out;
}

}  // namespace zel::cp1252
