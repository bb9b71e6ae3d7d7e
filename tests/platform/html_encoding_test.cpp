// The page's character set: how the viewer decides between UTF-8 and code
// page 1252, and the text the parser then holds, always UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/html/html_document.h"

namespace {

// The text of the page's body, tags left out.
std::string TextOf(const THtmlNode& node) {
    // A text node ends the recursion with its own text, and an element adds only what its children
    // hold, in document order, so <p>Hello</p> gives Hello.
    if (node.IsText()) return node.Text;
    std::string out;
    for (const auto& child : node.Children) out += TextOf(*child);
    return out;
}

}  // namespace

TEST(HtmlEncodingTest, UTF8WhenThePageSaysSoOrItsBytesAre) {
    // The byte-order mark's literal is kept apart from the "caf" after it because a \x escape
    // takes in every hex digit that follows, and c, a and f are hex digits. In the 1252 case, E9
    // followed by a space is no UTF-8 sequence, so 93 and 94 become curly quotes and 80 the euro
    // sign.
    const struct {
        const char* name;
        std::string page;
        std::string text;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\u00E9"},
        {"meta charset", "<meta charset=\"utf-8\"><p>\xE6\x97\xA5\xE6\x9C\xAC", "\u65E5\u672C"},
        {"meta charset unquoted, upper case", "<META CHARSET=UTF-8>\xD0\x9C\xD0\xB8\xD1\x80", "\u041C\u0438\u0440"},
        {"http-equiv content", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xE2\x80\x94",
         "\u2014"},
        {"no declaration, well-formed UTF-8", "\xE2\x80\x9Cquotes\xE2\x80\x9D", "\u201Cquotes\u201D"},
        {"no declaration, not UTF-8: code page 1252", "caf\xE9 \x93q\x94 \x80", "caf\u00E9 \u201Cq\u201D \u20AC"},
        {"declared 1252 wins over bytes that look like UTF-8", "<meta charset=windows-1252>\xC3\xA9",
         "\u00C3\u00A9"},
        {"declared ISO-8859-1 reads as 1252", "<meta charset=iso-8859-1>\x85", "\u2026"},
        {"declared UTF-8, malformed bytes replaced", "<meta charset=utf-8>a\xE9z", "a\uFFFDz"},
        {"a meta in the body does not count", "<body><meta charset=windows-1252>\xC3\xA9", "\u00E9"},
        {"references beyond 255 and beyond the plane", "&#26085;&#x1F600;", "\u65E5\U0001F600"},
        {"plain ASCII", "<p>Hello</p>", "Hello"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOf(ParseHtml(c.page).Body), c.text) << c.name;
}

TEST(HtmlEncodingTest, AttributesAndStyleSheetsAreDecodedToo) {
    const THtmlDocument document =
        ParseHtml("<meta charset=windows-1252><style>p{font-family:\"Caf\xE9\"}</style><img alt=\"\x93\x94\">");
    // The count must hold before the first style sheet is indexed, so this check ends the test
    // when it fails.
    ASSERT_EQ(document.StyleSheets.size(), 1u);
    EXPECT_EQ(document.StyleSheets[0], "p{font-family:\"Caf\u00E9\"}");
    ASSERT_FALSE(document.Body.Children.empty());
    ASSERT_NE(document.Body.Children.back()->Attribute("alt"), nullptr);
    // The picture is the body's last child, and its bytes 93 and 94 become the two curly quotes of
    // code page 1252.
    EXPECT_EQ(*document.Body.Children.back()->Attribute("alt"), "\u201C\u201D");
}
