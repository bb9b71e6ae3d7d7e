// The form of command-line paths, and hexadecimal digits.
#include "command_line.h"

#include "platform/files.h"

std::string Hex8(uint32_t value, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 0xF];
    return text;
}

std::string ArgumentPath(const std::string& arg) {
    std::string path = FromHostPath(arg);
    const bool full = path.find(':') != std::string::npos || (!path.empty() && path[0] == '\\');
    if (!full) path = GetCurrentDir() + "\\" + path;
    return path;
}
