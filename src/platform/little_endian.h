// Little-endian fields out of a byte buffer, as ZIP records, Windows
// executables and bitmap files lay them out, whatever the machine's order.
#pragma once

#include <cstdint>

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t GetLE64(const uint8_t* p) { return GetLE32(p) | static_cast<uint64_t>(GetLE32(p + 4)) << 32; }
