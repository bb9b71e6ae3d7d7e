// The wildcard matcher, one row per pattern and text.
#include <gtest/gtest.h>

#include "archive/batch/wildcard.h"

namespace {

// Pins the matcher from two sides: one table checks the yes or no of WildcardMatch, the other
// checks which result code MatchPattern gives for similar rows. Both tests walk their table with
// EXPECT_EQ, so a failing row is named and the rows after it still run.
struct TMatchCase {
    const char* pattern;
    const char* text;
    bool matches;
};

// Letter case is ignored, in sets too, and * runs across backslashes. A * before a set repeats
// that set: *<ab>c takes a, b, a and then c from "abac", takes no set character from "c", and
// can't get past the x of "abxc".
constexpr TMatchCase kMatchCases[] = {
    {"banner.bmp", "banner.bmp", true},
    {"banner.bmp", "BANNER.BMP", true},
    {"BANNER.BMP", "banner.bmp", true},
    {"banner.bmp", "media\\banner.bmp", false},
    {"*banner.bmp", "media\\banner.bmp", true},
    {"*\\banner.bmp", "media\\banner.bmp", true},
    {"*\\banner.bmp", "banner.bmp", false},
    {"*", "", true},
    {"*", "anything\\at all.txt", true},
    {"*.*", "noext", false},
    {"*.*", "a.b", true},
    {"*.txt", "docs\\readme.txt", true},
    {"*.txt", "docs\\readme.txt.bak", false},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"?*", "x", true},
    {"*?", "x", false},
    {"a**", "a", false},
    {"a*", "a", true},
    {"a<b-d>", "ac", true},
    {"a<b-d>", "ae", false},
    {"a<d-b>", "ac", false},
    {"<!a-c>x", "bx", false},
    {"<^a-c>x", "dx", true},
    {"<abc>", "B", true},
    {"*<ab>c", "abac", true},
    {"*<ab>c", "c", true},
    {"*<ab>c", "abxc", false},
    {"*<ab>", "ab", true},
    {"*<ab>", "", false},
    {"", "", true},
    {"", "a", false},
    {"abc", "ab", false},
    {"ab", "abc", false},
    {"<>", "a", false},
    {"<a", "a", false},
    {"a<b-", "ab", false},
    {"*<", "a", false},
};

TEST(Wildcard, MatchTable) {
    for (const TMatchCase& c : kMatchCases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches)
            << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

struct TCodeCase {
    const char* pattern;
    const char* text;
    int code;
};

// The x that breaks the repeated set of *<ab>c is reported as mrTextEnded, while an e outside the
// single set of a<b-d> is mrOutsideSet.
constexpr TCodeCase kCodeCases[] = {
    {"abc", "abc", mrMatch},        {"ab", "abc", mrPatternEnded}, {"abc", "ab", mrTextEnded},
    {"a<b-d>", "ae", mrOutsideSet}, {"<!a>", "a", mrOutsideSet},   {"abc", "abd", mrDiffers},
    {"<>", "a", mrMalformed},       {"<a", "a", mrMalformed},      {"a<b-", "ab", mrMalformed},
    {"<a->", "a", mrMalformed},     {"*<ab>c", "abxc", mrTextEnded},
};

TEST(Wildcard, ResultCodes) {
    for (const TCodeCase& c : kCodeCases)
        EXPECT_EQ(MatchPattern(c.pattern, c.text), c.code) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

}  // namespace
