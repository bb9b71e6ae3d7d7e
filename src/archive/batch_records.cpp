// Turning header bytes into catalogue records, and the time-stamp clamp.
#include "archive/batch_records.h"

#include <algorithm>

#include "archive/name_encoding.h"

namespace {

// Field offsets of the fixed parts, as the records lie on disk.
namespace central {
// Reads the fixed fields of central headers, local headers and end records out of raw
// little-endian bytes and stores them in catalogue records. The two header fillers clamp the time
// stamp on the way, and finish by decoding the stored name, turning its slashes and splitting it
// into directory and file name. Each filler trusts its caller for the length of the buffer: 46
// bytes for a central header, 30 for a local one and 22 for an end record, with name and extra
// field passed separately. The time-stamp functions work on the packed 32-bit value alone.
[[maybe_unused]] constexpr int VersionMadeBy = 4, VersionNeeded = 6, Flags = 8, Method = 10, Time = 12, Crc = 16,
              CompressedSize = 20, UncompressedSize = 24, NameLength = 28, ExtraLength = 30, CommentLength = 32,
              DiskNumberStart = 34, InternalAttributes = 36, ExternalAttributes = 38, LocalHeaderOffset = 42;
}
namespace local {
// Every field here lies two bytes earlier than in the central header, because a local header does
// not store the version that made it.
constexpr int VersionNeeded = 4, Flags = 6, Method = 8, Time = 10, Crc = 14, CompressedSize = 18,
              UncompressedSize = 22, NameLength = 26, ExtraLength = 28;
}
namespace endrec {
constexpr int ThisDisk = 4, StartDisk = 6, EntriesOnDisk = 8, TotalEntries = 10, CentralSize = 12,
              CentralOffset = 16, CommentLength = 20;
}

// The decoded name (name_encoding.h) with backslashes for separators.
std::string RecordName(const std::string& stored, uint16_t flags, const std::string& extra, bool oemOrigin) {
    // Decoding comes first and the slashes are turned afterwards, because SetStoredName splits
    // only at backslashes and colons: "docs/a.txt" left as it is would land whole in FileName.
    std::string name = DecodeEntryName(stored, flags, extra, oemOrigin);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

}  // namespace

// Splits at the last backslash or colon, so "docs\a.txt" gives "docs\" and "a.txt", and a name
// ending in a backslash gives an empty FileName. A Directory that is not empty ends in a
// backslash.
void TZipHeaderInfo::SetStoredName(const std::string& name) {
    const size_t split = name.find_last_of("\\:");
    if (split == std::string::npos) {
        Directory.clear();
        FileName = name;
    } else {
        Directory = name.substr(0, split + 1);
        FileName = name.substr(split + 1);
        // Reached with a colon at the end: "c:a.txt" gives the directory "c:\".
        if (Directory.back() != '\\') Directory += '\\';
    }
}

void FillFromCentralHeader(TZipHeaderInfo& r, const uint8_t* h, const std::string& name, const std::string& extra,
                           bool oemConvert) {
    r.VersionMadeBy = GetLE16(h + central::VersionMadeBy);
    r.VersionNeeded = GetLE16(h + central::VersionNeeded);
    r.Flags = GetLE16(h + central::Flags);
    r.CompressionMethod = GetLE16(h + central::Method);
    // One 32-bit read takes both halves of the stamp: the time from offset 12 into the low word
    // and the date from offset 14 into the high word.
    r.TimeStamp = ClampTimeStamp(GetLE32(h + central::Time));
    r.Crc32 = GetLE32(h + central::Crc);
    r.CompressedSize = static_cast<int32_t>(GetLE32(h + central::CompressedSize));
    r.UncompressedSize = static_cast<int32_t>(GetLE32(h + central::UncompressedSize));
    r.CentralExtraLength = GetLE16(h + central::ExtraLength);
    r.LocalExtraLength = 0;
    r.CommentLength = GetLE16(h + central::CommentLength);
    r.DiskNumberStart = GetLE16(h + central::DiskNumberStart);
    r.InternalAttributes = GetLE16(h + central::InternalAttributes);
    r.ExternalAttributes = GetLE32(h + central::ExternalAttributes);
    r.LocalHeaderOffset = GetLE32(h + central::LocalHeaderOffset);
    // This is the length of the name as stored in the header, which can differ from that of the
    // decoded name.
    r.NameLength = GetLE16(h + central::NameLength);
    // Only names written by a DOS-family host are in the OEM code page.
    r.ConvertNames = oemConvert;
    // Must follow the reads of Flags and VersionMadeBy, since both steer the decoding.
    r.SetStoredName(RecordName(name, r.Flags, extra, oemConvert && MadeByDosHost(r.VersionMadeBy)));
}

void FillFromLocalHeader(TZipHeaderInfo& r, const uint8_t* h, const std::string& name, const std::string& extra,
                         bool oemConvert) {
    // The fields a local header lacks are set to zero, so that a reused record keeps nothing from
    // an earlier fill.
    r.VersionMadeBy = 0;
    r.VersionNeeded = GetLE16(h + local::VersionNeeded);
    r.Flags = GetLE16(h + local::Flags);
    r.CompressionMethod = GetLE16(h + local::Method);
    r.TimeStamp = ClampTimeStamp(GetLE32(h + local::Time));
    r.Crc32 = GetLE32(h + local::Crc);
    r.CompressedSize = static_cast<int32_t>(GetLE32(h + local::CompressedSize));
    r.UncompressedSize = static_cast<int32_t>(GetLE32(h + local::UncompressedSize));
    r.CentralExtraLength = 0;
    r.LocalExtraLength = GetLE16(h + local::ExtraLength);
    r.CommentLength = 0;
    r.DiskNumberStart = 0;
    r.InternalAttributes = 0;
    r.ExternalAttributes = 0;
    r.CentralHeaderOffset = 0;
    r.ConvertNames = oemConvert;
    r.NameLength = GetLE16(h + local::NameLength);
    // A local header has no host byte to tell the code page by.
    r.SetStoredName(RecordName(name, r.Flags, extra, oemConvert));
}

void FillFromEndRecord(TEndCentral& e, const uint8_t* rec) {
    e.ThisDisk = GetLE16(rec + endrec::ThisDisk);
    e.StartDisk = GetLE16(rec + endrec::StartDisk);
    e.EntriesOnDisk = GetLE16(rec + endrec::EntriesOnDisk);
    e.TotalEntries = GetLE16(rec + endrec::TotalEntries);
    e.CentralSize = GetLE32(rec + endrec::CentralSize);
    e.CentralOffset = GetLE32(rec + endrec::CentralOffset);
    e.CommentLength = GetLE16(rec + endrec::CommentLength);
    // Drops a comment left from an earlier fill; only its length is known from the fixed part.
    e.Comment.reset();
}

// Unpacks the stamp, limits each field on its own and packs it again. A stamp of 0 has month 0 and
// day 0; both become 1, which gives 0x00210000, the first of January 1980. The day is limited to
// 31 whatever the month, so the 31st of February passes unchanged; TimeStampHasValidDay tells such
// dates apart.
uint32_t ClampTimeStamp(uint32_t stamp) {
    const uint32_t time = stamp & 0xFFFF;
    const uint32_t date = stamp >> 16;
    // Seconds are stored in steps of two, so the five bits can reach 62.
    const uint32_t hour = time >> 11, minute = (time >> 5) & 0x3F, seconds = (time & 0x1F) * 2;
    const uint32_t year = (date >> 9) + 1980, month = (date >> 5) & 0x0F, day = date & 0x1F;

    const uint32_t cHour = std::min(hour, 23u), cMinute = std::min(minute, 59u), cSeconds = std::min(seconds, 59u);
    const uint32_t cYear = std::clamp(year, 1980u, 2099u), cMonth = std::clamp(month, 1u, 12u),
                   cDay = std::clamp(day, 1u, 31u);
    if (cHour == hour && cMinute == minute && cSeconds == seconds && cYear == year && cMonth == month && cDay == day)
        return stamp;
    // Halving rounds down: a stored 30 means 60 seconds, is limited to 59 and goes back as 29,
    // which reads as 58.
    const uint32_t newTime = cHour << 11 | cMinute << 5 | cSeconds / 2;
    const uint32_t newDate = (cYear - 1980) << 9 | cMonth << 5 | cDay;
    return newDate << 16 | newTime;
}

bool TimeStampHasValidDay(uint32_t stamp) {
    // Indexed by the month itself, so entry 0 only fills the place. February holds its leap-year
    // length.
    static constexpr uint8_t kDaysInMonth[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const uint32_t date = stamp >> 16;
    const uint32_t year = (date >> 9) + 1980, month = (date >> 5) & 0x0F, day = date & 0x1F;
    // Must come before the table is read: the four month bits can hold up to 15, beyond its end.
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // For the 29th of February 1981 the year is no leap year, the limit is 28 and the answer is
    // false.
    const uint32_t limit = month == 2 && !leap ? 28 : kDaysInMonth[month];
    return day <= limit;
}
