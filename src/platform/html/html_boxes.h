// The box tree between the document and the layout: what each element
// means for drawing, with the fonts chosen and every word and picture
// measured. Internal to the HTML viewer's layout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/html/html_layout.h"

enum class THtmlAlign { Left, Center, Right };
enum class THtmlVAlign { Top, Middle, Bottom };

// A length written in a page: pixels or a share of the space there is.
struct THtmlLength {
    int Value = 0;
    bool Percent = false;
    bool Set = false;
    int Resolve(int available) const {
        return Percent ? static_cast<int>(static_cast<int64_t>(available) * Value / 100) : Value;
    }
};

// The narrowest a box may be without its content sticking out, and the
// width it takes when nothing needs to wrap.
struct THtmlWidths {
    int Min = 0;
    int Max = 0;
};

// The smallest unit of a paragraph: a word, the space between words, a
// picture, or a forced line break.
struct THtmlAtom {
    enum class TKind { Word, Space, Picture, Break };
    enum class TFloat { None, Left, Right };
    TKind Kind = TKind::Word;
    std::string Text;    // Word: the characters; Picture: the alternative text
    std::string Source;  // Picture
    bool Missing = false;
    TFloat Float = TFloat::None;
    int Font = -1;  // index into the layout's fonts
    THtmlColor Color = 0;
    int Link = -1;
    int Width = 0;    // a picture's with its border
    int Ascent = 0;   // a picture's height with its border
    int Descent = 0;
    int Border = 0;   // a picture's frame, inside Width and Ascent
    THtmlColor BorderColor = 0;
};

struct THtmlBox {
    enum class TKind {
        Block,     // blocks and runs, one below the other
        Run,       // a paragraph's atoms, broken into lines
        ListItem,  // a block with a marker left of its first line
        Rule,      // a horizontal rule
        Table,     // Children are rows; each row's Children are cells (Blocks)
    };
    TKind Kind = TKind::Block;
    THtmlAlign Align = THtmlAlign::Left;  // a Run's lines; a table's place; a rule's place
    THtmlVAlign VAlign = THtmlVAlign::Middle;  // a cell's content
    int MarginTop = 0, MarginBottom = 0;
    int IndentLeft = 0, IndentRight = 0;  // outside the box's background and border
    // Block and cell: inside the border.
    int PaddingTop = 0, PaddingBottom = 0, PaddingLeft = 0, PaddingRight = 0;
    std::vector<THtmlBox> Children;
    std::vector<THtmlAtom> Atoms;

    // ListItem: the marker's text, font and colour.
    std::string Marker;
    int MarkerFont = -1;
    THtmlColor MarkerColor = 0;

    // Table, cell, block and rule.
    THtmlLength WidthSpec;
    std::optional<THtmlColor> Background;
    int Border = 0;       // Table, cell, block: frame width; Rule: 0 shaded, else solid
    THtmlColor BorderColor = 0x808080;
    int Spacing = 2;      // Table: between cells
    int RuleHeight = 2;
    THtmlColor RuleColor = 0x808080;

    // The narrowest and widest this box's content may be laid out; filled
    // once, on first use.
    mutable std::optional<THtmlWidths> Widths;
};

// Builds the box tree of a page, registering its fonts and links in
// layout and measuring with measurer.
THtmlBox BuildHtmlBoxes(const THtmlDocument& document, THtmlMeasurer& measurer, const THtmlDefaults& defaults,
                        THtmlLayout& layout, std::vector<THtmlFontMetrics>& metrics);
