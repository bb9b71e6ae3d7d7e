// UTF-8, the encoding of every name and path inside the program: telling
// well-formed text from bytes in some other encoding.
// Well-formed means the shortest form of each code point, no surrogate halves
// and nothing above U+10FFFF, so that no byte sequence can hide an ASCII
// character such as a dot or a backslash from a check that reads bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The length of the well-formed sequence that starts at text[at], or 0 when
// none does.
size_t Utf8SequenceLength(const std::string& text, size_t at);

bool IsWellFormedUtf8(const std::string& text);

// The text with each byte that starts no well-formed sequence replaced by
// U+FFFD, the replacement character.
std::string WellFormedUtf8(const std::string& text);

// Appends a code point (at most U+10FFFF, no surrogate half) as UTF-8.
void AppendUtf8(uint32_t codePoint, std::string& out);

// Text written outside the program, such as a distributor's agreement or
// control file: UTF-8 when it begins with the byte-order mark, which is
// dropped, or when it is well-formed UTF-8 as a whole; nothing otherwise,
// and the caller reads it in the code page it knows.
std::optional<std::string> TextAsUtf8(const std::string& bytes);
