// THuffmanDecodeTree: the single-level decode table of one canonical Huffman
// code of Deflate (RFC 1951 section 3.2.2). Every code is resolved by one
// lookup of the next LookupBitLength input bits. It judges a set of code
// lengths (CodeSpace) but raises no data error itself; the block routines
// decide what a defective set means.
#pragma once

#include <cstdint>
#include <memory>

// How a set of code lengths fills the code space.
enum class TCodeSpace {
    Empty,            // no symbol has a code
    Complete,         // a full prefix code
    SingleBitCode,    // one code of length 1, half the space unused
    Incomplete,       // any other set that leaves codes unused
    OverSubscribed,   // more codes than a prefix code can hold
};

class THuffmanDecodeTree {
public:
    THuffmanDecodeTree(int alphabetSize, int maxCodeLength);

    // Judge count code lengths beginning at start; maxCodeLength bounds them.
    static TCodeSpace CodeSpace(const uint8_t* lengths, int start, int count, int maxCodeLength);

    // Build the table for the count symbols whose lengths begin at start. A
    // symbol i at or above extraOffset gets extraBits[i - extraOffset] extra
    // bits (extraBits may be null when no symbol reaches extraOffset). The
    // lengths must not over-subscribe the code space.
    void Build(const uint8_t* lengths, int start, int count, const uint8_t* extraBits, int extraOffset);

    // The entry of an index below 2 to the power LookupBitLength.
    uint32_t Decode(uint32_t index) const;
    int LookupBitLength() const { return lookupBitLength_; }
    // The whole table, 2 to the power LookupBitLength entries.
    const uint32_t* Table() const { return table_.get(); }
    // The same table with 16-bit entries for the decoder's fast path: the
    // symbol shifted left by 6 plus the code length, so an entry is its own
    // shift count; kUnassignedFastEntry where no code reaches. Half the
    // footprint keeps more of it in the processor's first-level cache.
    const uint16_t* FastTable() const { return fastTable_.get(); }
    static constexpr uint16_t kUnassignedFastEntry = 0xFFFF;
    static constexpr uint32_t FastSymbol(uint32_t entry) { return entry >> 6; }
    static constexpr uint32_t FastCodeLength(uint32_t entry) { return entry & 63; }

private:
    int alphabetSize_;
    int maxCodeLength_;
    int lookupBitLength_ = 0;
    size_t capacity_ = 0;
    std::unique_ptr<uint32_t[]> table_;
    std::unique_ptr<uint16_t[]> fastTable_;
};
