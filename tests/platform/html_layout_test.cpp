// The HTML viewer's layout with a measurer of round numbers: every
// character is half the font size wide, a line is the font size high (three
// quarters above the baseline), and pictures have the sizes of a table.
// Each case lists the text and pictures it places as "what@left,top".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/html/html_layout.h"

namespace {

class TRoundMeasurer : public THtmlMeasurer {
public:
    // The keys are compared with the source exactly as the layout passes it, folder included. Any
    // name not listed here counts as a missing picture.
    std::map<std::string, THtmlSize> Pictures = {{"pic.jpg", {100, 40}}, {"folder/a.gif", {30, 30}}};

    // Characters, not bytes: the text is UTF-8.
    int TextWidth(const THtmlFont& font, std::string_view text) override {
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
        // characters: the bullet U+2022 takes three bytes but is one character wide.
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
        // The half is rounded down before it is multiplied: at size 13 a character is 6 wide, so
        // two take 12, not 13.
        return static_cast<int>(characters) * (font.Size / 2);
    }
    THtmlFontMetrics Metrics(const THtmlFont& font) override {
        // The part below the baseline is rounded down and the part above gets the remainder, so
        // the two always add up to the font size: 13 splits into 10 and 3.
        return THtmlFontMetrics{font.Size - font.Size / 4, font.Size / 4};
    }
    std::optional<THtmlSize> PictureSize(const std::string& src) override {
        const auto found = Pictures.find(src);
        // No size is the answer for a missing picture; the layout then makes room for the
        // alternative text, or uses the sizes given in the tag.
        if (found == Pictures.end()) return std::nullopt;
        return found->second;
    }
};

THtmlLayout Laid(const std::string& markup, int width) {
    // Each call starts with a fresh measurer, so no test can see another's picture table.
    TRoundMeasurer measurer;
    return LayOutHtml(ParseHtml(markup), width, measurer);
}

// Text as "text@x,y"; pictures as "[src WxH]@x,y", "[src missing: alt WxH]@x,y".
std::vector<std::string> Placed(const THtmlLayout& layout) {
    // Keeps the order of the layout's items, which isn't always top to bottom or left to right: a
    // list marker comes after the content of its item.
    std::vector<std::string> out;
    for (const THtmlItem& item : layout.Items) {
        std::ostringstream text;
        if (item.Kind == THtmlItem::TKind::Text) text << item.Text;
        if (item.Kind == THtmlItem::TKind::Picture)
            text << "[" << item.Source << (item.Missing ? " missing: " + item.Text : "") << " " << item.Width << "x"
                 << item.Height << "]";
        // Rules and other kinds are left out, so a case's list needs no entry for them; a test
        // that cares about a rule looks for it in the items itself.
        if (item.Kind != THtmlItem::TKind::Text && item.Kind != THtmlItem::TKind::Picture) continue;
        text << "@" << item.Left << "," << item.Top;
        out.push_back(text.str());
    }
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, which doesn't look into unnamed
// namespaces, so it has to stay outside the one above. It makes a failed font comparison readable.
void PrintTo(const THtmlFont& font, std::ostream* out) {
    *out << "{" << font.Face << ", " << font.Size << (font.Bold ? ", bold" : "") << (font.Italic ? ", italic" : "")
         << (font.Underline ? ", underline" : "") << ", generic " << static_cast<int>(font.Generic) << "}";
}

// Positions follow from 8 pixels a character. In "one two three" the second word starts at 8 + 24
// + 8 = 40. At width 104 a line has 88 pixels: two words of four letters take 72, and a third
// would need 112, so it wraps to 8 + 16 = 24. Centred "ab" starts at 8 + (184 - 16) / 2 = 92. In
// preformatted text the break right after the tag is dropped and a tab fills up to column 8.
TEST(HtmlLayoutTest, TextFlowsIntoLinesAtTheWidth) {
    // Width 200 leaves 184 pixels inside the page margins of 8.
    const struct {
        const char* name;
        const char* markup;
        int width;
        Strings placed;
    } cases[] = {
        {"one line", "one  two\n three", 200, {"one@8,8", "two@40,8", "three@72,8"}},
        {"wrapped at the width", "aaaa bbbb cccc", 104, {"aaaa@8,8", "bbbb@48,8", "cccc@8,24"}},
        {"a word wider than a line is cut", "abcdefghij", 56, {"abcde@8,8", "fghij@8,24"}},
        {"spaces across tags collapse", "a <b> b </b> c", 200, {"a@8,8", "b@24,8", "c@40,8"}},
        {"paragraph margins collapse, none at the top", "<p>a</p><p>b</p>", 200, {"a@8,8", "b@8,40"}},
        {"line breaks, an empty line too", "a<br>b<br><br>c", 200, {"a@8,8", "b@8,24", "c@8,56"}},
        {"a heading's size and margins", "<h2>H</h2>x", 200, {"H@8,8", "x@8,51"}},
        {"centred", "<center>ab</center>", 200, {"ab@92,8"}},
        {"right-aligned paragraph", "<p align=right>ab</p>", 200, {"ab@176,8"}},
        {"preformatted keeps spaces and breaks", "<pre>\n a  b\n\tc</pre>", 200, {" a  b@8,8", "        c@8,21"}},
        {"script and style never show", "<script>x()</script>a<style>b{}</style>", 200, {"a@8,8"}},
        {"unclosed tags render", "<p><b>a<i>b<p>c", 200, {"a@8,8", "b@16,8", "c@8,40"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Placed(Laid(c.markup, c.width)), c.placed) << c.name;
}

// An item's text is indented by 40, to 48, and its marker ends 8 pixels before it: the bullet
// starts at 48 - 8 - 8 = 32, while "3." is 16 wide and starts at 24. A nested list adds another
// 40, and the outer bullet is placed after everything inside its item.
TEST(HtmlLayoutTest, ListsIndentAndMarkTheirItems) {
    const struct {
        const char* name;
        const char* markup;
        Strings placed;
    } cases[] = {
        {"bullets", "<ul><li>a<li>b</ul>", {"a@48,8", "\u2022@32,8", "b@48,24", "\u2022@32,24"}},
        {"numbers from start", "<ol start=3><li>a<li>b</ol>", {"a@48,8", "3.@24,8", "b@48,24", "4.@24,24"}},
        {"nested lists indent again", "<ul><li>a<ol><li>b</ol></ul>",
         {"a@48,8", "b@88,24", "1.@64,24", "\u2022@32,8"}},
        {"definition lists", "<dl><dt>t<dd>d</dl>", {"t@8,8", "d@48,24"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Placed(Laid(c.markup, 200)), c.placed) << c.name;
}

// A picture stands on the baseline of its line. One 40 high puts the baseline at 8 + 40 = 48, and
// the text beside it, 12 above the baseline, starts at 36. A missing picture gets its text's size
// plus 8 each way: "Hi" is 16 by 16, so the box is 24 by 24. A float on the left keeps 4 pixels
// clear, 8 + 50 + 4 = 62; one that comes after text on the right drops below that line.
TEST(HtmlLayoutTest, PicturesTakeTheirSize) {
    const struct {
        const char* name;
        const char* markup;
        Strings placed;
    } cases[] = {
        {"own size, on the baseline", "<img src=pic.jpg>x", {"[pic.jpg 100x40]@8,8", "x@108,36"}},
        {"both sides given", "<img src=pic.jpg width=50 height=20>x", {"[pic.jpg 50x20]@8,8", "x@58,16"}},
        {"one side given keeps the proportions", "<img src=pic.jpg width=50>", {"[pic.jpg 50x20]@8,8"}},
        {"a picture in a folder of the archive", "<img src=\"folder/a.gif\">", {"[folder/a.gif 30x30]@8,8"}},
        {"missing: room for the alternative text", "<img src=none.png alt=Hi>",
         {"[none.png missing: Hi 24x24]@8,8"}},
        {"missing with a size", "<img src=none.png alt=Hi width=60 height=10>",
         {"[none.png missing: Hi 60x10]@8,8"}},
        {"floated left, text beside it", "<img src=pic.jpg align=left width=50 height=40>ab cd",
         {"[pic.jpg 50x40]@8,8", "ab@62,8", "cd@86,8"}},
        {"floated right", "ab<img src=pic.jpg align=right width=50 height=40>",
         {"ab@8,8", "[pic.jpg 50x40]@142,24"}},
        {"absurd sizes are clamped", "<img src=pic.jpg width=99999999999 height=-5>",
         {"[pic.jpg 8192x0]@8,8"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Placed(Laid(c.markup, 200)), c.placed) << c.name;
}

// With border 1 and padding 2, the first text starts at 8 + 1 + 1 + 2 = 12: the table's border,
// the cell's border and the padding. A full-width table has 184 pixels for contents of 8 and 24,
// so the spare 152 is split one to three; the first column becomes 8 + 38 = 46 and the second
// starts at 54. In the table of width 120 the second column gets 120 - 32 = 88, just enough for
// four "bb" with three spaces.
TEST(HtmlLayoutTest, TablesShareTheWidthByContent) {
    const struct {
        const char* name;
        const char* markup;
        Strings placed;
    } cases[] = {
        {"border and padding", "<table border=1 cellpadding=2 cellspacing=0><tr><td>ab<td>c</table>x",
         {"ab@12,12", "c@34,12", "x@8,32"}},
        {"cells are centred vertically", "<table cellspacing=0 cellpadding=0><tr><td>a<br>b<td>c</table>",
         {"a@8,8", "b@8,24", "c@16,16"}},
        {"valign top", "<table cellspacing=0 cellpadding=0><tr valign=top><td>a<br>b<td>c</table>",
         {"a@8,8", "b@8,24", "c@16,8"}},
        {"width 100% shares the rest by content", "<table width=100% cellspacing=0 cellpadding=0><tr><td>a<td>bbb</table>",
         {"a@8,8", "bbb@54,8"}},
        {"a cell's width", "<table cellspacing=0 cellpadding=0><tr><td width=100>a<td>b</table>",
         {"a@8,8", "b@108,8"}},
        {"long content wraps in its column",
         "<table width=120 cellspacing=0 cellpadding=0><tr><td>aaaa<td>bb bb bb bb bb</table>",
         {"aaaa@8,16", "bb@40,8", "bb@64,8", "bb@88,8", "bb@112,8", "bb@40,24"}},
        {"rows without tr", "<table cellspacing=0 cellpadding=0><td>a<td>b</table>", {"a@8,8", "b@16,8"}},
        {"centred table", "<center><table cellspacing=0 cellpadding=0><tr><td>ab</table></center>", {"ab@92,8"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Placed(Laid(c.markup, 200)), c.placed) << c.name;
}

// Sizes 1 to 7 go through a table of pixel sizes: +1 counts from the default 3 and gives 18, -2
// gives 10, and 99 is held to the largest, 48. Only the first name of a face list is used here. An
// unknown colour leaves the text black, and a font tag inside a link overrides the link's colour
// but not its underline.
TEST(HtmlLayoutTest, FontsColoursAndLinks) {
    const struct {
        const char* markup;
        THtmlFont font;
        THtmlColor color;
    } cases[] = {
        {"x", {"Times New Roman", 16}, 0x000000},
        {"<b>x", {"Times New Roman", 16, true}, 0x000000},
        {"<i><u>x", {"Times New Roman", 16, false, true, true}, 0x000000},
        {"<h1>x", {"Times New Roman", 32, true}, 0x000000},
        {"<font face=\"Arial, Helvetica\" size=5 color=red>x", {"Arial", 24}, 0xFF0000},
        {"<font size=+1 color=#00f>x", {"Times New Roman", 18}, 0x0000FF},
        {"<font size=-2>x", {"Times New Roman", 10}, 0x000000},
        {"<font size=99 color=nonsense>x", {"Times New Roman", 48}, 0x000000},
        {"<small>x", {"Times New Roman", 13}, 0x000000},
        {"<tt>x", {"Courier New", 13, false, false, false, THtmlGeneric::Monospace}, 0x000000},
        {"<body text=#336699>x", {"Times New Roman", 16}, 0x336699},
        {"<a href=x>x", {"Times New Roman", 16, false, false, true}, 0x0000EE},
        {"<body link=green><a href=x><font color=red>x", {"Times New Roman", 16, false, false, true}, 0xFF0000},
    };
    for (const auto& c : cases) {
        const THtmlLayout layout = Laid(c.markup, 200);
        // Each case has to produce a single item, since the checks below look at the first one
        // only.
        ASSERT_EQ(layout.Items.size(), 1u) << c.markup;
        const THtmlItem& item = layout.Items[0];
        // An item holds an index into the layout's font list, not the font itself; at() throws on
        // an index out of range instead of reading past the end.
        EXPECT_EQ(layout.Fonts.at(static_cast<size_t>(item.Font)), c.font) << c.markup;
        EXPECT_EQ(item.Color, c.color) << c.markup;
    }
}

TEST(HtmlLayoutTest, PageColourRulesAndLinkAreas) {
    const THtmlLayout layout =
        Laid("<body bgcolor=navy>a<hr noshade size=3>go to <a href=\" http://x.example/ \">the site</a>", 200);
    EXPECT_EQ(layout.Background, 0x000080u);
    // The blanks around the address are trimmed before it is stored.
    EXPECT_EQ(layout.Links, Strings{"http://x.example/"});
    // The pointer refers into the layout's own items, so it stays valid as long as the layout
    // does. The page has one rule; with more, the last would be kept.
    const THtmlItem* rule = nullptr;
    for (const THtmlItem& item : layout.Items)
        if (item.Kind == THtmlItem::TKind::Rule) rule = &item;
    ASSERT_NE(rule, nullptr);
    // The text line ends at 8 + 16 = 24 and the rule keeps 8 pixels clear on both sides: it starts
    // at 32, ends at 35, and the next line starts at 43.
    EXPECT_EQ(rule->Top, 32);
    EXPECT_EQ(rule->Height, 3);
    EXPECT_EQ(rule->Width, 184);
    EXPECT_EQ(rule->Thickness, 1) << "noshade: solid";
    EXPECT_EQ(Placed(layout), (Strings{"a@8,8", "go@8,43", "to@32,43", "the@56,43", " @80,43", "site@88,43"}))
        << "the space between a link's words is part of the link";
    // LinkAt gives an index into Links, or -1 where there is none. At height 50 the second line,
    // from 43 to 59, is hit: 60 falls in "the", 84 in the space from 80 to 88, and 20 in "go",
    // outside the link.
    EXPECT_EQ(layout.LinkAt(60, 50), 0);
    EXPECT_EQ(layout.LinkAt(84, 50), 0);
    EXPECT_EQ(layout.LinkAt(20, 50), -1);
    // The last line's top, its height and the bottom margin.
    EXPECT_EQ(layout.Height, 43 + 16 + 8);
    EXPECT_EQ(Laid("x", 200).Background, 0xFFFFFFu) << "the viewer's default";
}

TEST(HtmlLayoutTest, PictureSourcesOncePerPageInOrder) {
    // The repeated b.gif keeps its first place, and pictures with no source or an empty one are
    // left out.
    EXPECT_EQ(HtmlPictureSources(ParseHtml("<img src=b.gif><p><img src=a.jpg><img src=b.gif><img><img src=\"\">")),
              (Strings{"b.gif", "a.jpg"}));
}
