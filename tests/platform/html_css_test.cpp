// Style sheets as the closing page meets them: each case is a small page
// and one thing a person would measure on it, with the layout's round
// measurer (every character half the font size wide, lines the font size
// high). The reader's own edge cases follow: broken sheets, at-rules,
// selectors it leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/html/html_css.h"
#include "platform/html/html_css_values.h"
#include "platform/html/html_layout.h"

namespace {

class TRoundMeasurer : public THtmlMeasurer {
public:
    int TextWidth(const THtmlFont& font, std::string_view text) override {
        // Counts the bytes that don't continue a UTF-8 character (10xxxxxx), so the two bytes of
        // an e with acute count once, and so do the three of an ideograph.
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
        // The half is rounded down: in the 13-pixel monospaced face a character is 6 wide.
        return static_cast<int>(characters) * (font.Size / 2);
    }
    THtmlFontMetrics Metrics(const THtmlFont& font) override {
        // Subtracting the same rounded quarter keeps the sum equal to the font size: 12 + 4 at 16
        // pixels, 10 + 3 at 13.
        return THtmlFontMetrics{font.Size - font.Size / 4, font.Size / 4};
    }
    std::optional<THtmlSize> PictureSize(const std::string& src) override {
        // The one picture that has a size. Its 100 by 40 is what the picture case below scales
        // from.
        if (src == "pic.png") return THtmlSize{100, 40};
        return std::nullopt;
    }
};

// The page keeps a margin of 8 pixels on each side, so the default width of 400 leaves 384 for the
// content, starting at 8. The expected positions below rest on these numbers.
THtmlLayout Laid(const std::string& page, int width = 400) {
    TRoundMeasurer measurer;
    return LayOutHtml(ParseHtml(page), width, measurer);
}

// The first text item that is the word.
const THtmlItem* Word(const THtmlLayout& layout, const std::string& word) {
    // The whole text of the item must match, so a case has to ask for a word that the layout keeps
    // as one run. The pointer leads into the layout's own items and is good only as long as the
    // layout is.
    for (const THtmlItem& item : layout.Items)
        if (item.Kind == THtmlItem::TKind::Text && item.Text == word) return &item;
    return nullptr;
}

// The colour of the first fill of a box that holds the word's item.
std::string FillUnder(const THtmlLayout& layout, const std::string& word) {
    const THtmlItem* text = Word(layout, word);
    if (!text) return "no word";
    // Fills are tried in the order of the layout's items, so where several hold the word the
    // earliest one is reported. The word must lie inside on all four sides; shared edges count as
    // inside.
    for (const THtmlItem& item : layout.Items)
        if (item.Kind == THtmlItem::TKind::Fill && text->Left >= item.Left && text->Top >= item.Top &&
            text->Left + text->Width <= item.Left + item.Width && text->Top + text->Height <= item.Top + item.Height) {
            char buffer[16];
            snprintf(buffer, sizeof buffer, "#%06x", item.Color);
            return buffer;
        }
    return "none";
}

std::string Hex(THtmlColor color) {
    char buffer[16];
    // Six digits with leading zeros, so navy, 0x000080, reads "#000080" as in a style sheet.
    snprintf(buffer, sizeof buffer, "#%06x", color);
    return buffer;
}

// "face size b i u": the font of the word.
std::string FontOf(const THtmlLayout& layout, const std::string& word) {
    const THtmlItem* item = Word(layout, word);
    if (!item) return "no word";
    // An item names its font by index into the layout's list; at() throws on a bad index instead
    // of reading past the list.
    const THtmlFont& font = layout.Fonts.at(static_cast<size_t>(item->Font));
    // Indexed by the value of font.Generic, so the order here must follow that enumeration. The
    // name is added in brackets after the face, the size and the style letters.
    static const char* const kGeneric[] = {"serif", "sans-serif", "monospace"};
    return font.Face + " " + std::to_string(font.Size) + (font.Bold ? " b" : "") + (font.Italic ? " i" : "") +
           (font.Underline ? " u" : "") + " (" + kGeneric[static_cast<int>(font.Generic)] + ")";
}

// One row of a table: measure boils the finished layout down to a string, so that a colour, a
// position or a list of items can all be compared with expected in the same way.
struct TCase {
    const char* name;
    std::string page;
    std::function<std::string(const THtmlLayout&)> measure;
    std::string expected;
};

void Check(const std::vector<TCase>& cases) {
    // Each page is laid out anew at the default width, so no case sees the styles of another. The
    // name goes into the message, as the line number is the same for every case.
    for (const TCase& c : cases) EXPECT_EQ(c.measure(Laid(c.page)), c.expected) << c.name;
}

std::string ColourOf(const THtmlLayout& layout, const std::string& word) {
    const THtmlItem* item = Word(layout, word);
    // A word that isn't laid out gives "no word" instead of a null pointer, as in the other
    // measuring helpers; the display:none case expects just that.
    return item ? Hex(item->Color) : "no word";
}

std::string LeftOf(const THtmlLayout& layout, const std::string& word) {
    const THtmlItem* item = Word(layout, word);
    return item ? std::to_string(item->Left) : "no word";
}

std::string TopOf(const THtmlLayout& layout, const std::string& word) {
    const THtmlItem* item = Word(layout, word);
    return item ? std::to_string(item->Top) : "no word";
}

}  // namespace

TEST(HtmlCssTest, SelectorsSpecificityAndOrder) {
    // Builds the measure for a word. The inner lambda copies the pointer, since the outer one's
    // parameter is gone when Check calls it; the words are literals and outlive both.
    const auto colour = [](const char* word) { return [=](const THtmlLayout& l) { return ColourOf(l, word); }; };
    // Where a rule must not match, the expected colour is the default black, #000000. Cases with
    // two words pair a match with a near miss, so a selector that matches too much fails as well
    // as one that matches nothing.
    Check({
        {"element", "<style>h1 { color: #c00000 }</style><h1>Hi</h1>", colour("Hi"), "#c00000"},
        {"class", "<style>.note{color:green}</style><p class=\"x note\">n", colour("n"), "#008000"},
        {"id", "<style>#top{color:rgb(0, 0, 255)}</style><p id=top>t", colour("t"), "#0000ff"},
        {"compound", "<style>p.note{color:red} div.note{color:blue}</style><p class=note>n", colour("n"), "#ff0000"},
        {"descendant", "<style>div em{color:red}</style><em>a</em><div><p><em>b</em></div>",
         [](const THtmlLayout& l) { return ColourOf(l, "a") + " " + ColourOf(l, "b"); }, "#000000 #ff0000"},
        {"child", "<style>div > em{color:red}</style><div><p><em>a</em></p><em>b</em></div>",
         [](const THtmlLayout& l) { return ColourOf(l, "a") + " " + ColourOf(l, "b"); }, "#000000 #ff0000"},
        {"id beats class beats element, whatever the order",
         "<style>#i{color:#111} .c{color:#222} p{color:#333}</style><p id=i class=c>w", colour("w"), "#111111"},
        {"later of equal weight wins", "<style>p{color:red} p{color:blue}</style><p>w", colour("w"), "#0000ff"},
        {"style attribute beats rules", "<style>#i{color:red}</style><p id=i style=\"color:#c00000\">w",
         colour("w"), "#c00000"},
        {"!important beats the attribute", "<style>p{color:red !important}</style><p style=\"color:blue\">w",
         colour("w"), "#ff0000"},
        {"inherited by the content", "<style>body{color:navy}</style><p>w", colour("w"), "#000080"},
        {"a list of selectors", "<style>h2, .x { color: teal }</style><h2>a</h2><span class=x>b</span>",
         [](const THtmlLayout& l) { return ColourOf(l, "a") + " " + ColourOf(l, "b"); }, "#008080 #008080"},
        {"links by a:link", "<style>a:link{color:#c00000}</style><a href=x>w</a>", colour("w"), "#c00000"},
        {"a selector with an unknown part is left out, the rest of the list is not",
         "<style>p:hover, p[title], p ~ p { color: red } p { color: green }</style><p title=t>w", colour("w"),
         "#008000"},
        {"class names are case-sensitive", "<style>.Note{color:red}</style><p class=note>w", colour("w"), "#000000"},
    });
}

TEST(HtmlCssTest, ColoursBackgroundsAndBorders) {
    // Short colours double each digit, so #c00 is #cc0000. Percentages are of 255 and rounded: 50%
    // is 127.5, which becomes 128, or 80 in hexadecimal.
    Check({
        {"a heading's colour, #rgb", "<style>h1{color:#c00}</style><h1>Hi", [](auto& l) { return ColourOf(l, "Hi"); },
         "#cc0000"},
        {"rgb() in percent", "<p style=\"color: rgb(100%, 50%, 0%)\">w", [](auto& l) { return ColourOf(l, "w"); },
         "#ff8000"},
        {"a named colour of CSS", "<p style=\"color:DarkRed\">w", [](auto& l) { return ColourOf(l, "w"); }, "#8b0000"},
        {"an unreadable colour is left out", "<p style=\"color:#12345; color: bogus\">w",
         [](auto& l) { return ColourOf(l, "w"); }, "#000000"},
        {"the body's background is the page's", "<style>body{background:#fffff0 }</style>x",
         [](auto& l) { return Hex(l.Background); }, "#fffff0"},
        {"a cell's background", "<style>td.hot{background-color:#ffcccc}</style><table><tr><td class=hot>c</table>",
         [](auto& l) { return FillUnder(l, "c"); }, "#ffcccc"},
        {"a row's background reaches its cells", "<table><tr style=\"background:#eee\"><td>c</table>",
         [](auto& l) { return FillUnder(l, "c"); }, "#eeeeee"},
        {"a block's background holds its padding", "<div style=\"background-color:#ccffcc;padding:10px\">d</div>",
         [](const THtmlLayout& l) {
             // The page's margin of 8 and the padding of 10 put the word at 18,18. The fill must
             // still reach round it, so the background covers the padding too.
             return FillUnder(l, "d") + " at " + LeftOf(l, "d") + "," + TopOf(l, "d");
         },
         "#ccffcc at 18,18"},
        {"a cell's CSS border and padding",
         "<style>td{border:2px solid #333;padding:5px}</style><table cellspacing=0><tr><td>c</table>",
         [](const THtmlLayout& l) {
             // Margin 8, border 2 and padding 5 put the text at 15. The page sets cellspacing to 0
             // because spacing between cells would add to that sum. A second frame would show up
             // in the string as well.
             std::string frames;
             for (const THtmlItem& item : l.Items)
                 if (item.Kind == THtmlItem::TKind::Frame)
                     frames += std::to_string(item.Thickness) + Hex(item.Color) + " ";
             return frames + LeftOf(l, "c");
         },
         "2#333333 15"},
        {"a border without a style shows nothing", "<div style=\"border:1px red\">d</div>",
         [](const THtmlLayout& l) {
             // Counts frames and not the colour or thickness, because a border whose style isn't
             // given must leave no item at all.
             return std::to_string(std::count_if(l.Items.begin(), l.Items.end(), [](const THtmlItem& item) {
                 return item.Kind == THtmlItem::TKind::Frame;
             }));
         },
         "0"},
        {"a picture's border and CSS size", "<img src=pic.png style=\"border:3px solid blue;width:50px\">",
         [](const THtmlLayout& l) {
             // Only the width is given, so the height follows the picture's proportions: 100 by 40
             // becomes 50 by 20. The border of 3 on each side makes the outer box 56 by 26 at 8,8
             // and moves the picture to 11,11. The kinds are printed as numbers and in item order,
             // so a change to either breaks the expected string.
             std::string out;
             for (const THtmlItem& item : l.Items)
                 out += std::to_string(static_cast<int>(item.Kind)) + ":" + std::to_string(item.Left) + "," +
                        std::to_string(item.Top) + " " + std::to_string(item.Width) + "x" +
                        std::to_string(item.Height) + " ";
             return out;
         },
         "3:8,8 56x26 1:11,11 50x20 "},
        {"display none", "<p>a<span style=display:none>b</span>", [](auto& l) { return TopOf(l, "b"); }, "no word"},
    });
}

TEST(HtmlCssTest, FontsSizesAndAlignment) {
    const auto font = [](const char* word) { return [=](const THtmlLayout& l) { return FontOf(l, word); }; };
    // Relative sizes count from the parent: 1.5em is 30 inside 20 pixels and 24 for a heading in
    // the 16-pixel body. A generic family at the end of a list is replaced by a real face,
    // sans-serif by Arial and serif by Times New Roman. For positions, "ab" is 16 wide: centred it
    // starts at 8 + (384 - 16) / 2 = 192, at the right at 392 - 16 = 376, and the 100-pixel box
    // starts at 8 + 142 = 150.
    Check({
        {"code, pre, tt and kbd are monospaced at 13 pixels",
         "<code>c</code><tt>t</tt><kbd>k</kbd><pre>p</pre>",
         [](const THtmlLayout& l) {
             // All four must shrink to 13 although the text around them is 16. The next case shows
             // that this holds only for the default size: in a paragraph set to 20 pixels, code
             // stays at 20.
             return FontOf(l, "c") + "|" + FontOf(l, "t") + "|" + FontOf(l, "k") + "|" + FontOf(l, "p");
         },
         "Courier New 13 (monospace)|Courier New 13 (monospace)|Courier New 13 (monospace)|Courier New 13 "
         "(monospace)"},
        {"code in a sized paragraph keeps the size",
         "<p style=\"font-size:20px\"><code>c</code>", font("c"), "Courier New 20 (monospace)"},
        {"font-family list with a generic family", "<p style=\"font-family: 'Segoe UI', Tahoma, sans-serif\">w",
         font("w"), "Segoe UI,Tahoma,Arial 16 (sans-serif)"},
        {"monospace by CSS", "<style>.m{font-family:monospace}</style><span class=m>w</span>", font("w"),
         "Courier New 13 (monospace)"},
        {"px", "<p style=\"font-size:18px\">w", font("w"), "Times New Roman 18 (serif)"},
        {"pt", "<p style=\"font-size:12pt\">w", font("w"), "Times New Roman 16 (serif)"},
        {"em of the parent", "<div style=\"font-size:20px\"><p style=\"font-size:1.5em\">w", font("w"),
         "Times New Roman 30 (serif)"},
        {"percent", "<p style=\"font-size:50%\">w", font("w"), "Times New Roman 8 (serif)"},
        {"keyword", "<p style=\"font-size:x-large\">w", font("w"), "Times New Roman 24 (serif)"},
        {"a heading's em is of its parent", "<h1 style=\"font-size:1.5em\">w", font("w"),
         "Times New Roman 24 b (serif)"},
        {"weight, style and decoration", "<p style=\"font-weight:700;font-style:italic;text-decoration:underline\">w",
         font("w"), "Times New Roman 16 b i u (serif)"},
        {"a link without its underline", "<style>a{text-decoration:none;font-weight:bold}</style><a href=x>w</a>",
         font("w"), "Times New Roman 16 b (serif)"},
        {"the font shorthand", "<p style=\"font: italic bold 12px/30px Georgia, serif\">w", font("w"),
         "Georgia,Times New Roman 12 b i (serif)"},
        {"text-align center", "<p style=\"text-align:center\">ab", [](auto& l) { return LeftOf(l, "ab"); }, "192"},
        {"text-align right", "<style>.r{text-align:right}</style><div class=r>ab</div>",
         [](auto& l) { return LeftOf(l, "ab"); }, "376"},
        {"margins in px", "<p style=\"margin:0 0 0 30px\">a</p><p>b",
         [](const THtmlLayout& l) { return LeftOf(l, "a") + "," + TopOf(l, "b"); }, "38,40"},
        {"a centred box of a given width", "<div style=\"width:100px;margin:0 auto\">w</div>",
         [](auto& l) { return LeftOf(l, "w"); }, "150"},
    });
}

TEST(HtmlCssTest, WrappingPreformattedAndUtf8Runs) {
    // Width 200 leaves 184 pixels: 23 characters of 8 pixels a line.
    const auto lines = [](const THtmlLayout& l) { return std::to_string(l.Lines.size()); };
    // Four words and their spaces take 19 characters, and a fifth would make 24, one too many, so
    // the eight words fill two lines. At 8 pixels a character is 4 wide and all 39 take 156, which
    // fits on one.
    EXPECT_EQ(lines(Laid("<p>aaaa bbbb cccc dddd eeee ffff gggg hhhh</p>", 200)), "2") << "a wrapped paragraph";
    EXPECT_EQ(lines(Laid("<p style=\"font-size:8px\">aaaa bbbb cccc dddd eeee ffff gggg hhhh</p>", 200)), "1")
        << "smaller text wraps later";
    // Forty characters of 6 pixels need 240, more than the 184 there are. Without a space to break
    // at, the line is cut after 30 characters, 180 pixels, and the other 10 go to a second line.
    const THtmlLayout pre = Laid("<pre>0123456789012345678901234567890123456789</pre>", 200);
    // Stops the test here on failure, as the next check reads the first line.
    ASSERT_EQ(pre.Lines.size(), 2u) << "a <pre> line wider than the view is cut";
    EXPECT_EQ(pre.Lines[0].Width / 6, 30) << "a <pre> line's width in characters of its 13-pixel face";

    const THtmlLayout japanese = Laid("<meta charset=utf-8><p>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E caf\xC3\xA9", 200);
    std::vector<std::string> runs;
    for (const THtmlItem& item : japanese.Items)
        if (item.Kind == THtmlItem::TKind::Text) runs.push_back(item.Text);
    EXPECT_EQ(runs, (std::vector<std::string>{"\u65E5", "\u672C", "\u8A9E", "caf\u00E9"}))
        << "ideographs are runs of their own, so lines may break between them";
    // The 16 are the two margins, which leaves 8 pixels: the width of one ideograph for this
    // measurer.
    const THtmlLayout narrow = Laid("<p>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC", 16 + 8);
    EXPECT_EQ(narrow.Lines.size(), 5u) << "one ideograph a line at a width of one";
    // Here 16 pixels are left, room for two characters of 8. Each has two bytes, so a cut that
    // counted bytes could leave half a character at the end of a piece.
    const THtmlLayout cut = Laid("<p>\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 16 + 16);
    for (const THtmlItem& item : cut.Items) EXPECT_EQ(item.Text, "\u00E9\u00E9") << "a long word is cut between characters";
}

TEST(HtmlCssTest, TheReaderSkipsWhatItCannotRead) {
    TCssStyleSheet sheet;
    // Each piece sets a trap for finding the end of something. The braces in the comment and in
    // the quoted strings must not close a block, and the block of @media must be skipped together
    // with the rule nested in it. In the rule for p only the first declaration has both a property
    // and a value. The last rule is never closed, yet what it holds is kept.
    ParseCssStyleSheet("<!-- @import url(x.css); @media print { p { color: red } } /* } */\n"
                       "@font-face { font-family: X; src: url(\"a;b}.woff\") }\n"
                       "p { color: green; ; bogus; : x; width: } h1 { color: \"}\" ; margin: 0 }\n"
                       "--> broken { color: red\n",
                       sheet);
    std::vector<std::string> read;
    // Flattens the sheet to "tag property=value" in reading order. The last compound is the one
    // that names the element itself; in "div em" that would be em. The comparison thus covers
    // order and leftovers, not just presence.
    for (const TCssRule& rule : sheet.Rules)
        for (const TCssDeclaration& declaration : rule.Declarations)
            read.push_back(rule.Selector.Compounds.back().Tag + " " + declaration.Property + "=" + declaration.Value);
    EXPECT_EQ(read, (std::vector<std::string>{"p color=green", "h1 color=\"}\"", "h1 margin=0", "broken color=red"}));

    // An id weighs 10000, a class or :link 100 and a tag 1. So "p.a.b" is 1 + 2 * 100 = 201, and
    // "div p > a:link" is 3 + 100 = 103. The selectors marked -1 hold a part the reader doesn't
    // know, a second id, a child sign with nothing after it, or nothing at all.
    const struct {
        const char* selector;
        int specificity;  // -1: left out
    } selectors[] = {
        {"p", 1}, {"p.a.b", 201}, {"#x", 10000}, {"div p > a:link", 103}, {"*", 0}, {"ul  li", 2},
        {"p:hover", -1}, {"p::before", -1}, {"a[href]", -1}, {"p + p", -1}, {"p >", -1}, {"", -1}, {"#a#b", -1},
    };
    for (const auto& c : selectors) {
        const TCssSelector selector = ParseCssSelector(c.selector);
        // A selector that was left out is known by its empty list of compounds. Its specificity
        // couldn't tell, since "*" is valid and weighs 0.
        EXPECT_EQ(selector.Compounds.empty() ? -1 : selector.Specificity, c.specificity) << c.selector;
    }
}

TEST(HtmlCssTest, ValuesAndTheirUnits) {
    // The second argument is the size that em counts from and the third the one for rem: with 10
    // and 16, 2em is 20 but 1rem is 16. A point is 96/72 of a pixel, so 12pt is 16. Zero is the
    // one number accepted without a unit.
    EXPECT_EQ(ParseCssLength("12pt", 16, 16), 16);
    EXPECT_EQ(ParseCssLength("2em", 10, 16), 20);
    EXPECT_EQ(ParseCssLength("1rem", 10, 16), 16);
    EXPECT_EQ(ParseCssLength("0", 16, 16), 0);
    EXPECT_EQ(ParseCssLength("12", 16, 16), std::nullopt) << "a number without a unit";
    EXPECT_EQ(ParseCssLength("1e9px", 16, 16), kHtmlMaxLength) << "clamped";
    EXPECT_EQ(ParseCssFontSize("smaller", 12, 16), 10);
    // Font sizes have a limit of their own: one that is too large is brought down to it, while a
    // negative one is refused, so the declaration has no effect.
    EXPECT_EQ(ParseCssFontSize("99999px", 16, 16), kCssMaxFontSize);
    EXPECT_EQ(ParseCssFontSize("-3px", 16, 16), std::nullopt);
    EXPECT_EQ(ParseCssColor("rgba(0,0,0,0.5)"), std::nullopt);
    EXPECT_EQ(ParseCssColor("transparent"), std::nullopt);
    EXPECT_EQ(ParseCssColor("fff"), std::nullopt) << "CSS writes # before hexadecimal colours";
    // Each part is brought into 0 to 255 by itself: 300 becomes FF, -5 becomes 00 and 10 is 0A. A
    // part out of range doesn't spoil the colour.
    EXPECT_EQ(ParseCssColor("rgb(300, -5, 10)"), 0xFF000Au);
    // Quotes and the spaces around a name go, while spaces inside it stay, quoted or not. The
    // generic name comes back in lower case; the other names keep their capitals.
    EXPECT_EQ(ParseCssFontFamilies(" \"Times New Roman\" , Georgia Pro,MONOSPACE"),
              (std::vector<std::string>{"Times New Roman", "Georgia Pro", "monospace"}));
}
