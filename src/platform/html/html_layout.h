// The HTML viewer's layout: the document tree (html_document.h) becomes a
// box tree (blocks, list items, tables, runs of words and pictures with
// their fonts), and the box tree becomes lines and items with positions for
// one width. Portable: text widths, font heights and picture sizes come
// from a THtmlMeasurer that the window system provides; the painter draws
// the items as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/html_document.h"

// 0x00RRGGBB, as pages write colours.
using THtmlColor = uint32_t;

// The kind of face a font asks for, which the window system falls back to
// when none of the named faces is installed.
enum class THtmlGeneric { Serif, SansSerif, Monospace };

struct THtmlFont {
    // One face, or several separated by commas: the first installed one is used.
    std::string Face;
    int Size = 16;  // character height in pixels
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    THtmlGeneric Generic = THtmlGeneric::Serif;
    bool operator==(const THtmlFont&) const = default;
};

struct THtmlFontMetrics {
    int Ascent = 0;   // pixels above the baseline
    int Descent = 0;  // pixels below it
};

struct THtmlSize {
    int Width = 0;
    int Height = 0;
};

// What the layout asks of the window system.
class THtmlMeasurer {
public:
    virtual ~THtmlMeasurer() = default;
    virtual int TextWidth(const THtmlFont& font, std::string_view text) = 0;
    virtual THtmlFontMetrics Metrics(const THtmlFont& font) = 0;
    // A picture's own size; nothing when the page's picture is not there or
    // can't be decoded.
    virtual std::optional<THtmlSize> PictureSize(const std::string& src) = 0;
};

// The viewer's defaults: the page may change the colours through <body>.
struct THtmlDefaults {
    std::string FontName = "Times New Roman";     // and the serif family's
    std::string PreFontName = "Courier New";      // and the monospace family's
    std::string SansFontName = "Arial";           // the sans-serif family's
    int FontSize = 16;
    // The monospace family's size where the size is the default one, as
    // browsers draw <pre> and <code>.
    int PreFontSize = 13;
    THtmlColor Background = 0xFFFFFF;
    THtmlColor Text = 0x000000;
    THtmlColor Link = 0x0000EE;
};

// One thing to draw, in page coordinates (0, 0 at the page's top left).
struct THtmlItem {
    enum class TKind {
        Text,     // Text in Fonts[Font] and Color, its top at Top
        Picture,  // the picture of Source stretched over the box; Missing: Alt in a frame
        Fill,     // a box filled with Color
        Frame,    // a box's outline, Thickness pixels wide, in Color
        Rule,     // a horizontal rule filling the box; Thickness 0: shaded, else solid in Color
    };
    TKind Kind = TKind::Text;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Text;    // Text: the characters; Picture: the alternative text
    std::string Source;  // Picture: the SRC as written
    bool Missing = false;
    int Font = -1;       // Text, Picture (for its alternative text): index into THtmlLayout::Fonts
    THtmlColor Color = 0;
    int Thickness = 1;
    int Link = -1;       // index into THtmlLayout::Links, -1 for none
};

// One line of a paragraph: where its items sit.
struct THtmlLine {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Baseline = 0;  // from the page's top
};

struct THtmlLayout {
    int Width = 0;   // the width laid out for
    int Height = 0;  // the page's whole height
    THtmlColor Background = 0xFFFFFF;
    std::vector<THtmlFont> Fonts;
    std::vector<std::string> Links;
    std::vector<THtmlItem> Items;  // in painting order
    std::vector<THtmlLine> Lines;

    // The link under a page point, or -1.
    int LinkAt(int x, int y) const;
};

// The space between the page's content and the view's edges.
inline constexpr int kHtmlPageMargin = 8;
// Limits that keep a hostile page's numbers in range: sizes written in a
// page are clamped to this many pixels.
inline constexpr int kHtmlMaxLength = 8192;

THtmlLayout LayOutHtml(const THtmlDocument& document, int width, THtmlMeasurer& measurer,
                       const THtmlDefaults& defaults = {});

// A colour as HTML attributes write it: "#RRGGBB", "RRGGBB", "#RGB" or
// one of the named colours; nothing when it is none of these.
std::optional<THtmlColor> ParseHtmlColor(std::string_view text);

// Every picture the page refers to, by SRC as written, each once, in page order.
std::vector<std::string> HtmlPictureSources(const THtmlDocument& document);
