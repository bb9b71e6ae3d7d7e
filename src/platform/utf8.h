// UTF-8, the encoding of every name and path inside the program: writing a
// code point, and telling well-formed text from bytes in some other encoding.
// Well-formed means the shortest form of each code point, no surrogate halves
// and nothing above U+10FFFF, so that no byte sequence can hide an ASCII
// character such as a dot or a backslash from a check that reads bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The length of the well-formed sequence that starts at text[at], or 0 when
// none does.
inline size_t Utf8SequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t codePoint, least;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, codePoint = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, codePoint = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, codePoint = lead & 0x07, least = 0x10000;
    else return 0;
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

inline bool IsWellFormedUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The text with each byte that starts no well-formed sequence replaced by
// U+FFFD, the replacement character.
inline std::string WellFormedUtf8(const std::string& text) {
    if (IsWellFormedUtf8(text)) return text;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            AppendUtf8(out, 0xFFFD);
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}
