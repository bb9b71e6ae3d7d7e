// Running TLegacyDecoder over bytes in memory, set up the way member
// extraction sets it up from a member's method and general-purpose flags.
#pragma once

#include <gtest/gtest.h>

#include "archive/format/crc32.h"
#include "archive/legacy/legacy.h"
#include "platform/stream.h"
#include "support/test_support.h"

inline void LoadStream(TMemoryStream& stream, const Bytes& bytes) {
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

// flags: bit 1 the 8 KiB dictionary, bit 2 the literal tree (method 6 only).
inline void SetUpLegacy(TLegacyDecoder& decoder, uint8_t method, uint32_t compressedSize, uint32_t uncompressedSize,
                        uint16_t flags) {
    decoder.CompressedSize = compressedSize;
    decoder.UncompressedSize = uncompressedSize;
    decoder.Method = method;
    decoder.Flags = flags;
}

// Decodes packed into target; returns the CRC-32 the decoder reports.
inline uint32_t RunLegacy(const Bytes& packed, uint8_t method, uint32_t uncompressedSize, uint16_t flags,
                          TMemoryStream& target, TLegacyProgress progress = {}) {
    TMemoryStream source;
    LoadStream(source, packed);
    TLegacyDecoder decoder(source, nullptr, target);
    SetUpLegacy(decoder, method, static_cast<uint32_t>(packed.size()), uncompressedSize, flags);
    decoder.OnProgress = std::move(progress);
    return decoder.DecodeLegacy();
}

// Decodes and expects exactly plain with its CRC-32.
inline void ExpectDecodes(const Bytes& packed, uint8_t method, uint16_t flags, const Bytes& plain) {
    TMemoryStream target;
    const uint32_t crc = RunLegacy(packed, method, static_cast<uint32_t>(plain.size()), flags, target);
    EXPECT_EQ(target.Bytes().size(), plain.size());
    EXPECT_TRUE(target.Bytes() == plain);
    EXPECT_EQ(crc, Crc32Of(plain.data(), plain.size()));
}
