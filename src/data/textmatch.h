#pragma once
// Text matching and ordering registered on every connection:
//  - like(pattern, value[, escape]): '%' and '_' wildcards, letter case ignored
//    for all of Unicode (ação matches AÇÃO);
//  - collation "ptbr": Portuguese alphabetical order ignoring case and, at the
//    first level, accents (a, á, B, c, ç, d...).

#include <array>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace zel {

void registerTextFunctions(sqlite3 *db);

// Same rules, callable directly (tests, in-memory filtering).
bool likeMatch(std::string_view patternUtf8, std::string_view valueUtf8, char32_t escape = 0);

// A like pattern prepared once and matched against many values (same rules as likeMatch).
class LikePattern {
public:
    explicit LikePattern(std::string_view patternUtf8, char32_t escape = 0);
    bool matches(std::string_view valueUtf8) const;
    // A first look that costs one byte: false when the value's first byte already rules it out, true when
    // matches() must decide. Loops over many values call it first (most values of a narrowing filter fail
    // at their first character, and a short loop keeps many of them in flight at once).
    bool mayMatch(std::string_view valueUtf8) const
    {
        return !m_firstByteDecides ||
               (!valueUtf8.empty() && m_firstBytes[static_cast<unsigned char>(valueUtf8.front())]);
    }
    // The same from the first byte alone, 0 standing for an empty value (a value holds no '\0').
    bool firstByteDecides() const { return m_firstByteDecides; }
    bool mayStartWith(unsigned char first) const { return !m_firstByteDecides || m_firstBytes[first]; }

private:
    std::shared_ptr<const void> m_compiled;
    // Set when the pattern starts with a character or '_': the first bytes a matching value may have.
    bool m_firstByteDecides = false;
    std::array<bool, 256> m_firstBytes{};
};
int comparePortuguese(std::string_view a, std::string_view b);

// The code points of a text with letter case folded exactly as like() folds them: two texts
// match with a pattern free of wildcards when their folded forms are equal.
void foldCase(std::string_view utf8, std::u32string &out);
// Every code point that folds as c does (c among them, in order): the letter cases like() takes for one.
std::u32string sameFold(char32_t c);

}  // namespace zel
