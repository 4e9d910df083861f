#include "output/cp1252.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same at p, the two-byte sequences (Latin letters) taken at once.
inline std::pair<char32_t, size_t> decodeAt(const char *p, const char *end)
{
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80)
        return {char32_t(c & 0x1F) << 6 | (static_cast<unsigned char>(p[1]) & 0x3F), 2};
    return decodeOne(std::string_view(p, size_t(end - p)));
}

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

using Form = Encoder::Form;

// The bytes among eight (read in memory order) that need more than a copy, as their high bits: those
// outside ASCII and, in a page, those of 0x22..0x27 and 0x3C..0x3E, the stretches that hold " & ' and < >
// (the # $ % = among them are looked at, then copied as they stand); with cells, also the '\0' that ends one.
template <Form form, bool cells = false>
inline uint64_t lookMask(uint64_t eight)
{
    // With the high bits cleared, adding at most 0x7F to each byte carries into no other byte, and the
    // high bit of a byte is then set exactly where the byte was at least c.
    const uint64_t low = eight & ~kHighBits;
    const auto atLeast = [low](uint64_t c) { return low + (0x80 - c) * kOnes; };
    // The zero bytes: neither their high bit nor any other set.
    const uint64_t zero = cells ? ~(atLeast(1) | eight) : 0;
    if constexpr (form == Form::Utf8)
        return zero & kHighBits;
    else if constexpr (form == Form::Text)
        return (eight | zero) & kHighBits;
    const uint64_t markup = (atLeast(0x22) & ~atLeast(0x28)) | (atLeast(0x3C) & ~atLeast(0x3F));
    return (eight | markup | zero) & kHighBits;
}

#if defined(__SSE2__)
// The same for sixteen bytes at p, exactly the bytes that need more than a copy, as bits 0 to 15.
template <Form form, bool cells = false>
inline unsigned lookMask16(const char *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    __m128i look = form == Form::Utf8 ? _mm_setzero_si128() : v;
    if constexpr (cells)
        look = _mm_or_si128(look, is('\0'));
    if constexpr (form == Form::Html)
        look = _mm_or_si128(_mm_or_si128(look, _mm_or_si128(is('&'), is('<'))),
                            _mm_or_si128(is('>'), _mm_or_si128(is('"'), is('\''))));
    return unsigned(_mm_movemask_epi8(look));
}

// Copies sixteen bytes from p to out at once and moves both past those that stand for themselves; true when
// all sixteen did (at least sixteen bytes must be left at p, and room for them at out).
template <Form form, bool cells = false>
inline bool copyPlain16(const char *&p, char *&out)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    const unsigned look = lookMask16<form, cells>(p);
    const int plain = look == 0 ? 16 : std::countr_zero(look);
    p += plain;
    out += plain;
    return look == 0;
}
#endif

// How many of the eight bytes come before the first one marked in the mask (not zero).
inline size_t firstMarked(uint64_t mask)
{
    if constexpr (std::endian::native == std::endian::little)
        return size_t(std::countr_zero(mask)) / 8;
    else
        return size_t(std::countl_zero(mask)) / 8;
}

// copyPlain16() for eight bytes, with plain integers (where SSE2 is missing, and for the last bytes of a text).
template <Form form, bool cells = false>
inline bool copyPlain8(const char *&p, char *&out)
{
    uint64_t eight;
    std::memcpy(&eight, p, 8);
    std::memcpy(out, &eight, 8);
    const uint64_t look = lookMask<form, cells>(eight);
    const size_t plain = look == 0 ? 8 : firstMarked(look);
    p += plain;
    out += plain;
    return look == 0;
}

// The character reference of each ASCII character that must not stand as itself in a page; empty for the others.
constexpr std::array<std::string_view, 128> references()
{
    std::array<std::string_view, 128> r{};
    r['&'] = "&amp;";
    r['<'] = "&lt;";
    r['>'] = "&gt;";
    r['"'] = "&quot;";
    r['\''] = "&#39;";
    return r;
}
constexpr std::array<std::string_view, 128> kReferences = references();

// The bytes that stand for themselves: ASCII, in a page without the five mark-up characters, in UTF-8 all;
// with cells, not the '\0' that ends one.
template <Form form, bool cells>
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> plain{};
    for (size_t c = 0; c < 256; ++c)
        plain[c] = form == Form::Utf8 || (c < 128 && (form != Form::Html || kReferences[c].empty()));
    if (cells)
        plain[0] = false;
    return plain;
}
template <Form form, bool cells = false>
constexpr std::array<bool, 256> kPlain = plainBytes<form, cells>();

// "&#N;" at out.
char *writeNumericReference(char32_t character, char *out)
{
    char digits[10];
    int n = 0;
    uint32_t v = character;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    *out++ = '&';
    *out++ = '#';
    while (n > 0)
        *out++ = digits[--n];
    *out++ = ';';
    return out;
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

std::string_view markupReference(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 128 ? kReferences[u] : std::string_view();
}

inline int Encoder::byteOf(char32_t character, std::string_view utf8)
{
    if (character < m_bmp.size()) {
        const uint16_t answer = m_bmp[character];
        if (answer != 0)
            return answer == kUnencodable ? -1 : answer - 1;
    }
    return ask(character, utf8);
}

int Encoder::ask(char32_t character, std::string_view utf8)
{
    uint16_t *answer;
    if (character < 0x10000) {
        if (m_bmp.empty())
            m_bmp.assign(0x10000, 0);
        answer = &m_bmp[character];
    } else {
        answer = &m_large[character];
    }
    if (*answer == 0) {
        // One byte of the code page, or none.
        char *in = const_cast<char *>(utf8.data());
        size_t inLeft = utf8.size();
        char converted[8];
        char *o = converted;
        size_t outLeft = sizeof converted;
        const size_t r = iconv(handle(m_cd), &in, &inLeft, &o, &outLeft);
        if (r == size_t(-1) || inLeft != 0 || o != converted + 1) {
            iconv(handle(m_cd), nullptr, nullptr, nullptr, nullptr);
            *answer = kUnencodable;
        } else {
            *answer = uint16_t(static_cast<unsigned char>(converted[0]) + 1);
        }
    }
    return *answer == kUnencodable ? -1 : *answer - 1;
}

// One character that needs a look: in a page a mark-up character becomes its reference, and each character
// outside ASCII is asked of the converter once (byteOf); one the code page lacks, or a byte that starts no
// valid UTF-8 sequence (as U+FFFD), goes to other(character, out), which writes what stands for it and
// returns the new end.
template <Form form, typename Other>
inline char *Encoder::character(const char *&p, const char *end, char *out, Other other)
{
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80 || form == Form::Utf8) {
        const std::string_view reference = form == Form::Html && c < 0x80 ? kReferences[c] : std::string_view();
        if (reference.empty()) {
            *out++ = char(c);
        } else {
            std::memcpy(out, reference.data(), reference.size());
            out += reference.size();
        }
        ++p;
        return out;
    }
    const auto [character, length] = decodeAt(p, end);
    const int byte = length > 1 ? byteOf(character, std::string_view(p, length)) : -1;
    if (byte >= 0)
        *out++ = char(byte);
    else
        out = other(character, out);
    p += length;
    return out;
}

// The one encoding loop. ASCII is copied (eight bytes at a time while no byte needs a look); each other
// character goes to character().
template <Form form, typename Other>
char *Encoder::encode(std::string_view utf8, char *out, Other other)
{
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    if constexpr (form == Form::Utf8) {
        if (!utf8.empty())
            std::memcpy(out, p, utf8.size());
        return out + utf8.size();
    }
    // The bytes from here to p were copied as they stand (none was taken as one character).
    const char *copied = p;
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            if (copyPlain16<form>(p, out))
                continue;
        } else
#endif
            if (end - p >= 8) {
            // Eight bytes copied at once; the pointers then move past those before the first that needs a look.
            if (copyPlain8<form>(p, out))
                continue;
        } else if (end - copied >= 8) {
            // Fewer than eight bytes left after bytes copied as they stand: the last eight are taken as a
            // block once more (copying a byte again changes nothing).
            const ptrdiff_t back = 8 - (end - p);
            p -= back;
            out -= back;
            continue;
        } else {
            // The last bytes: those that stand for themselves one by one.
            while (p < end && kPlain<form>[static_cast<unsigned char>(*p)])
                *out++ = *p++;
            if (p == end)
                break;
        }
        out = character<form>(p, end, out, other);
        copied = p;
    }
    return out;
}

namespace {

char *question(char32_t, char *out)
{
    *out++ = '?';
    return out;
}

}  // namespace

char *Encoder::write(std::string_view utf8, char *out, Form form)
{
    switch (form) {
    case Form::Html:
        return encode<Form::Html>(utf8, out, writeNumericReference);
    case Form::Text:
        return encode<Form::Text>(utf8, out, question);
    case Form::Utf8:
        break;
    }
    return encode<Form::Utf8>(utf8, out, question);
}

char *Encoder::writeJoined(std::span<const std::string_view> texts, std::string_view between, char *out, Form form)
{
    // between is copied as a block of kBetween bytes (what lies past its end is overwritten by what follows):
    // one move instead of a call per text.
    const size_t step = std::min(between.size(), kBetween);
    char block[kBetween] = {};
    if (step > 0)
        std::memcpy(block, between.data(), step);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0 && step > 0) {
            std::memcpy(out, block, kBetween);
            out += step;
        }
        out = write(texts[i], out, form);
    }
    return out;
}

Encoder::Separator::Separator(std::string_view bytes) : m_size(std::min(bytes.size(), kBetween))
{
    if (m_size > 0)
        std::memcpy(m_block, bytes.data(), m_size);
}

// writeCells() for one form: the loop of encode() over the whole row, where a '\0' also needs a look and
// ends a cell (its separator is copied as one block; with one separator for all, kept at hand).
template <Form form, bool each>
char *Encoder::cells(const char *&in, const char *end, size_t count, std::span<const Separator> after, char *out)
{
    const auto other = form == Form::Html ? writeNumericReference : question;
    const Separator *separator = after.data();
    char block[kBetween];
    std::memcpy(block, separator->m_block, kBetween);
    const size_t step = separator->m_size;
    const auto separate = [&] {
        if constexpr (each) {
            std::memcpy(out, separator->m_block, kBetween);
            out += separator->m_size;
            ++separator;
        } else {
            std::memcpy(out, block, kBetween);
            out += step;
        }
    };
    const char *p = in;
    // The bytes from here to p were copied as they stand (none was taken as one character, none ended a cell).
    const char *copied = p;
    while (count > 0) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            if (copyPlain16<form, true>(p, out))
                continue;
        } else
#endif
            if (end - p >= 8) {
            if (copyPlain8<form, true>(p, out))
                continue;
        } else if (p < end && end - copied >= 8) {
            const ptrdiff_t back = 8 - (end - p);
            p -= back;
            out -= back;
            continue;
        } else {
            while (p < end && kPlain<form, true>[static_cast<unsigned char>(*p)])
                *out++ = *p++;
            if (p == end) {
                // The row ends: the cells it lacks are empty.
                for (; count > 0; --count)
                    separate();
                break;
            }
        }
        if (*p == '\0') {
            ++p;
            separate();
            --count;
        } else {
            out = character<form>(p, end, out, other);
        }
        copied = p;
    }
    in = p;
    return out;
}

char *Encoder::writeCells(const char *&in, const char *end, size_t count, std::span<const Separator> after, char *out,
                          Form form)
{
    if (count == 0 || after.empty())
        return out;
    const bool each = after.size() > 1;
    switch (form) {
    case Form::Html:
        return each ? cells<Form::Html, true>(in, end, count, after, out)
                    : cells<Form::Html, false>(in, end, count, after, out);
    case Form::Text:
        return each ? cells<Form::Text, true>(in, end, count, after, out)
                    : cells<Form::Text, false>(in, end, count, after, out);
    case Form::Utf8:
        break;
    }
    return each ? cells<Form::Utf8, true>(in, end, count, after, out)
                : cells<Form::Utf8, false>(in, end, count, after, out);
}

void Encoder::append(std::string_view utf8, std::string &out, const Replacement &replace)
{
    // Room for a byte per byte of text (no character takes more in the code page); each replacement
    // makes room for what it adds.
    const size_t start = out.size();
    out.resize(start + utf8.size());
    std::string piece;
    char *const end = encode<Form::Text>(utf8, out.data() + start, [&](char32_t character, char *o) {
        const size_t at = size_t(o - out.data());
        piece.clear();
        replace(character, piece);
        out.resize(out.size() + piece.size());
        std::memcpy(out.data() + at, piece.data(), piece.size());
        return out.data() + at + piece.size();
    });
    out.resize(size_t(end - out.data()));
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

bool Encoder::encodable(std::string_view utf8)
{
    // The loop of encode() that writes nothing: ASCII skipped eight bytes at a time, each other character asked.
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const unsigned look = lookMask16<Form::Text>(p);
            if (look == 0) {
                p += 16;
                continue;
            }
            p += std::countr_zero(look);
        } else
#endif
            if (end - p >= 8) {
            uint64_t eight;
            std::memcpy(&eight, p, 8);
            const uint64_t look = lookMask<Form::Text>(eight);
            if (look == 0) {
                p += 8;
                continue;
            }
            p += firstMarked(look);
        } else {
            while (p < end && static_cast<unsigned char>(*p) < 0x80)
                ++p;
            if (p == end)
                break;
        }
        const auto [character, length] = decodeAt(p, end);
        if (length == 1 || byteOf(character, std::string_view(p, length)) < 0)
            return false;
        p += length;
    }
    return true;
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
