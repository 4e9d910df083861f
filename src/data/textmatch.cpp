/*
 * Gives SQLite a case-insensitive LIKE over all of Unicode and a Portuguese collation, and offers
 * the same rules for direct calls. Patterns are decoded, case-folded and compiled into tokens with
 * two wildcard marks. Values are folded the same way and matched, with shortcuts for a pattern of
 * only '%', for anchored patterns and for ASCII values. The SQL function caches its compiled
 * pattern per statement through SQLite auxdata. The collation compares base letters first, then
 * accents, then code points, reading a precomputed table below U+0250.
 */
#include "data/textmatch.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zel {
namespace {

// Decodes one code point; malformed bytes stand for themselves.
inline char32_t decode(const unsigned char *&p, const unsigned char *end)
{
    unsigned c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte sets the continuation count: 0xF0 and up take 3, 0xE0 take 2 and 0xC0 take 1.
    // A lone continuation byte (0x80–0xBF) gets 0 and is returned as itself.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra)
        return c;
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // A bad continuation returns just the lead byte, and p has not yet moved past the others,
        // so the next call reads them as characters of their own.
        if ((p[i] & 0xC0) != 0x80)
            return c;
        // Example: C3 A7 gives extra 1 and cp = 0xC3 & 0x1F = 3, then (3 << 6) | 0x27 = 0xE7,
        // which is 'ç'.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

inline char32_t fold(char32_t c)
{
    // ASCII letters fold by adding 32 ('A' 0x41 becomes 'a' 0x61). Other code points use Qt's
    // Unicode case folding.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

void foldInto(std::string_view s, std::u32string &out)
{
    out.clear();
    auto p = reinterpret_cast<const unsigned char *>(s.data());
    const auto end = p + s.size();
    while (p < end)
        out.push_back(fold(decode(p, end)));
}

// A pattern prepared once per statement: folded characters and wildcard marks.
struct Pattern {
    // Both marks lie above 0x10FFFF, so no decoded and folded character can equal them.
    enum : char32_t { Any = 0xFFFFFFFFu, One = 0xFFFFFFFEu };
    std::u32string tokens;
    bool matchesEverything = false;  // only '%'
    bool asciiOnly = true;
    // No '%' but perhaps a last one ("abc%", "a_c"): matched while reading the value, which stops at the
    // first difference instead of folding the whole value first.
    bool anchored = false;
};

Pattern compile(std::string_view pat, char32_t escape)
{
    Pattern p;
    auto s = reinterpret_cast<const unsigned char *>(pat.data());
    const auto end = s + pat.size();
    bool allAny = true;
    while (s < end) {
        char32_t c = decode(s, end);
        // An escape makes the next character literal, even '%' or '_'. An escape at the pattern's
        // end is kept as a literal itself.
        if (escape && c == escape) {
            if (s < end)
                c = decode(s, end);
            p.tokens.push_back(fold(c));
            allAny = false;
        } else if (c == '%') {
            // Runs of '%' collapse into one mark ("a%%b" gives a, Any, b), so the Any count
            // checked for anchoring stays exact.
            if (p.tokens.empty() || p.tokens.back() != Pattern::Any)
                p.tokens.push_back(Pattern::Any);
        } else if (c == '_') {
            p.tokens.push_back(Pattern::One);
            allAny = false;
        } else {
            p.tokens.push_back(fold(c));
            allAny = false;
        }
        if (c >= 0x80)
            p.asciiOnly = false;
    }
    // An empty pattern is not matchesEverything. As an anchored pattern with no tokens, it matches
    // only an empty value.
    p.matchesEverything = allAny && !p.tokens.empty();
    const size_t anys = size_t(std::count(p.tokens.begin(), p.tokens.end(), char32_t(Pattern::Any)));
    // Example: "abc%" has one Any, and it is last, so it is anchored. "a%c" has its Any in the
    // middle, so it goes to matchTokens.
    p.anchored = anys == 0 || (anys == 1 && p.tokens.back() == Pattern::Any);
    return p;
}

// Wildcard match with single-star backtracking: linear in practice.
template <typename V>
bool matchTokens(const std::u32string &t, const V &v, size_t vn)
{
    // starT and starV remember the latest Any and where it began. On a mismatch that Any absorbs
    // one more value character and matching resumes after it. Example: a, Any, c against "abbc":
    // the Any starts at 1, 'c' fails against 'b' twice, then matches at 3.
    size_t ti = 0, vi = 0, starT = std::u32string::npos, starV = 0;
    const size_t tn = t.size();
    while (vi < vn) {
        if (ti < tn && t[ti] == Pattern::Any) {
            starT = ti++;
            starV = vi;
        } else if (ti < tn && (t[ti] == Pattern::One || t[ti] == v[vi])) {
            ++ti;
            ++vi;
        } else if (starT != std::u32string::npos) {
            ti = starT + 1;
            vi = ++starV;
        } else {
            return false;
        }
    }
    // Trailing Any marks match the empty rest, so "ab%" accepts "ab".
    while (ti < tn && t[ti] == Pattern::Any)
        ++ti;
    return ti == tn;
}

bool matchValue(const Pattern &p, std::string_view value)
{
    if (p.matchesEverything)
        return true;
    if (p.anchored) {
        // Tokens are compared while the value is decoded, stopping at the first difference. A
        // trailing Any lets extra characters pass; otherwise the value must end with the tokens,
        // so "a_c" rejects "abcd".
        const bool open = !p.tokens.empty() && p.tokens.back() == Pattern::Any;
        const size_t n = p.tokens.size() - (open ? 1 : 0);
        auto s = reinterpret_cast<const unsigned char *>(value.data());
        const auto end = s + value.size();
        for (size_t i = 0; i < n; ++i) {
            if (s >= end)
                return false;
            const char32_t c = fold(decode(s, end));
            if (p.tokens[i] != Pattern::One && p.tokens[i] != c)
                return false;
        }
        return open || s >= end;
    }
    bool ascii = true;
    for (unsigned char c : value) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    // A pure-ASCII value is matched through a view that folds each byte on access, so no UTF-32
    // copy is made.
    if (ascii) {
        // Folded view of an ASCII value without copying it.
        struct AsciiView {
            std::string_view s;
            char32_t operator[](size_t i) const
            {
                unsigned char c = s[i];
                return (c >= 'A' && c <= 'Z') ? c + 32 : c;
            }
        } view{value};
        return matchTokens(p.tokens, view, value.size());
    }
    // The buffer keeps its capacity between calls on one thread and is never shared between
    // threads.
    thread_local std::u32string folded;
    foldInto(value, folded);
    return matchTokens(p.tokens, folded, folded.size());
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;  // NULL result
    char32_t escape = 0;
    if (argc == 3) {
        auto e = reinterpret_cast<const unsigned char *>(sqlite3_value_text(argv[2]));
        int n = sqlite3_value_bytes(argv[2]);
        const unsigned char *p = e;
        // The comma expression decodes one character and checks that it used all n bytes: "é" (two
        // bytes) passes, "ab" fails.
        if (!e || n == 0 || (decode(p, e + n), p != e + n)) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        p = e;
        escape = decode(p, e + n);
    }
    // Slot 0 belongs to argument 0, the pattern. SQLite keeps it across the rows of a statement
    // while that argument stays constant, so compile usually runs once.
    auto *pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        auto pat = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        auto compiled = std::make_unique<Pattern>(compile(std::string_view(pat, sqlite3_value_bytes(argv[0])), escape));
        pattern = compiled.get();
        sqlite3_set_auxdata(ctx, 0, compiled.release(), [](void *d) { delete static_cast<Pattern *>(d); });
        // sqlite3_set_auxdata may free the data at once; fetch it back to be safe.
        pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
        // When SQLite kept nothing, the pattern is compiled for this call only and dropped.
        if (!pattern) {
            Pattern local = compile(std::string_view(pat, sqlite3_value_bytes(argv[0])), escape);
            auto v = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
            sqlite3_result_int(ctx, matchValue(local, std::string_view(v, sqlite3_value_bytes(argv[1]))));
            return;
        }
    }
    auto v = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, matchValue(*pattern, std::string_view(v, sqlite3_value_bytes(argv[1]))));
}

// Collation keys per code point: primary (base letter, no accent, no case),
// secondary (letter with accent, no case), tertiary (the code point).
struct Keys {
    char32_t primary;
    char32_t secondary;
};

Keys keysSlow(char32_t c)
{
    char32_t lower = fold(c);
    char32_t base = lower;
    // Only the Basic Multilingual Plane is decomposed, since QChar holds 16 bits. 'Á' folds to
    // U+00E1, which decomposes canonically to 'a' plus an accent, giving primary 'a' and secondary
    // 'á'.
    if (c > 0x7F && c <= 0xFFFF) {
        QString d = QChar(char16_t(lower)).decomposition();
        if (!d.isEmpty() && QChar::decompositionTag(lower) == QChar::Canonical)
            base = fold(d.at(0).unicode());
    }
    // 'ß' has no canonical decomposition. Primary 's' makes it sort among the s words.
    if (c == 0x00DF)
        base = 's';
    return {base, lower};
}

const std::array<Keys, 0x250> &latinTable()
{
    static const std::array<Keys, 0x250> table = [] {
        std::array<Keys, 0x250> t{};
        for (char32_t c = 0; c < t.size(); ++c)
            t[c] = keysSlow(c);
        return t;
    }();
    return table;
}

inline Keys keysOf(char32_t c)
{
    // Code points from U+0250 up use their folded form as both keys, with no accent stripped.
    if (c < 0x250)
        return latinTable()[c];
    return {fold(c), fold(c)};
}

}  // namespace

bool likeMatch(std::string_view pattern, std::string_view value, char32_t escape)
{
    return matchValue(compile(pattern, escape), value);
}

LikePattern::LikePattern(std::string_view pattern, char32_t escape)
{
    auto compiled = std::make_shared<const Pattern>(compile(pattern, escape));
    const std::u32string &tokens = compiled->tokens;
    if (!tokens.empty() && tokens.front() != Pattern::Any) {
        // A value matches only if it is not empty and its first character matches the first token: any byte
        // for '_'; for a character, the ASCII bytes that fold to it and every byte outside ASCII (a lead byte,
        // or a stray byte read as the character of its value, may fold to anything).
        m_firstByteDecides = true;
        // Byte 0 stays false. mayStartWith(0) stands for an empty value, which a pattern starting
        // with a character or '_' never matches. For "Ab%", 'a', 'A' and every byte from 0x80 are
        // allowed.
        for (unsigned b = 1; b < 256; ++b)
            m_firstBytes[b] = tokens.front() == Pattern::One || b >= 0x80 || fold(b) == tokens.front();
    }
    m_compiled = std::move(compiled);
}

bool LikePattern::matches(std::string_view value) const
{
    // The header declares the compiled pattern as const void, so it is cast back to the Pattern
    // the constructor stored.
    return matchValue(*static_cast<const Pattern *>(m_compiled.get()), value);
}

int comparePortuguese(std::string_view a, std::string_view b)
{
    auto pa = reinterpret_cast<const unsigned char *>(a.data());
    auto pb = reinterpret_cast<const unsigned char *>(b.data());
    const auto ea = pa + a.size(), eb = pb + b.size();
    int secondary = 0, tertiary = 0;
    // Equal code points are skipped. The first primary difference decides at once; the first
    // secondary and tertiary differences are only remembered. Example: "cafe" against "café" has
    // equal primaries, and secondary 'e' (0x65) < 'é' (0xE9) gives -1.
    while (pa < ea && pb < eb) {
        char32_t ca = decode(pa, ea), cb = decode(pb, eb);
        if (ca == cb)
            continue;
        Keys ka = keysOf(ca), kb = keysOf(cb);
        if (ka.primary != kb.primary)
            return ka.primary < kb.primary ? -1 : 1;
        if (!secondary && ka.secondary != kb.secondary)
            secondary = ka.secondary < kb.secondary ? -1 : 1;
        // Lower case before upper case, as dictionaries list them.
        if (!tertiary)
            tertiary = ca > cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the longer one sorts after it, whatever accent or
    // case differences came before.
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return secondary ? secondary : tertiary;
}

void foldCase(std::string_view utf8, std::u32string &out) { foldInto(utf8, out); }

std::u32string sameFold(char32_t c)
{
    // Each folded form and the code points that fold to it, made once (a pass over every code point).
    static const auto *const groups = [] {
        // Built on the first call by folding every code point except surrogates. Only code points
        // whose fold differs are grouped, under the folded form, which leads its group. A c whose
        // fold has no group comes back alone. For 'A' the group starts 'a', 'A'.
        auto *made = new std::unordered_map<char32_t, std::u32string>;
        for (char32_t x = 0; x <= 0x10FFFF; ++x) {
            if (x >= 0xD800 && x <= 0xDFFF)
                continue;
            const char32_t f = fold(x);
            if (f == x)
                continue;
            std::u32string &group = (*made)[f];
            if (group.empty())
                group.push_back(f);
            group.push_back(x);
        }
        return made;
    }();
    const auto found = groups->find(fold(c));
    return found == groups->end() ? std::u32string(1, c) : found->second;
}

namespace {
int collate(void *, int na, const void *a, int nb, const void *b)
{
    // SQLite passes byte lengths without terminators, and the sign of the result gives the order
    // it expects.
    return comparePortuguese(std::string_view(static_cast<const char *>(a), size_t(na)),
                             std::string_view(static_cast<const char *>(b), size_t(nb)));
}
}  // namespace

void registerTextFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Defining like() with two and three arguments replaces SQLite's LIKE operator and its ESCAPE
    // form on this connection. SQLITE_DETERMINISTIC tells SQLite that equal arguments give equal
    // results.
    sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_collation(db, "ptbr", SQLITE_UTF8, nullptr, collate);
}

}  // namespace zel
