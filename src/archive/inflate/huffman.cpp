// Canonical Huffman decode tables: the single-level step table, as wide as
// the longest code, and the two-level fast table derived from it.
#include "archive/inflate/huffman.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/inflate/inflate_tables.h"
#include "platform/exceptions.h"

namespace {

constexpr int kLimit = 15;  // no Deflate code is longer

uint32_t Reverse(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

}  // namespace

THuffmanDecodeTree::THuffmanDecodeTree(int alphabetSize, int maxCodeLength)
    : alphabetSize_(alphabetSize),
      maxCodeLength_(maxCodeLength),
      capacity_(1),
      table_(new uint32_t[1]),
      fastCapacity_(1),
      fast_(new uint32_t[1]) {
    if (alphabetSize < 2)
        throw EAssertionFailed("THuffmanDecodeTree.Create: a huffman tree must be for at least two symbols");
    if (maxCodeLength < 1 || maxCodeLength > kLimit)
        throw EAssertionFailed("THuffmanDecodeTree.Create: the longest code length must be between 1 and 15");
    table_[0] = kUnassignedEntry;
    fast_[0] = kFastStop;
}

namespace {

// Codes still free after all lengths: negative when over-subscribed.
int32_t FreeCodes(const int* counts) {
    int32_t left = 1;
    for (int length = 1; length <= kLimit; ++length) {
        left = 2 * left - counts[length];
        if (left < 0) return -1;
    }
    return left;
}

}  // namespace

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

void THuffmanDecodeTree::Build(const uint8_t* lengths, int start, int count, const uint8_t* extraBits,
                               int extraOffset, TAlphabet alphabet) {
    if (count < 0 || count > alphabetSize_ || count > kFixedLiteralAlphabet)
        throw EAssertionFailed("THuffmanDecodeTree.Build: more code lengths than symbols");
    int counts[kLimit + 1] = {};
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        const int length = lengths[start + i];
        if (length > maxCodeLength_) {
            throw EAssertionFailed("THuffmanDecodeTree.Build: a code length is greater than " +
                                   std::to_string(maxCodeLength_));
        }
        ++counts[length];
        if (length > longest) longest = length;
    }
    if (FreeCodes(counts) < 0)
        throw EAssertionFailed("THuffmanDecodeTree.Build: the code lengths over-subscribe the code space");

    lookupBitLength_ = longest;
    const size_t size = static_cast<size_t>(1) << longest;
    if (size > capacity_) {
        table_.reset(new uint32_t[size]);
        capacity_ = size;
    }
    uint32_t* table = table_.get();
    table[0] = kUnassignedEntry;
    const bool distances = alphabet == TAlphabet::DeflateDistance || alphabet == TAlphabet::Deflate64Distance;
    const int mainBits = std::min(longest, distances ? kFastDistanceMainBits : kFastMainBits);
    uint8_t widest[static_cast<size_t>(1) << kFastMainBits] = {};
    if (longest == 0) {
        BuildFast(alphabet, mainBits, widest);
        return;
    }
    table[1] = kUnassignedEntry;

    // First code of each length (canonical order).
    uint32_t next[kLimit + 2] = {};
    uint32_t code = 0;
    counts[0] = 0;
    for (int length = 1; length <= kLimit; ++length) {
        code = (code + static_cast<uint32_t>(counts[length - 1])) << 1;
        next[length] = code;
    }

    // Symbols grouped by code length, each group in symbol order.
    int offsets[kLimit + 2] = {};
    for (int length = 1; length <= kLimit; ++length) offsets[length + 1] = offsets[length] + counts[length];
    uint16_t sorted[kFixedLiteralAlphabet];
    for (int i = 0; i < count; ++i) {
        const int length = lengths[start + i];
        if (length != 0) sorted[offsets[length]++] = static_cast<uint16_t>(i);
    }

    // Fill the table for the codes of length 1, then double it for each
    // further length and add that length's codes: a code of length l then
    // stands at its reversed bits and at every index 2^l higher, and an index
    // no code reaches keeps the unassigned entry.
    size_t filled = 2;
    int position = 0;
    for (int length = 1; length <= longest; ++length) {
        if (length > 1) {
            std::memcpy(table + filled, table, filled * sizeof *table);
            filled *= 2;
        }
        for (int k = 0; k < counts[length]; ++k) {
            const int symbol = sorted[position++];
            const uint32_t extra = (symbol >= extraOffset && extraBits != nullptr) ? extraBits[symbol - extraOffset] : 0;
            const uint32_t index = Reverse(next[length]++, length);
            table[index] = (extra << 24) | (static_cast<uint32_t>(length) << 16) | static_cast<uint32_t>(symbol);
            if (length > mainBits) {
                uint8_t& prefixWidest = widest[index & LowBits(static_cast<unsigned>(mainBits))];
                prefixWidest = std::max(prefixWidest, static_cast<uint8_t>(length));
            }
        }
    }
    BuildFast(alphabet, mainBits, widest);
}

namespace {

// The fast entry of a step-table entry.
uint32_t FastEntry(uint32_t entry, THuffmanDecodeTree::TAlphabet alphabet) {
    using Tree = THuffmanDecodeTree;
    if (entry == kUnassignedEntry) return Tree::kFastStop;
    const uint32_t symbol = EntrySymbol(entry);
    const uint32_t length = EntryCodeLength(entry);
    uint32_t base;
    uint32_t extra;
    if (alphabet == Tree::TAlphabet::Deflate || alphabet == Tree::TAlphabet::Deflate64) {
        if (symbol < 256) return symbol << 16 | Tree::kFastLiteral | length;
        if (symbol == static_cast<uint32_t>(kEndOfBlockSymbol)) return Tree::kFastEndOfBlock | length;
        if (symbol > static_cast<uint32_t>(kLastLengthSymbol)) return Tree::kFastStop | length;
        base = kLengthBase[symbol - kFirstLengthSymbol];
        extra = kLengthExtraBits[symbol - kFirstLengthSymbol];
        if (alphabet == Tree::TAlphabet::Deflate && symbol == static_cast<uint32_t>(kLastLengthSymbol)) {
            base = kDeflateLongestMatch;
            extra = 0;
        }
    } else {
        const uint32_t last = alphabet == Tree::TAlphabet::DeflateDistance ? kLastDeflateDistanceSymbol
                                                                           : kLastDeflate64DistanceSymbol;
        if (symbol > last) return Tree::kFastStop | length;
        base = kDistanceBase[symbol];
        extra = kDistanceExtraBits[symbol];
    }
    return base << 16 | extra << 4 | length;
}

}  // namespace

// The main part covers the low mainBits bits of a code. An index whose code
// is longer gets a sub-table as wide as the longest code that begins with
// those bits, filled from the step table, where that code and every shorter
// one with the same beginning stand at every index 2^length apart.
void THuffmanDecodeTree::BuildFast(TAlphabet alphabet, int mainBits, const uint8_t* widest) {
    if (alphabet == TAlphabet::None) return;
    const size_t mainSize = static_cast<size_t>(1) << mainBits;
    const uint32_t* table = table_.get();

    size_t total = mainSize;
    for (size_t i = 0; i < mainSize; ++i) {
        if (widest[i] > mainBits) total += static_cast<size_t>(1) << (widest[i] - mainBits);
    }
    if (total > fastCapacity_) {
        fast_.reset(new uint32_t[total]);
        fastCapacity_ = total;
    }
    uint32_t* fast = fast_.get();
    fastMainBits_ = mainBits;
    size_t next = mainSize;
    for (size_t i = 0; i < mainSize; ++i) {
        if (widest[i] <= mainBits) {
            fast[i] = FastEntry(table[i], alphabet);
            continue;
        }
        const uint32_t subBits = static_cast<uint32_t>(widest[i] - mainBits);
        fast[i] = static_cast<uint32_t>(next) << 16 | kFastSubTable | subBits << 4 | static_cast<uint32_t>(mainBits);
        const size_t width = static_cast<size_t>(1) << subBits;
        for (size_t j = 0; j < width; ++j) fast[next + j] = FastEntry(table[i + (j << mainBits)], alphabet);
        next += width;
    }
}

uint32_t THuffmanDecodeTree::Decode(uint32_t index) const {
    if (index >= (static_cast<uint32_t>(1) << lookupBitLength_))
        throw EAssertionFailed("THuffmanDecodeTree.Decode: trying to decode too many bits, use LookupBitLength property");
    return table_[index];
}
