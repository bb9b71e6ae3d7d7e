// Judging stored paths part by part.
#include "archive/format/entry_names.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii_case.h"

namespace {

// Names Windows takes as devices in any folder, with any extension.
constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
// These take a digit 1 to 9.
constexpr const char* kNumberedDevices[] = {"COM", "LPT"};

// Comparison is on the upper-cased base name and must match it whole, so "con.txt" is a device
// while "CONSOLE" is not.
bool IsDevice(const std::string& part) {
    // The device is what comes before the first dot, trailing spaces dropped.
    std::string base = UpperAscii(part.substr(0, part.find('.')));
    // When the base is empty or all spaces the search gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased and matches no device.
    base.erase(base.find_last_not_of(' ') + 1);
    for (const char* device : kDeviceNames)
        if (base == device) return true;
    // The size test keeps "COM10" out, and the digit range keeps "COM0" out.
    for (const char* device : kNumberedDevices)
        if (base.size() == 4 && base.compare(0, 3, device) == 0 && base[3] >= '1' && base[3] <= '9') return true;
    return false;
}

// The order decides which fault is reported: ".." also ends in a dot and "NUL." is also a device,
// so the trailing check comes last.
TNameFault JudgePart(const std::string& part) {
    if (part.empty() || part == ".") return TNameFault::None;
    // Windows drops trailing dots and spaces, so "..", "... " and ". ." all climb.
    const bool dotsAndSpaces = part.find_first_not_of(". ") == std::string::npos;
    // Two dots are needed: ". " holds just one, falls through and is reported as a trailing space.
    if (dotsAndSpaces && std::count(part.begin(), part.end(), '.') >= 2) return TNameFault::ParentStep;
    if (part.find(':') != std::string::npos) return TNameFault::Stream;
    if (IsDevice(part)) return TNameFault::DeviceName;
    if (part.back() == '.' || part.back() == ' ') return TNameFault::TrailingDotOrSpace;
    return TNameFault::None;
}

}  // namespace

// Removing one prefix can bare another, so the loop starts over after each cut: "C:\D:\x" loses
// "C:", "\", "D:" and "\" in turn and comes back as "x".
std::string StripDrivesAndRoots(std::string path) {
    for (;;) {
        if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
        else if (!path.empty() && path[0] == '\\') path.erase(0, 1);
        else return path;
    }
}

TNameFault JudgeRelativePath(const std::string& relative) {
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('\\', start);
        // At the last part the count stays npos, which takes the rest of the text. After a closing
        // backslash that rest is empty and passes.
        const TNameFault fault = JudgePart(relative.substr(start, end == std::string::npos ? end : end - start));
        if (fault != TNameFault::None || end == std::string::npos) return fault;
        start = end + 1;
    }
}

const char* NameFaultText(TNameFault fault) {
    switch (fault) {
    case TNameFault::None: return "";
    case TNameFault::ParentStep: return "a parent-folder step";
    case TNameFault::DeviceName: return "a device name";
    case TNameFault::Stream: return "a colon (alternate data stream)";
    case TNameFault::TrailingDotOrSpace: return "a trailing dot or space";
    }
    // Reached just for a value outside the enumerators.
    return "";
}
