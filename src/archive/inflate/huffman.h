// THuffmanDecodeTree: the decode tables of one canonical Huffman code of
// Deflate (RFC 1951 section 3.2.2). The step table resolves every code by one
// lookup of the next LookupBitLength input bits. The fast table, for the
// decoder's fast path, has a main part of at most 11 bits (8 for distances) whose
// entries for longer codes point to sub-tables, and entries that carry what a
// symbol means (literal byte, length or distance base with its extra bits).
// It judges a set of code lengths (CodeSpace) but raises no data error
// itself; the block routines decide what a defective set means.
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

    // What the symbols of a code mean to the fast path; None builds no fast
    // table.
    enum class TAlphabet { None, Deflate, Deflate64, DeflateDistance, Deflate64Distance };

    // Build the tables for the count symbols whose lengths begin at start. A
    // symbol i at or above extraOffset gets extraBits[i - extraOffset] extra
    // bits (extraBits may be null when no symbol reaches extraOffset). The
    // lengths must not over-subscribe the code space.
    void Build(const uint8_t* lengths, int start, int count, const uint8_t* extraBits, int extraOffset,
               TAlphabet alphabet = TAlphabet::None);

    // The entry of an index below 2 to the power LookupBitLength.
    uint32_t Decode(uint32_t index) const;
    int LookupBitLength() const { return lookupBitLength_; }
    // The whole table, 2 to the power LookupBitLength entries.
    const uint32_t* Table() const { return table_.get(); }
    // The fast table. An entry holds in bits 0 to 3 the length of its code
    // (in a pointer to a sub-table: FastMainBits), in bits 4 to 8 the count
    // of extra bits after the code (in a pointer: the sub-table's bits), one
    // of the flags below, and in bits 16 to 31 its value: the literal byte,
    // the length or distance base, or where the sub-table starts. An entry
    // without flags is a length or a distance.
    const uint32_t* FastTable() const { return fast_.get(); }
    int FastMainBits() const { return fastMainBits_; }
    static constexpr uint32_t kFastLiteral = 0x1000;
    static constexpr uint32_t kFastEndOfBlock = 0x2000;
    static constexpr uint32_t kFastSubTable = 0x4000;
    // No code, or a symbol the fast path leaves to the step path: lengths
    // above 285, distances beyond the mode's last.
    static constexpr uint32_t kFastStop = 0x8000;
    static constexpr uint32_t FastCodeLength(uint32_t entry) { return entry & 15; }
    static constexpr uint32_t FastExtraBits(uint32_t entry) { return (entry >> 4) & 31; }
    static constexpr uint32_t FastValue(uint32_t entry) { return entry >> 16; }
    // The main part's widest: codes of up to this many bits take one lookup.
    // Distance codes are fewer and seldom that long; their narrower main
    // part is quicker to build.
    static constexpr int kFastMainBits = 11;
    static constexpr int kFastDistanceMainBits = 8;

private:
    int alphabetSize_;
    int maxCodeLength_;
    int lookupBitLength_ = 0;
    size_t capacity_ = 0;
    std::unique_ptr<uint32_t[]> table_;
    // widest: per main index, the longest code that begins with its bits.
    void BuildFast(TAlphabet alphabet, int mainBits, const uint8_t* widest);
    int fastMainBits_ = 0;
    size_t fastCapacity_ = 0;
    std::unique_ptr<uint32_t[]> fast_;
};
