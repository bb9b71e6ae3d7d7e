// DecodeData: the symbol loop of fixed and dynamic blocks.
//
// Each symbol is one peek, one table lookup and one discard. Most symbols go
// through a fast path that works on the input buffer and the window directly,
// with an accumulator as wide as a machine word; it runs only where no input
// refill can fall inside a symbol, stops where a slide is due, and leaves
// every symbol it cannot take whole to the step that follows the bit input's
// operations one by one. A defective literal/length code goes to that step
// as well; a match's defective distance the fast path rejects itself, after
// handing back the state the step would have reached. Both read the same
// tables, whose entries carry the literals, lengths and distances, and both
// produce the same output, reads, writes, progress reports and errors.
#include <bit>
#include <cstring>

#include "archive/inflate/inflate_blocks.h"
#include "archive/inflate/inflate_error.h"
#include "archive/inflate/inflate_tables.h"
#include "platform/cpu_features.h"

namespace {

TInflatePath gPath = TInflatePath::Fast;

// The defects of a match's distance, found by both paths.
const char* InvalidDistanceText(bool deflate64) {
    return deflate64 ? "decoded an invalid distance symbol: greater than 31 [DecodeData]"
                     : "decoded an invalid distance symbol: greater than 29 [DecodeData]";
}
constexpr const char* kFarDistanceText = "distance is greater than the count of bytes produced so far [DecodeData]";

// The fast path's accumulator: 64 bits where registers are that wide, 32
// bits on 32-bit processors (and in tests that run the narrow form).
using TNativeBitBuffer = std::uintptr_t;

template <typename TBitBuffer>
inline TBitBuffer LoadLittleWord(const uint8_t* p) {
    TBitBuffer v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (size_t i = 0; i < sizeof v; ++i) v |= static_cast<TBitBuffer>(p[i]) << (8 * i);
    }
    return v;
}

// Copy a match whose bytes may overlap its source; may store up to 29 bytes
// past its end. Always inlined, so that it takes the wider moves of its
// caller's target.
[[gnu::always_inline]] inline void CopyMatchFast(uint8_t* to, uint32_t distance, uint32_t length) {
    const uint8_t* from = to - distance;
    uint8_t* const end = to + length;
    if (distance >= 16) {
        // Most matches are short: the first 32 bytes go without a test.
        std::memcpy(to, from, 16);
        std::memcpy(to + 16, from + 16, 16);
        to += 32;
        from += 32;
        while (to < end) {
            std::memcpy(to, from, 16);
            to += 16;
            from += 16;
        }
    } else if (distance >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + 8, from + 8, 8);
        to += 16;
        from += 16;
        while (to < end) {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
        }
    } else if (distance == 1) {
        const uint64_t run = 0x0101010101010101ull * *from;
        do {
            std::memcpy(to, &run, 8);
            to += 8;
        } while (to < end);
    } else {
        // A pattern of 2 to 7 bytes: lay down one stride of whole patterns of
        // at least 8 bytes, then copy 8 bytes at a time one stride back.
        // The least multiple of the distance that is at least 8.
        static constexpr uint8_t kStride[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        const uint32_t stride = kStride[distance];
        uint32_t i = 0;
        for (; i < stride && i < length; ++i) to[i] = from[i];
        for (; i < length; i += 8) std::memcpy(to + i, to + i - stride, 8);
    }
}

// The fast loop's match copy. 32-bit x86 has seven registers for the loop's
// values; with the copy inlined, the compiler keeps the accumulator in memory
// on the path of every literal. Around a call, whose arguments come in
// registers, it keeps the accumulator, the bit count and the input position
// in registers the call preserves, which repays the call each match costs.
#if defined(__i386__) && defined(STUB_X86_FEATURES)
#define STUB_COPY_OUT_OF_LINE 1
[[gnu::noinline, gnu::regparm(3)]] void CopyMatchCall(uint8_t* to, uint32_t distance, uint32_t length) {
    CopyMatchFast(to, distance, length);
}
[[gnu::noinline, gnu::regparm(3), gnu::target("bmi2,sse2")]] void CopyMatchCallBmi2(uint8_t* to, uint32_t distance,
                                                                                   uint32_t length) {
    CopyMatchFast(to, distance, length);
}
#endif

template <bool kBmi2>
[[gnu::always_inline]] inline void CopyMatchFromLoop(uint8_t* to, uint32_t distance, uint32_t length) {
#ifdef STUB_COPY_OUT_OF_LINE
    if constexpr (kBmi2) CopyMatchCallBmi2(to, distance, length);
    else CopyMatchCall(to, distance, length);
#else
    CopyMatchFast(to, distance, length);
#endif
}

// THuffmanDecodeTree::EntryValueWithExtra; with BMI2 one instruction keeps
// the code and extra bits. The compiler finds that instruction for the
// tree's expression alone, but not in a loop that holds the expression's
// constant in a register.
template <bool kBmi2>
inline uint32_t ValueWithExtra(uint32_t entry, uint32_t bits) {
#ifdef STUB_X86_FEATURES
    if constexpr (kBmi2) {
        uint32_t codeAndExtra;
        asm("bzhi %2, %1, %0" : "=r"(codeAndExtra) : "rm"(bits), "r"(entry));
        return THuffmanDecodeTree::EntryValueWithExtraBits(entry, codeAndExtra);
    }
#endif
    return THuffmanDecodeTree::EntryValueWithExtra(entry, bits);
}

// Decode whole symbols while the input buffer and the window have room; true
// when the end-of-block symbol was taken. It leaves the last literals before
// a slide to the step-by-step path, and stops after a match that makes the
// bytes held reach W; the slide thus comes right after the same symbol as
// there, with a literal's bits consumed after its slide and a match's
// before, so a refused write leaves the source where that path would.
// kByteLiterals: the block's literals nearly all have 8-bit codes, as those
// of already-compressed data do; runs of such literals then go side by side.
template <typename TBitBuffer, bool kDeflate64, bool kBmi2, bool kByteLiterals>
[[gnu::always_inline]] inline bool DecodeFastBody(TInBitStream& bits, TInflateWindow& window,
                                                  const THuffmanDecodeTree& literalTree,
                                                  const THuffmanDecodeTree& distanceTree) {
    constexpr unsigned kBitBufferBits = sizeof(TBitBuffer) * 8;
    // Valid bits at least after a refill.
    constexpr unsigned kRefilledBits = kBitBufferBits - 8;
    constexpr bool kWideBuffer = kBitBufferBits >= 64;
    // Literals one iteration may write: a wide accumulator holds the bits of
    // three (45 of the 56 a refill promises) and the 11 bits of the lookup
    // ahead after them; a narrow one those of one, and of a second where the
    // codes are short enough. A run of literals with 8-bit codes takes all
    // the bits a refill promises: 3 literals narrow, 7 wide.
    constexpr ptrdiff_t kByteRun = kRefilledBits / 8;
    constexpr ptrdiff_t kLiterals = kByteLiterals ? kByteRun : kWideBuffer ? 3 : 2;
    // An iteration refills at most three times, each loading a word and
    // moving on by less than a word.
    constexpr ptrdiff_t kInputMargin = 4 * sizeof(TBitBuffer);
    TInBitStream::TCursor in;
    bits.BeginFast(in);
    TInflateWindow::TCursor out;
    window.BeginFast(out);
    if (in.end - in.next < kInputMargin || out.slideAt - out.next <= kLiterals) return false;
    // Bounds derived once: an iteration begins only before both.
    const uint8_t* const inLimit = in.end - kInputMargin;
    const uint8_t* const outLimit = out.slideAt - kLiterals;

    const uint8_t* next = in.next;
    TBitBuffer bitbuf = static_cast<TBitBuffer>(in.bits);
    // The count of valid bits is the low byte: a symbol's bits are taken off
    // by subtracting its whole entry, whose low byte is that count (bits 5
    // to 7 clear) and whose higher bits fall into bitsleft's higher ones.
    // Shifts by it take their count modulo the word's width, which leaves
    // out those bits at no cost.
    unsigned bitsleft = in.count;
    auto count = [&] { return bitsleft & 0xFF; };
    uint8_t* op = out.next;
    const uint8_t* const base = out.base;

    using Tree = THuffmanDecodeTree;
    // The main parts' widths are fixed, so the masks cost no register.
    const uint32_t* const literalTable = literalTree.Table();
    constexpr unsigned literalMain = Tree::kMainBits;
    constexpr TBitBuffer literalMask = LowBits(literalMain);
    const uint32_t* const distanceTable = distanceTree.Table();
    constexpr unsigned distanceMain = Tree::kDistanceMainBits;
    constexpr TBitBuffer distanceMask = LowBits(distanceMain);
    // A length code with its extra bits: 16 in Deflate64's length code 285,
    // else 5; a distance code with its extra bits: 14 in Deflate64's last
    // two distance codes, else 13.
    constexpr unsigned kLengthBits = kMaxCodeLength + (kDeflate64 ? 16 : 5);
    constexpr unsigned kDistanceBits = kMaxCodeLength + (kDeflate64 ? 14 : 13);
    // A wide accumulator holds a Deflate match whole after one refill.
    constexpr bool kMatchInOneRefill = kLengthBits + kDistanceBits <= kRefilledBits;
    constexpr unsigned kWordBytes = sizeof(TBitBuffer);
    constexpr unsigned kShiftMask = kBitBufferBits - 1;

    // At least kRefilledBits valid bits afterwards, and every bit of the
    // accumulator is the stream's, though the count says fewer (between
    // refills, bits above the count are the stream's next bits or zero). The
    // valid bits stay as they were, so an entry looked up before stays right.
    auto refill = [&] {
        bitbuf |= LoadLittleWord<TBitBuffer>(next) << (bitsleft & kShiftMask);
        next += (kWordBytes - 1) - ((bitsleft >> 3) & (kWordBytes - 1));
        bitsleft |= kRefilledBits;
    };
    // Take the bits of an entry's symbol (bits 0 to 4 of the entry), or n
    // bits. The masks tell the compiler the shift is below the word's width,
    // and cost nothing where shifts take their count modulo that width.
    auto consume = [&](uint32_t entryOrCount) {
        bitbuf >>= (entryOrCount & kShiftMask);
        bitsleft -= entryOrCount;
    };
    // The entry of the main part at the accumulator's start; it may point to
    // a sub-table. A literal's entry never does.
    auto mainEntry = [&](const uint32_t* table, TBitBuffer mask) { return table[bitbuf & mask]; };
    // The entry of the code at the accumulator's start; kMaxCodeLength bits
    // must be valid.
    auto resolve = [&](const uint32_t* table, uint32_t entry, unsigned mainBits) {
        if (entry & Tree::kSubTable) {
            const TBitBuffer index = (bitbuf >> mainBits) & LowBits(Tree::EntryBits(entry));
            entry = table[Tree::EntryValue(entry) + index];
        }
        return entry;
    };

    // Hand the state reached back to the bit input and the window.
    auto handBack = [&] {
        out.next = op;
        in.next = next;
        in.bits = bitbuf;
        in.count = count();
        bits.EndFast(in);
        window.EndFast(out);
    };
    auto fail = [&](const char* text) {
        handBack();
        InflateFail(text);
    };

    bool endOfBlock = false;
    // The next symbol's entry is looked up ahead where the bits allow it:
    // after a literal and before a match is copied. A narrow accumulator
    // holds too few for that and looks each up after its refill, and so does
    // the loop for 8-bit literals, whose runs leave too few.
    constexpr bool kLookUpAfterRefill = !kWideBuffer || kByteLiterals;
    refill();
    uint32_t entry = mainEntry(literalTable, literalMask);
    for (;;) {
        // Two tests and branches; one test of both would cost more.
        if (next >= inLimit) break;
        if (op >= outLimit) break;
        refill();
        if constexpr (kLookUpAfterRefill) entry = mainEntry(literalTable, literalMask);
        if constexpr (kByteLiterals) {
            // On the guess that the next kByteRun codes are literals of 8
            // bits, each one's place is known without the one before it: the
            // lookups go side by side rather than each waiting for the last,
            // and as every such run takes the same bits, the next refill
            // waits for none of them. The bytes are stored as they come (the
            // room is there); a run that holds anything else goes the usual
            // way below, which writes those bytes again.
            constexpr uint32_t kByteLiteral = Tree::kLiteral | 8;
            constexpr uint32_t kKindAndBits = Tree::kLiteral | 31;
            uint32_t others = entry ^ kByteLiteral;
            op[0] = static_cast<uint8_t>(Tree::EntryValue(entry));
            for (unsigned i = 1; i < kByteRun; ++i) {
                const uint32_t following = literalTable[(bitbuf >> (8 * i)) & literalMask];
                op[i] = static_cast<uint8_t>(Tree::EntryValue(following));
                others |= following ^ kByteLiteral;
            }
            if ((others & kKindAndBits) == 0) {
                op += kByteRun;
                consume(8 * kByteRun);
                continue;
            }
        }
        entry = resolve(literalTable, entry, literalMain);
        if constexpr (!kWideBuffer && kDeflate64) {
            // Deflate64's length code 285 and its 16 extra bits may not fit.
            if (Tree::EntryBits(entry) > count()) break;
        }
        // Every kind of entry is consumed whole at once (a stop entry takes
        // no bits); the symbol's extra bits are read from taken.
        const TBitBuffer taken = bitbuf;
        consume(entry);
        if (entry & Tree::kLiteral) {
            *op++ = static_cast<uint8_t>(Tree::EntryValue(entry));
            if constexpr (kWideBuffer && !kByteLiterals) {
                entry = mainEntry(literalTable, literalMask);
                if (entry & Tree::kLiteral) {
                    consume(entry);
                    *op++ = static_cast<uint8_t>(Tree::EntryValue(entry));
                    entry = mainEntry(literalTable, literalMask);
                    if (entry & Tree::kLiteral) {
                        consume(entry);
                        *op++ = static_cast<uint8_t>(Tree::EntryValue(entry));
                        entry = mainEntry(literalTable, literalMask);
                    }
                }
            } else {
                // A code no longer than the valid bits is read right even
                // where the lookup also took bits past them.
                entry = mainEntry(literalTable, literalMask);
                if ((entry & Tree::kLiteral) && Tree::EntryBits(entry) <= count()) {
                    consume(entry);
                    *op++ = static_cast<uint8_t>(Tree::EntryValue(entry));
                }
            }
            continue;
        }
        if (entry & (Tree::kEndOfBlock | Tree::kStop)) {
            endOfBlock = (entry & Tree::kEndOfBlock) != 0;
            break;
        }

        // A match. The step-by-step path rejects a defective distance with
        // the length's bits consumed, a distance too far back with the
        // distance's as well; so does this one.
        const uint32_t length = ValueWithExtra<kBmi2>(entry, static_cast<uint32_t>(taken));

        // Without a refill here, the lookup ahead after the match still finds
        // 64 - kLengthBits - kDistanceBits = 16 of the stream's bits.
        if constexpr (!kMatchInOneRefill) refill();
        entry = resolve(distanceTable, mainEntry(distanceTable, distanceMask), distanceMain);
        if (entry & Tree::kStop) [[unlikely]]
            fail(InvalidDistanceText(kDeflate64));
        uint32_t distance;
        if (kWideBuffer || kDistanceBits <= kRefilledBits || count() >= Tree::EntryBits(entry)) {
            distance = ValueWithExtra<kBmi2>(entry, static_cast<uint32_t>(bitbuf));
            consume(entry);
        } else {
            // Too few bits for the code and its extra bits at once.
            const unsigned codeLength = Tree::EntryCodeLength(entry);
            const unsigned extra = Tree::EntryBits(entry) - codeLength;
            consume(codeLength);
            refill();
            distance = Tree::EntryValue(entry) + (static_cast<uint32_t>(bitbuf) & LowBits(extra));
            consume(extra);
        }
        if (distance > static_cast<size_t>(op - base)) [[unlikely]]
            fail(kFarDistanceText);
        if constexpr (!kLookUpAfterRefill) entry = mainEntry(literalTable, literalMask);
        CopyMatchFromLoop<kBmi2>(op, distance, length);
        op += length;
    }

    handBack();
    return endOfBlock;
}

using TDecodeFast = bool (*)(TInBitStream&, TInflateWindow&, const THuffmanDecodeTree&, const THuffmanDecodeTree&);

template <typename TBitBuffer, bool kDeflate64, bool kByteLiterals>
bool DecodeFast(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree,
                const THuffmanDecodeTree& distanceTree) {
    return DecodeFastBody<TBitBuffer, kDeflate64, false, kByteLiterals>(bits, window, literalTree, distanceTree);
}

#ifdef STUB_X86_FEATURES
// The same loop for processors with BMI2, whose shifts by a count in any
// register and masking of the low bits take one instruction each, where the
// baseline needs the count in CL and a mask made first. Every such processor
// has SSE2 as well, whose 16-byte moves a 32-bit build's match copies take.
// Only Deflate's usual loop takes this form (see PickDecodeFast).
template <typename TBitBuffer>
__attribute__((target("bmi2,sse2"))) bool DecodeFastBmi2(TInBitStream& bits, TInflateWindow& window,
                                                         const THuffmanDecodeTree& literalTree,
                                                         const THuffmanDecodeTree& distanceTree) {
    return DecodeFastBody<TBitBuffer, false, true, false>(bits, window, literalTree, distanceTree);
}
#endif

// A block whose literal/length code gives at least this many symbols 8-bit
// codes spends nearly all its literals' bits on such codes (240 of the 256
// such codes a code space holds); already-compressed data makes blocks like
// that.
constexpr int kByteCodedBlock = 240;

// Runs of 8-bit literals shift by constants, where BMI2 adds nothing, and
// Deflate64 is rare (no packer of ours writes it): both take the baseline
// loop on every processor, which spares the program a form of the loop for
// each.
template <typename TBitBuffer>
TDecodeFast PickDecodeFast(bool deflate64, const THuffmanDecodeTree& literalTree) {
    if (deflate64) return DecodeFast<TBitBuffer, true, false>;
    if (literalTree.ByteCodeCount() >= kByteCodedBlock) return DecodeFast<TBitBuffer, false, true>;
#ifdef STUB_X86_FEATURES
    if (kCpuFeatures.bmi2) return DecodeFastBmi2<TBitBuffer>;
#endif
    return DecodeFast<TBitBuffer, false, false>;
}

// One symbol through the bit input's operations; true at the end of the block.
bool DecodeStep(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree, bool deflate64,
                const THuffmanDecodeTree& distanceTree) {
    using Tree = THuffmanDecodeTree;
    uint32_t peeked = bits.PeekBits(literalTree.LookupBitLength() + (deflate64 ? 16 : 5));
    uint32_t entry = literalTree.Lookup(peeked);
    if (entry & Tree::kEndOfBlock) {
        bits.DiscardBits(static_cast<int>(Tree::EntryCodeLength(entry)));
        return true;
    }
    if (entry & Tree::kLiteral) {
        window.PutByte(static_cast<uint8_t>(Tree::EntryValue(entry)));
        bits.DiscardBits(static_cast<int>(Tree::EntryCodeLength(entry)));
        return false;
    }
    InflateCheck(!(entry & Tree::kStop), "decoded an invalid length symbol: greater than 285 [DecodeData]");
    const uint32_t length = Tree::EntryValueWithExtra(entry, peeked);
    bits.DiscardBits(static_cast<int>(Tree::EntryBits(entry)));

    peeked = bits.PeekBits(distanceTree.LookupBitLength() + 14);
    entry = distanceTree.Lookup(peeked);
    // No code reaches a stop entry in Deflate64, which uses all 32 symbols.
    InflateCheck(!(entry & Tree::kStop), InvalidDistanceText(deflate64));
    const uint32_t distance = Tree::EntryValueWithExtra(entry, peeked);
    bits.DiscardBits(static_cast<int>(Tree::EntryBits(entry)));
    InflateCheck(distance <= window.Produced(), kFarDistanceText);
    window.CopyMatch(length, distance);
    return false;
}

}  // namespace

void SetInflatePath(TInflatePath path) { gPath = path; }

void DecodeData(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree, bool deflate64,
                const THuffmanDecodeTree& distanceTree) {
    const bool fast = gPath != TInflatePath::Step;
    const TDecodeFast decodeFast = gPath == TInflatePath::NarrowFast
                                       ? PickDecodeFast<uint32_t>(deflate64, literalTree)
                                       : PickDecodeFast<TNativeBitBuffer>(deflate64, literalTree);
    for (;;) {
        if (fast && decodeFast(bits, window, literalTree, distanceTree)) return;
        if (DecodeStep(bits, window, literalTree, deflate64, distanceTree)) return;
    }
}
