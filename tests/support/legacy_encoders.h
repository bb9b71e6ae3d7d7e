// Encoders for the older ZIP methods, for tests only: no tool in use today
// writes shrunk, reduced or imploded members. They follow the ZIP application
// note's descriptions and favour control over ratio: the caller chooses where
// partial clears fall, which factor or flags are used, and whether matches may
// reach before the first byte (where the decoder sees zeros).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/test_support.h"

// Bits packed lowest first, as all three methods store them.
class LegacyBitWriter {
public:
    void Put(uint32_t value, int bits);
    // The bytes so far, the last one padded with zero bits.
    Bytes Finish() const;

private:
    Bytes bytes_;
    int used_ = 8;  // bits used of the last byte
};

struct ShrinkOptions {
    // Send a partial clear once this many input bytes have been coded (at the
    // next code that stands for a single byte), one per entry, ascending.
    std::vector<size_t> clearAfter;
    // Send a partial clear whenever the table is full (at the next code that
    // stands for a single byte).
    bool clearWhenFull = false;
};

// Method 1. Code sizes grow through the control code as codes need them.
Bytes Shrink(const Bytes& data, const ShrinkOptions& options = {});

// Methods 2 to 5: factor 1 to 4.
Bytes Reduce(const Bytes& data, int factor, bool matchBeforeStart = false);

struct ImplodeOptions {
    bool largeDictionary = false;  // 8 KiB window, 7 low distance bits
    bool literalTree = false;      // three trees, minimum match 3
    bool matchBeforeStart = false;
};

// Method 6 with the flags given (general-purpose bits 1 and 2).
Bytes Implode(const Bytes& data, const ImplodeOptions& options);

// Repetitive text of the given size from a small vocabulary, the same for the
// same seed: enough repeats for long matches and full tables.
Bytes LegacySampleText(size_t size, uint32_t seed);
