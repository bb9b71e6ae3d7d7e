// The wildcard matcher. A star may be followed by a set ("*<ab>"), which then
// limits the characters that star may absorb; that "star set" is shared by
// one whole matching and cleared at every (also nested) pattern match, which
// is why the matcher is an object rather than two free functions.
#include "archive/batch/wildcard.h"

#include <bitset>

#include "platform/ascii_case.h"

namespace {

// A character set as written between "<" and ">".
struct TCharSet {
    std::bitset<256> members;
    bool negated = false;

    void Clear() {
        members.reset();
        negated = false;
    }
    bool Empty() const { return members.none(); }
    bool Admits(char c) const { return members.test(static_cast<unsigned char>(c)) != negated; }
};

enum class TSetParse { Ok, Unterminated, Empty, OpenRange };

// Read the set whose "<" is at pattern[open]; on success end is the index of
// its ">". A range whose first character is above its last adds nothing.
TSetParse ReadSet(const std::string& pattern, size_t open, TCharSet& set, size_t& end) {
    set.Clear();
    size_t i = open + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        set.negated = true;
        ++i;
    }
    bool anyElement = false;
    while (i < pattern.size() && pattern[i] != '>') {
        const auto first = static_cast<unsigned char>(pattern[i]);
        if (i + 1 < pattern.size() && pattern[i + 1] == '-') {
            if (i + 2 >= pattern.size() || pattern[i + 2] == '>') return TSetParse::OpenRange;
            const auto last = static_cast<unsigned char>(pattern[i + 2]);
            for (unsigned c = first; c <= last; ++c) set.members.set(c);
            i += 3;
        } else {
            set.members.set(first);
            ++i;
        }
        anyElement = true;
    }
    if (i >= pattern.size()) return TSetParse::Unterminated;
    if (!anyElement) return TSetParse::Empty;
    end = i;
    return TSetParse::Ok;
}

class TMatcher {
public:
    int MatchPattern(const std::string& rawPattern, const std::string& rawText);

private:
    int MatchFromStar(const std::string& pattern, const std::string& text);

    TCharSet starSet_;
};

int TMatcher::MatchPattern(const std::string& rawPattern, const std::string& rawText) {
    const std::string pattern = LowerAscii(rawPattern);
    const std::string text = LowerAscii(rawText);
    starSet_.Clear();
    if (pattern == "*") return mrMatch;

    size_t p = 0;
    size_t t = 0;
    int r = 0;
    while (r == 0 && p < pattern.size()) {
        if (t >= text.size()) {
            r = pattern[p] == '*' && p + 1 == pattern.size() ? mrMatch : mrTextEnded;
            break;
        }
        if (pattern[p] == '*') {
            size_t rest = p;
            if (p + 1 < pattern.size() && pattern[p + 1] == '<') {
                size_t end = 0;
                // A set that is empty or cut off leaves the star nothing to absorb.
                if (ReadSet(pattern, p + 1, starSet_, end) != TSetParse::Ok) {
                    starSet_.Clear();
                    r = mrTextEnded;
                    break;
                }
                p = end + 1;
                rest = p;
            } else {
                starSet_.Clear();
            }
            r = MatchFromStar(pattern.substr(rest), text.substr(t));
        } else if (pattern[p] == '<') {
            TCharSet set;
            size_t end = 0;
            if (ReadSet(pattern, p, set, end) != TSetParse::Ok) {
                r = mrMalformed;
                break;
            }
            if (!set.Admits(text[t])) r = mrOutsideSet;
            p = end;
        } else if (pattern[p] != '?' && pattern[p] != text[t]) {
            r = mrDiffers;
        }
        if (r == 0) {
            ++p;
            ++t;
        }
    }
    if (r == 0) return t < text.size() ? mrPatternEnded : mrMatch;
    return r;
}

int TMatcher::MatchFromStar(const std::string& pattern, const std::string& text) {
    size_t p = 0;
    size_t t = 0;
    while (p < pattern.size() && t < text.size() && (pattern[p] == '*' || pattern[p] == '?')) {
        if (pattern[p] == '?') ++t;
        ++p;
    }
    if (t >= text.size()) return mrTextEnded;
    if (p >= pattern.size()) return mrMatch;

    int r = 0;
    for (; t < text.size(); ++t) {
        if (pattern[p] == text[t] || pattern[p] == '<') {
            r = MatchPattern(pattern.substr(p), text.substr(t));
            if (r == mrMatch) return mrMatch;
        }
        if (!starSet_.Empty() && r != mrMatch && !starSet_.Admits(text[t])) return mrTextEnded;
    }
    return p >= pattern.size() ? mrMatch : r;
}

}  // namespace

int MatchPattern(const std::string& pattern, const std::string& text) {
    TMatcher matcher;
    return matcher.MatchPattern(pattern, text);
}

bool WildcardMatch(const std::string& pattern, const std::string& text) {
    return MatchPattern(pattern, text) == mrMatch;
}
