// The ZIP CRC-32 with eight tables, so the update takes eight bytes a step
// (the "slicing" method); table 0 is the classic byte-at-a-time table.
#include "archive/crc32.h"

#include <array>
#include <cstring>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 maps a byte to its register after eight shifts: for 128, seven shifts leave 1 and the
// eighth gives kCrc32Polynomial.
constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? kCrc32Polynomial ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    // Table k holds the effect of a byte followed by k zero bytes. Each entry looks up table 0,
    // which must therefore be complete first.
    for (uint32_t n = 0; n < 256; ++n)
        for (size_t k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    return t;
}

constexpr Tables kTables = MakeTables();

uint32_t LoadLittle32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const uint32_t* const ZipCrc32Table = kTables[0].data();

// The register is taken and returned raw, without inversion, so a run may be split over several
// calls. A count of 0 returns crc unchanged.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count >= 8) {
        const uint32_t lo = LoadLittle32(p) ^ crc;
        const uint32_t hi = LoadLittle32(p + 4);
        // The first byte has seven more after it in this step, hence table 7; the last has none,
        // hence table 0.
        crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
              kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count-- > 0) crc = Crc32UpdateByte(crc, *p++);
    return crc;
}
