// The values of style declarations: colours, lengths and font sizes with
// their units, font families. Numbers are clamped into the layout's range
// so that no page can make a size overflow.
#include "platform/html/html_css_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ascii_case.h"

namespace {

// Turns the text of a style value into pixels, a colour, a list of names or a bold flag. The
// readers for colours, lengths, font sizes and weights first lower and trim the text, and numbers
// with units then go through one shared number reader, with lengths finishing in a clamping
// conversion to whole pixels. A font size that is no keyword or percentage falls through to the
// length reader with the parent's size as its em. No state is kept between calls, so the readers
// may be called in any order; the word splitter returns views into its argument.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string LowerTrimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return LowerAscii(std::string(text));
}

// A number and the unit after it ("12.5px" gives 12.5 and "px").
std::optional<double> NumberAndUnit(const std::string& text, std::string& unit) {
    double number = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading plus, which CSS allows, so it is stepped over
    // here.
    if (first != last && *first == '+') ++first;
    const auto result = std::from_chars(first, last, number);
    // from_chars also reads words such as "inf" and "nan"; the finite test keeps them out of the
    // arithmetic and the clamps of the callers.
    if (result.ec != std::errc() || !std::isfinite(number)) return std::nullopt;
    unit.assign(result.ptr, last);
    return number;
}

// Clamping comes before rounding because converting a double outside int's range is undefined. A
// huge length, even one whose product became infinite, ends at kHtmlMaxLength. Halves round away
// from zero: 2.5 gives 3.
int ToPixels(double value) {
    return static_cast<int>(std::lround(std::clamp(value, double{-kHtmlMaxLength}, double{kHtmlMaxLength})));
}

// The CSS named colours that pages use beyond the HTML ones.
struct TNamedColor {
    const char* Name;
    THtmlColor Color;
};

// Looked up by exact comparison with lowered text, so a new name must be written in lower case.
// Colours are 0xRRGGBB, the order in which rgb() is assembled below.
constexpr TNamedColor kCssColors[] = {
    {"aliceblue", 0xF0F8FF},  {"antiquewhite", 0xFAEBD7}, {"beige", 0xF5F5DC},      {"brown", 0xA52A2A},
    {"coral", 0xFF7F50},      {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"darkblue", 0x00008B},   {"darkcyan", 0x008B8B},     {"darkgray", 0xA9A9A9},   {"darkgrey", 0xA9A9A9},
    {"darkgreen", 0x006400},  {"darkorange", 0xFF8C00},   {"darkred", 0x8B0000},    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F}, {"dimgray", 0x696969},   {"dimgrey", 0x696969},    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},  {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700},         {"goldenrod", 0xDAA520},  {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},    {"indigo", 0x4B0082},       {"ivory", 0xFFFFF0},      {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},   {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6},  {"lightcyan", 0xE0FFFF},
    {"lightgray", 0xD3D3D3},  {"lightgrey", 0xD3D3D3},    {"lightgreen", 0x90EE90}, {"lightpink", 0xFFB6C1},
    {"lightyellow", 0xFFFFE0}, {"linen", 0xFAF0E6},       {"mintcream", 0xF5FFFA},  {"mistyrose", 0xFFE4E1},
    {"midnightblue", 0x191970}, {"oldlace", 0xFDF5E6},    {"orangered", 0xFF4500},  {"papayawhip", 0xFFEFD5},
    {"pink", 0xFFC0CB},       {"royalblue", 0x4169E1},    {"salmon", 0xFA8072},     {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},   {"skyblue", 0x87CEEB},      {"slategray", 0x708090},  {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},       {"steelblue", 0x4682B4},    {"tan", 0xD2B48C},        {"tomato", 0xFF6347},
    {"violet", 0xEE82EE},     {"wheat", 0xF5DEB3},        {"whitesmoke", 0xF5F5F5}, {"yellowgreen", 0x9ACD32},
};

// One channel of rgb(): 0 to 255, or a percentage.
std::optional<THtmlColor> Channel(std::string_view text) {
    std::string unit;
    const std::optional<double> number = NumberAndUnit(LowerTrimmed(text), unit);
    if (!number) return std::nullopt;
    double value = *number;
    if (unit == "%")
        value = value * 255 / 100;
    else if (!unit.empty())
        return std::nullopt;
    return static_cast<THtmlColor>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// The words of a font size keyword, from the default size of 16 pixels.
struct TSizeKeyword {
    const char* Name;
    int Size;  // at the default size of 16
};

constexpr TSizeKeyword kSizeKeywords[] = {
    {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},
    {"large", 18},   {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48},
};

}  // namespace

std::optional<THtmlColor> ParseCssColor(std::string_view value) {
    const std::string text = LowerTrimmed(value);
    if (text.starts_with("rgb(")) {
        if (text.back() != ')') return std::nullopt;
        std::string inner = text.substr(4, text.size() - 5);
        // With commas turned into spaces, "rgb(1,2,3)" and "rgb(1 2 3)" split alike. The parts are
        // views into inner, which must stay alive and unchanged through the loop.
        std::replace(inner.begin(), inner.end(), ',', ' ');
        const std::vector<std::string_view> parts = CssWords(inner);
        if (parts.size() != 3) return std::nullopt;
        THtmlColor color = 0;
        for (const std::string_view part : parts) {
            const std::optional<THtmlColor> channel = Channel(part);
            if (!channel) return std::nullopt;
            // A channel never exceeds 255, so each shift leaves its neighbours intact: 255, 128, 0
            // builds 0xFF, 0xFF80, then 0xFF8000.
            color = color << 8 | *channel;
        }
        return color;
    }
    for (const TNamedColor& named : kCssColors)
        if (text == named.Name) return named.Color;
    // CSS writes hexadecimal colours with "#" only; the HTML names are shared.
    if (!text.starts_with("#") && text.find_first_not_of("0123456789abcdef") == std::string::npos) return std::nullopt;
    return ParseHtmlColor(text);
}

std::optional<int> ParseCssLength(std::string_view value, int fontSize, int defaultSize) {
    std::string unit;
    const std::optional<double> number = NumberAndUnit(LowerTrimmed(value), unit);
    if (!number) return std::nullopt;
    // Pixels per unit at 96 to the inch: 12pt is 12 * 96 / 72 = 16 pixels.
    static constexpr struct {
        const char* Unit;
        double Pixels;
    } kUnits[] = {{"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}};
    for (const auto& known : kUnits)
        if (unit == known.Unit) return ToPixels(*number * known.Pixels);
    if (unit == "em") return ToPixels(*number * fontSize);
    if (unit == "rem") return ToPixels(*number * defaultSize);
    // Zero is the one number accepted bare; "150" and "50%" both end as nothing.
    if (unit.empty() && *number == 0) return 0;
    return std::nullopt;
}

std::optional<int> ParseCssFontSize(std::string_view value, int parentSize, int defaultSize) {
    const std::string text = LowerTrimmed(value);
    std::optional<int> size;
    // Keywords scale with the default size: "small" with a default of 20 is 13 * 20 / 16 = 16.25,
    // so 16.
    for (const TSizeKeyword& keyword : kSizeKeywords)
        if (text == keyword.Name) size = static_cast<int>(std::lround(keyword.Size * defaultSize / 16.0));
    if (text == "smaller") size = static_cast<int>(std::lround(parentSize / 1.2));
    if (text == "larger") size = static_cast<int>(std::lround(parentSize * 1.2));
    // Percentages are taken here because ParseCssLength refuses them; 120% of a parent's 20 is 24.
    if (!size && text.ends_with("%")) {
        std::string unit;
        if (const std::optional<double> number = NumberAndUnit(text, unit); number && unit == "%")
            size = ToPixels(*number * parentSize / 100);
    }
    if (!size) size = ParseCssLength(text, parentSize, defaultSize);
    if (!size || *size < 0) return std::nullopt;
    // A negative size was refused above, but zero is raised to 1, so a returned size is always
    // usable as a positive height.
    return std::clamp(*size, 1, kCssMaxFontSize);
}

std::vector<std::string_view> CssWords(std::string_view value) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && IsSpace(value[at])) ++at;
        if (at >= value.size()) break;
        const size_t start = at;
        int depth = 0;
        // White space ends a word only outside parentheses. An unclosed "(" therefore takes the
        // rest of the value into its word, and a stray ")" cannot push depth below zero.
        while (at < value.size() && (depth > 0 || !IsSpace(value[at]))) {
            if (value[at] == '(') ++depth;
            if (value[at] == ')' && depth > 0) --depth;
            ++at;
        }
        words.push_back(value.substr(start, at - start));
    }
    return words;
}

std::vector<std::string> ParseCssFontFamilies(std::string_view value) {
    std::vector<std::string> families;
    size_t at = 0;
    // Stepping past each comma by one ends the loop once at exceeds the size. Empty items, as in
    // "a,,b" or an empty value, are skipped below.
    while (at <= value.size()) {
        size_t end = value.find(',', at);
        if (end == std::string_view::npos) end = value.size();
        std::string_view name = value.substr(at, end - at);
        at = end + 1;
        while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
        while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
        // A quoted name keeps its case and inner spaces and skips the generic test, so "Serif" in
        // quotes stays as written.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
            families.emplace_back(name.substr(1, name.size() - 2));
            continue;
        }
        if (name.empty()) continue;
        const std::string lower = LowerAscii(std::string(name));
        const bool generic = lower == "serif" || lower == "sans-serif" || lower == "monospace";
        // Several words unquoted: one name with single spaces.
        std::string joined;
        for (const std::string_view word : CssWords(name)) {
            if (!joined.empty()) joined += ' ';
            joined.append(word);
        }
        families.push_back(generic ? lower : joined);
    }
    return families;
}

std::optional<bool> ParseCssBold(std::string_view value) {
    const std::string text = LowerTrimmed(value);
    if (text == "bold" || text == "bolder") return true;
    if (text == "normal" || text == "lighter") return false;
    int weight = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), weight);
    // The whole text must be the number, so "700px" is nothing rather than bold.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return weight >= 600;
}
