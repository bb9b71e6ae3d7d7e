// Finding and checking the integrity record. The first record in the file
// is the packer's: the stub comes before it and holds no record followed by
// a local header, and the archive's members after it are encrypted.
#include "archive/format/integrity_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/format/crc32.h"
#include "platform/little_endian.h"

namespace {

// Kept apart from the record's layout below, so that the stub's own bytes
// hold the magic only as data, never as a record followed by a local header.
constexpr uint8_t kMagic[] = {'Q', 'R', 'V', 'I', 'S', 'U', 'M', '1'};
constexpr int kMagicSize = sizeof kMagic;
constexpr uint8_t kLocalHeaderSignature[4] = {'P', 'K', 3, 4};
constexpr int kEndRecordSize = 22;
// One buffer serves the search and the check. A quarter megabyte reads as
// fast as larger pieces, and it stays below the size from which the Windows
// heap gives each block fresh pages of its own: under Wine the first touch
// of each fresh page is dear, and two buffers of a megabyte cost start-up
// tens of milliseconds before any byte was read, small installer or large.
constexpr int32_t kChunk = 1 << 18;

// Reads up to count bytes at position; returns how many came.
int32_t ReadAt(TStream& file, int64_t position, uint8_t* buffer, int32_t count) {
    file.SetPosition(position);
    int32_t total = 0;
    while (total < count) {
        const int32_t n = file.Read(buffer + total, count - total);
        if (n <= 0) break;
        total += n;
    }
    return total;
}

// The position of the first record followed by a local header, or of a
// record the file ends within; -1 when there is none.
int64_t FindRecord(TStream& file, int64_t size, std::vector<uint8_t>& buffer) {
    int64_t base = 0;
    while (base < size) {
        const int32_t held = ReadAt(file, base, buffer.data(), kChunk);
        if (held < kMagicSize) return -1;
        const uint8_t* end = buffer.data() + held;
        // The first byte by memchr, the fastest search the library has, then
        // the rest of the magic.
        for (const uint8_t* at = buffer.data();; ++at) {
            at = static_cast<const uint8_t*>(std::memchr(at, kMagic[0], static_cast<size_t>(end - at)));
            if (!at || end - at < kMagicSize) break;
            if (std::memcmp(at, kMagic, kMagicSize) != 0) continue;
            const int64_t position = base + (at - buffer.data());
            uint8_t head[kIntegrityRecordSize + 4];
            const int32_t n = ReadAt(file, position, head, sizeof head);
            if (n < static_cast<int32_t>(sizeof head)) return position;
            if (std::memcmp(head + kIntegrityRecordSize, kLocalHeaderSignature, 4) == 0) return position;
        }
        if (held < kChunk) return -1;
        // The next chunk overlaps this one by a magic less one byte.
        base += held - (kMagicSize - 1);
    }
    return -1;
}

}  // namespace

std::array<uint8_t, kIntegrityRecordSize> IntegrityRecord(uint64_t archiveLength, uint32_t crc) {
    std::array<uint8_t, kIntegrityRecordSize> record{};
    std::memcpy(record.data(), kMagic, kMagicSize);
    for (int i = 0; i < 8; ++i) record[8 + i] = static_cast<uint8_t>(archiveLength >> (8 * i));
    for (int i = 0; i < 4; ++i) record[16 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return record;
}

TIntegrity CheckIntegrity(TStream& file) {
    const int64_t size = file.Size();
    std::vector<uint8_t> buffer(kChunk);
    const int64_t position = FindRecord(file, size, buffer);
    if (position < 0) return TIntegrity::NoRecord;

    uint8_t record[kIntegrityRecordSize];
    if (ReadAt(file, position, record, kIntegrityRecordSize) < kIntegrityRecordSize) return TIntegrity::Damaged;
    TFieldCursor fields(record);
    const uint64_t length = fields.Skip(8).U64();  // past the record's mark
    const uint32_t expected = fields.U32();
    const int64_t start = position + kIntegrityRecordSize;
    if (length < kEndRecordSize || length > static_cast<uint64_t>(size - start)) return TIntegrity::Damaged;

    file.SetPosition(start);
    uint32_t crc = kCrc32Start;
    for (uint64_t left = length; left > 0;) {
        const auto want = static_cast<int32_t>(std::min<uint64_t>(left, kChunk));
        const int32_t n = file.Read(buffer.data(), want);
        if (n <= 0) return TIntegrity::Damaged;
        crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(n));
        left -= static_cast<uint64_t>(n);
    }
    return ~crc == expected ? TIntegrity::Intact : TIntegrity::Damaged;
}
