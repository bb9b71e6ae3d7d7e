// The HTML viewer's document: the element tree that the parser makes out of
// markup. Portable, with no window system in it; the layout
// (html_layout.h) turns the tree into positioned boxes.
//
// Text is kept in the Windows ANSI code page (1252), the one the viewer
// draws with: the page's bytes pass through as they are, and character
// references become their 1252 character, or "?" when it has none.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct THtmlNode {
    std::string Tag;   // lower case; empty for a text node
    std::string Text;  // a text node's characters, references decoded, white space as written
    std::vector<std::pair<std::string, std::string>> Attributes;  // names lower case, values decoded
    std::vector<std::unique_ptr<THtmlNode>> Children;

    bool IsText() const { return Tag.empty(); }
    // The value of an attribute, or null when the element has none of that name.
    const std::string* Attribute(std::string_view name) const;
};

struct THtmlDocument {
    // The page's content. Its Tag is "body" and its attributes are those of
    // the page's <body> tag, wherever that stood.
    THtmlNode Body;
};

// Never fails: unknown tags and attributes are kept (the layout ignores
// them), unclosed elements end where an enclosing one ends, stray end tags
// are dropped, <script>, <style> and <title> content is left out, and
// nesting deeper than kHtmlMaxDepth is flattened into the deepest element.
THtmlDocument ParseHtml(std::string_view markup);

inline constexpr size_t kHtmlMaxDepth = 64;

// A character reference's name or number after "&": the 1252 character it
// stands for, or nothing when the name is unknown. Exposed for the tests.
std::string DecodeCharacterReferences(std::string_view text);
