// The openable-address test.
#include "platform/web_address.h"

#include <string_view>

#include "platform/ascii_case.h"

namespace {

// Screens the raw bytes first, then compares a lower-cased copy with the schemes, which must be
// written in lower case here to match.
constexpr std::string_view kSchemes[] = {"http://", "https://", "mailto:"};

bool Forbidden(char c) {
    // Unsigned, or UTF-8 bytes from 0x80 up could compare as negative and be refused.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '"';
}

}  // namespace

bool IsOpenableAddress(const std::string& address) {
    for (char c : address)
        if (Forbidden(c)) return false;
    const std::string lower = LowerAscii(address);
    for (std::string_view scheme : kSchemes)
        if (lower.starts_with(scheme) && lower.size() > scheme.size()) return true;
    return false;
}
