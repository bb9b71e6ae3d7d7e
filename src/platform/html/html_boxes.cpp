// From the document tree to the box tree: the meaning of each tag (blocks
// with their margins and indents, inline styles, lists, tables, rules,
// pictures), white space collapsing, and the measuring of every word once.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <set>

#include "platform/ascii_case.h"
#include "platform/html/html_boxes.h"
#include "platform/html/html_css.h"
#include "platform/html/html_css_values.h"

namespace {

// <font size=N> steps 1 to 7 in pixels; 3 is the default.
constexpr int kSizeSteps[7] = {10, 13, 16, 18, 24, 32, 48};
// Steps count from 1, so a step's pixels are kSizeSteps[step - 1]: step 3 gives 16. A signed size
// on a font tag counts from this step, not from the step of the text around it.
constexpr int kDefaultStep = 3;
// How far lists and quotations are indented, and where a marker ends.
constexpr int kListIndent = 40;
// A list's bullet, U+2022.
constexpr const char* kBullet = "\xE2\x80\xA2";

// Tags that start a block: their margins (in hundredths of the block's
// font size), indents and font changes.
struct TBlockRule {
    const char* Tag;
    int Margin;      // above and below, in 1/100 of the font size
    // In pixels. AddBlock stores it as padding for ul and ol, and as the box's indent for the
    // other tags.
    int IndentLeft;
    int IndentRight;
    int FontSize;    // pixels; 0 keeps the size
    bool Bold;
    bool Italic;
    bool Pre;
    bool Center;
};

// A tag listed here gets a box of its own; AddNode treats one that is missing, unless it handles
// it by name, as inline. The margin follows the final font size: h1 at 32 pixels gets 32 * 67 /
// 100 = 21 above and below.
constexpr TBlockRule kBlockRules[] = {
    {"p", 100, 0, 0, 0, false, false, false, false},
    {"h1", 67, 0, 0, 32, true, false, false, false},
    {"h2", 83, 0, 0, 24, true, false, false, false},
    {"h3", 100, 0, 0, 19, true, false, false, false},
    {"h4", 133, 0, 0, 16, true, false, false, false},
    {"h5", 167, 0, 0, 13, true, false, false, false},
    {"h6", 233, 0, 0, 11, true, false, false, false},
    {"div", 0, 0, 0, 0, false, false, false, false},
    {"center", 0, 0, 0, 0, false, false, false, true},
    {"blockquote", 100, kListIndent, kListIndent, 0, false, false, false, false},
    {"pre", 100, 0, 0, 0, false, false, true, false},
    {"ul", 100, kListIndent, 0, 0, false, false, false, false},
    {"ol", 100, kListIndent, 0, 0, false, false, false, false},
    {"dl", 100, 0, 0, 0, false, false, false, false},
    {"dd", 0, kListIndent, 0, 0, false, false, false, false},
    {"dt", 0, 0, 0, 0, false, false, false, false},
    {"li", 0, 0, 0, 0, false, false, false, false},
    {"address", 0, 0, 0, 0, false, true, false, false},
    {"form", 0, 0, 0, 0, false, false, false, false},
    {"caption", 0, 0, 0, 0, false, false, false, true},
    {"noscript", 0, 0, 0, 0, false, false, false, false},
};

// Tags that change the text of what they hold.
struct TInlineRule {
    const char* Tag;
    bool Bold;
    bool Italic;
    bool Underline;
    bool Fixed;
    // Steps to move within kSizeSteps; 0 leaves the size alone, whichever way it was set.
    int StepChange;
};

// The font and a tags are absent because their effect depends on attributes; AddInline handles
// them when no rule matches. An unknown tag changes nothing by itself, but its style declarations
// and its content still count.
constexpr TInlineRule kInlineRules[] = {
    {"b", true, false, false, false, 0},      {"strong", true, false, false, false, 0},
    {"i", false, true, false, false, 0},      {"em", false, true, false, false, 0},
    {"cite", false, true, false, false, 0},   {"var", false, true, false, false, 0},
    {"dfn", false, true, false, false, 0},    {"u", false, false, true, false, 0},
    {"ins", false, false, true, false, 0},    {"tt", false, false, false, true, 0},
    {"code", false, false, false, true, 0},   {"kbd", false, false, false, true, 0},
    {"samp", false, false, false, true, 0},   {"big", false, false, false, false, 1},
    {"small", false, false, false, false, -1}, {"sub", false, false, false, false, -1},
    {"sup", false, false, false, false, -1},
};

// Elements whose content a viewer without forms, frames or plug-ins never shows.
constexpr const char* kHiddenTags[] = {"head", "select", "option", "iframe", "object", "applet", "map",
                                       "frameset", "button"};

struct TNamedColor {
    const char* Name;
    THtmlColor Color;
};

// Values are 0xRRGGBB. The names must be in lower case, because ParseHtmlColor lowers its text
// before comparing.
constexpr TNamedColor kNamedColors[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},
    {"white", 0xFFFFFF}, {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080},
    {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00},
    {"olive", 0x808000}, {"yellow", 0xFFFF00}, {"navy", 0x000080},   {"blue", 0x0000FF},
    {"teal", 0x008080},  {"aqua", 0x00FFFF},   {"cyan", 0x00FFFF},   {"orange", 0xFFA500},
};

// Null means the tag starts no block, and AddNode then passes the element to AddInline.
const TBlockRule* BlockRule(const std::string& tag) {
    for (const TBlockRule& rule : kBlockRules)
        if (tag == rule.Tag) return &rule;
    return nullptr;
}

const TInlineRule* InlineRule(const std::string& tag) {
    for (const TInlineRule& rule : kInlineRules)
        if (tag == rule.Tag) return &rule;
    return nullptr;
}

// Only ASCII white space counts. A no-break space is the two bytes C2 A0 in UTF-8, so it stays
// inside its word and neither collapses nor allows a break.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The length of the UTF-8 character at text[at] (the text is well-formed).
size_t CharacterLength(const std::string& text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    // The lead byte tells the length: 0xE4 gives 3. A stray continuation byte (0x80 to 0xBF)
    // counts as 1, so a scan that adds this length keeps moving forward.
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A character cut off by the end of the text must not carry the position past it.
    return std::min(length, text.size() - at);
}

// Whether a line may break before and after the character at text[at]:
// the ideographs, kana, Hangul and their punctuation, which are written
// without spaces between words.
bool BreaksAround(const std::string& text, size_t at) {
    // The step through uint8_t matters where char is signed: 0xE4 would otherwise widen to
    // 0xFFFFFFE4 and spoil the comparisons and shifts below.
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[i])); };
    // Lead bytes below 0xE0 reach U+07FF at most, which is under the first range, so Latin, Greek
    // or Cyrillic text leaves here without decoding.
    if (byte(at) < 0xE0 || text.size() - at < 3) return false;
    // Four bits of the lead byte and six of each following byte: E4 B8 AD gives 0x4000 | 0xE00 |
    // 0x2D = 0x4E2D, which falls in the first range.
    uint32_t codePoint = (byte(at) & 0x0F) << 12 | (byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
    // From 0xF0 on the character has a fourth byte, so the three-byte value is discarded and the
    // code point is put together again from 3 + 6 + 6 + 6 bits.
    if (byte(at) >= 0xF0) {
        if (text.size() - at < 4) return false;
        codePoint = (byte(at) & 0x07) << 18 | (byte(at + 1) & 0x3F) << 12 | (byte(at + 2) & 0x3F) << 6 |
                    (byte(at + 3) & 0x3F);
    }
    static constexpr struct {
        uint32_t First, Last;
    } kRanges[] = {{0x2E80, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF}};
    for (const auto& range : kRanges)
        if (codePoint >= range.First && codePoint <= range.Last) return true;
    return false;
}

// Text of nothing but white space gives an empty string, which IsBlank relies on to recognise the
// gaps between table parts.
std::string Trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && IsSpace(text[start])) ++start;
    while (end > start && IsSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// A whole number at the start of the text, clamped to the layout's range;
// nothing when there is none.
std::optional<int> LeadingNumber(const std::string& text, bool* percent = nullptr) {
    const std::string trimmed = Trimmed(text);
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars accepts a minus sign but not a plus, so a plus is stepped over first.
    if (first != last && *first == '+') ++first;
    long long value = 0;
    const auto result = std::from_chars(first, last, value);
    // Text such as "auto" has no digits to read. Returning nothing, rather than 0, lets callers
    // keep their own default.
    if (result.ec == std::errc::invalid_argument) return std::nullopt;
    // On overflow std::from_chars leaves value untouched, so the sign decides which end of the
    // range stands in for the number.
    if (result.ec == std::errc::result_out_of_range) value = first != last && *first == '-' ? 0 : kHtmlMaxLength;
    // The sign must follow the digits directly: "50%" is a percentage, while "50.5%" stops at the
    // point and reads as plain 50. Other trailing text is ignored, so "12px" gives 12.
    if (percent) *percent = result.ptr != last && *result.ptr == '%';
    // Negative numbers become 0 here, which is why AddInline takes the minus sign of a relative
    // font size off before calling.
    return static_cast<int>(std::clamp<long long>(value, 0, kHtmlMaxLength));
}

THtmlLength LengthOf(const THtmlNode& node, const char* name) {
    THtmlLength length;
    if (const std::string* text = node.Attribute(name)) {
        bool percent = false;
        if (const auto value = LeadingNumber(*text, &percent)) {
            // Only percentages are capped at 100: "150%" becomes 100 percent, "150" stays 150
            // pixels. Without a readable number Set stays false and the length counts as not
            // given.
            length.Value = percent ? std::min(*value, 100) : *value;
            length.Percent = percent;
            length.Set = true;
        }
    }
    return length;
}

// The fallback serves for an attribute without a readable number as well as for a missing one. A
// negative number comes back as 0, not as the fallback.
int NumberOf(const THtmlNode& node, const char* name, int fallback) {
    const std::string* text = node.Attribute(name);
    if (!text) return fallback;
    return LeadingNumber(*text).value_or(fallback);
}

std::optional<THtmlColor> ColorOf(const THtmlNode& node, const char* name) {
    const std::string* text = node.Attribute(name);
    return text ? ParseHtmlColor(*text) : std::nullopt;
}

// An unknown value gives nothing, so the alignment inherited from outside stays. Justified text is
// laid out as left-aligned.
std::optional<THtmlAlign> AlignOf(const THtmlNode& node) {
    const std::string* text = node.Attribute("align");
    if (!text) return std::nullopt;
    const std::string value = LowerAscii(Trimmed(*text));
    if (value == "center" || value == "middle") return THtmlAlign::Center;
    if (value == "right") return THtmlAlign::Right;
    if (value == "left" || value == "justify") return THtmlAlign::Left;
    return std::nullopt;
}

// What text inherits from the elements around it.
struct TStyle {
    // The style goes down the tree by copy: an element changes its own copy, so its content sees
    // the change and its siblings do not.
    THtmlFont Font;
    THtmlColor Color = 0;
    // An index into the layout's Links, or -1 outside a link.
    int Link = -1;
    // Kept beside Font.Size so that nested big and small tags add up: big within big goes from 3
    // to 5, which is 24 pixels. Sizes from style declarations and headings change only Font.Size.
    int Step = kDefaultStep;
    THtmlAlign Align = THtmlAlign::Left;
    bool Pre = false;
    // The size is the default one, not one the page gave: the monospace
    // family then takes its own default size.
    bool DefaultSize = true;
};

using TDeclarations = std::vector<const TCssDeclaration*>;

// What style declarations give a box rather than its text.
struct TBoxStyle {
    // Clockwise from the top, the order of the CSS shorthands. FourSides and the kSides names in
    // BoxStyle index by the same order, so the three must change together.
    enum TSide { Top, Right, Bottom, Left };
    // Unset means that nothing was declared, which ApplyBox must tell from a declared 0: the first
    // keeps the tag's own margin, the second removes it.
    std::optional<int> Margin[4];
    // An "auto" side is stored as a margin of 0 with its flag set here; ApplyBox turns the flags
    // of the left and right sides into an alignment.
    bool AutoMargin[4] = {};
    std::optional<int> Padding[4];
    std::optional<int> Border;
    std::optional<THtmlColor> BorderColor;
    std::optional<THtmlColor> Background;
    THtmlLength Width, Height;
    bool Hidden = false;    // display: none
    bool Collapse = false;  // border-collapse: collapse
};

// The four sides of a shorthand: one value for all, two for top and bottom
// then the sides, three for top, the sides and bottom, or four clockwise.
template <typename TRead>
void FourSides(std::string_view value, std::optional<int> (&sides)[4], bool (&autoSides)[4], TRead read) {
    const std::vector<std::string_view> words = CssWords(value);
    // A value with no words or more than four is ignored as a whole, leaving the sides as earlier
    // declarations set them.
    if (words.empty() || words.size() > 4) return;
    // The row is the number of words less one, the column is the side, and the entry is the word
    // that side takes. With "1px 2px 3px" the row is {0, 1, 2, 1}, so the left side takes 2px like
    // the right.
    static constexpr size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (size_t side = 0; side < 4; ++side) {
        const std::string_view word = words[kPick[words.size() - 1][side]];
        autoSides[side] = LowerAscii(std::string(word)) == "auto";
        // A word that can't be read as a length leaves the side's earlier value in place, and a
        // negative length becomes 0.
        if (autoSides[side]) sides[side] = 0;
        else if (const std::optional<int> length = read(word)) sides[side] = std::max(*length, 0);
    }
}

// A list being built: what the next item's marker is.
struct TListState {
    bool Ordered = false;
    // Counted on by AddListItem for ordered lists only; bullets leave it alone.
    int Next = 1;
};

// Builds one document's boxes in a single depth-first walk. Inherited style travels down as an
// argument, while state that outlasts one element (path, open lists and tables, fonts, position in
// preformatted text) lives in the members. It keeps references to what the constructor receives,
// so those must outlive it.
class TBoxBuilder {
public:
    TBoxBuilder(THtmlMeasurer& measurer, const THtmlDefaults& defaults, THtmlLayout& layout,
                std::vector<THtmlFontMetrics>& metrics)
        : measurer_(measurer), defaults_(defaults), layout_(layout), metrics_(metrics) {}

    THtmlBox Build(const THtmlDocument& document) {
        // All sheets go into sheet_ before the first element is styled, because each call of Css
        // matches against the rules gathered by then.
        for (const std::string& text : document.StyleSheets) ParseCssStyleSheet(text, sheet_);
        const THtmlNode& body = document.Body;
        // The body must be on the path before Css is called, since selectors are matched against
        // path_ with the element at its end.
        TPathEntry entry(*this, body);
        const TCss css = Css(body);
        linkColor_ = ColorOf(body, "link").value_or(defaults_.Link);
        TStyle style;
        style.Font.Face = defaults_.FontName;
        style.Font.Size = defaults_.FontSize;
        style.Color = ColorOf(body, "text").value_or(defaults_.Text);
        // Applied after the text attribute has set the colour, so that a declared colour wins over
        // it.
        ApplyText(css, style, style.Font.Size);
        const TBoxStyle box = BoxStyle(css, style);
        // A background from the style comes first, then the bgcolor attribute, then the viewer's
        // default.
        layout_.Background = box.Background ? *box.Background : ColorOf(body, "bgcolor").value_or(defaults_.Background);
        // The body's margins are the page's; its padding goes inside them.
        THtmlBox root;
        root.MarginTop = box.Margin[TBoxStyle::Top].value_or(kHtmlPageMargin);
        root.MarginBottom = box.Margin[TBoxStyle::Bottom].value_or(kHtmlPageMargin);
        // The root's padding is added to its indent instead of being stored as padding: a left
        // margin of 10 and a padding of 5 give an indent of 15.
        root.IndentLeft = box.Margin[TBoxStyle::Left].value_or(kHtmlPageMargin) +
                          box.Padding[TBoxStyle::Left].value_or(0);
        root.IndentRight = box.Margin[TBoxStyle::Right].value_or(kHtmlPageMargin) +
                           box.Padding[TBoxStyle::Right].value_or(0);
        root.MarginTop += box.Padding[TBoxStyle::Top].value_or(0);
        root.MarginBottom += box.Padding[TBoxStyle::Bottom].value_or(0);
        AddChildren(body, root, style);
        return root;
    }

private:
    using TCss = std::vector<TCssDeclaration>;

    // Keeps the element on the path from the body for as long as its
    // content is being built, which is what selectors are matched against.
    struct TPathEntry {
        // Adding in the constructor and removing in the destructor keeps path_ balanced through
        // AddNode's early returns. The node is borrowed from the document, not owned.
        TPathEntry(TBoxBuilder& builder, const THtmlNode& node) : builder_(builder) { builder_.path_.push_back(&node); }
        ~TPathEntry() { builder_.path_.pop_back(); }
        // A copy would take an entry off the path a second time.
        TPathEntry(const TPathEntry&) = delete;
        TPathEntry& operator=(const TPathEntry&) = delete;
        TBoxBuilder& builder_;
    };

    // The declarations for the element at the end of the path, in cascade order.
    TCss Css(const THtmlNode& node) const {
        TCss inlineStyle;
        if (const std::string* text = node.Attribute("style")) inlineStyle = ParseCssDeclarations(*text);
        // Most of the work is spared for an element on a page without rules that has no style
        // attribute either: there is nothing to cascade.
        if (sheet_.Rules.empty() && inlineStyle.empty()) return {};
        TCss css;
        // The cascade yields pointers, and inlineStyle ends with this call, so the declarations
        // are copied for the caller to keep.
        for (const TCssDeclaration* declaration : CssCascade(sheet_, path_, inlineStyle)) css.push_back(*declaration);
        return css;
    }

    // A font-family list: the named faces in order, the generic families
    // as the viewer's faces for them.
    void SetFamily(TStyle& style, const std::string& value) const {
        const std::vector<std::string> families = ParseCssFontFamilies(value);
        // A value that names no family leaves the current face in place.
        if (families.empty()) return;
        std::string faces;
        THtmlGeneric generic = THtmlGeneric::Serif;
        for (const std::string& family : families) {
            std::string face = family;
            if (family == "serif") face = defaults_.FontName;
            if (family == "sans-serif") face = defaults_.SansFontName, generic = THtmlGeneric::SansSerif;
            if (family == "monospace") face = defaults_.PreFontName, generic = THtmlGeneric::Monospace;
            // The faces are joined by commas in order of preference, with the viewer's own face
            // standing where a generic family was named.
            faces += (faces.empty() ? "" : ",") + face;
            // A generic family ends the list, as the viewer has a face for it and later names
            // would not be needed.
            if (family == "serif" || family == "sans-serif" || family == "monospace") break;
        }
        // Only monospace on its own brings the smaller default size; a named face before it, or
        // anything after it, keeps the ordinary default.
        SetFace(style, faces, generic, families.size() == 1 && families[0] == "monospace");
    }

    // A change of face; the monospace family alone has a default size of its own.
    void SetFace(TStyle& style, std::string faces, THtmlGeneric generic, bool monospaceOnly) const {
        // Must be worked out before the face and the generic family are overwritten below, since
        // it describes the style as it was.
        const bool wasMonospace = style.Font.Generic == THtmlGeneric::Monospace && style.Font.Face == defaults_.PreFontName;
        style.Font.Face = std::move(faces);
        style.Font.Generic = generic;
        // The size changes only when it is still a default and the style moves into or out of
        // plain monospace. A size given by the page survives a change of face.
        if (style.DefaultSize && monospaceOnly != wasMonospace)
            style.Font.Size = monospaceOnly ? defaults_.PreFontSize : defaults_.FontSize;
    }

    void SetMonospace(TStyle& style) const { SetFace(style, defaults_.PreFontName, THtmlGeneric::Monospace, true); }

    void SetSize(TStyle& style, const std::string& value, int parentSize) const {
        if (const std::optional<int> size = ParseCssFontSize(value, parentSize, defaults_.FontSize)) {
            style.Font.Size = *size;
            // From here on SetFace leaves the size alone for this element and for what inherits
            // from it.
            style.DefaultSize = false;
        }
    }

    // font: [style] [weight] size[/line-height] family, family...
    void SetFont(TStyle& style, const std::string& value, int parentSize) const {
        const std::vector<std::string_view> words = CssWords(value);
        // Style and weight words may come in any order. The first word that is neither is taken as
        // the size, all that follows it as the family list, and the loop ends there.
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string word = LowerAscii(std::string(words[i]));
            if (word == "italic" || word == "oblique") {
                style.Font.Italic = true;
            } else if (const std::optional<bool> bold = ParseCssBold(word); bold && word != "normal") {
                // "normal" is left out because it doesn't say which of the properties it means; it
                // passes through the loop without effect.
                style.Font.Bold = *bold;
            } else if (word != "normal" && word != "small-caps") {
                // A line height after the slash is cut off and not used: "12px/1.5" sets 12px.
                // Without a slash the search gives npos and the whole word is kept.
                SetSize(style, word.substr(0, word.find('/')), parentSize);
                std::string family;
                // Each word gets a space after it, so that a face name of several words doesn't
                // run together.
                for (size_t k = i + 1; k < words.size(); ++k) family += std::string(words[k]) + " ";
                SetFamily(style, family);
                return;
            }
        }
    }

    // The declarations that text inherits.
    void ApplyText(const TCss& css, TStyle& style, int parentSize) const {
        // The declarations come in cascade order, so a later one simply overwrites an earlier one.
        // A value that can't be read changes nothing.
        for (const TCssDeclaration& declaration : css) {
            const std::string& property = declaration.Property;
            const std::string value = LowerAscii(Trimmed(declaration.Value));
            if (property == "color") {
                if (const std::optional<THtmlColor> color = ParseCssColor(value)) style.Color = *color;
            } else if (property == "font-family") {
                // The value is passed as written, not in its lower-case copy, so that the names of
                // faces keep their case.
                SetFamily(style, declaration.Value);
            } else if (property == "font-size") {
                SetSize(style, value, parentSize);
            } else if (property == "font-weight") {
                if (const std::optional<bool> bold = ParseCssBold(value)) style.Font.Bold = *bold;
            } else if (property == "font-style") {
                if (value == "italic" || value == "oblique") style.Font.Italic = true;
                if (value == "normal") style.Font.Italic = false;
            } else if (property == "font") {
                SetFont(style, declaration.Value, parentSize);
            } else if (property == "text-align") {
                if (value == "left" || value == "start" || value == "justify") style.Align = THtmlAlign::Left;
                if (value == "center") style.Align = THtmlAlign::Center;
                if (value == "right" || value == "end") style.Align = THtmlAlign::Right;
            } else if (property == "text-decoration" || property == "text-decoration-line") {
                // Underline may stand among other words, as in "underline dotted", so it is
                // searched for; "none" must be the whole value.
                if (value.find("underline") != std::string::npos) style.Font.Underline = true;
                else if (value == "none") style.Font.Underline = false;
            }
        }
    }

    // The declarations that the element's own box takes.
    TBoxStyle BoxStyle(const TCss& css, const TStyle& style) const {
        TBoxStyle box;
        // Relative lengths count from the element's own font size, so ApplyText must have run on
        // the style before BoxStyle is called.
        const auto length = [&](std::string_view value) {
            return ParseCssLength(value, style.Font.Size, defaults_.FontSize);
        };
        // Width and visibility may come from different declarations, in either order, so they are
        // collected separately and joined only after the loop.
        std::optional<int> borderWidth;
        std::optional<bool> borderShown;
        static constexpr const char* kSides[4] = {"top", "right", "bottom", "left"};
        for (const TCssDeclaration& declaration : css) {
            const std::string& property = declaration.Property;
            const std::string value = LowerAscii(Trimmed(declaration.Value));
            if (property == "margin") FourSides(value, box.Margin, box.AutoMargin, length);
            if (property == "padding") {
                // Padding has no automatic sides; the flags that FourSides fills are thrown away.
                bool ignored[4];
                FourSides(value, box.Padding, ignored, length);
            }
            for (size_t side = 0; side < 4; ++side) {
                if (property == std::string("margin-") + kSides[side]) {
                    // One side's declaration replaces just that side of an earlier shorthand,
                    // including its automatic flag, so "margin: auto" followed by "margin-left:
                    // 5px" leaves only the right side automatic of the two.
                    box.AutoMargin[side] = value == "auto";
                    if (box.AutoMargin[side]) box.Margin[side] = 0;
                    else if (const std::optional<int> pixels = length(value)) box.Margin[side] = std::max(*pixels, 0);
                }
                if (property == std::string("padding-") + kSides[side])
                    if (const std::optional<int> pixels = length(value)) box.Padding[side] = std::max(*pixels, 0);
            }
            if (property == "background-color" || property == "background") {
                if (value == "none" || value == "transparent") box.Background.reset();
                // The shorthand may also hold a picture, a position or a repeat word. Each word is
                // tried as a colour, words that are not one are passed over, and the last that is
                // one counts.
                for (const std::string_view word : CssWords(value))
                    if (const std::optional<THtmlColor> color = ParseCssColor(word)) box.Background = *color;
            }
            if (property == "border" || property == "border-width" || property == "border-style" ||
                property == "border-color") {
                // The shorthand sets all three; a width without a style shows nothing.
                if (property == "border") {
                    borderShown = false;
                    borderWidth.reset();
                    box.BorderColor.reset();
                }
                for (const std::string_view word : CssWords(value)) {
                    static constexpr const char* kWidths[] = {"thin", "medium", "thick"};
                    static constexpr const char* kStyles[] = {"solid", "dashed", "dotted", "double", "groove",
                                                              "ridge", "inset", "outset"};
                    // The width keywords give 1, 3 and 5 pixels by their place in kWidths.
                    if (property != "border-color")
                        for (int k = 0; k < 3; ++k)
                            if (word == kWidths[k]) borderWidth = 1 + 2 * k;
                    // A width in figures is held to 0 to 64 pixels, the same bounds AddPicture
                    // puts on a picture's frame.
                    if (property != "border-color")
                        if (const std::optional<int> pixels = length(word)) borderWidth = std::clamp(*pixels, 0, 64);
                    if (word == "none" || word == "hidden") borderShown = false;
                    for (const char* known : kStyles)
                        if (word == known) borderShown = true;
                    if (property != "border-width")
                        if (const std::optional<THtmlColor> color = ParseCssColor(word)) box.BorderColor = *color;
                }
            }
            if (property == "width" || property == "height") {
                THtmlLength& target = property == "width" ? box.Width : box.Height;
                if (value.ends_with("%")) {
                    if (const std::optional<int> percent = LeadingNumber(value))
                        target = THtmlLength{std::min(*percent, 100), true, true};
                } else if (const std::optional<int> pixels = length(value)) {
                    target = THtmlLength{std::max(*pixels, 0), false, true};
                } else if (value == "auto") {
                    // Takes back a size that an earlier declaration gave, so that Set is false
                    // again.
                    target = THtmlLength{};
                }
            }
            if (property == "display") box.Hidden = value == "none";
            if (property == "border-collapse") box.Collapse = value == "collapse";
        }
        // With no word on the style, Border stays unset and the box keeps the border from its
        // attributes. So "border: solid" gives 3 pixels, "border: 2px" gives 0, and "border-width:
        // 2px" alone leaves the border undecided.
        if (borderShown) box.Border = *borderShown ? borderWidth.value_or(3) : 0;
        // A border without a colour of its own takes the colour of the element's text.
        if (box.Border && !box.BorderColor) box.BorderColor = style.Color;
        return box;
    }

    // A box's margins, padding, border and background from its style.
    static void ApplyBox(const TBoxStyle& style, THtmlBox& box) {
        // Only declared values are written over the box, so the caller must store the defaults of
        // the tag and its attributes first; called earlier, those would overwrite the style.
        // Height is not passed on, as AddPicture alone uses it.
        if (style.Margin[TBoxStyle::Top]) box.MarginTop = *style.Margin[TBoxStyle::Top];
        if (style.Margin[TBoxStyle::Bottom]) box.MarginBottom = *style.Margin[TBoxStyle::Bottom];
        if (style.Margin[TBoxStyle::Left]) box.IndentLeft = *style.Margin[TBoxStyle::Left];
        if (style.Margin[TBoxStyle::Right]) box.IndentRight = *style.Margin[TBoxStyle::Right];
        if (style.Padding[TBoxStyle::Top]) box.PaddingTop = *style.Padding[TBoxStyle::Top];
        if (style.Padding[TBoxStyle::Bottom]) box.PaddingBottom = *style.Padding[TBoxStyle::Bottom];
        if (style.Padding[TBoxStyle::Left]) box.PaddingLeft = *style.Padding[TBoxStyle::Left];
        if (style.Padding[TBoxStyle::Right]) box.PaddingRight = *style.Padding[TBoxStyle::Right];
        if (style.Border) box.Border = *style.Border;
        if (style.BorderColor) box.BorderColor = *style.BorderColor;
        if (style.Background) box.Background = *style.Background;
        if (style.Width.Set) box.WidthSpec = style.Width;
        // Both side margins "auto": a box narrower than its place is centred in it.
        if (style.AutoMargin[TBoxStyle::Left] && style.AutoMargin[TBoxStyle::Right]) box.Align = THtmlAlign::Center;
        else if (style.AutoMargin[TBoxStyle::Left]) box.Align = THtmlAlign::Right;
    }

    int FontIndex(const THtmlFont& font) {
        // The zero character separates the face from the size, so a face name that ends in digits
        // can't be mistaken for another face with a longer size. Any field of the font that
        // affects drawing or measuring has to be part of this key.
        const std::string key = font.Face + '\0' + std::to_string(font.Size) + (font.Bold ? "b" : "") +
                                (font.Italic ? "i" : "") + (font.Underline ? "u" : "") +
                                static_cast<char>('0' + static_cast<int>(font.Generic));
        const auto found = fonts_.find(key);
        if (found != fonts_.end()) return found->second;
        // One index serves layout_.Fonts, metrics_ and spaceWidths_, so all three must grow
        // together and start out equally long. A font is measured only here, the first time it is
        // met.
        const int index = static_cast<int>(layout_.Fonts.size());
        layout_.Fonts.push_back(font);
        metrics_.push_back(measurer_.Metrics(font));
        spaceWidths_.push_back(measurer_.TextWidth(font, " "));
        fonts_.emplace(key, index);
        return index;
    }
    // The run that inline content goes to: the block's last child when it
    // is one, else a new one.
    THtmlBox& Run(THtmlBox& block, const TStyle& style) {
        // Inline elements add to the same block, so "a", a bold "b" and "c" end up in one run. A
        // block, table or rule between them ends the run. The alignment is that of the content
        // which started the run.
        if (block.Children.empty() || block.Children.back().Kind != THtmlBox::TKind::Run) {
            THtmlBox run;
            run.Kind = THtmlBox::TKind::Run;
            run.Align = style.Align;
            block.Children.push_back(std::move(run));
        }
        // The reference points into block.Children and is good only until another child is added
        // there.
        return block.Children.back();
    }

    THtmlAtom Atom(THtmlAtom::TKind kind, const TStyle& style) {
        THtmlAtom atom;
        atom.Kind = kind;
        // FontIndex may add to metrics_, so the index must be taken before the reference to the
        // metrics below.
        atom.Font = FontIndex(style.Font);
        atom.Color = style.Color;
        atom.Link = style.Link;
        const THtmlFontMetrics& metrics = metrics_[static_cast<size_t>(atom.Font)];
        atom.Ascent = metrics.Ascent;
        atom.Descent = metrics.Descent;
        return atom;
    }

    void AddWord(THtmlBox& run, std::string text, const TStyle& style) {
        THtmlAtom atom = Atom(THtmlAtom::TKind::Word, style);
        // Measured before the text is moved into the atom, which would leave nothing to measure.
        atom.Width = measurer_.TextWidth(layout_.Fonts[static_cast<size_t>(atom.Font)], text);
        atom.Text = std::move(text);
        run.Atoms.push_back(std::move(atom));
    }

    void AddText(const std::string& text, THtmlBox& block, const TStyle& style) {
        if (style.Pre) {
            AddPreformatted(text, block, style);
            return;
        }
        size_t at = 0;
        while (at < text.size()) {
            if (IsSpace(text[at])) {
                while (at < text.size() && IsSpace(text[at])) ++at;
                THtmlBox& run = Run(block, style);
                // One space between words; none at a paragraph's or line's start.
                if (run.Atoms.empty() || run.Atoms.back().Kind == THtmlAtom::TKind::Space ||
                    run.Atoms.back().Kind == THtmlAtom::TKind::Break)
                    continue;
                THtmlAtom space = Atom(THtmlAtom::TKind::Space, style);
                // The width was measured when the font was first met, so a space costs no call to
                // the measurer.
                space.Width = spaceWidths_[static_cast<size_t>(space.Font)];
                run.Atoms.push_back(std::move(space));
                continue;
            }
            // A word runs up to white space or to the next character that lines may break around:
            // two Latin letters followed by two ideographs give three words. AddText starts a new
            // word for each text node, even when no space lies between them.
            const size_t start = at;
            while (at < text.size() && !IsSpace(text[at]) && !BreaksAround(text, at)) at += CharacterLength(text, at);
            // Ideographic text breaks between any two characters.
            if (at == start) at += CharacterLength(text, at);
            AddWord(Run(block, style), text.substr(start, at - start), style);
        }
    }

    // Preformatted text keeps its spaces and line breaks; tabs stop every
    // eight columns. A line break right after <pre> is not shown.
    void AddPreformatted(const std::string& text, THtmlBox& block, const TStyle& style) {
        THtmlBox& run = Run(block, style);
        size_t at = 0;
        // preStart_ is set when AddBlock opens the element. If the run already holds something,
        // such as a picture, the line break doesn't come right after the tag and is kept.
        if (run.Atoms.empty() && preStart_) {
            if (text.compare(0, 2, "\r\n") == 0) at = 2;
            else if (!text.empty() && text[0] == '\n') at = 1;
        }
        // Cleared by the first text whether or not it began with a line break, so later texts in
        // the element keep theirs.
        preStart_ = false;
        std::string line;
        auto flush = [&] {
            // A stretch of a line goes in as one word with its spaces inside, where ordinary text
            // would be split. The string is cleared afterwards because a moved-from string has no
            // guaranteed content.
            if (!line.empty()) AddWord(run, std::move(line), style);
            line.clear();
        };
        for (; at < text.size(); ++at) {
            const char c = text[at];
            // Dropping the carriage return makes CR LF a single break.
            if (c == '\r') continue;
            if (c == '\n') {
                flush();
                run.Atoms.push_back(Atom(THtmlAtom::TKind::Break, style));
                preColumn_ = 0;
            } else if (c == '\t') {
                // At column 3 a tab adds 5 spaces to reach column 8; at column 8 it adds a full 8.
                // The column is a member, so it carries on when inline tags split a line into
                // several texts.
                const int spaces = 8 - preColumn_ % 8;
                line.append(static_cast<size_t>(spaces), ' ');
                preColumn_ += spaces;
            } else {
                line += c;
                // A column per character, not per byte.
                if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++preColumn_;
            }
        }
        // The last line often has no line break after it and would otherwise be lost.
        flush();
    }

    void AddPicture(const THtmlNode& node, THtmlBox& block, const TStyle& style, const TCss& css) {
        THtmlAtom atom = Atom(THtmlAtom::TKind::Picture, style);
        if (const std::string* src = node.Attribute("src")) atom.Source = *src;
        if (const std::string* alt = node.Attribute("alt")) atom.Text = Trimmed(*alt);
        const TBoxStyle boxStyle = BoxStyle(css, style);
        THtmlLength width = LengthOf(node, "width");
        THtmlLength height = LengthOf(node, "height");
        // A declared size replaces the attribute of the same side, each side separately.
        if (boxStyle.Width.Set) width = boxStyle.Width;
        if (boxStyle.Height.Set) height = boxStyle.Height;
        // A picture without a source is not looked up; it is treated as missing and shows its
        // alternative text.
        const std::optional<THtmlSize> natural =
            atom.Source.empty() ? std::nullopt : measurer_.PictureSize(atom.Source);
        atom.Missing = !natural;
        THtmlSize size;
        if (natural) {
            size = *natural;
            // One side given: the other keeps the picture's proportions.
            if (width.Set && !width.Percent && !height.Set && size.Width > 0)
                size.Height = static_cast<int>(static_cast<int64_t>(size.Height) * width.Value / size.Width);
            // This case and the one above exclude each other, as each needs the other side unset.
            // A picture of 200 by 100 with height 50 becomes 200 * 50 / 100 = 100 wide. The
            // product is formed in 64 bits because it can exceed an int.
            if (height.Set && !height.Percent && !width.Set && size.Height > 0)
                size.Width = static_cast<int>(static_cast<int64_t>(size.Width) * height.Value / size.Height);
        } else {
            // Room for the alternative text in its frame.
            const THtmlFontMetrics& metrics = metrics_[static_cast<size_t>(atom.Font)];
            size.Width = measurer_.TextWidth(layout_.Fonts[static_cast<size_t>(atom.Font)], atom.Text) + 8;
            size.Height = metrics.Ascent + metrics.Descent + 8;
        }
        // A size in pixels is taken for a missing picture too, so its frame fills the place the
        // page meant for it. A percentage leaves the size found above.
        if (width.Set && !width.Percent) size.Width = width.Value;
        if (height.Set && !height.Percent) size.Height = height.Value;
        // A border="N" attribute frames the picture as a border style does.
        atom.Border = std::clamp(boxStyle.Border.value_or(NumberOf(node, "border", 0)), 0, 64);
        atom.BorderColor = boxStyle.BorderColor.value_or(style.Color);
        // The clamp applies to the picture alone; the border on both sides comes on top, at most
        // 128 pixels more.
        atom.Width = std::clamp(size.Width, 0, kHtmlMaxLength) + 2 * atom.Border;
        // The whole height counts as ascent and the descent is 0, so the picture stands on the
        // baseline of its line.
        atom.Ascent = std::clamp(size.Height, 0, kHtmlMaxLength) + 2 * atom.Border;
        atom.Descent = 0;
        if (const std::string* align = node.Attribute("align")) {
            const std::string value = LowerAscii(Trimmed(*align));
            if (value == "left") atom.Float = THtmlAtom::TFloat::Left;
            if (value == "right") atom.Float = THtmlAtom::TFloat::Right;
        }
        // Read after the align attribute so that a declared float wins; "none" puts an aligned
        // picture back into the line.
        for (const TCssDeclaration& declaration : css) {
            if (declaration.Property != "float") continue;
            const std::string value = LowerAscii(Trimmed(declaration.Value));
            if (value == "left") atom.Float = THtmlAtom::TFloat::Left;
            if (value == "right") atom.Float = THtmlAtom::TFloat::Right;
            if (value == "none") atom.Float = THtmlAtom::TFloat::None;
        }
        Run(block, style).Atoms.push_back(std::move(atom));
    }

    void AddRule(const THtmlNode& node, THtmlBox& block, const TStyle& style) {
        THtmlBox rule;
        rule.Kind = THtmlBox::TKind::Rule;
        rule.Align = AlignOf(node).value_or(THtmlAlign::Center);
        rule.WidthSpec = LengthOf(node, "width");
        // A size of 0 would make the rule vanish, so it is at least one pixel high.
        rule.RuleHeight = std::max(NumberOf(node, "size", 2), 1);
        const std::optional<THtmlColor> color = ColorOf(node, "color");
        // The "or" binds before the conditional, so either noshade or a readable colour gives 1.
        rule.Border = node.Attribute("noshade") || color ? 1 : 0;
        rule.RuleColor = color.value_or(0x808080);
        // Half the font size above and below: 8 pixels in text of 16.
        rule.MarginTop = rule.MarginBottom = style.Font.Size / 2;
        block.Children.push_back(std::move(rule));
    }

    void AddTable(const THtmlNode& node, THtmlBox& block, TStyle style, const TCss& css) {
        THtmlBox table;
        table.Kind = THtmlBox::TKind::Table;
        table.Align = AlignOf(node).value_or(style.Align);
        table.WidthSpec = LengthOf(node, "width");
        table.Background = ColorOf(node, "bgcolor");
        // A bare "border" means a frame one pixel wide.
        if (const std::string* border = node.Attribute("border"))
            table.Border = LeadingNumber(*border).value_or(1);
        TTableState state;
        state.Padding = NumberOf(node, "cellpadding", 1);
        // Decided from the border attribute, before ApplyBox: a border declared for the table by a
        // style frames the table without giving each cell one.
        state.CellBorder = table.Border > 0 ? 1 : 0;
        table.Spacing = NumberOf(node, "cellspacing", 2);
        const TBoxStyle boxStyle = BoxStyle(css, style);
        // Comes after the attributes are stored, so that declarations win over them.
        ApplyBox(boxStyle, table);
        if (boxStyle.Collapse) table.Spacing = 0;
        // Text in cells starts on the left, whatever the table's place.
        style.Align = THtmlAlign::Left;
        // A stack, because a cell may hold another table whose padding and border must not reach
        // the cells still to come in this one.
        tables_.push_back(state);
        AddTableRows(node, table, style);
        tables_.pop_back();
        // A table that produced no rows leaves no box behind.
        if (!table.Children.empty()) block.Children.push_back(std::move(table));
    }

    // Rows may sit in sections; cells outside a row share a row of their
    // own, and other content of the table makes a row of one cell.
    void AddTableRows(const THtmlNode& parent, THtmlBox& table, const TStyle& style) {
        // True while the last row was opened by a cell outside any row, so that the next such cell
        // joins it. A section, a row or other content ends it; white space does not.
        bool looseRow = false;
        for (const auto& child : parent.Children) {
            const THtmlNode& node = *child;
            if (node.Tag == "thead" || node.Tag == "tbody" || node.Tag == "tfoot") {
                TPathEntry entry(*this, node);
                // The section's rows go straight into the same table; the section itself is only
                // on the path, for selectors.
                AddTableRows(node, table, style);
                looseRow = false;
            } else if (node.Tag == "tr") {
                TPathEntry entry(*this, node);
                TStyle rowStyle = style;
                const TCss css = Css(node);
                ApplyText(css, rowStyle, style.Font.Size);
                const TBoxStyle rowBox = BoxStyle(css, rowStyle);
                // AddCell appends to the table's last row, so the row must exist before the first
                // cell is built.
                table.Children.emplace_back();
                // A row's declared background is handed to each cell, and so is the row node, from
                // which AddCell reads the attributes that a cell takes over.
                for (const auto& cell : node.Children)
                    if (!IsBlank(*cell)) AddCell(*cell, &node, rowBox.Background, table, rowStyle);
                looseRow = false;
            } else if (node.Tag == "td" || node.Tag == "th") {
                if (!looseRow) table.Children.emplace_back();
                looseRow = true;
                AddCell(node, nullptr, std::nullopt, table, style);
            } else if (!IsBlank(node)) {
                table.Children.emplace_back();
                AddCell(node, nullptr, std::nullopt, table, style);
                looseRow = false;
            }
        }
    }

    // White space between table parts, and the parts that show nothing.
    static bool IsBlank(const THtmlNode& node) {
        if (node.IsText()) return Trimmed(node.Text).empty();
        return node.Tag == "caption" || node.Tag == "col" || node.Tag == "colgroup";
    }

    void AddCell(const THtmlNode& node, const THtmlNode* row, std::optional<THtmlColor> rowBackground,
                 THtmlBox& table, TStyle style) {
        THtmlBox cell;
        // This refers into tables_, which may move when a nested table is added, so it must not be
        // used after the cell's content is built.
        const TTableState& state = tables_.back();
        cell.PaddingTop = cell.PaddingBottom = cell.PaddingLeft = cell.PaddingRight = state.Padding;
        cell.Border = state.CellBorder;
        cell.WidthSpec = LengthOf(node, "width");
        cell.Background = ColorOf(node, "bgcolor");
        // The cell's own colour comes first, then the row's declared background, then the row's
        // bgcolor attribute. A background in the cell's own style still replaces it through
        // ApplyBox below.
        if (!cell.Background && row) cell.Background = rowBackground ? rowBackground : ColorOf(*row, "bgcolor");
        std::optional<THtmlAlign> align = AlignOf(node);
        if (!align && row) align = AlignOf(*row);
        // A heading's bold and centring are set before the align attributes are applied, so that
        // those can move the text elsewhere.
        if (node.Tag == "th") {
            style.Font.Bold = true;
            style.Align = THtmlAlign::Center;
        }
        if (align) style.Align = *align;
        // The row is asked only when the cell has no valign of its own. For a cell outside a row
        // this may be null.
        const THtmlNode* valignSource = node.Attribute("valign") ? &node : row;
        if (const std::string* valign = valignSource ? valignSource->Attribute("valign") : nullptr) {
            const std::string value = LowerAscii(Trimmed(*valign));
            if (value == "top") cell.VAlign = THtmlVAlign::Top;
            if (value == "bottom") cell.VAlign = THtmlVAlign::Bottom;
        }
        // A real cell puts itself on the path and supplies its own style. Any other node goes
        // through AddNode, which does both; doing them here as well would enter it twice.
        if (node.Tag == "td" || node.Tag == "th") {
            TPathEntry entry(*this, node);
            const TCss css = Css(node);
            ApplyText(css, style, style.Font.Size);
            const TBoxStyle boxStyle = BoxStyle(css, style);
            ApplyBox(boxStyle, cell);
            for (const TCssDeclaration& declaration : css)
                if (declaration.Property == "vertical-align") {
                    const std::string value = LowerAscii(Trimmed(declaration.Value));
                    if (value == "top") cell.VAlign = THtmlVAlign::Top;
                    if (value == "middle") cell.VAlign = THtmlVAlign::Middle;
                    if (value == "bottom") cell.VAlign = THtmlVAlign::Bottom;
                }
            // Margins of a cell mean nothing.
            cell.MarginTop = cell.MarginBottom = cell.IndentLeft = cell.IndentRight = 0;
            AddChildren(node, cell, style);
        } else {
            AddNode(node, cell, style);
        }
        // The caller has made sure that a row is there to take the cell.
        table.Children.back().Children.push_back(std::move(cell));
    }

    void AddList(const THtmlNode& node, THtmlBox& list, const TStyle& style) {
        TListState state;
        state.Ordered = node.Tag == "ol";
        state.Next = NumberOf(node, "start", 1);
        // Each list counts for itself: an inner list starts a new entry, and when it is removed
        // the outer list goes on from its own next number.
        lists_.push_back(state);
        AddChildren(node, list, style);
        lists_.pop_back();
    }

    void AddListItem(const THtmlNode& node, THtmlBox& item, const TStyle& style) {
        item.Kind = THtmlBox::TKind::ListItem;
        // An item outside any list gets a bullet. Only the innermost list decides between number
        // and bullet.
        if (!lists_.empty() && lists_.back().Ordered) {
            char marker[16];
            // An int needs at most 11 characters, so it fits in the 15 offered, and the one held
            // back is for the full stop: 12 becomes "12.".
            char* end = std::to_chars(marker, marker + sizeof marker - 1, lists_.back().Next++).ptr;
            *end++ = '.';
            item.Marker.assign(marker, static_cast<size_t>(end - marker));
        } else {
            item.Marker = kBullet;
        }
        item.MarkerFont = FontIndex(style.Font);
        item.MarkerColor = style.Color;
        AddChildren(node, item, style);
    }

    void AddBlock(const THtmlNode& node, const TBlockRule& rule, THtmlBox& parent, TStyle style, const TCss& css) {
        THtmlBox block;
        // Taken before the rule changes the size: a relative size declared for a heading counts
        // from the text around it, not from the heading's own pixels.
        const int parentSize = style.Font.Size;
        if (rule.FontSize) {
            style.Font.Size = rule.FontSize;
            style.DefaultSize = false;
        }
        if (rule.Bold) style.Font.Bold = true;
        if (rule.Italic) style.Font.Italic = true;
        if (rule.Center) style.Align = THtmlAlign::Center;
        const bool list = node.Tag == "ul" || node.Tag == "ol";
        // On a list the align attribute is ignored; other blocks pass it down to their content.
        if (const std::optional<THtmlAlign> align = AlignOf(node); align && !list) style.Align = *align;
        if (rule.Pre) {
            style.Pre = true;
            SetMonospace(style);
            // Both are reset for each preformatted block, so that its first line break is dropped
            // and its tabs count from its own left edge.
            preStart_ = true;
            preColumn_ = 0;
        }
        // Runs after the tag's rule and attributes, so declarations win, and before the margin is
        // worked out, as that depends on the final font size.
        ApplyText(css, style, parentSize);
        const bool nestedList = list && !lists_.empty();
        // A list within a list gets no margin, so it follows its item closely. The multiplication
        // comes first because 83 / 100 would be 0 in whole numbers; for h2, 24 * 83 / 100 gives
        // 19.
        const int margin = nestedList ? 0 : style.Font.Size * rule.Margin / 100;
        block.MarginTop = block.MarginBottom = margin;
        // A list's indent is its padding, where its markers stand; other
        // blocks are indented by their margins.
        (list ? block.PaddingLeft : block.IndentLeft) = rule.IndentLeft;
        block.IndentRight = rule.IndentRight;
        // Comes last of the box settings, so that declared margins and padding replace those of
        // the rule.
        ApplyBox(BoxStyle(css, style), block);
        if (list) {
            AddList(node, block, style);
        } else if (node.Tag == "li") {
            AddListItem(node, block, style);
        } else {
            AddChildren(node, block, style);
        }
        parent.Children.push_back(std::move(block));
    }

    // Makes no box: the content goes into the same block with a changed copy of the style, so
    // words continue in the run that is already open.
    void AddInline(const THtmlNode& node, THtmlBox& block, TStyle style, const TCss& css) {
        const int parentSize = style.Font.Size;
        if (const TInlineRule* rule = InlineRule(node.Tag)) {
            // Rules only add: an inner tag can't switch off the bold of an outer one, which takes
            // a style declaration.
            style.Font.Bold |= rule->Bold;
            style.Font.Italic |= rule->Italic;
            style.Font.Underline |= rule->Underline;
            if (rule->Fixed) SetMonospace(style);
            if (rule->StepChange) {
                // Starts from the inherited step and stops at the ends of the table: small in
                // default text goes from step 3 to 2, which is 13 pixels.
                style.Step = std::clamp(style.Step + rule->StepChange, 1, 7);
                style.Font.Size = kSizeSteps[style.Step - 1];
                style.DefaultSize = false;
            }
        } else if (node.Tag == "font") {
            if (const std::string* face = node.Attribute("face")) {
                // The first of a list of faces.
                const std::string first = Trimmed(face->substr(0, face->find(',')));
                if (!first.empty()) style.Font.Face = first;
            }
            if (const std::string* size = node.Attribute("size")) {
                const std::string value = Trimmed(*size);
                // The minus sign is taken off first, as LeadingNumber would turn a negative number
                // into 0. "-2" gives step 3 - 2 = 1, 10 pixels; "+2" gives step 5, 24 pixels; a
                // plain "2" is step 2.
                if (const std::optional<int> number = LeadingNumber(value.substr(value.starts_with("-") ? 1 : 0))) {
                    int step = *number;
                    if (value.starts_with("+")) step = kDefaultStep + step;
                    if (value.starts_with("-")) step = kDefaultStep - step;
                    style.Step = std::clamp(step, 1, 7);
                    style.Font.Size = kSizeSteps[style.Step - 1];
                    style.DefaultSize = false;
                }
            }
            if (const std::optional<THtmlColor> color = ColorOf(node, "color")) style.Color = *color;
        } else if (node.Tag == "a") {
            // An anchor without href is only a target, so it looks like the text around it.
            if (const std::string* href = node.Attribute("href")) {
                // The index is read before the address is added, so it names the new entry.
                // Everything inside the element inherits it.
                style.Link = static_cast<int>(layout_.Links.size());
                layout_.Links.push_back(Trimmed(*href));
                style.Color = linkColor_;
                style.Font.Underline = true;
            }
        }
        ApplyText(css, style, parentSize);
        AddChildren(node, block, style);
    }

    void AddNode(const THtmlNode& node, THtmlBox& block, const TStyle& style) {
        if (node.IsText()) {
            AddText(node.Text, block, style);
            return;
        }
        const std::string& tag = node.Tag;
        for (const char* hidden : kHiddenTags)
            if (tag == hidden) return;
        // Must precede Css, and stays until the content is built so that selectors for descendants
        // can see this element.
        TPathEntry entry(*this, node);
        const TCss css = Css(node);
        for (const TCssDeclaration& declaration : css)
            if (declaration.Property == "display" && LowerAscii(Trimmed(declaration.Value)) == "none") return;
        if (tag == "br") {
            Run(block, style).Atoms.push_back(Atom(THtmlAtom::TKind::Break, style));
        } else if (tag == "img") {
            AddPicture(node, block, style, css);
        } else if (tag == "hr") {
            AddRule(node, block, style);
        } else if (tag == "table") {
            AddTable(node, block, style, css);
        } else if (const TBlockRule* rule = BlockRule(tag)) {
            AddBlock(node, *rule, block, style, css);
        } else {
            // Unknown tags end up here too, so their content is shown rather than lost.
            AddInline(node, block, style, css);
        }
    }

    void AddChildren(const THtmlNode& node, THtmlBox& block, const TStyle& style) {
        for (const auto& child : node.Children) AddNode(*child, block, style);
    }

    // What the cells of a table being built take from it.
    struct TTableState {
        int Padding = 1;
        int CellBorder = 0;
    };

    THtmlMeasurer& measurer_;
    const THtmlDefaults& defaults_;
    THtmlLayout& layout_;
    // Belongs to the caller; entry i describes font i of layout_.Fonts.
    std::vector<THtmlFontMetrics>& metrics_;
    TCssStyleSheet sheet_;
    // From the body down to the element being built; borrowed pointers into the document.
    std::vector<const THtmlNode*> path_;
    std::map<std::string, int> fonts_;
    // The width of a space in each font, under the same index as layout_.Fonts.
    std::vector<int> spaceWidths_;
    // The open lists, innermost last; empty outside any list.
    std::vector<TListState> lists_;
    std::vector<TTableState> tables_;
    THtmlColor linkColor_ = 0;
    // True from the opening of a preformatted block until its first text.
    bool preStart_ = false;
    // The column reached in the current preformatted line, counted in characters, for the tab
    // stops.
    int preColumn_ = 0;
};

// Walks in document order. The set's insert reports true only for a source not seen before, so a
// repeated picture is listed once, at its first place. Content that the box builder hides is
// walked as well.
void CollectSources(const THtmlNode& node, std::set<std::string>& seen, std::vector<std::string>& sources) {
    if (node.Tag == "img")
        if (const std::string* src = node.Attribute("src"); src && !src->empty() && seen.insert(*src).second)
            sources.push_back(*src);
    for (const auto& child : node.Children) CollectSources(*child, seen, sources);
}

}  // namespace

std::optional<THtmlColor> ParseHtmlColor(std::string_view text) {
    std::string value = LowerAscii(Trimmed(std::string(text)));
    for (const TNamedColor& named : kNamedColors)
        if (value == named.Name) return named.Color;
    // The hash is optional, so "ff8000" reads like "#ff8000".
    if (!value.empty() && value[0] == '#') value.erase(0, 1);
    if (value.size() != 6 && value.size() != 3) return std::nullopt;
    THtmlColor color = 0;
    for (char c : value) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        // Each digit moves the colour up by four bits. With three digits each is added twice:
        // "f80" becomes 0xFF8800.
        color = color << 4 | static_cast<THtmlColor>(digit);
        // #RGB stands for #RRGGBB.
        if (value.size() == 3) color = color << 4 | static_cast<THtmlColor>(digit);
    }
    return color;
}

std::vector<std::string> HtmlPictureSources(const THtmlDocument& document) {
    std::set<std::string> seen;
    std::vector<std::string> sources;
    CollectSources(document.Body, seen, sources);
    return sources;
}

THtmlBox BuildHtmlBoxes(const THtmlDocument& document, THtmlMeasurer& measurer, const THtmlDefaults& defaults,
                        THtmlLayout& layout, std::vector<THtmlFontMetrics>& metrics) {
    // The builder lasts for this call only. Besides the returned tree it fills the layout's fonts,
    // links and background, and one entry of metrics for each font, so both must come in without
    // fonts from elsewhere.
    return TBoxBuilder(measurer, defaults, layout, metrics).Build(document);
}
