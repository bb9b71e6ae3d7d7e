// Little-endian fields out of a byte buffer, as ZIP records, Windows
// executables and bitmap files lay them out, whatever the machine's order.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t GetLE64(const uint8_t* p) { return GetLE32(p) | static_cast<uint64_t>(GetLE32(p + 4)) << 32; }

// Reads the fixed part of a record field by field, in the order the record
// lays its fields out. A record's reader then names each field once, in file
// order, and holds no byte offsets of its own.
class TFieldCursor {
public:
    explicit TFieldCursor(const uint8_t* bytes) : at_(bytes) {}

    uint16_t U16() { return Take<uint16_t>(GetLE16(at_), 2); }
    uint32_t U32() { return Take<uint32_t>(GetLE32(at_), 4); }
    uint64_t U64() { return Take<uint64_t>(GetLE64(at_), 8); }
    // Passes over fields the reader has no use for.
    TFieldCursor& Skip(size_t bytes) {
        at_ += bytes;
        return *this;
    }

private:
    template <typename T>
    T Take(T value, size_t width) {
        at_ += width;
        return value;
    }

    const uint8_t* at_;
};
