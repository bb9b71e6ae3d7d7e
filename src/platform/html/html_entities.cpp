// Character references (&amp; &#233; &#xE9;) and their characters, in UTF-8.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/html/html_document.h"
#include "platform/utf8.h"

namespace {

// The Latin-1 names, one per code point from U+00A0 on.
constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Name is spelled without the ampersand and the semicolon, and is compared with its case: dagger
// and Dagger are two entries with two characters.
struct TNamedCharacter {
    const char* Name;
    uint32_t CodePoint;
};

// The other names closing pages use.
constexpr TNamedCharacter kOtherNames[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
    {"euro", 0x20AC},    {"sbquo", 0x201A},   {"fnof", 0x0192},    {"bdquo", 0x201E},   {"hellip", 0x2026},
    {"dagger", 0x2020},  {"Dagger", 0x2021},  {"circ", 0x02C6},    {"permil", 0x2030},  {"Scaron", 0x0160},
    {"lsaquo", 0x2039},  {"OElig", 0x0152},   {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"ldquo", 0x201C},
    {"rdquo", 0x201D},   {"bull", 0x2022},    {"ndash", 0x2013},   {"mdash", 0x2014},   {"tilde", 0x02DC},
    {"trade", 0x2122},   {"scaron", 0x0161},  {"rsaquo", 0x203A},  {"oelig", 0x0153},   {"Yuml", 0x0178},
    {"zcaron", 0x017E},  {"Zcaron", 0x017D},  {"ensp", ' '},       {"emsp", ' '},       {"thinsp", ' '},
    {"larr", 0x2190},    {"uarr", 0x2191},    {"rarr", 0x2192},    {"darr", 0x2193},    {"harr", 0x2194},
    {"hearts", 0x2665},  {"star", 0x2606},    {"check", 0x2713},   {"laquo", 0x00AB},   {"minus", 0x2212},
};

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The digit's value in base 10 or 16, or -1 for a character that is no digit there. The -1 is what
// ends the digit loop in DecodeOne: 'F' gives 15 in base 16 and -1 in base 10.
int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A named character's code point; 0 when the name is unknown.
uint32_t NamedCodePoint(std::string_view name) {
    // The place in the table is the distance from U+00A0: eacute stands at index 73, and 0xA0 + 73
    // is 0xE9.
    for (size_t i = 0; i < std::size(kLatin1Names); ++i)
        if (name == kLatin1Names[i]) return static_cast<uint32_t>(0xA0 + i);
    // Reached for names the first table lacks, so laquo, which is in both, is answered above with
    // the same 0xAB.
    for (const TNamedCharacter& named : kOtherNames)
        if (name == named.Name) return named.CodePoint;
    // No entry has code point 0, so 0 is free to mean unknown.
    return 0;
}

// Decodes one reference at text[at] == '&'; on success appends its
// character and returns the length consumed, else returns 0.
size_t DecodeOne(std::string_view text, size_t at, std::string& out) {
    // Nothing is appended to out until the reference is known to be good, so a return of 0 leaves
    // the text for the caller to copy as it stands.
    size_t i = at + 1;
    uint32_t codePoint = 0;
    if (i < text.size() && text[i] == '#') {
        ++i;
        int base = 10;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            base = 16;
            ++i;
        }
        const size_t digits = i;
        // The cap at 0x110000 in each step keeps a long row of digits from overflowing: the
        // largest product, 0x110000 * 16 + 15, fits 32 bits, and a number that reached the cap
        // stays there.
        for (int d; i < text.size() && (d = DigitValue(text[i], base)) >= 0; ++i)
            codePoint = std::min<uint32_t>(codePoint * static_cast<uint32_t>(base) + static_cast<uint32_t>(d), 0x110000);
        // "&#;" and "&#x;" have no digits and remain plain text.
        if (i == digits) return 0;
        // NUL, surrogates and numbers past Unicode stand for no character;
        // a number from 0x80 to 0x9F means the 1252 character of that byte,
        // as pages written for that code page mean it.
        if (codePoint == 0 || codePoint >= 0x110000 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            codePoint = 0xFFFD;
        else if (codePoint >= 0x80 && codePoint <= 0x9F)
            codePoint = Windows1252CodePoint(static_cast<uint8_t>(codePoint));
    } else {
        const size_t start = i;
        while (i < text.size() && IsAsciiAlnum(text[i]) && i - start < 16) ++i;
        codePoint = NamedCodePoint(text.substr(start, i - start));
        // This also catches an ampersand followed by a space, whose name is empty.
        if (codePoint == 0) return 0;
    }
    // The semicolon may be missing: "&amp;" consumes five characters and "&amp" four.
    if (i < text.size() && text[i] == ';') ++i;
    AppendUtf8(codePoint, out);
    return i - at;
}

}  // namespace

// One pass from left to right. Decoded characters go straight to the output and are not read
// again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string DecodeCharacterReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            if (const size_t used = DecodeOne(text, at, out)) {
                at += used;
                continue;
            }
        }
        // Ordinary characters and ampersands that start no reference are copied byte by byte,
        // which keeps UTF-8 sequences whole.
        out += text[at++];
    }
    return out;
}
