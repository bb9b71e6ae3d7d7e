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

namespace {

// <font size=N> steps 1 to 7 in pixels; 3 is the default.
constexpr int kSizeSteps[7] = {10, 13, 16, 18, 24, 32, 48};
constexpr int kDefaultStep = 3;
// How far lists and quotations are indented, and where a marker ends.
constexpr int kListIndent = 40;
// A list's bullet in code page 1252.
constexpr char kBullet = '\x95';

// Tags that start a block: their margins (in hundredths of the block's
// font size), indents and font changes.
struct TBlockRule {
    const char* Tag;
    int Margin;      // above and below, in 1/100 of the font size
    int IndentLeft;
    int IndentRight;
    int FontSize;    // pixels; 0 keeps the size
    bool Bold;
    bool Italic;
    bool Pre;
    bool Center;
};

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
    int StepChange;
};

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

constexpr TNamedColor kNamedColors[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},
    {"white", 0xFFFFFF}, {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080},
    {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00},
    {"olive", 0x808000}, {"yellow", 0xFFFF00}, {"navy", 0x000080},   {"blue", 0x0000FF},
    {"teal", 0x008080},  {"aqua", 0x00FFFF},   {"cyan", 0x00FFFF},   {"orange", 0xFFA500},
};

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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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
    if (first != last && *first == '+') ++first;
    long long value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::invalid_argument) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) value = first != last && *first == '-' ? 0 : kHtmlMaxLength;
    if (percent) *percent = result.ptr != last && *result.ptr == '%';
    return static_cast<int>(std::clamp<long long>(value, 0, kHtmlMaxLength));
}

THtmlLength LengthOf(const THtmlNode& node, const char* name) {
    THtmlLength length;
    if (const std::string* text = node.Attribute(name)) {
        bool percent = false;
        if (const auto value = LeadingNumber(*text, &percent)) {
            length.Value = percent ? std::min(*value, 100) : *value;
            length.Percent = percent;
            length.Set = true;
        }
    }
    return length;
}

int NumberOf(const THtmlNode& node, const char* name, int fallback) {
    const std::string* text = node.Attribute(name);
    if (!text) return fallback;
    return LeadingNumber(*text).value_or(fallback);
}

std::optional<THtmlColor> ColorOf(const THtmlNode& node, const char* name) {
    const std::string* text = node.Attribute(name);
    return text ? ParseHtmlColor(*text) : std::nullopt;
}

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
    THtmlFont Font;
    THtmlColor Color = 0;
    int Link = -1;
    int Step = kDefaultStep;
    THtmlAlign Align = THtmlAlign::Left;
    bool Pre = false;
};

// A list being built: what the next item's marker is.
struct TListState {
    bool Ordered = false;
    int Next = 1;
};

class TBoxBuilder {
public:
    TBoxBuilder(THtmlMeasurer& measurer, const THtmlDefaults& defaults, THtmlLayout& layout,
                std::vector<THtmlFontMetrics>& metrics)
        : measurer_(measurer), defaults_(defaults), layout_(layout), metrics_(metrics) {}

    THtmlBox Build(const THtmlDocument& document) {
        const THtmlNode& body = document.Body;
        layout_.Background = ColorOf(body, "bgcolor").value_or(defaults_.Background);
        linkColor_ = ColorOf(body, "link").value_or(defaults_.Link);
        TStyle style;
        style.Font.Face = defaults_.FontName;
        style.Font.Size = defaults_.FontSize;
        style.Color = ColorOf(body, "text").value_or(defaults_.Text);
        THtmlBox root;
        AddChildren(body, root, style);
        return root;
    }

private:
    int FontIndex(const THtmlFont& font) {
        const std::string key = font.Face + '\0' + std::to_string(font.Size) + (font.Bold ? "b" : "") +
                                (font.Italic ? "i" : "") + (font.Underline ? "u" : "");
        const auto found = fonts_.find(key);
        if (found != fonts_.end()) return found->second;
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
        if (block.Children.empty() || block.Children.back().Kind != THtmlBox::TKind::Run) {
            THtmlBox run;
            run.Kind = THtmlBox::TKind::Run;
            run.Align = style.Align;
            block.Children.push_back(std::move(run));
        }
        return block.Children.back();
    }

    THtmlAtom Atom(THtmlAtom::TKind kind, const TStyle& style) {
        THtmlAtom atom;
        atom.Kind = kind;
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
                space.Width = spaceWidths_[static_cast<size_t>(space.Font)];
                run.Atoms.push_back(std::move(space));
                continue;
            }
            const size_t start = at;
            while (at < text.size() && !IsSpace(text[at])) ++at;
            AddWord(Run(block, style), text.substr(start, at - start), style);
        }
    }

    // Preformatted text keeps its spaces and line breaks; tabs stop every
    // eight columns. A line break right after <pre> is not shown.
    void AddPreformatted(const std::string& text, THtmlBox& block, const TStyle& style) {
        THtmlBox& run = Run(block, style);
        size_t at = 0;
        if (run.Atoms.empty() && preStart_) {
            if (text.compare(0, 2, "\r\n") == 0) at = 2;
            else if (!text.empty() && text[0] == '\n') at = 1;
        }
        preStart_ = false;
        std::string line;
        auto flush = [&] {
            if (!line.empty()) AddWord(run, std::move(line), style);
            line.clear();
        };
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '\r') continue;
            if (c == '\n') {
                flush();
                run.Atoms.push_back(Atom(THtmlAtom::TKind::Break, style));
                preColumn_ = 0;
            } else if (c == '\t') {
                const int spaces = 8 - preColumn_ % 8;
                line.append(static_cast<size_t>(spaces), ' ');
                preColumn_ += spaces;
            } else {
                line += c;
                ++preColumn_;
            }
        }
        flush();
    }

    void AddPicture(const THtmlNode& node, THtmlBox& block, const TStyle& style) {
        THtmlAtom atom = Atom(THtmlAtom::TKind::Picture, style);
        if (const std::string* src = node.Attribute("src")) atom.Source = *src;
        if (const std::string* alt = node.Attribute("alt")) atom.Text = Trimmed(*alt);
        const THtmlLength width = LengthOf(node, "width");
        const THtmlLength height = LengthOf(node, "height");
        const std::optional<THtmlSize> natural =
            atom.Source.empty() ? std::nullopt : measurer_.PictureSize(atom.Source);
        atom.Missing = !natural;
        THtmlSize size;
        if (natural) {
            size = *natural;
            // One side given: the other keeps the picture's proportions.
            if (width.Set && !width.Percent && !height.Set && size.Width > 0)
                size.Height = static_cast<int>(static_cast<int64_t>(size.Height) * width.Value / size.Width);
            if (height.Set && !height.Percent && !width.Set && size.Height > 0)
                size.Width = static_cast<int>(static_cast<int64_t>(size.Width) * height.Value / size.Height);
        } else {
            // Room for the alternative text in its frame.
            const THtmlFontMetrics& metrics = metrics_[static_cast<size_t>(atom.Font)];
            size.Width = measurer_.TextWidth(layout_.Fonts[static_cast<size_t>(atom.Font)], atom.Text) + 8;
            size.Height = metrics.Ascent + metrics.Descent + 8;
        }
        if (width.Set && !width.Percent) size.Width = width.Value;
        if (height.Set && !height.Percent) size.Height = height.Value;
        atom.Width = std::clamp(size.Width, 0, kHtmlMaxLength);
        atom.Ascent = std::clamp(size.Height, 0, kHtmlMaxLength);
        atom.Descent = 0;
        if (const std::string* align = node.Attribute("align")) {
            const std::string value = LowerAscii(Trimmed(*align));
            if (value == "left") atom.Float = THtmlAtom::TFloat::Left;
            if (value == "right") atom.Float = THtmlAtom::TFloat::Right;
        }
        Run(block, style).Atoms.push_back(std::move(atom));
    }

    void AddRule(const THtmlNode& node, THtmlBox& block, const TStyle& style) {
        THtmlBox rule;
        rule.Kind = THtmlBox::TKind::Rule;
        rule.Align = AlignOf(node).value_or(THtmlAlign::Center);
        rule.WidthSpec = LengthOf(node, "width");
        rule.RuleHeight = std::max(NumberOf(node, "size", 2), 1);
        const std::optional<THtmlColor> color = ColorOf(node, "color");
        rule.Border = node.Attribute("noshade") || color ? 1 : 0;
        rule.RuleColor = color.value_or(0x808080);
        rule.MarginTop = rule.MarginBottom = style.Font.Size / 2;
        block.Children.push_back(std::move(rule));
    }

    void AddTable(const THtmlNode& node, THtmlBox& block, TStyle style) {
        THtmlBox table;
        table.Kind = THtmlBox::TKind::Table;
        table.Align = AlignOf(node).value_or(style.Align);
        table.WidthSpec = LengthOf(node, "width");
        table.Background = ColorOf(node, "bgcolor");
        // A bare "border" means a frame one pixel wide.
        if (const std::string* border = node.Attribute("border"))
            table.Border = LeadingNumber(*border).value_or(1);
        table.Padding = NumberOf(node, "cellpadding", 1);
        table.Spacing = NumberOf(node, "cellspacing", 2);
        // Text in cells starts on the left, whatever the table's place.
        style.Align = THtmlAlign::Left;
        AddTableRows(node, table, style);
        if (!table.Children.empty()) block.Children.push_back(std::move(table));
    }

    // Rows may sit in sections; cells outside a row share a row of their
    // own, and other content of the table makes a row of one cell.
    void AddTableRows(const THtmlNode& parent, THtmlBox& table, const TStyle& style) {
        bool looseRow = false;
        for (const auto& child : parent.Children) {
            const THtmlNode& node = *child;
            if (node.Tag == "thead" || node.Tag == "tbody" || node.Tag == "tfoot") {
                AddTableRows(node, table, style);
                looseRow = false;
            } else if (node.Tag == "tr") {
                table.Children.emplace_back();
                for (const auto& cell : node.Children)
                    if (!IsBlank(*cell)) AddCell(*cell, &node, table, style);
                looseRow = false;
            } else if (node.Tag == "td" || node.Tag == "th") {
                if (!looseRow) table.Children.emplace_back();
                looseRow = true;
                AddCell(node, nullptr, table, style);
            } else if (!IsBlank(node)) {
                table.Children.emplace_back();
                AddCell(node, nullptr, table, style);
                looseRow = false;
            }
        }
    }

    // White space between table parts, and the parts that show nothing.
    static bool IsBlank(const THtmlNode& node) {
        if (node.IsText()) return Trimmed(node.Text).empty();
        return node.Tag == "caption" || node.Tag == "col" || node.Tag == "colgroup";
    }

    void AddCell(const THtmlNode& node, const THtmlNode* row, THtmlBox& table, TStyle style) {
        THtmlBox cell;
        cell.WidthSpec = LengthOf(node, "width");
        cell.Background = ColorOf(node, "bgcolor");
        if (!cell.Background && row) cell.Background = ColorOf(*row, "bgcolor");
        std::optional<THtmlAlign> align = AlignOf(node);
        if (!align && row) align = AlignOf(*row);
        if (node.Tag == "th") {
            style.Font.Bold = true;
            style.Align = THtmlAlign::Center;
        }
        if (align) style.Align = *align;
        const THtmlNode* valignSource = node.Attribute("valign") ? &node : row;
        if (const std::string* valign = valignSource ? valignSource->Attribute("valign") : nullptr) {
            const std::string value = LowerAscii(Trimmed(*valign));
            if (value == "top") cell.VAlign = THtmlVAlign::Top;
            if (value == "bottom") cell.VAlign = THtmlVAlign::Bottom;
        }
        if (node.Tag == "td" || node.Tag == "th")
            AddChildren(node, cell, style);
        else
            AddNode(node, cell, style);
        table.Children.back().Children.push_back(std::move(cell));
    }

    void AddList(const THtmlNode& node, THtmlBox& list, const TStyle& style) {
        TListState state;
        state.Ordered = node.Tag == "ol";
        state.Next = NumberOf(node, "start", 1);
        lists_.push_back(state);
        AddChildren(node, list, style);
        lists_.pop_back();
    }

    void AddListItem(const THtmlNode& node, THtmlBox& item, const TStyle& style) {
        item.Kind = THtmlBox::TKind::ListItem;
        if (!lists_.empty() && lists_.back().Ordered) {
            char marker[16];
            char* end = std::to_chars(marker, marker + sizeof marker - 1, lists_.back().Next++).ptr;
            *end++ = '.';
            item.Marker.assign(marker, static_cast<size_t>(end - marker));
        } else {
            item.Marker.assign(1, kBullet);
        }
        item.MarkerFont = FontIndex(style.Font);
        item.MarkerColor = style.Color;
        AddChildren(node, item, style);
    }

    void AddBlock(const THtmlNode& node, const TBlockRule& rule, THtmlBox& parent, TStyle style) {
        THtmlBox block;
        if (rule.FontSize) style.Font.Size = rule.FontSize;
        if (rule.Bold) style.Font.Bold = true;
        if (rule.Italic) style.Font.Italic = true;
        if (rule.Center) style.Align = THtmlAlign::Center;
        if (const std::optional<THtmlAlign> align = AlignOf(node); align && node.Tag != "ul" && node.Tag != "ol")
            style.Align = *align;
        const bool nestedList = (node.Tag == "ul" || node.Tag == "ol") && !lists_.empty();
        const int margin = nestedList ? 0 : style.Font.Size * rule.Margin / 100;
        block.MarginTop = block.MarginBottom = margin;
        block.IndentLeft = rule.IndentLeft;
        block.IndentRight = rule.IndentRight;
        if (rule.Pre) {
            style.Pre = true;
            style.Font.Face = defaults_.PreFontName;
            style.Font.Size = std::max(style.Font.Size * 13 / 16, 1);
            preStart_ = true;
            preColumn_ = 0;
        }
        if (node.Tag == "ul" || node.Tag == "ol") {
            AddList(node, block, style);
        } else if (node.Tag == "li") {
            AddListItem(node, block, style);
        } else {
            AddChildren(node, block, style);
        }
        parent.Children.push_back(std::move(block));
    }

    void AddInline(const THtmlNode& node, THtmlBox& block, TStyle style) {
        if (const TInlineRule* rule = InlineRule(node.Tag)) {
            style.Font.Bold |= rule->Bold;
            style.Font.Italic |= rule->Italic;
            style.Font.Underline |= rule->Underline;
            if (rule->Fixed) style.Font.Face = defaults_.PreFontName;
            if (rule->StepChange) {
                style.Step = std::clamp(style.Step + rule->StepChange, 1, 7);
                style.Font.Size = kSizeSteps[style.Step - 1];
            }
        } else if (node.Tag == "font") {
            if (const std::string* face = node.Attribute("face")) {
                // The first of a list of faces.
                const std::string first = Trimmed(face->substr(0, face->find(',')));
                if (!first.empty()) style.Font.Face = first;
            }
            if (const std::string* size = node.Attribute("size")) {
                const std::string value = Trimmed(*size);
                if (const std::optional<int> number = LeadingNumber(value.substr(value.starts_with("-") ? 1 : 0))) {
                    int step = *number;
                    if (value.starts_with("+")) step = kDefaultStep + step;
                    if (value.starts_with("-")) step = kDefaultStep - step;
                    style.Step = std::clamp(step, 1, 7);
                    style.Font.Size = kSizeSteps[style.Step - 1];
                }
            }
            if (const std::optional<THtmlColor> color = ColorOf(node, "color")) style.Color = *color;
        } else if (node.Tag == "a") {
            if (const std::string* href = node.Attribute("href")) {
                style.Link = static_cast<int>(layout_.Links.size());
                layout_.Links.push_back(Trimmed(*href));
                style.Color = linkColor_;
                style.Font.Underline = true;
            }
        }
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
        if (tag == "br") {
            Run(block, style).Atoms.push_back(Atom(THtmlAtom::TKind::Break, style));
        } else if (tag == "img") {
            AddPicture(node, block, style);
        } else if (tag == "hr") {
            AddRule(node, block, style);
        } else if (tag == "table") {
            AddTable(node, block, style);
        } else if (const TBlockRule* rule = BlockRule(tag)) {
            AddBlock(node, *rule, block, style);
        } else {
            AddInline(node, block, style);
        }
    }

    void AddChildren(const THtmlNode& node, THtmlBox& block, const TStyle& style) {
        for (const auto& child : node.Children) AddNode(*child, block, style);
    }

    THtmlMeasurer& measurer_;
    const THtmlDefaults& defaults_;
    THtmlLayout& layout_;
    std::vector<THtmlFontMetrics>& metrics_;
    std::map<std::string, int> fonts_;
    std::vector<int> spaceWidths_;
    std::vector<TListState> lists_;
    THtmlColor linkColor_ = 0;
    bool preStart_ = false;
    int preColumn_ = 0;
};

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
    if (!value.empty() && value[0] == '#') value.erase(0, 1);
    if (value.size() != 6 && value.size() != 3) return std::nullopt;
    THtmlColor color = 0;
    for (char c : value) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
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
    return TBoxBuilder(measurer, defaults, layout, metrics).Build(document);
}
