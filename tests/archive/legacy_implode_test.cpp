// Imploded members (method 6): round trips for the four flag combinations
// through the test encoder, a hand-assembled stream per combination with
// trees whose codes are easy to follow, and defective tree descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "archive/format/archive_errors.h"
#include "legacy_decode.h"
#include "support/legacy_encoders.h"

namespace {

constexpr uint8_t kImploded = 6;
constexpr uint16_t kLargeDictionary = 2;
constexpr uint16_t kLiteralTree = 4;

// Writes imploded data whose trees give every value the same length, so that
// value v of an n-entry tree has the code n - 1 - v (first bit the highest),
// and keeps the output it stands for.
class HandImploder {
public:
    explicit HandImploder(uint16_t flags)
        : literalTree_((flags & kLiteralTree) != 0),
          lowBits_((flags & kLargeDictionary) ? 7 : 6),
          minMatch_(literalTree_ ? 3 : 2) {
        if (literalTree_) UniformTree(256, 8);
        UniformTree(64, 6);  // lengths
        UniformTree(64, 6);  // distances
    }

    void Literal(uint8_t b) {
        out_.Put(1, 1);
        if (literalTree_)
            Code(b, 256, 8);
        else
            out_.Put(b, 8);
        plain_.push_back(b);
    }

    void Match(uint32_t distance, uint32_t length) {
        ASSERT_GE(length, minMatch_);
        const uint32_t d = distance - 1;
        const uint32_t extra = length - minMatch_;
        out_.Put(0, 1);
        out_.Put(d & ((1u << lowBits_) - 1), lowBits_);
        Code(d >> lowBits_, 64, 6);
        Code(std::min<uint32_t>(extra, 63), 64, 6);
        if (extra >= 63) out_.Put(extra - 63, 8);
        for (uint32_t i = 0; i < length; ++i) {
            const int64_t at = static_cast<int64_t>(plain_.size()) - distance;
            plain_.push_back(at < 0 ? 0 : plain_[static_cast<size_t>(at)]);
        }
    }

    Bytes Packed() const { return out_.Finish(); }
    const Bytes& Plain() const { return plain_; }
    uint32_t MinMatch() const { return minMatch_; }

private:
    void UniformTree(int entries, int length) {
        const int bytes = entries / 16;
        out_.Put(static_cast<uint32_t>(bytes - 1), 8);
        for (int i = 0; i < bytes; ++i) out_.Put((15u << 4) | static_cast<uint32_t>(length - 1), 8);
    }

    void Code(uint32_t value, uint32_t entries, int length) {
        const uint32_t code = entries - 1 - value;
        for (int bit = length - 1; bit >= 0; --bit) out_.Put((code >> bit) & 1, 1);
    }

    LegacyBitWriter out_;
    bool literalTree_;
    int lowBits_;
    uint32_t minMatch_;
    Bytes plain_;
};

const uint16_t kAllFlags[] = {0, kLargeDictionary, kLiteralTree, kLargeDictionary | kLiteralTree};

}  // namespace

TEST(LegacyImplode, RoundTripsForEveryFlagCombination) {
    Bytes startsWithZeros(3000, 0);
    const Bytes text = LegacySampleText(20000, 9);
    startsWithZeros.insert(startsWithZeros.end(), text.begin(), text.end());
    Bytes noise(30000);
    uint32_t seed = 11;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345) >> 16);
    // Matches up to 8 KiB back, from chunks that have moved through the window.
    const Bytes longText = LegacySampleText(300000, 3);

    for (uint16_t flags : kAllFlags) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        const ImplodeOptions options{(flags & kLargeDictionary) != 0, (flags & kLiteralTree) != 0, false};
        ExpectDecodes(Implode(longText, options), kImploded, flags, longText);
        ExpectDecodes(Implode(noise, options), kImploded, flags, noise);
        ImplodeOptions beforeStart = options;
        beforeStart.matchBeforeStart = true;
        ExpectDecodes(Implode(startsWithZeros, beforeStart), kImploded, flags, startsWithZeros);
    }
}

TEST(LegacyImplode, HandAssembledStreams) {
    for (uint16_t flags : kAllFlags) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        HandImploder stream(flags);
        stream.Literal('a');
        stream.Literal('b');
        stream.Match(2, 4);
        // The shortest match: 2 without a literal tree, else 3.
        stream.Match(1, stream.MinMatch());
        // Distance 70 needs a distance-tree value of 1 with 6 low bits, 0 with 7;
        // it reaches before the start.
        stream.Match(70, 5);
        // Length value 63 and a length byte.
        stream.Match(3, 63 + stream.MinMatch() + 40);
        stream.Literal(0x90);
        ExpectDecodes(stream.Packed(), kImploded, flags, stream.Plain());
    }
}

TEST(LegacyImplode, DefectiveTreesFail) {
    // A description of runs of 16 values, all with the same length byte.
    auto runs = [](int count, uint8_t byte) {
        Bytes description{static_cast<uint8_t>(count - 1)};
        description.resize(static_cast<size_t>(count) + 1, byte);
        return description;
    };
    struct Case {
        const char* name;
        uint16_t flags;
        Bytes description;  // the first tree's
    };
    const Case cases[] = {
        {"80 entries for the 64 lengths", 0, runs(5, 0xF5)},
        {"272 entries for the 256 literals", kLiteralTree, runs(17, 0xF7)},
        {"64 codes of one bit", 0, runs(4, 0xF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed = c.description;
        packed.resize(packed.size() + 64, 0xAA);
        TMemoryStream target;
        EXPECT_THROW(RunLegacy(packed, kImploded, 100, c.flags, target), EZipInvalidMethod);
        EXPECT_EQ(target.Size(), 0);
    }
}
