#include "data/storedname.h"

namespace zel {
namespace {

// Length of the valid UTF-8 sequence at p, or 0.
size_t validSequence(const unsigned char *p, const unsigned char *end)
{
    const unsigned c = p[0];
    // A NUL ends a name in most places a name goes (a C string, a terminal, a printout): shown as \x00.
    if (c == 0)
        return 0;
    if (c < 0x80)
        return 1;
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (size_t(end - p) < n)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

}  // namespace

std::string displayName(std::string_view bytes)
{
    auto p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto end = p + bytes.size();
    std::string out;
    out.reserve(bytes.size());
    static const char hex[] = "0123456789ABCDEF";
    auto isHex = [](unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
    while (p < end) {
        if (*p == '\\') {
            // A run of backslashes is doubled when "x" and two hex digits, or an escaped byte, follow it.
            const unsigned char *q = p;
            while (q < end && *q == '\\')
                ++q;
            bool escapeFollows = false;
            if (q < end)
                escapeFollows = validSequence(q, end) == 0 ||
                                (end - q >= 3 && q[0] == 'x' && isHex(q[1]) && isHex(q[2]));
            out.append(size_t(q - p) * (escapeFollows ? 2 : 1), '\\');
            p = q;
            continue;
        }
        const size_t n = validSequence(p, end);
        if (n == 0) {
            out.append("\\x");
            out.push_back(hex[*p >> 4]);
            out.push_back(hex[*p & 0xF]);
            ++p;
        } else {
            out.append(reinterpret_cast<const char *>(p), n);
            p += n;
        }
    }
    return out;
}

}  // namespace zel
