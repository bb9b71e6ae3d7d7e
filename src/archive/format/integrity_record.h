// The integrity record: 20 bytes the packer writes directly before the first
// local header of the archive it attaches to the stub, so that a download cut
// short or damaged in transit is recognised before anything is written.
//
//   offset 0   8 bytes  "QRVISUM1"
//   offset 8   8 bytes  the archive's length, little-endian
//   offset 16  4 bytes  the CRC-32 of the archive, little-endian
//
// The archive is everything from its first local header, which follows the
// record at once, to the end of its end record (comment included). The
// record covers neither itself nor the stub: a code signature applied to the
// finished installer changes the stub's header and adds its certificate after
// the archive, and both leave the archive and its CRC alone. ZIP readers pass
// by the record as they pass by the stub, since every offset they follow
// points into the archive. It sits at the front rather than in the archive
// comment because a truncated download loses the comment, and with it any
// sign that an archive was ever there.
#pragma once

#include <array>
#include <cstdint>

#include "platform/stream.h"

inline constexpr int kIntegrityRecordSize = 20;

std::array<uint8_t, kIntegrityRecordSize> IntegrityRecord(uint64_t archiveLength, uint32_t crc);

enum class TIntegrity {
    NoRecord,  // no record: an older packer or a hand-made archive
    Intact,    // the archive is all there and its CRC-32 matches
    Damaged,   // the archive is shorter than recorded, or its CRC-32 differs
};

// Looks for the record in the file, from its start, and checks the archive
// that follows it. Reads the file once at most.
TIntegrity CheckIntegrity(TStream& file);
