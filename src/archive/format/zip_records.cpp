// Reading the ZIP records field by field.
#include "archive/format/zip_records.h"

#include <algorithm>
#include <vector>

#include "platform/little_endian.h"

// Decodes the fixed part of each ZIP record from raw bytes, then takes the variable-length fields
// that follow it from the stream. The lengths come out of the fixed part, so that part is decoded
// first. A successful read means only that the bytes were there; whether the signature fits is
// left to the caller's IsValid. Sizes and offsets stay as their 32-bit values until
// ApplyZip64Extra replaces the marked ones, and FindDataDescriptor searches for where a member's
// data ends.
uint32_t EndRecordSignature() {
    // Kept as two halves joined through a volatile, so the compiler cannot
    // fold them back into one 32-bit constant in the code.
    static volatile uint16_t high = 0x0605;
    // The shift binds before the or: 0x0605 moved up 16 bits and joined with 0x4B50 gives
    // 0x06054B50.
    return static_cast<uint32_t>(high) << 16 | 0x4B50u;
}

namespace {

// Reads a variable-length field of n bytes; false when it is cut short.
bool ReadText(TStream& stream, uint16_t n, std::string& out) {
    out.assign(n, '\0');
    // A zero length succeeds without touching the stream, so an absent field at the very end of
    // the file does not count as cut short.
    return n == 0 || stream.Read(out.data(), n) == n;
}

}  // namespace

// The cursor must stand at the version needed: right after the signature in a local header, two
// bytes later in a central one. These calls take 26 bytes in disk order, so reordering them shifts
// every later field.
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

// Leaves Comment alone, so it can be tried at any position that has 22 bytes behind it, as
// ChooseEndRecord does.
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

namespace {

constexpr uint16_t kZip64ExtraTag = 0x0001;
constexpr uint32_t kMarked32 = 0xFFFFFFFFu;

}  // namespace

void ApplyZip64Extra(const std::string& extra, uint64_t& uncompressed, uint64_t& compressed, uint64_t* offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        TFieldCursor block(p + at);
        const uint16_t tag = block.U16();
        const size_t size = block.U16();
        // A block that claims more bytes than the field holds is cut at the field's end.
        const size_t end = std::min(at + 4 + size, extra.size());
        if (tag == kZip64ExtraTag) {
            // The values stand one after another, only for the marked fields.
            size_t field = at + 4;
            for (uint64_t* value : {&uncompressed, &compressed, offset}) {
                // An unmarked field takes no bytes from the block. With uncompressed size and
                // offset marked but compressed size 500, the first 8 bytes are the uncompressed
                // size and the next 8 the offset.
                if (value == nullptr || *value != kMarked32) continue;
                // When the block runs out, the remaining fields keep their all-ones mark.
                if (field + 8 > end) break;
                *value = block.U64();
                field += 8;
            }
            return;
        }
        at += 4 + size;
    }
}

bool FindDataDescriptor(TStream& stream, int64_t dataStart, TZipDataDescriptor& descriptor) {
    // Read in blocks that overlap by a whole descriptor (signature, CRC and
    // two 8-byte sizes), so that none is cut at a block's end.
    constexpr int32_t kLongest = 4 + 4 + 8 + 8;
    constexpr int32_t kBlock = 65536;
    std::vector<uint8_t> block(kBlock);
    // Each step advances 65536 - 24 = 65512 bytes, so a descriptor starting at 65513 in one block
    // is seen whole at 1 in the next.
    for (int64_t base = dataStart;; base += kBlock - kLongest) {
        stream.SetPosition(base);
        if (stream.Position() != base) return false;
        const int32_t n = stream.Read(block.data(), kBlock);
        for (int32_t at = 0; at + 16 <= n; ++at) {
            TFieldCursor f(block.data() + at);
            if (f.U32() != kSpanMarker) continue;
            // Compressed data can contain the marker bytes by chance, so a candidate counts only
            // if its stored size equals this distance: with data at 100 and a marker at 150, it
            // must say 50.
            const auto distance = static_cast<uint64_t>(base + at - dataStart);
            // Written for rejected candidates too, so the descriptor means something only when the
            // function returns true.
            descriptor.Crc32 = f.U32();
            if (f.U32() == distance) {
                descriptor.CompressedSize = distance;
                descriptor.UncompressedSize = f.U32();
                stream.SetPosition(base + at + 16);
                return true;
            }
            if (at + kLongest <= n && TFieldCursor(block.data() + at + 8).U64() == distance) {
                descriptor.CompressedSize = distance;
                descriptor.UncompressedSize = TFieldCursor(block.data() + at + 16).U64();
                stream.SetPosition(base + at + kLongest);
                return true;
            }
        }
        // A short block was the last one, and its positions have all been tried.
        if (n < kBlock) return false;
    }
}
