// The font a text is drawn in when the one its control asks for lacks some
// of its characters: a distributor's agreement or message in Japanese, say,
// on a system whose font of that name has no Japanese letters, and whose
// text drawing puts boxes in their place. Not a general font linking: one
// installed family stands in for the whole text, at the same size and
// weight, best one that has all of it, else one that has at least what the
// asked-for font lacks.
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/toolkit/win32/toolkit_peer.h"

namespace {

// The characters the text draws, each once; line breaks and tabs are not
// drawn, and halves of a surrogate pair have no glyph of their own.
std::vector<wchar_t> DrawnCharacters(const TWideText& text) {
    std::vector<wchar_t> drawn;
    std::vector<bool> seen(0x10000);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text.c_str()[i];
        if (c < L' ' || (c >= 0xD800 && c <= 0xDFFF) || seen[c]) continue;
        seen[c] = true;
        drawn.push_back(c);
    }
    return drawn;
}

// Those of the characters that the font selected into dc has no glyph for.
std::vector<wchar_t> MissingCharacters(HDC dc, const std::vector<wchar_t>& characters) {
    std::vector<wchar_t> missing;
    std::vector<WORD> glyphs(characters.size());
    if (characters.empty() || GetGlyphIndicesW(dc, characters.data(), static_cast<int>(characters.size()),
                                               glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return missing;
    for (size_t i = 0; i < characters.size(); ++i)
        if (glyphs[i] == 0xFFFF) missing.push_back(characters[i]);
    return missing;
}

int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM families) {
    // Faces for vertical writing begin with '@'.
    if (font->lfFaceName[0] != L'@')
        reinterpret_cast<std::vector<LOGFONTW>*>(families)->push_back(*font);
    return 1;
}

}  // namespace

TOwnedFont FontCovering(HFONT font, const TWideText& text, TOwnedFont current) {
    TWindowDC screen(nullptr);
    const std::vector<wchar_t> drawn = DrawnCharacters(text);
    std::vector<wchar_t> missing;
    {
        TSelectObject select(screen.DC(), font);
        missing = MissingCharacters(screen.DC(), drawn);
    }
    LOGFONTW shape{};
    if (missing.empty() || !GetObjectW(font, sizeof shape, &shape)) return TOwnedFont();
    // A label whose text changes as it counts keeps the font it found.
    if (current) {
        TSelectObject select(screen.DC(), current.Get());
        if (MissingCharacters(screen.DC(), drawn).empty()) return current;
    }
    LOGFONTW every{};
    every.lfCharSet = DEFAULT_CHARSET;
    std::vector<LOGFONTW> families;
    EnumFontFamiliesExW(screen.DC(), &every, &CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
    // Proportional letters first, as the controls' own fonts have them.
    const std::vector<wchar_t>* const choices[] = {&drawn, &missing};
    for (const std::vector<wchar_t>* wanted : choices) {
        for (const bool proportional : {true, false}) {
            for (const LOGFONTW& family : families) {
                if (((family.lfPitchAndFamily & 3) == VARIABLE_PITCH) != proportional) continue;
                LOGFONTW candidate = shape;
                std::copy(std::begin(family.lfFaceName), std::end(family.lfFaceName),
                          std::begin(candidate.lfFaceName));
                candidate.lfCharSet = DEFAULT_CHARSET;
                TOwnedFont covering(CreateFontIndirectW(&candidate));
                if (!covering) continue;
                TSelectObject select(screen.DC(), covering.Get());
                if (MissingCharacters(screen.DC(), *wanted).empty()) return covering;
            }
        }
    }
    return TOwnedFont();
}
