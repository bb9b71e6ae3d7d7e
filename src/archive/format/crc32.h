// The ZIP CRC-32: reflected polynomial 0xEDB88320. A checksum run starts the
// register at 0xFFFFFFFF and ends with its complement; the bare byte update
// (no inversion) also drives the key update of the traditional decryption.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// The 256-entry table of the byte update.
extern const uint32_t* const ZipCrc32Table;

// crc(c, b) of the byte update: no inversion before or after.
inline uint32_t Crc32UpdateByte(uint32_t crc, uint8_t b) {
    return ZipCrc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// The register after feeding count bytes; the same result as Crc32UpdateByte
// over each byte, computed several bytes at a time.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t count);

// The finished CRC-32 of a buffer.
inline uint32_t Crc32Of(const void* data, size_t count) {
    return ~Crc32Update(kCrc32Start, data, count);
}
