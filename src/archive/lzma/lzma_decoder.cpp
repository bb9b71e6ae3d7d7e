// The LZMA model and its range decoder (see lzma_decoder.h). The hot state
// (range, code, input pointer, window position, repeated distances) lives in
// locals during a run so the compiler keeps it in registers.
#include "archive/lzma/lzma_decoder.h"

#include <algorithm>
#include <cstring>

#include "archive/lzma/lzma_error.h"

namespace {

constexpr int kProbabilityBits = 11;
constexpr uint16_t kProbabilityStart = 1 << (kProbabilityBits - 1);
constexpr int kMoveBits = 5;
constexpr uint32_t kTop = 1u << 24;

constexpr uint32_t kStates = 12;
constexpr uint32_t kLiteralStates = 7;  // states below this follow a literal
constexpr uint32_t kMaxPositionStates = 16;
constexpr uint32_t kLengthToSlotStates = 4;
constexpr uint32_t kSlotBits = 6;
constexpr uint32_t kStartSlotModel = 4;   // slots below this are distances
constexpr uint32_t kEndSlotModel = 14;    // slots from this on use direct and align bits
constexpr uint32_t kFullDistances = 128;  // 1 << (kEndSlotModel / 2)
constexpr uint32_t kAlignBits = 4;
constexpr uint32_t kMinMatch = 2;
constexpr uint32_t kLowLengthBits = 3;
constexpr uint32_t kMidLengthBits = 3;
constexpr uint32_t kHighLengthBits = 8;
constexpr uint32_t kLiteralCoderSize = 0x300;
constexpr uint32_t kEndMarkerDistance = 0xFFFFFFFFu;

// The state after a literal, indexed by the state before it.
constexpr uint8_t kAfterLiteral[kStates] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};

struct TLengthProbabilities {
    uint16_t choice;
    uint16_t choice2;
    uint16_t low[kMaxPositionStates][1 << kLowLengthBits];
    uint16_t mid[kMaxPositionStates][1 << kMidLengthBits];
    uint16_t high[1 << kHighLengthBits];
};

}  // namespace

struct TLzmaDecoder::TProbabilities {
    uint16_t isMatch[kStates][kMaxPositionStates];
    uint16_t isRep[kStates];
    uint16_t isRepG0[kStates];
    uint16_t isRepG1[kStates];
    uint16_t isRepG2[kStates];
    uint16_t isRep0Long[kStates][kMaxPositionStates];
    uint16_t slot[kLengthToSlotStates][1 << kSlotBits];
    uint16_t special[kFullDistances - kEndSlotModel];
    uint16_t align[1 << kAlignBits];
    TLengthProbabilities length;
    TLengthProbabilities repLength;
};

namespace {

// The range decoder over the caller's locals.
struct TRange {
    uint32_t range;
    uint32_t code;
    const uint8_t* next;

    [[gnu::always_inline]] inline void Normalize() {
        if (range < kTop) {
            range <<= 8;
            code = (code << 8) | *next++;
        }
    }
    [[gnu::always_inline]] inline uint32_t Bit(uint16_t& probability) {
        Normalize();
        const uint32_t bound = (range >> kProbabilityBits) * probability;
        if (code < bound) {
            range = bound;
            probability = static_cast<uint16_t>(probability + (((1u << kProbabilityBits) - probability) >> kMoveBits));
            return 0;
        }
        range -= bound;
        code -= bound;
        probability = static_cast<uint16_t>(probability - (probability >> kMoveBits));
        return 1;
    }
    // A bit tree of n levels, most significant bit first.
    [[gnu::always_inline]] inline uint32_t Tree(uint16_t* probabilities, uint32_t n) {
        uint32_t m = 1;
        for (uint32_t i = 0; i < n; ++i) m = (m << 1) | Bit(probabilities[m]);
        return m - (1u << n);
    }
    // A bit tree of n levels, least significant bit first.
    [[gnu::always_inline]] inline uint32_t ReverseTree(uint16_t* probabilities, uint32_t n) {
        uint32_t m = 1;
        uint32_t value = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t bit = Bit(probabilities[m]);
            m = (m << 1) | bit;
            value |= bit << i;
        }
        return value;
    }
    // Bits of even probability, most significant first.
    [[gnu::always_inline]] inline uint32_t Direct(uint32_t n) {
        uint32_t value = 0;
        do {
            Normalize();
            range >>= 1;
            const uint32_t bit = code >= range ? 1u : 0u;
            code -= range & (0u - bit);
            value = (value << 1) | bit;
        } while (--n != 0);
        return value;
    }

    [[gnu::always_inline]] inline uint32_t Length(TLengthProbabilities& p, uint32_t positionState) {
        if (Bit(p.choice) == 0) return kMinMatch + Tree(p.low[positionState], kLowLengthBits);
        if (Bit(p.choice2) == 0) return kMinMatch + (1 << kLowLengthBits) + Tree(p.mid[positionState], kMidLengthBits);
        return kMinMatch + (1 << kLowLengthBits) + (1 << kMidLengthBits) + Tree(p.high, kHighLengthBits);
    }

    // The distance less one of a new match of the given length; the end
    // marker is all ones.
    [[gnu::always_inline]] inline uint32_t Distance(TLzmaDecoder::TProbabilities& p, uint32_t length) {
        const uint32_t lengthState = std::min(length - kMinMatch, kLengthToSlotStates - 1);
        const uint32_t slot = Tree(p.slot[lengthState], kSlotBits);
        if (slot < kStartSlotModel) return slot;
        const uint32_t directBits = (slot >> 1) - 1;
        uint32_t distance = (2 | (slot & 1)) << directBits;
        if (slot < kEndSlotModel) return distance + ReverseTree(p.special + distance - slot - 1, directBits);
        distance += Direct(directBits - kAlignBits) << kAlignBits;
        return distance + ReverseTree(p.align, kAlignBits);
    }
};

// What an out-of-line step decoded, with the range decoder as it left it.
// The range decoder goes in and out by value so that the run's copy never
// has its address taken and stays in registers.
struct TDecoded {
    TRange rc;
    uint32_t value;
};

// Lengths and distances are decoded once per match, not per bit: out of line
// they cost little time, and the run and AtMarker share one copy.
[[gnu::noinline]] TDecoded DecodeLength(TRange rc, TLengthProbabilities& p, uint32_t positionState) {
    const uint32_t length = rc.Length(p, positionState);
    return {rc, length};
}
[[gnu::noinline]] TDecoded DecodeDistance(TRange rc, TLzmaDecoder::TProbabilities& p, uint32_t length) {
    const uint32_t distance = rc.Distance(p, length);
    return {rc, distance};
}

}  // namespace

// What runs once a member (the set-up, the start and the look for the end
// marker) is cold: optimised for size, where the symbol loop is for speed.
[[gnu::cold]] TLzmaDecoder::TLzmaDecoder(const TLzmaProperties& properties, uint32_t windowSize)
    : probs_(new TProbabilities),
      literals_(new uint16_t[kLiteralCoderSize << (properties.lc + properties.lp)]),
      window_(new uint8_t[windowSize]),
      windowSize_(windowSize),
      dictionarySize_(properties.dictionarySize),
      lc_(properties.lc),
      lpMask_((1u << properties.lp) - 1),
      pbMask_((1u << properties.pb) - 1) {
    std::fill_n(reinterpret_cast<uint16_t*>(probs_.get()), sizeof(TProbabilities) / sizeof(uint16_t),
                kProbabilityStart);
    std::fill_n(literals_.get(), kLiteralCoderSize << (properties.lc + properties.lp), kProbabilityStart);
}

TLzmaDecoder::~TLzmaDecoder() = default;

[[gnu::cold]] void TLzmaDecoder::Start(const uint8_t*& next) {
    LzmaCheck(next[0] == 0, TLzmaDefect::FirstByte);
    code_ = static_cast<uint32_t>(next[1]) << 24 | static_cast<uint32_t>(next[2]) << 16 |
            static_cast<uint32_t>(next[3]) << 8 | next[4];
    range_ = 0xFFFFFFFFu;
    next += 5;
}

TLzmaDecoder::TStop TLzmaDecoder::Run(const uint8_t*& next, const uint8_t* inputLimit, uint32_t limit) {
    TRange rc{range_, code_, next};
    TProbabilities& p = *probs_;
    uint8_t* const window = window_.get();
    const uint32_t windowSize = windowSize_;
    uint32_t pos = pos_;
    uint32_t state = state_;
    uint32_t rep0 = rep_[0], rep1 = rep_[1], rep2 = rep_[2], rep3 = rep_[3];
    uint32_t length = pendingLength_;
    TStop stop = TStop::Limit;

    for (;;) {
        if (length != 0) {
            // Copy the match, as much of it as the limit lets through.
            uint32_t source = pos > rep0 ? pos - rep0 - 1 : pos + windowSize - rep0 - 1;
            const uint32_t count = std::min(length, limit - pos);
            length -= count;
            uint8_t* to = window + pos;
            pos += count;
            if (count <= windowSize - source) {
                const uint8_t* from = window + source;
                if (count <= rep0 + 1 && from < to) {
                    std::memcpy(to, from, count);
                } else {
                    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
                }
            } else {
                for (uint32_t i = 0; i < count; ++i) {
                    to[i] = window[source];
                    if (++source == windowSize) source = 0;
                }
            }
            if (length != 0) break;
        }
        if (pos >= limit || rc.next >= inputLimit) {
            if (pos < limit) stop = TStop::Input;
            break;
        }

        const uint64_t produced = base_ + pos;
        const uint32_t positionState = static_cast<uint32_t>(produced) & pbMask_;
        if (rc.Bit(p.isMatch[state][positionState]) == 0) {
            const uint32_t previous = pos != 0 ? window[pos - 1] : produced != 0 ? window[windowSize - 1] : 0;
            uint16_t* probabilities =
                literals_.get() +
                kLiteralCoderSize * ((((static_cast<uint32_t>(produced) & lpMask_) << lc_) + (previous >> (8 - lc_))));
            uint32_t symbol = 1;
            if (state < kLiteralStates) {
                do symbol = (symbol << 1) | rc.Bit(probabilities[symbol]);
                while (symbol < 0x100);
            } else {
                // After a match the literal is coded against the byte at the
                // last distance: its bits choose the probabilities until the
                // first bit that differs.
                uint32_t matchByte = window[pos > rep0 ? pos - rep0 - 1 : pos + windowSize - rep0 - 1];
                uint32_t offset = 0x100;
                do {
                    matchByte <<= 1;
                    const uint32_t matchBit = matchByte & offset;
                    const uint32_t bit = rc.Bit(probabilities[offset + matchBit + symbol]);
                    symbol = (symbol << 1) | bit;
                    offset &= bit ? matchBit : ~matchBit;
                } while (symbol < 0x100);
            }
            window[pos++] = static_cast<uint8_t>(symbol);
            state = kAfterLiteral[state];
            continue;
        }

        if (rc.Bit(p.isRep[state]) == 0) {
            const TDecoded decodedLength = DecodeLength(rc, p.length, positionState);
            length = decodedLength.value;
            state = state < kLiteralStates ? 7 : 10;
            const TDecoded decodedDistance = DecodeDistance(decodedLength.rc, p, length);
            rc = decodedDistance.rc;
            const uint32_t distance = decodedDistance.value;
            if (distance == kEndMarkerDistance) {
                length = 0;
                stop = TStop::Marker;
                break;
            }
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            rep0 = distance;
        } else if (rc.Bit(p.isRepG0[state]) == 0) {
            if (rc.Bit(p.isRep0Long[state][positionState]) == 0) {
                // One byte from the last distance.
                state = state < kLiteralStates ? 9 : 11;
                length = 1;
            } else {
                const TDecoded decoded = DecodeLength(rc, p.repLength, positionState);
                rc = decoded.rc;
                length = decoded.value;
                state = state < kLiteralStates ? 8 : 11;
            }
        } else {
            uint32_t distance;
            if (rc.Bit(p.isRepG1[state]) == 0) {
                distance = rep1;
            } else {
                if (rc.Bit(p.isRepG2[state]) == 0) {
                    distance = rep2;
                } else {
                    distance = rep3;
                    rep3 = rep2;
                }
                rep2 = rep1;
            }
            rep1 = rep0;
            rep0 = distance;
            const TDecoded decoded = DecodeLength(rc, p.repLength, positionState);
            rc = decoded.rc;
            length = decoded.value;
            state = state < kLiteralStates ? 8 : 11;
        }
        // Every distance is checked where it is used: the repeated ones start
        // as 1, which is past the start before the first byte.
        if (rep0 >= dictionarySize_ || rep0 >= produced) [[unlikely]] {
            pos_ = pos;
            LzmaFail(TLzmaDefect::DistancePastWindow);
        }
    }

    next = rc.next;
    range_ = rc.range;
    code_ = rc.code;
    pos_ = pos;
    state_ = state;
    rep_[0] = rep0;
    rep_[1] = rep1;
    rep_[2] = rep2;
    rep_[3] = rep3;
    pendingLength_ = length;
    return stop;
}

[[gnu::cold]] bool TLzmaDecoder::AtMarker(const uint8_t*& next) {
    TRange rc{range_, code_, next};
    TProbabilities& p = *probs_;
    const uint32_t positionState = static_cast<uint32_t>(Produced()) & pbMask_;
    bool marker = false;
    if (rc.Bit(p.isMatch[state_][positionState]) != 0 && rc.Bit(p.isRep[state_]) == 0) {
        const TDecoded length = DecodeLength(rc, p.length, positionState);
        const TDecoded distance = DecodeDistance(length.rc, p, length.value);
        rc = distance.rc;
        marker = distance.value == kEndMarkerDistance;
    }
    next = rc.next;
    range_ = rc.range;
    code_ = rc.code;
    return marker;
}
