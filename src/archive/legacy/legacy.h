// The decoder of the older ZIP methods: 1 (shrunk), 2 to 5 (reduced with
// factor 1 to 4) and 6 (imploded). Back references read the recent output
// through a sliding window over the target stream.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/stream.h"

class TZipCryptoDecoder;

// Called with the percentage done; setting abort stops the member.
using TLegacyProgress = std::function<void(uint8_t percent, bool& abort)>;

class TLegacyDecoder {
public:
    // source: the archive's stream at the member's data; crypto: null for an
    // unencrypted member. Neither is owned.
    TLegacyDecoder(TStream& source, TZipCryptoDecoder* crypto, TStream& target);
    ~TLegacyDecoder();
    TLegacyDecoder(const TLegacyDecoder&) = delete;
    TLegacyDecoder& operator=(const TLegacyDecoder&) = delete;

    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint8_t Method = 0;
    // The member's general-purpose flags, which tell how it was imploded.
    uint16_t Flags = 0;
    TLegacyProgress OnProgress;

    // Expand the member; returns the CRC-32 of everything written.
    uint32_t DecodeLegacy();

private:
    TStream& source_;
    TZipCryptoDecoder* crypto_;
    TStream& target_;
};
