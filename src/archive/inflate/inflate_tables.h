// The constants that Deflate and Deflate64 fix: length and distance bases with
// their extra-bit counts, the order of the code-length code lengths, and the
// sizes of the output window of each mode. Data only; the decoder reads them.
#pragma once

#include <cstdint>

// Length codes 257 to 285. Code 285 carries the Deflate64 meaning here (base 3
// and 16 extra bits, lengths 3 to 65538); in Deflate mode it means 258 with no
// extra bits, which the decoder applies itself.
inline constexpr uint16_t kLengthBase[29] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3,
};

// Extra bits of codes 257 to 287; 286 and 287 exist only in the fixed code and
// are rejected before their count is used.
inline constexpr uint8_t kLengthExtraBits[31] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99,
};

inline constexpr int kFirstLengthSymbol = 257;
inline constexpr int kEndOfBlockSymbol = 256;
inline constexpr int kLastLengthSymbol = 285;
// Length code 285 in Deflate mode.
inline constexpr uint32_t kDeflateLongestMatch = 258;

// Distance codes 0 to 29 of Deflate; Deflate64 adds 30 and 31 (distances up
// to 65536).
inline constexpr uint32_t kDistanceBase[32] = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,    49,    65,    97,    129,   193,
    257,  385,  513,  769,  1025, 1537,  2049,  3073,  4097,  6145,  8193,  12289, 16385, 24577, 32769, 49153,
};
inline constexpr uint8_t kDistanceExtraBits[32] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
};

inline constexpr int kLastDeflateDistanceSymbol = 29;
inline constexpr int kLastDeflate64DistanceSymbol = 31;

// The order in which a dynamic block header lists the code-length code lengths.
inline constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Alphabets and code lengths.
inline constexpr int kCodeLengthAlphabet = 19;
inline constexpr int kMaxCodeLengthCodeLength = 7;
inline constexpr int kMaxCodeLength = 15;
inline constexpr int kFixedLiteralAlphabet = 288;
inline constexpr int kFixedDistanceAlphabet = 32;
inline constexpr int kMaxLiteralCodes = 286;       // HLIT limit
inline constexpr int kMaxDeflateDistanceCodes = 30;
inline constexpr int kMaxDeflate64DistanceCodes = 32;
inline constexpr int kMaxCodeLengthCount = 318;    // HLIT + HDIST at their 5-bit maximum

// The output window: write point W, reserve R for the longest match, and the
// slide that moves 32768 bytes out at a time.
inline constexpr uint32_t kDeflateWritePoint = 65536;
inline constexpr uint32_t kDeflateReserve = 258;
inline constexpr uint32_t kDeflate64WritePoint = 98304;
inline constexpr uint32_t kDeflate64Reserve = 65538;
inline constexpr uint32_t kSlideSize = 32768;
inline constexpr uint32_t kDeflateMaxDistance = 32768;
// Stored data moves from the bit input to the window in pieces of this size.
inline constexpr int32_t kStoredPiece = 16384;
inline constexpr uint32_t kDeflate64MaxDistance = 65536;

// The low n bits set, n from 0 to 32.
inline constexpr uint32_t LowBits(unsigned n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }
