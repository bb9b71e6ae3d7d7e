// The compression methods both archive faces decode, as one table, and the
// one dispatch from a member's method to its decoder. A face hands in the
// member's data as a stream (already decrypted) and a stream for the
// output; how the bytes come in and go out, and what is done with a
// failure, is the face's. Stored data has no decoder: each face copies it
// its own way.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/legacy/legacy.h"
#include "platform/stream.h"

enum class TDecoderKind { Stored, Legacy, Inflate, Deflate64, Lzma };

struct TMethodRow {
    uint16_t method;
    TDecoderKind kind;
    // The highest "version needed to extract" read for it: 4.5, which tools
    // record for a member with Zip64 fields; LZMA members ask for 6.3, the
    // version that brought the method. What a higher version asks for
    // (strong encryption, newer methods) is not read.
    uint8_t maxVersionNeeded;
    // The reduced methods hand on their output in half windows.
    bool halfWindows;
};

// The row of a method, or null when neither face decodes it: every such
// member fails before any of its data is read.
const TMethodRow* FindMethod(uint16_t method);
inline bool HasDecoder(uint16_t method) { return FindMethod(method) != nullptr; }

// What a decoder needs to know of the member besides its bytes.
struct TMemberCoding {
    uint16_t Flags = 0;             // general-purpose flags: implode's shape, LZMA's end marker
    uint64_t CompressedSize = 0;    // the data's bytes, behind any encryption header
    uint64_t UncompressedSize = 0;  // as the directory declares it
    // Inflate and LZMA: the percentage of the compressed bytes read; may
    // raise EAbortProgress to stop the run.
    std::function<void(int percent)> OnReadProgress;
    // The legacy methods: the percentage of the output written.
    TLegacyProgress OnLegacyProgress;
};

// Decodes a member of a compressed method (not stored) from source into
// target; returns the CRC-32 of what was written, 0 when a progress hook
// stopped the run. Each decoder raises its own error for defective data.
uint32_t DecodeMethod(const TMethodRow& row, TStream& source, TStream& target, const TMemberCoding& coding);
