// like, literal equality and Portuguese ordering, through real statements.
#include "data/catalog.h"
#include "data/textmatch.h"
#include "data/textrules.h"
#include "support/testenv.h"

using namespace zel;
using zel::test::AppTest;

// Fixture filling a fresh catalogue with artist names that differ only by case, accent, wildcard
// characters or apostrophe, plus cadcd rows titled 1 to 25.
class TextRules : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
        // There are 18 names here; the "%%" case in LikeCases checks that count.
        for (const char *name : {"ação", "AÇÃO", "Ação Direta", "Reação", "ab", "AB cd", "xab", "100%", "1000", "a_b",
                                 "axb", "O'Brien", "o'brien", "Élis", "elis", "Zeca", "bossa", "Bossa"}) {
            exec("insert into cdartista (artista) values (?)", {QString::fromUtf8(name)});
        }
        for (int code = 1; code <= 25; ++code)
            exec("insert into cadcd (titulo) values (?)", {QString::number(code)});
    }
    QStringList artistsLike(const QString &pattern)
    {
        // Plain like with no escape, so a '%' or '_' in the pattern stays a wildcard; rows come
        // back in ptbr collation order.
        QStringList r = column("select artista from cdartista where artista like ? order by artista collate ptbr",
                               {pattern});
        return r;
    }
    QStringList artistsEqual(const QString &name)
    {
        // The pattern comes from likeLiteral and the statement names backslash as the escape; the
        // tests below expect '%' and '_' to match only themselves while case and accents still
        // fold.
        return column("select artista from cdartista where artista like ? escape '\\' order by artista collate ptbr",
                      {likeLiteral(name)});
    }
};

TEST_F(TextRules, LikeCases)
{
    struct Case {
        const char *pattern;
        QStringList expected;
    };
    // Each expected list is unordered: both sides are sorted before comparing, and collation order
    // is checked on its own in PortugueseOrdering.
    const std::vector<Case> cases = {
        {"ação", {"ação", "AÇÃO"}},  // accented letters, any case
        {"AÇÃO%", {"ação", "AÇÃO", "Ação Direta"}},  // begins-with
        {"%ação%", {"ação", "AÇÃO", "Ação Direta", "Reação"}},  // contains
        {"ab%", {"ab", "AB cd"}},  // begins-with, not 'xab'
        {"%b%", {"ab", "AB cd", "a_b", "axb", "bossa", "Bossa", "O'Brien", "o'brien", "xab"}},
        {"a_b", {"a_b", "axb"}},  // a typed '_' is a wildcard
        {"1%", {"1000", "100%"}},  // a typed '%' is a wildcard
        {"o'brien", {"o'brien", "O'Brien"}},  // apostrophes are plain text
        {"%%", {}},  // filled below: everything
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        QStringList got = artistsLike(QString::fromUtf8(c.pattern));
        // "%%" matches every row, so only the count is compared, not the names.
        if (QByteArray(c.pattern) == "%%") {
            EXPECT_EQ(got.size(), 18);
            continue;
        }
        QStringList want = c.expected;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(TextRules, LiteralEqualityFindsOnlyThatName)
{
    EXPECT_EQ(artistsEqual(QStringLiteral("a_b")), QStringList{"a_b"});
    EXPECT_EQ(artistsEqual(QStringLiteral("100%")), QStringList{"100%"});
    // Both O'Brien and o'brien are found: letter case folds even for literal equality.
    EXPECT_EQ(artistsEqual(QStringLiteral("O'BRIEN")).size(), 2);
    // A literal "%" matches no name, since no artist is exactly "%".
    EXPECT_TRUE(artistsEqual(QStringLiteral("%")).isEmpty());
    EXPECT_EQ(artistsEqual(QString::fromUtf8("AÇÃO")).size(), 2);
}

TEST_F(TextRules, CodesMatchAsText)
{
    // The code is cast to text so like compares digits; likeLiteral("1") must find only the row
    // titled 1, not 10 to 19 or 21, so the match is exact rather than a prefix.
    EXPECT_EQ(column("select titulo from cadcd where (CAST(\"código\" AS TEXT) like ?)", {likeLiteral("1")}),
              QStringList{"1"});
    EXPECT_EQ(column("select titulo from cadcd where (CAST(\"código\" AS TEXT) like ?)", {likeLiteral("21")}),
              QStringList{"21"});
}

TEST_F(TextRules, PortugueseOrdering)
{
    const QStringList ordered = column("select artista from cdartista order by artista collate ptbr");
    // Digits come before letters; case and accents only break ties, lower case first, as in
    // "bossa" before "Bossa" and "elis" before "Élis".
    const QStringList expected = {"100%", "1000",        "a_b",     "ab",     "AB cd", "ação",
                                  "AÇÃO", "Ação Direta", "axb",     "bossa",  "Bossa", "elis",
                                  "Élis", "o'brien",     "O'Brien", "Reação", "xab",   "Zeca"};
    EXPECT_EQ(ordered, expected);
    // At the first level ç counts as c, so caça against casa is decided by c against s.
    EXPECT_LT(comparePortuguese("caça", "casa"), 0) << "ç sorts as c at the first level";
    EXPECT_LT(comparePortuguese("coco", "côco"), 0) << "accents only break ties";
    // With ç equal to c, z against a decides before any accent is weighed.
    EXPECT_GT(comparePortuguese("cz", "ça"), 0);
    EXPECT_EQ(comparePortuguese("igual", "igual"), 0);
}

TEST(TextRulesPlain, TrimmedPlusOneBlank)
{
    struct Case {
        const char *typed, *stored;
    };
    // Each typed value is stored with surrounding whitespace, tabs and newlines included, removed
    // and one blank appended; inner runs of blanks stay, and empty or all-blank input becomes a
    // single blank.
    for (const Case &c : std::vector<Case>{{"", " "},
                                           {"   ", " "},
                                           {"  Rock  ", "Rock "},
                                           {"Rock ", "Rock "},
                                           {"a  b", "a  b "},
                                           {"\tTab\n", "Tab "}}) {
        EXPECT_EQ(trimmedPlusBlank(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
    }
    // Saving a stored value again does not make it grow.
    EXPECT_EQ(trimmedPlusBlank(trimmedPlusBlank(QStringLiteral(" x "))), QStringLiteral("x "));
}

TEST(TextRulesPlain, DirectMatcher)
{
    EXPECT_TRUE(likeMatch("%MP3%", "tema.mp3"));
    EXPECT_TRUE(likeMatch("%mp3%", "Mp3Player.EXE"));
    // The pattern needs a blank before rock, so a value that begins with Rock does not match.
    EXPECT_FALSE(likeMatch("% rock%", "Rock Nacional"));
    EXPECT_TRUE(likeMatch("% rock%", "Best of Rock"));
    // With backslash as the escape, "\%" is a literal percent: "50%" matches and "500" does not.
    EXPECT_TRUE(likeMatch("50\\%", "50%", U'\\'));
    EXPECT_FALSE(likeMatch("50\\%", "500", U'\\'));
    EXPECT_TRUE(likeMatch("%É%", "café"));
    // Patterns without a '%' but perhaps a last one are matched while the value is read: the same answers.
    const struct {
        const char *pattern, *value;
        bool matches;
    } anchored[] = {
        {"ação%", "AÇÃO Direta", true},
        {"ação%", "AÇÃ", false},
        {"ação%", "", false},
        {"a_b", "aÇb", true},
        {"a_b", "aÇbb", false},
        {"a_b", "ab", false},
        {"", "", true},
        {"", "x", false},
        {"x%", "X\xff\xfe", true},
        {"\xff%", "\xff\x41", true},
        {"ωμέγα%", "ΩΜΈΓΑ και", true},
        {"t_tulo 1", "Título 1", true},
        {"t_tulo 1", "Título 10", false},
        {"😀%", "😀 festa", true},
        {"_%", "", false},
        {"_%", "é", true},
    };
    for (const auto &c : anchored)
        EXPECT_EQ(likeMatch(c.pattern, c.value), c.matches) << c.pattern << " | " << c.value;
}

// mayMatch is a quick first-byte filter: the loop checks that matches agrees with likeMatch for
// the same escape and that mayMatch never says false where matches says true.
TEST(TextRulesPlain, FirstByteLookNeverRejectsAMatch)
{
    // Every pattern against every value: mayMatch() is false only where matches() is false, and it does rule
    // out most values of a pattern that begins with a character.
    const char *patterns[] = {"r%", "R%", "ro%",  "%",     "%r%", "_%", "",      "é%", "É%",
                              "k%", "s%", "\\%%", "ação%", "a_b", "😀%", "\xc3%", "Ã%", "ω%"};
    const char *values[] = {"",         "r",    "Roberto",      "roberto", "Ária", "éclair", "Éclair", "\xc3\x28",
                            "\xc3",     "K",    "\xe2\x84\xaa",  // KELVIN SIGN, which folds to k
                            "\xc5\xbf",  // LONG S, which folds to s
                            "%x",       "AÇÃO", "axb",          "😀 festa", "ã",    "Ω",      "x",      "\xff\xfe"};
    int ruledOut = 0;
    for (const char *p : patterns) {
        // Backslash is the escape here, so "\\%%" means a literal percent followed by anything.
        const LikePattern pattern(p, U'\\');
        for (const char *v : values) {
            const bool matches = pattern.matches(v);
            EXPECT_EQ(matches, likeMatch(p, v, U'\\')) << p << " | " << v;
            if (matches) {
                EXPECT_TRUE(pattern.mayMatch(v)) << p << " | " << v;
            }
            // 18 patterns against 20 values make 360 pairs; the filter must rule out more than 100
            // of them.
            ruledOut += !pattern.mayMatch(v);
        }
    }
    // The Kelvin sign's first byte is neither k nor K, yet it matches, so mayMatch cannot reject
    // values on that byte alone.
    EXPECT_TRUE(LikePattern("k%").matches("\xe2\x84\xaa"));
    // M cannot begin a value that matches "r%", so Maria is rejected without a full match.
    EXPECT_FALSE(LikePattern("r%").mayMatch("Maria"));
    EXPECT_TRUE(LikePattern("r%").mayMatch("Ária"));  // decided by matches()
    // "_%" needs at least one character, so the empty value is ruled out early.
    EXPECT_FALSE(LikePattern("_%").mayMatch(""));
    EXPECT_GT(ruledOut, 100);
}
