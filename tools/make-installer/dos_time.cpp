// Converting moments to MS-DOS time stamps and reading the fixed time.
#include "dos_time.h"

#include <cstdio>

namespace {

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

TDosTime DosTimeOf(const std::tm& t) {
    if (t.tm_year < 80) return {0, (0 << 9) | (1 << 5) | 1};
    if (t.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    TDosTime dos;
    // Seconds are kept in steps of two: 13:45:31 gives 13 << 11 | 45 << 5 | 15 = 28079, which
    // reads back as 13:45:30.
    dos.Time = static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    dos.Date = static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    return dos;
}

TDosTime DosTimeOf(std::time_t moment, bool utc) {
    const std::tm* t = utc ? std::gmtime(&moment) : std::localtime(&moment);
    // A moment the C library cannot convert becomes a zeroed tm, year 1900, and so the first
    // moment of 1980.
    if (!t) return DosTimeOf(std::tm{});
    return DosTimeOf(*t);
}

std::optional<TDosTime> ParseFixedTime(const std::string& text) {
    if (AllDigits(text)) {
        // The limit of twelve digits keeps std::stoll from throwing on overflow.
        if (text.size() > 12) return std::nullopt;
        return DosTimeOf(static_cast<std::time_t>(std::stoll(text)), true);
    }
    std::tm t{};
    int used = 0;
    // %n stores the characters read and is not counted in the result; requiring 10 refuses
    // unpadded dates such as 2024-1-5, which stops at 8.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &used) != 3 || used != 10)
        return std::nullopt;
    if (text.size() > 10) {
        const char separator = text[10];
        int more = 0;
        const std::string rest = text.substr(11);
        // more is 5 after HH:MM and 8 after HH:MM:SS; it must equal the length of rest, so
        // "12:30x" is refused.
        if ((separator != 'T' && separator != ' ') ||
            (std::sscanf(rest.c_str(), "%2d:%2d%n:%2d%n", &t.tm_hour, &t.tm_min, &more, &t.tm_sec, &more) < 2) ||
            static_cast<size_t>(more) != rest.size())
            return std::nullopt;
    }
    if (t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return DosTimeOf(t);
}

TDosTime Later(TDosTime a, TDosTime b) {
    // The date fills the high half, so the time decides only between equal dates.
    const uint32_t left = static_cast<uint32_t>(a.Date) << 16 | a.Time;
    const uint32_t right = static_cast<uint32_t>(b.Date) << 16 | b.Time;
    return left >= right ? a : b;
}
