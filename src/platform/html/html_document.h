// The HTML viewer's document: the element tree that the parser makes out of
// markup. Portable, with no window system in it; the layout
// (html_layout.h) turns the tree into positioned boxes.
//
// Text is kept in UTF-8: the page's bytes are decoded once, as the page
// declares or as its bytes show (html_encoding.cpp), and character
// references become the UTF-8 of their character.
#pragma once

#include <cstdint>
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
    // The text of each <style> element, in page order.
    std::vector<std::string> StyleSheets;
    // Written for old browsers: no document type, or one of the old ones
    // that browsers read in their compatible way.
    bool Quirks = true;
};

// Reads the page's bytes (decoded by HtmlPageText first). Never fails:
// unknown tags and attributes are kept (the layout ignores them), unclosed
// elements end where an enclosing one ends, stray end tags are dropped,
// <script>, <style> and <title> content is left out of the tree (a
// <style>'s text goes to StyleSheets), and nesting deeper than
// kHtmlMaxDepth is flattened into the deepest element.
THtmlDocument ParseHtml(std::string_view page);

inline constexpr size_t kHtmlMaxDepth = 64;
// How far into the page a <meta> naming the character set is looked for.
inline constexpr size_t kHtmlMaxHeadBytes = 64 << 10;

// The page's bytes as UTF-8: UTF-8 with a byte-order mark, with a <meta>
// (charset, or http-equiv content) naming UTF-8 before the body, or with
// no declaration when the bytes are well-formed UTF-8; otherwise code page
// 1252. Malformed UTF-8 becomes U+FFFD.
std::string HtmlPageText(std::string_view page);
// A code page 1252 byte's character.
uint32_t Windows1252CodePoint(uint8_t byte);

// Character references (&eacute; &#233; &#x263A;) in UTF-8 text become the
// UTF-8 of their character; unknown names stay as written. Exposed for the
// tests.
std::string DecodeCharacterReferences(std::string_view text);
