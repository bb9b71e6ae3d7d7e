// Name patterns for selecting archive entries: "*", "?" and character sets
// written between "<" and ">", compared without regard to the case of the
// letters A to Z. Not a file-system glob: "*" also crosses backslashes.
#pragma once

#include <string>

// Result codes of MatchPattern.
enum TMatchResult : int {
    mrMatch = 1,
    mrPatternEnded = 2,  // the pattern ended while text remained
    mrTextEnded = 3,     // the text ended while pattern remained, or no way satisfied a star
    mrOutsideSet = 4,    // a character was outside a set (or inside a negated one)
    mrDiffers = 5,       // a character differed
    mrMalformed = 6,     // the pattern is malformed
};

// True exactly when MatchPattern gives mrMatch.
bool WildcardMatch(const std::string& pattern, const std::string& text);

// One of the TMatchResult codes.
int MatchPattern(const std::string& pattern, const std::string& text);
