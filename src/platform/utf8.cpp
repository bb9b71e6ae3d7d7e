// Writing and checking UTF-8.
#include "platform/utf8.h"

// Everything here rests on one measuring step: it sizes the sequence at a position, and the
// whole-text check, the repair and the import of outside text walk a string by that size, taking 0
// as a bad byte. The position must lie inside the text, because at its very end the terminating
// NUL would pass as a one-byte sequence. Encoding a code point is the one job that does not use
// it.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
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
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, the
        // euro sign.
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    // The lead byte alone can't rule out a longer form than needed: E0 80 AE decodes to 0x2E, a
    // dot, which is below the 0x800 that three bytes must reach.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

bool IsWellFormedUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string WellFormedUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            for (const char c : {'\xEF', '\xBF', '\xBD'}) out.push_back(c);  // U+FFFD
            // Only the bad byte is skipped, so E2 41 becomes U+FFFD followed by an intact A.
            length = 1;
        } else {
            for (size_t i = 0; i < length; ++i) out.push_back(text[at + i]);
        }
        at += length;
    }
    return out;
}

void AppendUtf8(uint32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::optional<std::string> TextAsUtf8(const std::string& bytes) {
    // After a byte-order mark bad bytes are replaced, while without one a single bad byte rejects
    // the whole text.
    if (bytes.starts_with("\xEF\xBB\xBF")) return WellFormedUtf8(bytes.substr(3));
    if (IsWellFormedUtf8(bytes)) return bytes;
    return std::nullopt;
}
