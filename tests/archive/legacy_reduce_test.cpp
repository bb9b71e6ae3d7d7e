// Reduced members (methods 2 to 5): round trips for every factor through the
// test encoder, hand-assembled streams for the follower sets and the DLE
// codes, and defective follower sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/format/archive_errors.h"
#include "legacy_decode.h"
#include "support/legacy_encoders.h"

namespace {

uint8_t ReducedMethod(int factor) { return static_cast<uint8_t>(1 + factor); }

struct FollowerSet {
    uint8_t value;
    std::string followers;
};

// The follower sets for 255 down to 0, empty unless given; the caller then
// writes the bytes' bit fields.
LegacyBitWriter FollowerHeader(const std::vector<FollowerSet>& sets) {
    LegacyBitWriter out;
    for (int value = 255; value >= 0; --value) {
        const FollowerSet* set = nullptr;
        for (const FollowerSet& s : sets)
            if (s.value == value) set = &s;
        out.Put(set ? static_cast<uint32_t>(set->followers.size()) : 0, 6);
        if (set)
            for (char f : set->followers) out.Put(static_cast<uint8_t>(f), 8);
    }
    return out;
}

// All follower sets empty, then each byte raw.
Bytes RawReduced(const Bytes& bytes) {
    LegacyBitWriter out = FollowerHeader({});
    for (uint8_t b : bytes) out.Put(b, 8);
    return out.Finish();
}

}  // namespace

TEST(LegacyReduce, RoundTripsForEveryFactor) {
    Bytes startsWithZeros(3000, 0);
    const Bytes text = LegacySampleText(20000, 9);
    startsWithZeros.insert(startsWithZeros.end(), text.begin(), text.end());
    Bytes noise(30000);
    uint32_t seed = 5;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345) >> 16);
    // Longer than the window's chunks, so matches come from moved chunks.
    const Bytes longText = LegacySampleText(50000, 2);

    for (int factor = 1; factor <= 4; ++factor) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        ExpectDecodes(Reduce(longText, factor), ReducedMethod(factor), 0, longText);
        ExpectDecodes(Reduce(noise, factor), ReducedMethod(factor), 0, noise);
        ExpectDecodes(Reduce(startsWithZeros, factor, true), ReducedMethod(factor), 0, startsWithZeros);
    }
}

TEST(LegacyReduce, HandAssembledStreams) {
    struct Case {
        const char* name;
        int factor;
        Bytes packed;
        Bytes plain;
    };
    // Set of 0 (the byte before the first): x y z, two index bits; set of z:
    // y alone, one index bit. Bytes: z by index 2, w raw after a 1, z raw
    // (w has no set), y by index 0.
    LegacyBitWriter followers = FollowerHeader({{0, "xyz"}, {'z', "y"}});
    followers.Put(0, 1);
    followers.Put(2, 2);
    followers.Put(1, 1);
    followers.Put('w', 8);
    followers.Put('z', 8);
    followers.Put(0, 1);
    followers.Put(0, 1);

    const Case cases[] = {
        {"follower sets", 1, followers.Finish(), ToBytes("zwzy")},
        {"DLE 0 is a single 144", 1, RawReduced({'A', 144, 0, 'B'}), {'A', 144, 'B'}},
        // Length 1 + 3 from distance 3: two bytes before the start, then A, then
        // the first copied byte again.
        {"match before the start gives zeros", 1, RawReduced({'A', 144, 1, 2}), {'A', 0, 0, 'A', 0}},
        // Factor 4: the length field 15 is full, so a length byte follows:
        // 15 + 10 + 3 copies from distance 1.
        {"length byte after a full length field", 4, RawReduced({'Z', 144, 0x0F, 10, 0}), Bytes(29, 'Z')},
        // Factor 2: the top two bits of the byte after DLE hold distance / 256;
        // distance 258 reaches before the start for all four bytes.
        {"high distance bits", 2, RawReduced({'Q', 144, 0x41, 0x01}), Bytes{'Q', 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecodes(c.packed, ReducedMethod(c.factor), 0, c.plain);
    }
}

TEST(LegacyReduce, FollowerSetOverThirtyTwoFails) {
    LegacyBitWriter out;
    out.Put(33, 6);
    for (int i = 0; i < 33; ++i) out.Put(static_cast<uint32_t>(i), 8);
    TMemoryStream target;
    EXPECT_THROW(RunLegacy(out.Finish(), ReducedMethod(1), 10, 0, target), EZipInvalidMethod);
}
