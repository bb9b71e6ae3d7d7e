// Reading the ZIP records field by field.
#include "archive/format/zip_records.h"

#include <algorithm>
#include <vector>

uint32_t EndRecordSignature() {
    // Kept as two halves joined through a volatile, so the compiler cannot
    // fold them back into one 32-bit constant in the code.
    static volatile uint16_t high = 0x0605;
    return static_cast<uint32_t>(high) << 16 | 0x4B50u;
}

namespace {

// Reads a variable-length field of n bytes; false when it is cut short.
bool ReadText(TStream& stream, uint16_t n, std::string& out) {
    out.assign(n, '\0');
    return n == 0 || stream.Read(out.data(), n) == n;
}

}  // namespace

bool TZipLocalFileHeader::Read(TStream& stream) {
    uint8_t b[kLocalHeaderSize];
    if (stream.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
    Signature = GetLE32(b);
    VersionNeeded = GetLE16(b + 4);
    Flags = GetLE16(b + 6);
    Method = GetLE16(b + 8);
    Time = GetLE16(b + 10);
    Date = GetLE16(b + 12);
    Crc32 = GetLE32(b + 14);
    CompressedSize = GetLE32(b + 18);
    UncompressedSize = GetLE32(b + 22);
    NameLength = GetLE16(b + 26);
    ExtraLength = GetLE16(b + 28);
    return ReadText(stream, NameLength, Name) && ReadText(stream, ExtraLength, Extra);
}

bool TZipDirectoryFileHeader::Read(TStream& stream) {
    uint8_t b[kCentralHeaderSize];
    if (stream.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
    Signature = GetLE32(b);
    VersionMadeBy = GetLE16(b + 4);
    VersionNeeded = GetLE16(b + 6);
    Flags = GetLE16(b + 8);
    Method = GetLE16(b + 10);
    Time = GetLE16(b + 12);
    Date = GetLE16(b + 14);
    Crc32 = GetLE32(b + 16);
    CompressedSize = GetLE32(b + 20);
    UncompressedSize = GetLE32(b + 24);
    NameLength = GetLE16(b + 28);
    ExtraLength = GetLE16(b + 30);
    CommentLength = GetLE16(b + 32);
    DiskNumberStart = GetLE16(b + 34);
    InternalAttributes = GetLE16(b + 36);
    ExternalAttributes = GetLE32(b + 38);
    LocalHeaderOffset = GetLE32(b + 42);
    return ReadText(stream, NameLength, Name) && ReadText(stream, ExtraLength, Extra) &&
           ReadText(stream, CommentLength, Comment);
}

bool TZipDirectoryFileFooter::Read(TStream& stream) {
    uint8_t b[kEndRecordSize];
    if (stream.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
    Signature = GetLE32(b);
    DiskNumber = GetLE16(b + 4);
    CentralDirectoryDisk = GetLE16(b + 6);
    EntriesOnDisk = GetLE16(b + 8);
    TotalEntries = GetLE16(b + 10);
    CentralDirectorySize = GetLE32(b + 12);
    CentralDirectoryOffset = GetLE32(b + 16);
    CommentLength = GetLE16(b + 20);
    // A comment that runs past the end of the file keeps what is there.
    Comment.assign(CommentLength, '\0');
    const int32_t n = CommentLength == 0 ? 0 : stream.Read(Comment.data(), CommentLength);
    Comment.resize(static_cast<size_t>(n));
    return true;
}

int64_t ChooseEndRecord(const uint8_t* tail, size_t length) {
    if (length < static_cast<size_t>(kEndRecordSize)) return -1;
    const uint32_t signature = EndRecordSignature();
    int64_t fitting = -1;
    for (size_t at = length - kEndRecordSize + 1; at-- > 0;) {
        if (GetLE32(tail + at) != signature) continue;
        const size_t after = length - at - kEndRecordSize;
        const size_t commentLength = GetLE16(tail + at + 20);
        if (commentLength == after) return static_cast<int64_t>(at);
        if (commentLength < after && fitting < 0) fitting = static_cast<int64_t>(at);
    }
    return fitting;
}

namespace {

bool CentralHeaderAt(TStream& stream, int64_t position) {
    uint8_t b[4];
    stream.SetPosition(position);
    return stream.Position() == position && stream.Read(b, 4) == 4 && GetLE32(b) == kCentralHeaderSignature;
}

}  // namespace

int64_t DirectoryShift(TStream& stream, int64_t directoryEnd, uint64_t directorySize, uint64_t directoryOffset) {
    if (directorySize == 0 || directorySize > static_cast<uint64_t>(directoryEnd)) return 0;
    const int64_t start = directoryEnd - static_cast<int64_t>(directorySize);
    if (static_cast<uint64_t>(start) <= directoryOffset) return 0;
    if (CentralHeaderAt(stream, static_cast<int64_t>(directoryOffset)) || !CentralHeaderAt(stream, start)) return 0;
    // The program in front moved the members as well: the first member's
    // local header lies at its recorded offset plus the shift. Else the
    // recorded directory offset is simply wrong, and no shift is guessed.
    uint8_t header[kCentralHeaderSize];
    stream.SetPosition(start);
    if (stream.Read(header, kCentralHeaderSize) != kCentralHeaderSize) return 0;
    const int64_t shift = start - static_cast<int64_t>(directoryOffset);
    uint8_t local[4];
    stream.SetPosition(GetLE32(header + 42) + shift);
    if (stream.Read(local, 4) != 4 || GetLE32(local) != kLocalHeaderSignature) return 0;
    return shift;
}

namespace {

constexpr uint32_t kZip64EndSignature = 0x06064B50u;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50u;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndSize = 56;
constexpr uint16_t kZip64ExtraTag = 0x0001;
constexpr uint32_t kMarked32 = 0xFFFFFFFFu;

bool ReadZip64EndAt(TStream& stream, int64_t position, TZip64End& out) {
    uint8_t b[kZip64EndSize];
    if (position < 0) return false;
    stream.SetPosition(position);
    if (stream.Position() != position || stream.Read(b, kZip64EndSize) != kZip64EndSize) return false;
    if (GetLE32(b) != kZip64EndSignature) return false;
    out.Position = position;
    out.TotalEntries = GetLE64(b + 32);
    out.CentralDirectorySize = GetLE64(b + 40);
    out.CentralDirectoryOffset = GetLE64(b + 48);
    return true;
}

}  // namespace

bool ReadZip64End(TStream& stream, int64_t endPosition, TZip64End& out) {
    const int64_t locator = endPosition - kZip64LocatorSize;
    if (locator < 0) return false;
    uint8_t b[kZip64LocatorSize];
    stream.SetPosition(locator);
    if (stream.Read(b, kZip64LocatorSize) != kZip64LocatorSize || GetLE32(b) != kZip64LocatorSignature) return false;
    const uint64_t recorded = GetLE64(b + 8);
    if (recorded < static_cast<uint64_t>(locator) && ReadZip64EndAt(stream, static_cast<int64_t>(recorded), out))
        return true;
    return ReadZip64EndAt(stream, locator - kZip64EndSize, out);
}

void ApplyZip64End(const TZip64End& zip64, uint32_t& centralSize, uint32_t& centralOffset, uint16_t& totalEntries) {
    if (centralSize == 0xFFFFFFFFu && zip64.CentralDirectorySize < 0xFFFFFFFFu)
        centralSize = static_cast<uint32_t>(zip64.CentralDirectorySize);
    if (centralOffset == 0xFFFFFFFFu && zip64.CentralDirectoryOffset < 0xFFFFFFFFu)
        centralOffset = static_cast<uint32_t>(zip64.CentralDirectoryOffset);
    if (totalEntries == 0xFFFF && zip64.TotalEntries < 0xFFFF) totalEntries = static_cast<uint16_t>(zip64.TotalEntries);
}

void ApplyZip64Extra(const std::string& extra, uint32_t& uncompressed, uint32_t& compressed, uint32_t* offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t tag = GetLE16(p + at);
        const size_t size = GetLE16(p + at + 2);
        const size_t end = std::min(at + 4 + size, extra.size());
        if (tag == kZip64ExtraTag) {
            size_t field = at + 4;
            for (uint32_t* value : {&uncompressed, &compressed, offset}) {
                if (value == nullptr || *value != kMarked32) continue;
                if (field + 8 > end) break;
                const uint64_t wide = GetLE64(p + field);
                field += 8;
                if (wide < kMarked32) *value = static_cast<uint32_t>(wide);
            }
            return;
        }
        at += 4 + size;
    }
}
