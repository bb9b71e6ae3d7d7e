// The HTML viewer's parser: the element tree it builds from everyday and
// broken markup, written back as markup with every element closed.
#include <gtest/gtest.h>

#include <string>

#include "platform/html/html_document.h"

namespace {

// Attributes come out in the order the node holds them and nothing is escaped again, so a decoded
// & shows as a plain &. Elements that hold nothing get an end tag too, which is why a line break
// is written as <br></br> in the expected trees.
std::string Written(const THtmlNode& node) {
    if (node.IsText()) return node.Text;
    std::string out = "<" + node.Tag;
    for (const auto& [name, value] : node.Attributes) out += " " + name + "=\"" + value + "\"";
    out += ">";
    for (const auto& child : node.Children) out += Written(*child);
    return out + "</" + node.Tag + ">";
}

// The body's content only.
std::string Parsed(const std::string& markup) {
    // The document needs a name: looping straight over ParseHtml(markup).Body.Children would
    // destroy the temporary document before the loop reads its children.
    const THtmlDocument document = ParseHtml(markup);
    std::string out;
    for (const auto& child : document.Body.Children) out += Written(*child);
    return out;
}

// Counts levels with the node itself included, so a leaf is 1 and a text node counts as a level of
// its own.
size_t Depth(const THtmlNode& node) {
    size_t deepest = 0;
    for (const auto& child : node.Children) deepest = std::max(deepest, Depth(*child));
    return deepest + 1;
}

}  // namespace

TEST(HtmlParserTest, NestingAndImpliedEnds) {
    // An end tag closes everything still open inside its element: in <b><i>x</b>y</i>z the </b>
    // ends the i as well, so y lands outside both and the later </i> finds nothing to close. A
    // table cell stops that search, so a </b> inside a cell can't close a b opened before the
    // table. A tag cut off by the end of the page still becomes an element.
    const struct {
        const char* markup;
        const char* tree;
    } cases[] = {
        {"<p>a<p>b", "<p>a</p><p>b</p>"},
        {"<p>x<div>y</div>z", "<p>x</p><div>y</div>z"},
        {"<h1>A<h2>B", "<h1>A</h1><h2>B</h2>"},
        {"<ul><li>one<li>two</ul>after", "<ul><li>one</li><li>two</li></ul>after"},
        {"<ul><li>a<ul><li>b</ul><li>c</ul>", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"},
        {"<dl><dt>t<dd>d<dt>u</dl>", "<dl><dt>t</dt><dd>d</dd><dt>u</dt></dl>"},
        {"<b><i>x</b>y</i>z", "<b><i>x</i></b>yz"},
        {"<table><tr><td>a<td>b<tr><td>c</table>d",
         "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>d"},
        {"<table><tr><td><b>x</td><td>y</table>", "<table><tr><td><b>x</b></td><td>y</td></tr></table>"},
        {"<b><table><tr><td>x</b>y</table>", "<b><table><tr><td>xy</td></tr></table></b>"},
        {"<table><tbody><tr><td>a</tbody><tbody><tr><td>b</table>",
         "<table><tbody><tr><td>a</td></tr></tbody><tbody><tr><td>b</td></tr></tbody></table>"},
        {"<p><table><tr><td><p>a<p>b</table>", "<p></p><table><tr><td><p>a</p><p>b</p></td></tr></table>"},
        {"a</p>b</div>c", "abc"},
        {"a<br>b</br>c<br/>d", "a<br></br>b<br></br>c<br></br>d"},
        {"<img src=a.gif><hr>x", "<img src=\"a.gif\"></img><hr></hr>x"},
        {"<p>a<b", "<p>a<b></b></p>"},
        {"<p>a<b class=\"x", "<p>a<b class=\"x\"></b></p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.markup), c.tree) << c.markup;
}

TEST(HtmlParserTest, TagsAttributesCommentsAndHiddenContent) {
    // Names are put in lower case while values keep theirs, an attribute without a value gets an
    // empty one, and of two with the same name the first wins. A < with no tag name after it stays
    // text, as in "a < b <3 c<". Script content runs to its own end tag, so the <p> in its string
    // makes no element; an unclosed comment or script swallows the rest of the page.
    const struct {
        const char* markup;
        const char* tree;
    } cases[] = {
        {"<P CLASS=x id='y' title=\"z w\" nowrap>t</P>", "<p class=\"x\" id=\"y\" title=\"z w\" nowrap=\"\">t</p>"},
        {"<IMG SRC=a.jpg Width = 10 src=b.jpg>", "<img src=\"a.jpg\" width=\"10\"></img>"},
        {"<a href=\"x?a=1&amp;b=2\">l</a>", "<a href=\"x?a=1&b=2\">l</a>"},
        {"<!-- <p>c --> x<!DOCTYPE html>y<?xml?>z", " xyz"},
        {"<!-- never closed <p>x", ""},
        {"a < b <3 c<", "a < b <3 c<"},
        {"a<script>if (a<b) document.write('<p>x</p>')</script>b", "ab"},
        {"<style>p { color: red }</STYLE >x<title>T</title>y", "xy"},
        {"a<script>never closed <p>x", "a"},
        {"<html><head><title>t</title></head><body>x</body></html>", "x"},
        {"<blink><marquee>x</marquee></blink>", "<blink><marquee>x</marquee></blink>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.markup), c.tree) << c.markup;
}

TEST(HtmlParserTest, BodyAttributesComeFromTheBodyTag) {
    const THtmlDocument document = ParseHtml("<html><body bgcolor=\"#ffffff\" TEXT=red><p>x</body><body link=blue>");
    // The pointer has to be checked before it is dereferenced: Attribute gives null for a name the
    // tag lacks.
    ASSERT_NE(document.Body.Attribute("bgcolor"), nullptr);
    EXPECT_EQ(*document.Body.Attribute("bgcolor"), "#ffffff");
    EXPECT_EQ(*document.Body.Attribute("text"), "red");
    EXPECT_EQ(document.Body.Attribute("link"), nullptr) << "a second body tag changes nothing";
}

TEST(HtmlParserTest, CharacterReferences) {
    // Number 128 is read as code page 1252 and gives the euro sign. Zero, surrogates and anything
    // above 10FFFF become U+FFFD, and 99999999999, too large for 32 bits, must do so as well
    // rather than wrap round to some other character. An &amp without its semicolon is still
    // decoded; an unknown name stays as written.
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&nbsp;&copy;&eacute;&Eacute;&yuml;", "\u00A0\u00A9\u00E9\u00C9\u00FF"},
        {"&#233;&#xE9;&#XE9;&#0233", "\u00E9\u00E9\u00E9\u00E9"},
        {"&euro;&#8364;&#x20ac;&#128;&hellip;&mdash;&trade;&bull;", "\u20AC\u20AC\u20AC\u20AC\u2026\u2014\u2122\u2022"},
        {"&#x263A;&#26085;&#x672C;&#x1F600;", "\u263A\u65E5\u672C\U0001F600"},
        {"&#0;&#xD800;&#x110000;&#99999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"&bogus; &amp &# &#x; & a", "&bogus; & &# &#x; & a"},
        {"AT&T", "AT&T"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCharacterReferences(c.text), c.decoded) << c.text;
        // The same text goes through the whole parser too, so a reference means the same there as
        // in the decoder alone.
        EXPECT_EQ(Parsed(c.text), c.decoded) << c.text;
    }
}

TEST(HtmlParserTest, DeepNestingIsFlattenedAtTheLimit) {
    std::string markup;
    // Opens 10000 elements and closes none, so without a limit the tree would be 10000 levels
    // deep. Depth and Written call themselves once a level, and the limit bounds their stack use
    // too.
    for (int i = 0; i < 5000; ++i) markup += "<div><b>";
    markup += "x";
    const THtmlDocument document = ParseHtml(markup);
    EXPECT_LE(Depth(document.Body), kHtmlMaxDepth + 1);
    // Flattening may move the text up the tree but must not lose it.
    EXPECT_NE(Parsed(markup).find('x'), std::string::npos);
}
