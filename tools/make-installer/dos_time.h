// MS-DOS time stamps for the members: from the files' own modification
// times (local time, as ZIP tools keep them), or one fixed moment for a
// reproducible build, given as SOURCE_DATE_EPOCH or --mtime and taken in
// UTC so that the same value gives the same bytes on every machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct TDosTime {
    uint16_t Time = 0;
    uint16_t Date = 0;
};

// The broken-down time as MS-DOS stores it; before 1980 becomes the first
// moment of 1980, after 2107 the last one (the format's range).
TDosTime DosTimeOf(const std::tm& t);
// The local time of the moment, or UTC when utc is set.
TDosTime DosTimeOf(std::time_t moment, bool utc);
// Seconds since 1970 ("1700000000"), or a date "YYYY-MM-DD" with an
// optional "THH:MM[:SS]" or " HH:MM[:SS]", in UTC; nothing when the text is
// neither.
std::optional<TDosTime> ParseFixedTime(const std::string& text);
// The later of two time stamps.
TDosTime Later(TDosTime a, TDosTime b);
