// Turning header bytes into catalogue records, and the time-stamp clamp.
#include "archive/batch/batch_records.h"

#include <algorithm>

#include "archive/format/name_encoding.h"
#include "platform/path_parts.h"

namespace {

// The decoded name (name_encoding.h) with backslashes for separators.
std::string RecordName(const std::string& stored, uint16_t flags, const std::string& extra, bool oemOrigin) {
    std::string name = DecodeEntryName(stored, flags, extra, oemOrigin);
    // Runs after decoding, when the name is UTF-8 and a '/' byte can't be part of a longer
    // character. SetStoredName relies on backslashes when it splits.
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

}  // namespace

void TZipHeaderInfo::SetStoredName(const std::string& name) {
    Directory = FolderPart(name);
    FileName = NameOf(name);
    // FullName joins the two parts with nothing between them, so a non-empty folder part must
    // bring its own separator.
    if (!Directory.empty() && Directory.back() != '\\') Directory += '\\';
}

namespace {

// The DOS time and date as one stamp, time in the low half.
uint32_t StampOf(const TZipFileHeader& h) { return ClampTimeStamp(static_cast<uint32_t>(h.Date) << 16 | h.Time); }

// The fields both headers hold.
void FillShared(TZipHeaderInfo& r, const TZipFileHeader& h) {
    r.VersionNeeded = h.VersionNeeded;
    r.Flags = h.Flags;
    r.CompressionMethod = h.Method;
    r.TimeStamp = StampOf(h);
    r.Crc32 = h.Crc32;
    // Sizes are taken as the header gives them; a Zip64 marker isn't resolved here.
    r.CompressedSize = static_cast<int64_t>(h.CompressedSize);
    r.UncompressedSize = static_cast<int64_t>(h.UncompressedSize);
}

}  // namespace

void FillFromCentralHeader(TZipHeaderInfo& r, const TZipDirectoryFileHeader& h, const std::string& name,
                           const std::string& extra, bool oemConvert) {
    FillShared(r, h);
    r.VersionMadeBy = h.VersionMadeBy;
    r.CentralExtraLength = h.ExtraLength;
    // The two headers may carry extra fields of different lengths, so the central one can't tell
    // how long the local one is.
    r.LocalExtraLength = 0;
    r.CommentLength = h.CommentLength;
    r.DiskNumberStart = h.DiskNumberStart;
    r.InternalAttributes = h.InternalAttributes;
    r.ExternalAttributes = h.ExternalAttributes;
    r.LocalHeaderOffset = h.LocalHeaderOffset;
    r.NameLength = h.NameLength;
    // Only names written by a DOS-family host are in the OEM code page.
    r.ConvertNames = oemConvert;
    // Needs Flags and VersionMadeBy already filled. ConvertNames keeps the caller's setting,
    // whatever the host byte says.
    r.SetStoredName(RecordName(name, r.Flags, extra, oemConvert && MadeByDosHost(r.VersionMadeBy)));
}

void FillFromLocalHeader(TZipHeaderInfo& r, const TZipLocalFileHeader& h, const std::string& name,
                         const std::string& extra, bool oemConvert) {
    FillShared(r, h);
    // Host byte 0 also makes IsSymbolicLink false for these records. LocalHeaderOffset is left as
    // it was, because a local header doesn't hold its own position.
    r.VersionMadeBy = 0;
    r.CentralExtraLength = 0;
    r.LocalExtraLength = h.ExtraLength;
    r.CommentLength = 0;
    r.DiskNumberStart = 0;
    r.InternalAttributes = 0;
    r.ExternalAttributes = 0;
    r.CentralHeaderOffset = 0;
    r.ConvertNames = oemConvert;
    r.NameLength = h.NameLength;
    // A local header has no host byte to tell the code page by.
    r.SetStoredName(RecordName(name, r.Flags, extra, oemConvert));
}

uint32_t ClampTimeStamp(uint32_t stamp) {
    const uint32_t time = stamp & 0xFFFF;
    const uint32_t date = stamp >> 16;
    // Seconds are stored in steps of two: time 0x6DAF is 13:45:30, from fields 13, 45 and 15.
    const uint32_t hour = time >> 11, minute = (time >> 5) & 0x3F, seconds = (time & 0x1F) * 2;
    const uint32_t year = (date >> 9) + 1980, month = (date >> 5) & 0x0F, day = date & 0x1F;

    // A seconds field of 30 or 31 gives 60 or 62, becomes 59, and is stored again as 29, which
    // reads back as 58.
    const uint32_t cHour = std::min(hour, 23u), cMinute = std::min(minute, 59u), cSeconds = std::min(seconds, 59u);
    // The year field reaches 2107, so the upper bound matters. A zero stamp has month 0 and day 0
    // and comes out as 0x00210000, 1 January 1980.
    const uint32_t cYear = std::clamp(year, 1980u, 2099u), cMonth = std::clamp(month, 1u, 12u),
                   cDay = std::clamp(day, 1u, 31u);
    if (cHour == hour && cMinute == minute && cSeconds == seconds && cYear == year && cMonth == month && cDay == day)
        return stamp;
    const uint32_t newTime = cHour << 11 | cMinute << 5 | cSeconds / 2;
    const uint32_t newDate = (cYear - 1980) << 9 | cMonth << 5 | cDay;
    return newDate << 16 | newTime;
}

bool TimeStampHasValidDay(uint32_t stamp) {
    static constexpr uint8_t kDaysInMonth[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const uint32_t date = stamp >> 16;
    const uint32_t year = (date >> 9) + 1980, month = (date >> 5) & 0x0F, day = date & 0x1F;
    // Must come before the table lookup: the month field can hold up to 15, past the table's last
    // index of 12.
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 31 April passes ClampTimeStamp unchanged but fails here against 30; 29 February passes in
    // 2024 and fails in 2023.
    const uint32_t limit = month == 2 && !leap ? 28 : kDaysInMonth[month];
    return day <= limit;
}
