// Reading the archive directory: end record, Zip64 end record, the
// directory's place and its entries.
#include "archive/format/zip_directory.h"

#include <algorithm>
#include <vector>

#include "platform/little_endian.h"

namespace {

// The end record lies in the last bytes that can hold it with the longest comment.
constexpr int64_t kEndSearchSpan = 65535 + kEndRecordSize;

constexpr uint32_t kZip64EndSignature = 0x06064B50u;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50u;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndSize = 56;
constexpr uint16_t kMarked16 = 0xFFFF;
constexpr uint32_t kMarked32 = 0xFFFFFFFFu;

// The Zip64 end record's fields from "this disk" on.
struct TZip64End {
    int64_t Position = -1;
    uint32_t ThisDisk = 0;
    uint32_t DirectoryDisk = 0;
    uint64_t EntriesOnDisk = 0;
    uint64_t TotalEntries = 0;
    uint64_t DirectorySize = 0;
    uint64_t DirectoryOffset = 0;
};

bool ReadZip64EndAt(TStream& stream, int64_t position, TZip64End& out) {
    uint8_t b[kZip64EndSize];
    if (position < 0) return false;
    stream.SetPosition(position);
    if (stream.Position() != position || stream.Read(b, kZip64EndSize) != kZip64EndSize) return false;
    TFieldCursor f(b);
    if (f.U32() != kZip64EndSignature) return false;
    f.Skip(8 + 2 + 2);  // record size, versions made by and needed
    out.Position = position;
    out.ThisDisk = f.U32();
    out.DirectoryDisk = f.U32();
    out.EntriesOnDisk = f.U64();
    out.TotalEntries = f.U64();
    out.DirectorySize = f.U64();
    out.DirectoryOffset = f.U64();
    return true;
}

// The Zip64 end record of the archive whose end record lies at endPosition:
// through the locator's offset, or, for an archive whose offsets do not count
// a program in front of it, right before the locator.
bool ReadZip64End(TStream& stream, int64_t endPosition, TZip64End& out) {
    const int64_t locator = endPosition - kZip64LocatorSize;
    if (locator < 0) return false;
    uint8_t b[kZip64LocatorSize];
    stream.SetPosition(locator);
    if (stream.Position() != locator || stream.Read(b, kZip64LocatorSize) != kZip64LocatorSize) return false;
    TFieldCursor f(b);
    if (f.U32() != kZip64LocatorSignature) return false;
    const uint64_t recorded = f.Skip(4).U64();  // past the record's disk
    if (recorded < static_cast<uint64_t>(locator) && ReadZip64EndAt(stream, static_cast<int64_t>(recorded), out))
        return true;
    return ReadZip64EndAt(stream, locator - kZip64EndSize, out);
}

// The Zip64 value for a field the end record marks as all ones.
template <typename Field, typename Value>
Value Widened(Field field, Field mark, Value wide) {
    return field == mark ? wide : static_cast<Value>(field);
}

bool SignatureAt(TStream& stream, int64_t position, uint32_t signature) {
    uint8_t b[4];
    if (position < 0) return false;
    stream.SetPosition(position);
    return stream.Position() == position && stream.Read(b, 4) == 4 && TFieldCursor(b).U32() == signature;
}

}  // namespace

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

bool ReadDirectoryEnd(TStream& stream, TDirectoryEnd& end) {
    end = TDirectoryEnd{};
    const int64_t size = stream.Size();
    if (size < kEndRecordSize) return false;
    const int64_t n = std::min(kEndSearchSpan, size);
    std::vector<uint8_t> tail(static_cast<size_t>(n));
    stream.SetPosition(size - n);
    if (stream.Read(tail.data(), static_cast<int32_t>(n)) != n) return false;
    const int64_t at = ChooseEndRecord(tail.data(), tail.size());
    if (at < 0) return false;

    TZipDirectoryFileFooter& record = end.Record;
    record.ReadFixed(tail.data() + at);
    // A comment that runs past the end of the file keeps what is there.
    const size_t commentStart = static_cast<size_t>(at) + kEndRecordSize;
    record.Comment.assign(reinterpret_cast<const char*>(tail.data()) + commentStart,
                          std::min<size_t>(record.CommentLength, tail.size() - commentStart));
    end.Position = size - n + at;
    end.DirectoryEnd = end.Position;
    end.ThisDisk = record.DiskNumber;
    end.DirectoryDisk = record.CentralDirectoryDisk;
    end.EntriesOnDisk = record.EntriesOnDisk;
    end.TotalEntries = record.TotalEntries;
    end.DirectorySize = record.CentralDirectorySize;
    end.DirectoryOffset = record.CentralDirectoryOffset;

    // A Zip64 end record stands between the directory and the end record and
    // holds the values the end record marks as all ones, disk numbers too.
    TZip64End zip64;
    if (ReadZip64End(stream, end.Position, zip64)) {
        end.Zip64 = true;
        end.DirectoryEnd = zip64.Position;
        end.ThisDisk = Widened(record.DiskNumber, kMarked16, zip64.ThisDisk);
        end.DirectoryDisk = Widened(record.CentralDirectoryDisk, kMarked16, zip64.DirectoryDisk);
        end.EntriesOnDisk = Widened(record.EntriesOnDisk, kMarked16, zip64.EntriesOnDisk);
        end.TotalEntries = Widened(record.TotalEntries, kMarked16, zip64.TotalEntries);
        end.DirectorySize = Widened(record.CentralDirectorySize, kMarked32, zip64.DirectorySize);
        end.DirectoryOffset = Widened(record.CentralDirectoryOffset, kMarked32, zip64.DirectoryOffset);
    }
    return true;
}

TDirectoryPlace PlaceDirectory(TStream& stream, const TDirectoryEnd& end) {
    TDirectoryPlace place;
    // An offset past every position a file can have reads nothing.
    place.Start = static_cast<int64_t>(std::min<uint64_t>(end.DirectoryOffset, static_cast<uint64_t>(INT64_MAX)));
    if (end.DirectorySize > static_cast<uint64_t>(end.DirectoryEnd)) return place;
    const int64_t real = end.DirectoryEnd - static_cast<int64_t>(end.DirectorySize);
    if (static_cast<uint64_t>(real) == end.DirectoryOffset) {
        place.Fits = true;
        return place;
    }
    // Bytes in front of the archive only ever move it further on.
    if (static_cast<uint64_t>(real) < end.DirectoryOffset || !SignatureAt(stream, real, kCentralHeaderSignature))
        return place;
    // The program in front moved the members as well: the first one's local
    // header lies moved too. Else the recorded offset is simply wrong, and
    // no shift is guessed.
    const int64_t shift = real - static_cast<int64_t>(end.DirectoryOffset);
    TZipDirectoryFileHeader first;
    stream.SetPosition(real);
    if (!ReadDirectoryEntry(stream, 0, first) || first.LocalHeaderOffset > static_cast<uint64_t>(INT64_MAX - shift) ||
        !SignatureAt(stream, static_cast<int64_t>(first.LocalHeaderOffset) + shift, kLocalHeaderSignature))
        return place;
    place.Start = real;
    place.MemberShift = shift;
    place.Fits = true;
    return place;
}

bool ReadDirectoryEntry(TStream& stream, int64_t memberShift, TZipDirectoryFileHeader& entry) {
    if (!entry.Read(stream) || !entry.IsValid() || entry.Name.empty()) return false;
    ApplyZip64Extra(entry.Extra, entry.UncompressedSize, entry.CompressedSize, &entry.LocalHeaderOffset);
    entry.LocalHeaderOffset += static_cast<uint64_t>(memberShift);
    return true;
}

bool WalkDirectory(TStream& stream, const TDirectoryEnd& end, const TDirectoryPlace& place,
                   const std::function<void(TZipDirectoryFileHeader&& entry, int64_t headerOffset)>& take) {
    stream.SetPosition(place.Start);
    // A directory recorded at or past its own end holds nothing.
    if (stream.Position() != place.Start) return true;
    for (int64_t at = place.Start; at < end.DirectoryEnd; at = stream.Position()) {
        TZipDirectoryFileHeader entry;
        if (!ReadDirectoryEntry(stream, place.MemberShift, entry) || stream.Position() > end.DirectoryEnd)
            return false;
        take(std::move(entry), at);
    }
    return true;
}
