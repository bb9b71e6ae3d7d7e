// The page's bytes as the UTF-8 text the parser reads: UTF-8 when the page
// says so (a byte-order mark, or a <meta> naming the character set) or,
// saying nothing, when its bytes are well-formed UTF-8; otherwise the
// Windows ANSI code page 1252, as pages without a declaration were written
// for this viewer before. Decided once, here, for the whole page.
#include <algorithm>
#include <iterator>

#include "platform/ascii_case.h"
#include "platform/html/html_document.h"
#include "platform/utf8.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The names of UTF-8 that pages use.
constexpr std::string_view kUtf8Names[] = {"utf-8", "utf8", "unicode-1-1-utf-8"};

enum class TPageEncoding { Undeclared, Utf8, Windows1252 };

bool IsNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}

// The character set a <meta> tag names, in its charset attribute or in the
// "charset=" of its content; empty when it names none.
std::string CharsetOfMeta(std::string_view tag) {
    const std::string lower = LowerAscii(std::string(tag));
    for (size_t at = lower.find("charset"); at != std::string::npos; at = lower.find("charset", at + 1)) {
        size_t i = at + 7;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t' || lower[i] == '\n' || lower[i] == '\r')) ++i;
        if (i >= lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '"' || lower[i] == '\'')) ++i;
        const size_t start = i;
        while (i < lower.size() && IsNameCharacter(lower[i])) ++i;
        if (i > start) return lower.substr(start, i - start);
    }
    return {};
}

// What the page's <meta> tags before its body declare.
TPageEncoding Declared(std::string_view page) {
    const std::string lower = LowerAscii(std::string(page.substr(0, std::min(page.size(), kHtmlMaxHeadBytes))));
    const size_t body = lower.find("<body");
    for (size_t at = lower.find("<meta"); at != std::string::npos && at < body; at = lower.find("<meta", at + 5)) {
        const size_t end = lower.find('>', at);
        const std::string charset = CharsetOfMeta(
            std::string_view(lower).substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (charset.empty()) continue;
        return std::find(std::begin(kUtf8Names), std::end(kUtf8Names), charset) != std::end(kUtf8Names)
                   ? TPageEncoding::Utf8
                   : TPageEncoding::Windows1252;
    }
    return TPageEncoding::Undeclared;
}

}  // namespace

uint32_t Windows1252CodePoint(uint8_t byte) {
    // Code page 1252's characters at 0x80 to 0x9F; the five bytes it leaves
    // undefined stand for the control characters of their own numbers.
    static constexpr uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

std::string HtmlPageText(std::string_view page) {
    if (page.starts_with(kUtf8Bom)) return WellFormedUtf8(std::string(page.substr(kUtf8Bom.size())));
    const TPageEncoding declared = Declared(page);
    std::string text(page);
    if (declared == TPageEncoding::Utf8 || (declared == TPageEncoding::Undeclared && IsWellFormedUtf8(text)))
        return WellFormedUtf8(text);
    std::string out;
    out.reserve(page.size() + page.size() / 8);
    for (const char c : page) AppendUtf8(Windows1252CodePoint(static_cast<uint8_t>(c)), out);
    return out;
}
