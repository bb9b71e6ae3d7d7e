// Expanding reduced data (methods 2 to 5, compression factor 1 to 4). Two
// layers: each byte is first coded against the follower set of the byte
// before it, and the resulting bytes form a run of literals and matches in
// which 144 (DLE) introduces either a literal 144 or a length and distance.
#include <array>

#include "archive/legacy/legacy_io.h"

namespace {

constexpr int kMaxFollowers = 32;
constexpr int kFollowerCountBits = 6;
constexpr uint8_t kDle = 144;
constexpr uint32_t kMinMatch = 3;
// The low bits of the byte after DLE hold the length; the rest, the top of the
// distance. Indexed by the factor.
constexpr std::array<uint8_t, 5> kLengthMask = {0, 127, 63, 31, 15};

struct TFollowerSet {
    int count = 0;
    int indexBits = 1;  // enough for count - 1, at least 1
    std::array<uint8_t, kMaxFollowers> followers{};
};

enum class TReduceState { Literal, AfterDle, LengthByte, DistanceByte };

// Reads the sets for byte values 255 down to 0; false when the input ended.
bool ReadFollowerSets(TLegacyIO& io, std::array<TFollowerSet, 256>& sets) {
    for (int value = 255; value >= 0; --value) {
        TFollowerSet& set = sets[value];
        set.count = static_cast<int>(io.Bits(kFollowerCountBits));
        if (io.Ended()) return false;
        CheckLegacyData(set.count <= kMaxFollowers);
        for (int i = 0; i < set.count; ++i) {
            set.followers[i] = static_cast<uint8_t>(io.Bits(8));
            if (io.Ended()) return false;
        }
        while ((1 << set.indexBits) < set.count) ++set.indexBits;
    }
    return true;
}

}  // namespace

void ExpandReduced(TLegacyIO& io, int factor) {
    std::array<TFollowerSet, 256> sets;
    if (!ReadFollowerSets(io, sets)) return;
    const uint32_t lengthMask = kLengthMask[factor];
    const uint32_t distanceHighMask = (uint32_t{1} << factor) - 1;

    uint8_t last = 0;
    TReduceState state = TReduceState::Literal;
    uint32_t lead = 0;  // the byte after DLE
    uint32_t length = 0;
    while (!io.Ended() && !io.Complete()) {
        const TFollowerSet& set = sets[last];
        uint8_t c;
        if (set.count == 0 || io.Bits(1) == 1)
            c = static_cast<uint8_t>(io.Bits(8));
        else
            c = set.followers[io.Bits(set.indexBits)];
        last = c;
        if (io.Ended()) break;

        switch (state) {
            case TReduceState::Literal:
                if (c == kDle)
                    state = TReduceState::AfterDle;
                else
                    io.Put(c);
                break;
            case TReduceState::AfterDle:
                if (c == 0) {
                    io.Put(kDle);
                    state = TReduceState::Literal;
                } else {
                    lead = c;
                    length = lead & lengthMask;
                    state = length == lengthMask ? TReduceState::LengthByte : TReduceState::DistanceByte;
                }
                break;
            case TReduceState::LengthByte:
                length += c;
                state = TReduceState::DistanceByte;
                break;
            case TReduceState::DistanceByte: {
                const uint32_t distance = ((lead >> (8 - factor)) & distanceHighMask) * 256 + c + 1;
                for (uint32_t i = 0; i < length + kMinMatch; ++i) io.Put(io.Earlier(distance));
                state = TReduceState::Literal;
                break;
            }
        }
    }
}
