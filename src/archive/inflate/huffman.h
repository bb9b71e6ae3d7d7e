// THuffmanDecodeTree: the decode table of one canonical Huffman code of
// Deflate (RFC 1951 section 3.2.2). A main part indexed by the next kMainBits
// input bits resolves every code of up to that many bits in one lookup; the
// entry of the beginning of a longer code points to a sub-table indexed by
// the bits after it. Entries carry what a symbol means (literal byte, length
// or distance base with its extra bits), so both the step-by-step decoder and
// the fast path take a symbol in one lookup, two for a long code.
// It judges a set of code lengths (CodeSpace) but raises no data error
// itself; the block routines decide what a defective set means.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/inflate/inflate_tables.h"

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
    // What the symbols of a code mean.
    enum class TAlphabet { CodeLengths, Deflate, Deflate64, DeflateDistance, Deflate64Distance };

    // A tree for codes of at most alphabetSize symbols of the alphabet.
    THuffmanDecodeTree(TAlphabet alphabet, int alphabetSize);

    // Judge count code lengths beginning at start; maxCodeLength bounds them.
    static TCodeSpace CodeSpace(const uint8_t* lengths, int start, int count, int maxCodeLength);

    // Build the table for the count symbols whose lengths begin at start. The
    // lengths must not over-subscribe the code space.
    void Build(const uint8_t* lengths, int start, int count);

    // An entry holds in bits 0 to 4 the bits its symbol takes, code and extra
    // bits together (in a pointer to a sub-table: the sub-table's index
    // width), in bits 8 to 11 the length of its code (in a pointer: the main
    // part's width), one of the flags below, and in bits 16 to 31 its value:
    // the literal byte, the length or distance base, the code-length symbol, or
    // where the sub-table starts. An entry without flags is a length, a
    // distance or a code-length symbol.
    static constexpr uint32_t kLiteral = 0x1000;
    static constexpr uint32_t kEndOfBlock = 0x2000;
    static constexpr uint32_t kSubTable = 0x4000;
    // No code, or a symbol no valid stream holds: lengths above 285,
    // distances beyond the mode's last. It takes no bits.
    static constexpr uint32_t kStop = 0x8000;
    static constexpr uint32_t EntryBits(uint32_t entry) { return entry & 31; }
    static constexpr uint32_t EntryCodeLength(uint32_t entry) { return (entry >> 8) & 15; }
    static constexpr uint32_t EntryValue(uint32_t entry) { return entry >> 16; }
    // The value of a length or distance entry with its extra bits, from the
    // input bits that begin with the entry's code.
    static constexpr uint32_t EntryValueWithExtra(uint32_t entry, uint32_t bits) {
        // EntryBits is below 32.
        return EntryValueWithExtraBits(entry, bits & ((1u << EntryBits(entry)) - 1));
    }
    // The same from those bits alone: the entry's code and extra bits, with
    // the bits above them clear. Such an entry has no literal flag, so bits 8
    // to 12 are its code length, and shifts by it need no mask.
    static constexpr uint32_t EntryValueWithExtraBits(uint32_t entry, uint32_t codeAndExtra) {
        return EntryValue(entry) + (codeAndExtra >> ((entry >> 8) & 31));
    }

    // The main part's width: codes of up to this many bits take one lookup.
    // Distance codes are fewer and seldom long; their narrower main part is
    // quicker to build. The code-length code is never longer than 7 bits.
    static constexpr int kMainBits = 11;
    static constexpr int kDistanceMainBits = 8;

    // The whole table: the main part, 2 to the power kMainBits entries (for
    // distances kDistanceMainBits, for the code-length code 7), then the
    // sub-tables.
    const uint32_t* Table() const { return table_.get(); }
    // The longest code's length; 0 when no symbol has a code.
    int LookupBitLength() const { return longest_; }
    // How many codes are 8 bits long. Already-compressed data gives nearly
    // every literal such a code, and the decoder has a loop for that.
    int ByteCodeCount() const { return byteCodes_; }

    // The entry of the code at the start of bits, which hold at least
    // LookupBitLength of the next input bits.
    uint32_t Lookup(uint32_t bits) const {
        uint32_t entry = table_[bits & LowBits(static_cast<unsigned>(mainBits_))];
        if (entry & kSubTable)
            entry = table_[EntryValue(entry) + ((bits >> mainBits_) & LowBits(EntryBits(entry)))];
        return entry;
    }

private:
    TAlphabet alphabet_;
    const uint32_t* entriesWithoutLength_;  // one per symbol of the alphabet
    int alphabetSize_;
    int mainBits_ = 0;
    int longest_ = 0;
    int byteCodes_ = 0;
    std::unique_ptr<uint32_t[]> table_;
};
