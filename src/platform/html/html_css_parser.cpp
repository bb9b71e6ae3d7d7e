// Reading style sheets and style attributes: comments dropped, at-rules
// skipped with their blocks, rules split into selector lists and
// declaration blocks. Reads every character a bounded number of times and
// never fails; braces, brackets and strings are matched so that a broken
// rule does not swallow the good ones after it.
#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/html/html_css.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The text without its comments.
std::string WithoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "/*") == 0) {
            const size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos) break;
            at = end + 2;
            out += ' ';
            continue;
        }
        // Comment marks inside strings are text.
        if (text[at] == '"' || text[at] == '\'') {
            const size_t end = text.find(text[at], at + 1);
            const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
            out.append(text.substr(at, stop - at));
            at = stop;
            continue;
        }
        out += text[at++];
    }
    return out;
}

// The index past the end of what starts at text[at]: a string, or a block
// in braces, brackets or parentheses with everything nested in it.
size_t SkipNested(std::string_view text, size_t at) {
    std::string closers;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            const size_t end = text.find(c, at + 1);
            if (end == std::string_view::npos) return text.size();
            at = end;
        } else if (c == '{') {
            closers += '}';
        } else if (c == '[') {
            closers += ']';
        } else if (c == '(') {
            closers += ')';
        } else if (!closers.empty() && c == closers.back()) {
            closers.pop_back();
        }
        if (closers.empty()) return at + 1;
    }
    return text.size();
}

// The index of the first of stops at depth 0 from at on, or the end.
size_t FindOutside(std::string_view text, size_t at, std::string_view stops) {
    while (at < text.size()) {
        const char c = text[at];
        if (stops.find(c) != std::string_view::npos) return at;
        if (c == '"' || c == '\'' || c == '{' || c == '[' || c == '(')
            at = SkipNested(text, at);
        else
            ++at;
    }
    return text.size();
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A name at text[at]; empty when none starts there.
std::string_view NameAt(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && IsNameCharacter(text[at])) ++at;
    return text.substr(start, at - start);
}

// One compound at text[at]; false when it holds anything the viewer does
// not match.
bool ReadCompound(std::string_view text, size_t& at, TCssCompound& compound, int& specificity) {
    bool any = false;
    if (at < text.size() && text[at] == '*') {
        ++at;
        any = true;
    } else if (const std::string_view tag = NameAt(text, at); !tag.empty()) {
        compound.Tag = LowerAscii(std::string(tag));
        specificity += 1;
        any = true;
    }
    while (at < text.size()) {
        const char c = text[at];
        if (c == '.' || c == '#') {
            ++at;
            const std::string_view name = NameAt(text, at);
            if (name.empty()) return false;
            if (c == '.') {
                compound.Classes.emplace_back(name);
                specificity += 100;
            } else {
                if (!compound.Id.empty() && compound.Id != name) return false;
                compound.Id = name;
                specificity += 10000;
            }
            any = true;
        } else if (c == ':') {
            ++at;
            const std::string pseudo = LowerAscii(std::string(NameAt(text, at)));
            if (pseudo != "link" && pseudo != "visited") return false;
            compound.Link = true;
            specificity += 100;
            any = true;
        } else {
            break;
        }
    }
    return any;
}

}  // namespace

TCssSelector ParseCssSelector(std::string_view text) {
    TCssSelector selector;
    text = Trimmed(text);
    size_t at = 0;
    bool child = false;
    while (at < text.size()) {
        TCssCompound compound;
        if (!ReadCompound(text, at, compound, selector.Specificity) || selector.Compounds.size() >= kCssMaxCompounds)
            return {};
        if (!selector.Compounds.empty()) selector.ChildOf.push_back(child);
        selector.Compounds.push_back(std::move(compound));
        // A combinator: white space (descendant), ">" (child), or the end.
        const size_t before = at;
        while (at < text.size() && IsSpace(text[at])) ++at;
        child = false;
        if (at < text.size() && text[at] == '>') {
            child = true;
            ++at;
            while (at < text.size() && IsSpace(text[at])) ++at;
        } else if (at < text.size() && at == before) {
            return {};  // something the viewer does not read: [attr], +, ~
        }
        if (at >= text.size() && child) return {};
    }
    return selector;
}

std::vector<TCssDeclaration> ParseCssDeclarations(std::string_view text) {
    const std::string clean = WithoutComments(text);
    const std::string_view all = clean;
    std::vector<TCssDeclaration> declarations;
    for (size_t at = 0; at < all.size();) {
        const size_t end = FindOutside(all, at, ";");
        const std::string_view one = all.substr(at, end - at);
        at = end + 1;
        const size_t colon = one.find(':');
        if (colon == std::string_view::npos) continue;
        TCssDeclaration declaration;
        declaration.Property = LowerAscii(std::string(Trimmed(one.substr(0, colon))));
        std::string_view value = Trimmed(one.substr(colon + 1));
        if (const size_t bang = value.rfind('!'); bang != std::string_view::npos &&
                                                  LowerAscii(std::string(Trimmed(value.substr(bang + 1)))) == "important") {
            declaration.Important = true;
            value = Trimmed(value.substr(0, bang));
        }
        declaration.Value = std::string(value);
        if (declaration.Property.empty() || declaration.Value.empty()) continue;
        declarations.push_back(std::move(declaration));
    }
    return declarations;
}

void ParseCssStyleSheet(std::string_view text, TCssStyleSheet& sheet) {
    const std::string clean = WithoutComments(text);
    const std::string_view all = clean;
    size_t at = 0;
    while (at < all.size()) {
        while (at < all.size() && IsSpace(all[at])) ++at;
        if (at >= all.size()) break;
        // The markup of an old page hiding its sheet from older browsers.
        if (all.compare(at, 4, "<!--") == 0) {
            at += 4;
            continue;
        }
        if (all.compare(at, 3, "-->") == 0) {
            at += 3;
            continue;
        }
        if (all[at] == '@') {
            // An at-rule ends at its ";" or with its block.
            const size_t end = FindOutside(all, at, ";{}");
            at = end < all.size() && all[end] == '{' ? SkipNested(all, end) : end + 1;
            continue;
        }
        const size_t open = FindOutside(all, at, "{}");
        if (open >= all.size()) break;
        if (all[open] == '}') {  // a stray brace
            at = open + 1;
            continue;
        }
        const std::string_view selectors = all.substr(at, open - at);
        const size_t close = SkipNested(all, open);
        const size_t bodyEnd = close > open + 1 && close <= all.size() && all[close - 1] == '}' ? close - 1 : close;
        const std::vector<TCssDeclaration> declarations = ParseCssDeclarations(all.substr(open + 1, bodyEnd - open - 1));
        at = close;
        for (size_t from = 0; from <= selectors.size();) {
            const size_t comma = FindOutside(selectors, from, ",");
            TCssSelector selector = ParseCssSelector(selectors.substr(from, comma - from));
            from = comma + 1;
            if (selector.Compounds.empty() || declarations.empty()) continue;
            if (sheet.Rules.size() >= kCssMaxRules) return;
            sheet.Rules.push_back(TCssRule{std::move(selector), declarations});
        }
    }
}
