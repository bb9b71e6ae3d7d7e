// Canonical Huffman decode tables: a main part for the short codes and
// sub-tables for the long ones, filled straight from the code lengths.
#include "archive/inflate/huffman.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/exceptions.h"

namespace {

constexpr int kLimit = 15;  // no Deflate code is longer

// The bits of each byte in reverse order.
constexpr std::array<uint8_t, 256> kReversedBytes = [] {
    std::array<uint8_t, 256> reversed{};
    for (int i = 0; i < 256; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            if (i & (1 << bit)) reversed[static_cast<size_t>(i)] |= static_cast<uint8_t>(0x80 >> bit);
        }
    }
    return reversed;
}();

// The length low bits of code in reverse order: Deflate sends a code's
// first bit first, and the table is indexed by the input's next bits.
uint32_t Reverse(uint32_t code, int length) {
    const uint32_t both = static_cast<uint32_t>(kReversedBytes[code & 0xFF]) << 8 | kReversedBytes[code >> 8 & 0xFF];
    return both >> (16 - length);
}

int LongestCodeOf(THuffmanDecodeTree::TAlphabet alphabet) {
    return alphabet == THuffmanDecodeTree::TAlphabet::CodeLengths ? kMaxCodeLengthCodeLength : kMaxCodeLength;
}

int MainBitsOf(THuffmanDecodeTree::TAlphabet alphabet) {
    using Tree = THuffmanDecodeTree;
    const bool distances = alphabet == Tree::TAlphabet::DeflateDistance || alphabet == Tree::TAlphabet::Deflate64Distance;
    return std::min(LongestCodeOf(alphabet), distances ? Tree::kDistanceMainBits : Tree::kMainBits);
}

// Codes still free after all lengths: negative when over-subscribed.
int32_t FreeCodes(const int* counts) {
    int32_t left = 1;
    for (int length = 1; length <= kLimit; ++length) {
        left = 2 * left - counts[length];
        if (left < 0) return -1;
    }
    return left;
}

// A symbol's entry without its code length: value, flags and extra-bit
// count. The code length adds itself to bits 8 to 11 and, as part of the bits
// the symbol takes, to bits 0 to 4. A stop entry takes no code length.
uint32_t EntryWithoutLength(THuffmanDecodeTree::TAlphabet alphabet, int symbol) {
    using Tree = THuffmanDecodeTree;
    const auto value = static_cast<uint32_t>(symbol);
    uint32_t base = 0;
    uint32_t extra = 0;
    switch (alphabet) {
        case Tree::TAlphabet::CodeLengths: return value << 16;
        case Tree::TAlphabet::Deflate:
        case Tree::TAlphabet::Deflate64:
            if (symbol < kEndOfBlockSymbol) return value << 16 | Tree::kLiteral;
            if (symbol == kEndOfBlockSymbol) return Tree::kEndOfBlock;
            if (symbol > kLastLengthSymbol) return Tree::kStop;
            base = kLengthBase[symbol - kFirstLengthSymbol];
            extra = kLengthExtraBits[symbol - kFirstLengthSymbol];
            if (alphabet == Tree::TAlphabet::Deflate && symbol == kLastLengthSymbol) {
                base = kDeflateLongestMatch;
                extra = 0;
            }
            break;
        case Tree::TAlphabet::DeflateDistance:
        case Tree::TAlphabet::Deflate64Distance:
            if (symbol > (alphabet == Tree::TAlphabet::DeflateDistance ? kLastDeflateDistanceSymbol
                                                                       : kLastDeflate64DistanceSymbol))
                return Tree::kStop;
            base = kDistanceBase[symbol];
            extra = kDistanceExtraBits[symbol];
            break;
    }
    return base << 16 | extra;
}

// Those entries for every symbol of every alphabet, looked up once per code
// as a table is built. They are made when the program starts, before any
// object of static duration that might inflate, rather than carried in the
// program file.
constexpr int kAlphabets = 5;
struct TEntriesWithoutLength {
    uint32_t entries[kAlphabets][kFixedLiteralAlphabet];
    TEntriesWithoutLength() {
        for (int alphabet = 0; alphabet < kAlphabets; ++alphabet) {
            for (int symbol = 0; symbol < kFixedLiteralAlphabet; ++symbol)
                entries[alphabet][symbol] =
                    EntryWithoutLength(static_cast<THuffmanDecodeTree::TAlphabet>(alphabet), symbol);
        }
    }
};
__attribute__((init_priority(101))) const TEntriesWithoutLength gEntriesWithoutLength;

}  // namespace

// Room for the main part and, at most, one sub-table per symbol as wide as
// the longest code allows.
THuffmanDecodeTree::THuffmanDecodeTree(TAlphabet alphabet, int alphabetSize)
    : alphabet_(alphabet), alphabetSize_(alphabetSize) {
    if (alphabetSize < 2)
        throw EAssertionFailed("THuffmanDecodeTree.Create: a huffman tree must be for at least two symbols");
    if (alphabetSize > kFixedLiteralAlphabet)
        throw EAssertionFailed("THuffmanDecodeTree.Create: a huffman tree must be for at most 288 symbols");
    mainBits_ = MainBitsOf(alphabet);
    entriesWithoutLength_ = gEntriesWithoutLength.entries[static_cast<int>(alphabet)];
    const size_t capacity = (static_cast<size_t>(1) << mainBits_) +
                            (static_cast<size_t>(alphabetSize) << (LongestCodeOf(alphabet) - mainBits_));
    table_.reset(new uint32_t[capacity]);
    std::fill(table_.get(), table_.get() + (static_cast<size_t>(1) << mainBits_), kStop);
}

TCodeSpace THuffmanDecodeTree::CodeSpace(const uint8_t* lengths, int start, int count, int maxCodeLength) {
    int counts[kLimit + 1] = {};
    for (int i = 0; i < count; ++i) {
        const int length = lengths[start + i];
        if (length > maxCodeLength || length > kLimit) return TCodeSpace::OverSubscribed;
        ++counts[length];
    }
    const int32_t left = FreeCodes(counts);
    if (left < 0) return TCodeSpace::OverSubscribed;
    if (left == 0) return TCodeSpace::Complete;
    if (counts[0] == count) return TCodeSpace::Empty;
    if (counts[1] == 1 && count - counts[0] == 1) return TCodeSpace::SingleBitCode;
    return TCodeSpace::Incomplete;
}

// Codes are numbered in canonical order: by length, then by symbol. A code
// that fits the main part stands at its reversed bits and at every index
// 2^length apart: it is written once into the part's first 2^length entries,
// which are then copied onward, doubling, as the codes grow longer and at
// the end. Only an incomplete code leaves indices that no code reaches; the
// stop entry is written into the first entries before any code (the copies
// carry it on). Longer codes that begin with the same main bits follow one
// another in that order, the longest last; they share a sub-table as wide as
// that longest one needs beyond the main bits. An index no code reaches keeps
// the stop entry.
void THuffmanDecodeTree::Build(const uint8_t* lengths, int start, int count) {
    if (count < 0 || count > alphabetSize_)
        throw EAssertionFailed("THuffmanDecodeTree.Build: more code lengths than symbols");
    const int maxCodeLength = LongestCodeOf(alphabet_);
    int counts[kLimit + 1] = {};
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        const int length = lengths[start + i];
        if (length > maxCodeLength) {
            throw EAssertionFailed("THuffmanDecodeTree.Build: a code length is greater than " +
                                   std::to_string(maxCodeLength));
        }
        ++counts[length];
        longest = std::max(longest, length);
    }
    const int32_t freeCodes = FreeCodes(counts);
    if (freeCodes < 0)
        throw EAssertionFailed("THuffmanDecodeTree.Build: the code lengths over-subscribe the code space");

    longest_ = longest;
    byteCodes_ = counts[8];
    uint32_t* const table = table_.get();
    const size_t mainSize = static_cast<size_t>(1) << mainBits_;
    if (longest == 0) {
        std::fill(table, table + mainSize, kStop);
        return;
    }

    // Symbols in canonical order.
    int offsets[kLimit + 2] = {};
    for (int length = 1; length <= kLimit; ++length) offsets[length + 1] = offsets[length] + counts[length];
    const int coded = offsets[kLimit + 1];
    uint16_t sorted[kFixedLiteralAlphabet];
    for (int i = 0; i < count; ++i) {
        const int length = lengths[start + i];
        if (length != 0) sorted[offsets[length]++] = static_cast<uint16_t>(i);
    }
    // Locals, as the table's stores might otherwise change them for the compiler.
    const uint32_t* const entries = entriesWithoutLength_;
    const int mainBits = mainBits_;
    auto lengthAt = [&](int position) -> int { return lengths[start + sorted[position]]; };

    // The main part's first 2^filledBits entries hold every code placed so far.
    int filledBits = std::min(lengthAt(0), mainBits);
    if (freeCodes != 0) std::fill(table, table + (static_cast<size_t>(1) << filledBits), kStop);
    auto fillMainTo = [&](int bits) {
        for (; filledBits < bits; ++filledBits) {
            const size_t filled = static_cast<size_t>(1) << filledBits;
            std::copy(table, table + filled, table + filled);
        }
    };

    size_t subStart = mainSize;
    size_t subBase = 0;
    uint32_t subBits = 0;
    uint32_t head = ~0u;   // the main bits of the codes in the current sub-table
    uint32_t nextCode = 0;  // the next code, before the shift to its length
    int previousLength = 0;
    for (int position = 0; position < coded; ++position) {
        const int symbol = sorted[position];
        const int length = lengths[start + symbol];
        nextCode <<= length - previousLength;
        previousLength = length;
        const uint32_t code = nextCode++;
        // The length goes into bits 8 to 11 and adds to bits 0 to 4.
        const uint32_t withoutLength = entries[symbol];
        const uint32_t entry = withoutLength & kStop ? kStop : withoutLength + static_cast<uint32_t>(length) * 0x101u;
        const uint32_t reversed = Reverse(code, length);
        if (length <= mainBits) {
            fillMainTo(length);
            table[reversed] = entry;
            continue;
        }
        fillMainTo(mainBits);
        const uint32_t shift = static_cast<uint32_t>(length - mainBits);
        if ((code >> shift) != head) {
            head = code >> shift;
            // The codes that follow with the same main bits share the sub-table.
            int last = position;
            uint32_t followingCode = nextCode;
            int followingLength = length;
            while (last + 1 < coded) {
                const int nextLength = lengthAt(last + 1);
                followingCode <<= nextLength - followingLength;
                followingLength = nextLength;
                if ((followingCode++ >> (nextLength - mainBits)) != head) break;
                ++last;
            }
            subBits = static_cast<uint32_t>(lengthAt(last) - mainBits);
            subBase = subStart;
            subStart += static_cast<size_t>(1) << subBits;
            std::fill(table + subBase, table + subStart, kStop);
            table[reversed & LowBits(static_cast<unsigned>(mainBits))] =
                static_cast<uint32_t>(subBase) << 16 | kSubTable | static_cast<uint32_t>(mainBits) << 8 | subBits;
        }
        const size_t subSize = static_cast<size_t>(1) << subBits;
        for (size_t i = reversed >> mainBits; i < subSize; i += static_cast<size_t>(1) << shift) table[subBase + i] = entry;
    }
    fillMainTo(mainBits);
}
