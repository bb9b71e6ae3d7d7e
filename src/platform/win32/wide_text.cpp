// Converting between UTF-8, the system's code pages and UTF-16.
#include "platform/win32/wide_text.h"

// Both directions call the system twice, first without a buffer to learn the length, then to fill
// one of that size. Code-page text reaches UTF-8 by way of UTF-16, and empty or unconvertible
// input gives empty text.
TWideText WideFromCodePage(UINT codePage, const std::string& text) {
    if (text.empty()) return TWideText();
    // The byte count is passed, so the length includes no ending NUL; TWideText adds its own.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return TWideText();
    TWideText wide(static_cast<size_t>(length));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t count) {
    if (count == 0) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), out.data(), length, nullptr, nullptr);
    return out;
}

std::string Utf8FromCodePage(UINT codePage, const std::string& text) {
    const TWideText wide = WideFromCodePage(codePage, text);
    return Utf8FromWide(wide.c_str(), wide.size());
}
