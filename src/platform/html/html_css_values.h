// What the values of style declarations mean: colours, lengths, font sizes
// and font families as pages write them. Each reader answers nothing for a
// value it does not know, and the declaration is then left out, as
// browsers leave out what they cannot read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/html_layout.h"

// Names, #rgb, #rrggbb, rgb(r, g, b) and rgb(r% g% b%); rgba() and
// "transparent" are nothing, so a transparent background shows what is behind.
std::optional<THtmlColor> ParseCssColor(std::string_view value);

// A length in pixels: px, pt, pc, in, cm, mm, em and rem (of fontSize and
// the default size), and unitless 0. Percentages are nothing here.
std::optional<int> ParseCssLength(std::string_view value, int fontSize, int defaultSize);

// A font size: a length, a percentage or em of the parent's size, or a
// keyword (xx-small to xx-large from the default size; smaller, larger).
std::optional<int> ParseCssFontSize(std::string_view value, int parentSize, int defaultSize);

// The values of a shorthand separated by white space, with parenthesised
// parts (rgb(1, 2, 3)) kept whole.
std::vector<std::string_view> CssWords(std::string_view value);

// A font-family list: the names unquoted, in order, the generic families
// (serif, sans-serif, monospace) as those words in lower case.
std::vector<std::string> ParseCssFontFamilies(std::string_view value);

// font-weight: bold or not.
std::optional<bool> ParseCssBold(std::string_view value);

// How far sizes written in style declarations may go, in pixels.
inline constexpr int kCssMaxFontSize = 512;
