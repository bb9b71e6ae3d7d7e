// Reading the ZIP records field by field.
#include "archive/format/zip_records.h"

#include <algorithm>
#include <vector>

#include "platform/little_endian.h"

uint32_t EndRecordSignature() {
    // Kept as two halves joined through a volatile, so the compiler cannot
    // fold them back into one 32-bit constant in the code.
    static volatile uint16_t high = 0x0605;
    return static_cast<uint32_t>(high) << 16 | 0x4B50u;
}

bool HasDecoder(uint16_t method) {
    return method <= kMethodImploded || method == kMethodDeflated || method == kMethodDeflate64 || method == kMethodLzma;
}

namespace {

// Reads a variable-length field of n bytes; false when it is cut short.
bool ReadText(TStream& stream, uint16_t n, std::string& out) {
    out.assign(n, '\0');
    return n == 0 || stream.Read(out.data(), n) == n;
}

}  // namespace

void TZipFileHeader::ReadSharedFields(TFieldCursor& f) {
    VersionNeeded = f.U16();
    Flags = f.U16();
    Method = f.U16();
    Time = f.U16();
    Date = f.U16();
    Crc32 = f.U32();
    CompressedSize = f.U32();
    UncompressedSize = f.U32();
    NameLength = f.U16();
    ExtraLength = f.U16();
}

void TZipLocalFileHeader::ReadFixed(const uint8_t* bytes) {
    TFieldCursor f(bytes);
    Signature = f.U32();
    ReadSharedFields(f);
}

bool TZipLocalFileHeader::Read(TStream& stream) {
    uint8_t b[kLocalHeaderSize];
    if (stream.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
    ReadFixed(b);
    return ReadText(stream, NameLength, Name) && ReadText(stream, ExtraLength, Extra);
}

void TZipDirectoryFileHeader::ReadFixed(const uint8_t* bytes) {
    TFieldCursor f(bytes);
    Signature = f.U32();
    VersionMadeBy = f.U16();
    ReadSharedFields(f);
    CommentLength = f.U16();
    DiskNumberStart = f.U16();
    InternalAttributes = f.U16();
    ExternalAttributes = f.U32();
    LocalHeaderOffset = f.U32();
}

bool TZipDirectoryFileHeader::Read(TStream& stream) {
    uint8_t b[kCentralHeaderSize];
    if (stream.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
    ReadFixed(b);
    return ReadText(stream, NameLength, Name) && ReadText(stream, ExtraLength, Extra) &&
           ReadText(stream, CommentLength, Comment);
}

void TZipDirectoryFileFooter::ReadFixed(const uint8_t* bytes) {
    TFieldCursor f(bytes);
    Signature = f.U32();
    DiskNumber = f.U16();
    CentralDirectoryDisk = f.U16();
    EntriesOnDisk = f.U16();
    TotalEntries = f.U16();
    CentralDirectorySize = f.U32();
    CentralDirectoryOffset = f.U32();
    CommentLength = f.U16();
}

bool TZipDirectoryFileFooter::Read(TStream& stream) {
    uint8_t b[kEndRecordSize];
    if (stream.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
    ReadFixed(b);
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
        TZipDirectoryFileFooter record;
        record.ReadFixed(tail + at);
        if (record.Signature != signature) continue;
        const size_t after = length - at - kEndRecordSize;
        const size_t commentLength = record.CommentLength;
        if (commentLength == after) return static_cast<int64_t>(at);
        if (commentLength < after && fitting < 0) fitting = static_cast<int64_t>(at);
    }
    return fitting;
}

namespace {

bool CentralHeaderAt(TStream& stream, int64_t position) {
    uint8_t b[4];
    stream.SetPosition(position);
    return stream.Position() == position && stream.Read(b, 4) == 4 && TFieldCursor(b).U32() == kCentralHeaderSignature;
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
    TZipDirectoryFileHeader first;
    stream.SetPosition(start);
    if (!first.Read(stream)) return 0;
    const int64_t shift = start - static_cast<int64_t>(directoryOffset);
    uint8_t local[4];
    stream.SetPosition(first.LocalHeaderOffset + shift);
    if (stream.Read(local, 4) != 4 || TFieldCursor(local).U32() != kLocalHeaderSignature) return 0;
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
    TFieldCursor f(b);
    if (f.U32() != kZip64EndSignature) return false;
    // Record size, versions made by and needed, this disk, directory's disk,
    // entries on this disk.
    f.Skip(8 + 2 + 2 + 4 + 4 + 8);
    out.Position = position;
    out.TotalEntries = f.U64();
    out.CentralDirectorySize = f.U64();
    out.CentralDirectoryOffset = f.U64();
    return true;
}

}  // namespace

bool ReadZip64End(TStream& stream, int64_t endPosition, TZip64End& out) {
    const int64_t locator = endPosition - kZip64LocatorSize;
    if (locator < 0) return false;
    uint8_t b[kZip64LocatorSize];
    stream.SetPosition(locator);
    if (stream.Read(b, kZip64LocatorSize) != kZip64LocatorSize) return false;
    TFieldCursor f(b);
    if (f.U32() != kZip64LocatorSignature) return false;
    const uint64_t recorded = f.Skip(4).U64();  // past the record's disk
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

void ApplyZip64Extra(const std::string& extra, uint64_t& uncompressed, uint64_t& compressed, uint64_t* offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        TFieldCursor block(p + at);
        const uint16_t tag = block.U16();
        const size_t size = block.U16();
        const size_t end = std::min(at + 4 + size, extra.size());
        if (tag == kZip64ExtraTag) {
            // The values stand one after another, only for the marked fields.
            size_t field = at + 4;
            for (uint64_t* value : {&uncompressed, &compressed, offset}) {
                if (value == nullptr || *value != kMarked32) continue;
                if (field + 8 > end) break;
                *value = block.U64();
                field += 8;
            }
            return;
        }
        at += 4 + size;
    }
}
