// The OEM (code page 437) to ANSI (code page 1252) table of the portable
// build, for bytes 0x80..0xFF. Characters that code page 1252 lacks get the
// nearest look-alike, as the system's own best-fit conversion does.
#pragma once

#include <cstdint>

inline constexpr uint8_t kCp437ToCp1252[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P',  0x83,  // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0
    '_',  '_',  '_',  '|',  '|',  '|',  '|',  '+',  '+',  '|',  '|',  '+',  '+',  '+',  '+',  '+',   // B0
    '+',  '-',  '-',  '+',  '-',  '+',  '|',  '|',  '+',  '+',  '-',  '-',  '|',  '=',  '+',  '-',   // C0
    '-',  '-',  '-',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '_',  '_',  '|',  '|',  '_',   // D0
    'a',  0xDF, 'G',  'p',  'S',  's',  0xB5, 't',  'F',  'T',  'O',  'd',  '8',  'f',  'e',  'n',   // E0
    '=',  0xB1, '=',  '=',  '(',  ')',  0xF7, '~',  0xB0, 0xB7, 0xB7, 'v',  'n',  0xB2, '_',  0xA0,  // F0
};
