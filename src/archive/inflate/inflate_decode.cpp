// DecodeData: the symbol loop of fixed and dynamic blocks.
//
// Each symbol is one peek, one table lookup and one discard. Most symbols go
// through a fast path that works on the input buffer and the window directly,
// with an accumulator as wide as a machine word and the trees' fast tables,
// whose entries carry the lengths and distances; it runs only where no input
// refill can fall inside a symbol, stops where a slide is due, and leaves
// every symbol it cannot take whole (defects included) to the step that
// follows the bit input's operations one by one. Both produce the same
// output, reads, writes, progress reports and errors.
#include <bit>
#include <cstring>

#include "archive/inflate/inflate_blocks.h"
#include "archive/inflate/inflate_error.h"
#include "archive/inflate/inflate_tables.h"

namespace {

bool gFastPath = true;

// The fast path's accumulator: 64 bits where registers are that wide, 32
// bits on 32-bit processors.
using TBitBuffer = std::uintptr_t;
constexpr unsigned kBitBufferBits = sizeof(TBitBuffer) * 8;
// Valid bits at least after a refill.
constexpr unsigned kRefilledBits = kBitBufferBits - 8;
constexpr bool kWideBuffer = kBitBufferBits >= 64;

inline TBitBuffer LoadLittleWord(const uint8_t* p) {
    TBitBuffer v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (size_t i = 0; i < sizeof v; ++i) v |= static_cast<TBitBuffer>(p[i]) << (8 * i);
    }
    return v;
}

// Copy a match whose bytes may overlap its source; may store up to 15 bytes
// past its end.
inline void CopyMatchFast(uint8_t* to, uint32_t distance, uint32_t length) {
    const uint8_t* from = to - distance;
    uint8_t* const end = to + length;
    if (distance >= 16) {
        do {
            std::memcpy(to, from, 16);
            to += 16;
            from += 16;
        } while (to < end);
    } else if (distance >= 8) {
        do {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
        } while (to < end);
    } else if (distance == 1) {
        const uint64_t run = 0x0101010101010101ull * *from;
        do {
            std::memcpy(to, &run, 8);
            to += 8;
        } while (to < end);
    } else {
        // A pattern of 2 to 7 bytes: lay down one stride of whole patterns of
        // at least 8 bytes, then copy 8 bytes at a time one stride back.
        const uint32_t stride = distance * ((8 + distance - 1) / distance);
        uint32_t i = 0;
        for (; i < stride && i < length; ++i) to[i] = from[i];
        for (; i < length; i += 8) std::memcpy(to + i, to + i - stride, 8);
    }
}

// Decode whole symbols while the input buffer and the window have room; true
// when the end-of-block symbol was taken. It stops as soon as the bytes held
// reach W, so the slide comes right after the same symbol as on the
// step-by-step path; a literal's bits are consumed after its slide, a match's
// before, as there, so a refused write leaves the source where that path
// would.
template <bool kDeflate64>
bool DecodeFast(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree,
                const THuffmanDecodeTree& distanceTree) {
    // An iteration refills at most four times, each loading a word and moving
    // on by less than a word.
    constexpr ptrdiff_t kInputMargin = 5 * sizeof(TBitBuffer);
    TInBitStream::TCursor in;
    bits.BeginFast(in);
    const uint8_t* const end = in.end;
    if (end - in.next < kInputMargin) return false;
    TInflateWindow::TCursor out;
    window.BeginFast(out);

    const uint8_t* next = in.next;
    TBitBuffer bitbuf = static_cast<TBitBuffer>(in.bits);
    unsigned bitsleft = in.count;
    uint8_t* op = out.next;
    uint8_t* const slideAt = out.slideAt;
    const uint8_t* const base = out.base;

    using Tree = THuffmanDecodeTree;
    const uint32_t* const literalTable = literalTree.FastTable();
    const unsigned literalMain = static_cast<unsigned>(literalTree.FastMainBits());
    const TBitBuffer literalMask = LowBits(literalMain);
    const uint32_t* const distanceTable = distanceTree.FastTable();
    const unsigned distanceMain = static_cast<unsigned>(distanceTree.FastMainBits());
    const TBitBuffer distanceMask = LowBits(distanceMain);
    // The widths the loop peeks at: a code of the longest length, and the
    // extra bits of the longest length code (16 in Deflate64's length 258
    // code, else 5).
    constexpr int kCodeBits = kMaxCodeLength;
    constexpr int kLengthExtraBits = kDeflate64 ? 16 : 5;
    // Literals one refill serves: with a wide accumulator three, the entry
    // after the second looked up before any refill; with a narrow one, one.
    constexpr int kLiterals = kWideBuffer ? 3 : 1;
    // Bits a length code with its extra bits may take, and the bits there
    // are at least when a length code follows literals.
    constexpr int kLengthBits = kCodeBits + kLengthExtraBits;
    constexpr int kBitsAtLength = static_cast<int>(kRefilledBits) - (kLiterals - 1) * kCodeBits;

    // At least kRefilledBits valid bits afterwards; bits above the count are
    // the stream's next bits or zero.
    auto refill = [&] {
        bitbuf |= LoadLittleWord(next) << bitsleft;
        next += (kBitBufferBits - 1 - bitsleft) >> 3;
        bitsleft |= kRefilledBits;
    };
    auto consume = [&](unsigned n) {
        bitbuf >>= n;
        bitsleft -= n;
    };
    // The low n bits of the accumulator, n at most 16.
    auto low = [&](unsigned n) { return static_cast<uint32_t>(bitbuf & ((static_cast<TBitBuffer>(1) << n) - 1)); };
    // The entry of the code at the accumulator's start; kCodeBits bits must be valid.
    auto lookup = [&](const uint32_t* table, TBitBuffer mask, unsigned mainBits) {
        uint32_t entry = table[bitbuf & mask];
        if (entry & Tree::kFastSubTable) {
            const TBitBuffer index = (bitbuf >> mainBits) & ((static_cast<TBitBuffer>(1) << Tree::FastExtraBits(entry)) - 1);
            entry = table[Tree::FastValue(entry) + index];
        }
        return entry;
    };
    auto codeLengthOf = [](uint32_t entry) { return static_cast<unsigned>(Tree::FastCodeLength(entry)); };

    bool endOfBlock = false;
    // Set when a literal filled the window: its bits, not yet consumed.
    bool literalSlide = false;
    TBitBuffer literalBits = 0;
    unsigned literalCount = 0;
    while (end - next >= kInputMargin && op < slideAt) {
        refill();
        uint32_t entry = lookup(literalTable, literalMask, literalMain);
        if (entry & Tree::kFastLiteral) {
            for (int k = 0;; ++k) {
                literalBits = bitbuf;
                literalCount = bitsleft;
                consume(codeLengthOf(entry));
                const auto value = static_cast<uint8_t>(Tree::FastValue(entry));
                if (k < kLiterals - 1) entry = lookup(literalTable, literalMask, literalMain);
                *op++ = value;
                if (op >= slideAt) {
                    literalSlide = true;
                    break;
                }
                if (k == kLiterals - 1 || !(entry & Tree::kFastLiteral)) break;
            }
            if (literalSlide) break;
            if (entry & Tree::kFastLiteral) continue;
        }

        const unsigned codeLength = codeLengthOf(entry);
        if (entry & Tree::kFastEndOfBlock) {
            consume(codeLength);
            endOfBlock = true;
            break;
        }
        if (entry & Tree::kFastStop) break;

        // A match; undone, back to its length code, when its distance is
        // not one to take here, so the step-by-step path decodes it again.
        const uint8_t* const matchNext = next;
        const TBitBuffer matchBits = bitbuf;
        const unsigned matchCount = bitsleft;
        auto undoMatch = [&] {
            next = matchNext;
            bitbuf = matchBits;
            bitsleft = matchCount;
        };
        const unsigned lengthExtra = Tree::FastExtraBits(entry);
        uint32_t length = Tree::FastValue(entry);
        if (kBitsAtLength >= kLengthBits || bitsleft >= static_cast<unsigned>(kLengthBits)) {
            length += static_cast<uint32_t>((bitbuf >> codeLength) & ((static_cast<TBitBuffer>(1) << lengthExtra) - 1));
            consume(codeLength + lengthExtra);
        } else {
            consume(codeLength);
            if (bitsleft < lengthExtra) refill();
            length += low(lengthExtra);
            consume(lengthExtra);
        }

        if (bitsleft < static_cast<unsigned>(kCodeBits)) refill();
        entry = lookup(distanceTable, distanceMask, distanceMain);
        if (entry & Tree::kFastStop) {
            undoMatch();
            break;
        }
        consume(codeLengthOf(entry));
        const unsigned distanceExtra = Tree::FastExtraBits(entry);
        if (bitsleft < distanceExtra) refill();
        const uint32_t distance = Tree::FastValue(entry) + low(distanceExtra);
        if (distance > static_cast<size_t>(op - base)) {
            undoMatch();
            break;
        }
        consume(distanceExtra);
        CopyMatchFast(op, distance, length);
        op += length;
    }

    out.next = op;
    in.next = next;
    if (literalSlide) {
        in.bits = literalBits;
        in.count = literalCount;
        bits.EndFast(in);
        window.EndFast(out);
    }
    in.bits = bitbuf;
    in.count = bitsleft;
    bits.EndFast(in);
    if (!literalSlide) window.EndFast(out);
    return endOfBlock;
}

// One symbol through the bit input's operations; true at the end of the block.
bool DecodeStep(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree, bool deflate64,
                const THuffmanDecodeTree& distanceTree) {
    const int literalBits = literalTree.LookupBitLength();
    uint32_t peeked = bits.PeekBits(literalBits + (deflate64 ? 16 : 5));
    uint32_t entry = literalTree.Decode(peeked & LowBits(static_cast<unsigned>(literalBits)));
    const uint32_t symbol = EntrySymbol(entry);
    uint32_t codeLength = EntryCodeLength(entry);
    uint32_t extraBits = EntryExtraBits(entry);
    if (symbol == static_cast<uint32_t>(kEndOfBlockSymbol)) {
        bits.DiscardBits(static_cast<int>(codeLength));
        return true;
    }
    if (symbol < 256) {
        window.PutByte(static_cast<uint8_t>(symbol));
        bits.DiscardBits(static_cast<int>(codeLength));
        return false;
    }
    InflateCheck(symbol <= static_cast<uint32_t>(kLastLengthSymbol),
                 "decoded an invalid length symbol: greater than 285 [DecodeData]");
    uint32_t length;
    if (!deflate64 && symbol == static_cast<uint32_t>(kLastLengthSymbol)) {
        length = kDeflateLongestMatch;
        bits.DiscardBits(static_cast<int>(codeLength));
    } else {
        length = kLengthBase[symbol - kFirstLengthSymbol];
        if (extraBits > 0) length += (peeked >> codeLength) & LowBits(extraBits);
        bits.DiscardBits(static_cast<int>(codeLength + extraBits));
    }

    const int distanceBits = distanceTree.LookupBitLength();
    peeked = bits.PeekBits(distanceBits + 14);
    entry = distanceTree.Decode(peeked & LowBits(static_cast<unsigned>(distanceBits)));
    const uint32_t distanceSymbol = EntrySymbol(entry);
    if (deflate64) {
        // No code reaches an unassigned entry; Deflate64 uses all 32 symbols.
        InflateCheck(distanceSymbol <= static_cast<uint32_t>(kLastDeflate64DistanceSymbol),
                     "decoded an invalid distance symbol: greater than 31 [DecodeData]");
    } else {
        InflateCheck(distanceSymbol <= static_cast<uint32_t>(kLastDeflateDistanceSymbol),
                     "decoded an invalid distance symbol: greater than 29 [DecodeData]");
    }
    codeLength = EntryCodeLength(entry);
    extraBits = EntryExtraBits(entry);
    uint32_t distance = kDistanceBase[distanceSymbol];
    if (extraBits > 0) distance += (peeked >> codeLength) & LowBits(extraBits);
    bits.DiscardBits(static_cast<int>(codeLength + extraBits));
    InflateCheck(distance <= window.Produced(),
                 "distance is greater than the count of bytes produced so far [DecodeData]");
    window.CopyMatch(length, distance);
    return false;
}

}  // namespace

void SetInflateFastPath(bool enabled) { gFastPath = enabled; }

void DecodeData(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree, bool deflate64,
                const THuffmanDecodeTree& distanceTree) {
    for (;;) {
        if (gFastPath) {
            const bool endOfBlock = deflate64 ? DecodeFast<true>(bits, window, literalTree, distanceTree)
                                              : DecodeFast<false>(bits, window, literalTree, distanceTree);
            if (endOfBlock) return;
        }
        if (DecodeStep(bits, window, literalTree, deflate64, distanceTree)) return;
    }
}
