// Decoding stored entry names into UTF-8.
#include "archive/format/name_encoding.h"

#include <algorithm>

#include "archive/format/crc32.h"
#include "archive/format/zip_records.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace {

constexpr uint8_t kUnicodePathVersion = 1;
constexpr size_t kUnicodePathFixedSize = 5;  // version byte and the CRC-32 of the stored name

// The name of a version-1 Unicode Path field whose CRC matches the stored
// name; empty when there is none (an empty Unicode name is no name either).
std::string UnicodePath(const std::string& stored, const std::string& extra) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; extra.size() - at >= 4;) {
        const uint16_t tag = GetLE16(p + at);
        const size_t size = GetLE16(p + at + 2);
        const size_t data = at + 4;
        if (extra.size() - data < size) return {};  // cut short: trust none of it
        if (tag == kUnicodePathExtraTag && size >= kUnicodePathFixedSize && p[data] == kUnicodePathVersion &&
            GetLE32(p + data + 1) == Crc32Of(stored.data(), stored.size()))
            return extra.substr(data + kUnicodePathFixedSize, size - kUnicodePathFixedSize);
        at = data + size;
    }
    return {};
}

}  // namespace

std::string DecodeEntryName(const std::string& stored, uint16_t flags, const std::string& extra, bool oemOrigin) {
    if (flags & kFlagUtf8Names) return WellFormedUtf8(stored);
    const std::string unicode = UnicodePath(stored, extra);
    if (!unicode.empty()) return WellFormedUtf8(unicode);
    if (oemOrigin) return OemNameToUtf8(stored);
    std::string name = WellFormedUtf8(stored);
    return name == stored ? name : AnsiToUtf8(stored);
}
