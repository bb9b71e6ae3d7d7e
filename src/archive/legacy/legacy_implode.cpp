// Expanding imploded data (method 6): literals and matches coded with up to
// three Shannon-Fano trees (literals, lengths, distances), a 4 or 8 KiB
// dictionary, and the trees themselves sent as runs of bit lengths.
#include <algorithm>
#include <array>

#include "archive/legacy/legacy_io.h"

namespace {

constexpr int kMaxCodeLength = 16;
constexpr int kLiteralEntries = 256;
constexpr int kLengthEntries = 64;
constexpr int kDistanceEntries = 64;
// A length-tree value of 63 is followed by 8 more bits of length.
constexpr uint32_t kLengthWithExtraByte = 63;

uint32_t Reverse16(uint32_t code) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit) reversed |= ((code >> bit) & 1) << (15 - bit);
    return reversed;
}

class TShannonFanoTree {
public:
    // Reads the description of a tree of at most capacity entries; false when
    // the input ended first.
    bool Read(TLegacyIO& io, int capacity);
    // The next symbol; 0 when no code matches.
    uint32_t Decode(TLegacyIO& io) const;

private:
    struct TEntry {
        uint16_t code;   // first code bit lowest
        uint8_t value;
        uint8_t length;
    };
    void AssignCodes();

    int count_ = 0;
    int maxLength_ = 0;
    std::array<TEntry, kLiteralEntries> entries_{};
    // The entries of each length, ordered by code for the lookup.
    std::array<TEntry, kLiteralEntries> byCode_{};
    std::array<int, kMaxCodeLength + 2> lengthStart_{};
};

bool TShannonFanoTree::Read(TLegacyIO& io, int capacity) {
    const int descriptionBytes = static_cast<int>(io.Bits(8)) + 1;
    if (io.Ended()) return false;
    for (int i = 0; i < descriptionBytes; ++i) {
        const uint32_t byte = io.Bits(8);
        if (io.Ended()) return false;
        const int length = static_cast<int>(byte & 0x0F) + 1;
        const int run = static_cast<int>(byte >> 4) + 1;
        CheckLegacyData(capacity - count_ >= run);
        for (int k = 0; k < run; ++k, ++count_)
            entries_[count_] = TEntry{0, static_cast<uint8_t>(count_), static_cast<uint8_t>(length)};
    }
    AssignCodes();
    return true;
}

// Codes are given from the longest, highest-valued entry up, each length's
// step being its share of a 16-bit code space; lengths that need more than
// that space are no code at all.
void TShannonFanoTree::AssignCodes() {
    uint32_t space = 0;
    for (int i = 0; i < count_; ++i) space += uint32_t{1} << (kMaxCodeLength - entries_[i].length);
    CheckLegacyData(space <= (uint32_t{1} << kMaxCodeLength));

    // Entries ordered by length, in value order within a length: a counting
    // sort, as lengths run from 1 to 16.
    std::array<int, kMaxCodeLength + 2> next{};
    for (int i = 0; i < count_; ++i) ++next[entries_[i].length + 1];
    for (int length = 1; length <= kMaxCodeLength; ++length) next[length + 1] += next[length];
    std::array<TEntry, kLiteralEntries> sorted;
    for (int i = 0; i < count_; ++i) sorted[next[entries_[i].length]++] = entries_[i];
    std::copy(sorted.begin(), sorted.begin() + count_, entries_.begin());

    uint32_t code = 0;
    uint32_t step = 0;
    int lastLength = 0;
    for (int i = count_ - 1; i >= 0; --i) {
        code += step;
        if (entries_[i].length != lastLength) {
            lastLength = entries_[i].length;
            step = uint32_t{1} << (kMaxCodeLength - lastLength);
        }
        entries_[i].code = static_cast<uint16_t>(Reverse16(code));
    }
    maxLength_ = count_ > 0 ? entries_[count_ - 1].length : 0;

    // Within the fitting space codes are all different, so a lookup by length
    // and code finds the same entry as a search in sorted order would.
    byCode_ = entries_;
    lengthStart_.fill(count_);
    for (int i = count_ - 1; i >= 0; --i) lengthStart_[entries_[i].length] = i;
    for (int length = kMaxCodeLength; length >= 1; --length)
        lengthStart_[length] = std::min(lengthStart_[length], lengthStart_[length + 1]);
    // Each length's entries ordered by code: an insertion sort, for at most
    // 256 entries once per tree.
    for (int i = 1; i < count_; ++i) {
        const TEntry entry = byCode_[i];
        int j = i;
        for (; j > 0 && byCode_[j - 1].length == entry.length && byCode_[j - 1].code > entry.code; --j)
            byCode_[j] = byCode_[j - 1];
        byCode_[j] = entry;
    }
}

uint32_t TShannonFanoTree::Decode(TLegacyIO& io) const {
    uint32_t collected = 0;
    for (int length = 1; length <= maxLength_; ++length) {
        collected |= io.Bits(1) << (length - 1);
        if (io.Ended()) return 0;
        const auto begin = byCode_.begin() + lengthStart_[length];
        const auto end = byCode_.begin() + lengthStart_[length + 1];
        const auto found = std::lower_bound(begin, end, collected,
                                            [](const TEntry& e, uint32_t c) { return e.code < c; });
        if (found != end && found->code == collected) return found->value;
    }
    return 0;
}

}  // namespace

void ExpandImploded(TLegacyIO& io, bool largeDictionary, bool literalTree) {
    TShannonFanoTree literals;
    TShannonFanoTree lengths;
    TShannonFanoTree distances;
    if (literalTree && !literals.Read(io, kLiteralEntries)) return;
    if (!lengths.Read(io, kLengthEntries)) return;
    if (!distances.Read(io, kDistanceEntries)) return;

    const int lowDistanceBits = largeDictionary ? 7 : 6;
    const uint32_t minMatch = literalTree ? 3 : 2;
    while (!io.Ended() && !io.Complete()) {
        if (io.Bits(1) == 1) {
            const uint32_t literal = literalTree ? literals.Decode(io) : io.Bits(8);
            if (io.Ended()) break;
            io.Put(static_cast<uint8_t>(literal));
        } else {
            const uint32_t low = io.Bits(lowDistanceBits);
            const uint32_t distance = (distances.Decode(io) << lowDistanceBits) + low + 1;
            uint32_t length = lengths.Decode(io);
            if (length == kLengthWithExtraByte) length += io.Bits(8);
            length += minMatch;
            if (io.Ended()) break;
            for (uint32_t i = 0; i < length; ++i) io.Put(io.Earlier(distance));
        }
    }
}
