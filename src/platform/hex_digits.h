// A 32-bit value as eight hexadecimal digits, written by hand: the C
// library's formatted printing would weigh more in the Windows programs than
// everything else they format.
#pragma once

#include <cstdint>
#include <string>

inline std::string Hex8(uint32_t value, bool upperCase = true) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 0xF];
    return text;
}
