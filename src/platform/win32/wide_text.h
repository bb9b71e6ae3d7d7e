// Between the program's UTF-8 and the UTF-16 of the system's wide calls.
// Every path and name crosses here on its way to and from the system, so a
// name lands as it is whatever the system's code pages are.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A UTF-16 text ending with a NUL, as the wide calls take it. A vector rather
// than a wide string, so that the shipped programs carry no second string type.
class TWideText {
public:
    explicit TWideText(size_t length = 0) : text_(length + 1, L'\0') {}
    const wchar_t* c_str() const { return text_.data(); }
    wchar_t* data() { return text_.data(); }
    size_t size() const { return text_.size() - 1; }  // the NUL not counted

private:
    std::vector<wchar_t> text_;
};

// Text in a code page (CP_UTF8, CP_OEMCP, CP_ACP) as UTF-16.
TWideText WideFromCodePage(UINT codePage, const std::string& text);
inline TWideText WideFromUtf8(const std::string& text) { return WideFromCodePage(CP_UTF8, text); }
std::string Utf8FromWide(const wchar_t* text, size_t count);
// Text in one of the system's code pages (CP_OEMCP, CP_ACP) as UTF-8.
std::string Utf8FromCodePage(UINT codePage, const std::string& text);
