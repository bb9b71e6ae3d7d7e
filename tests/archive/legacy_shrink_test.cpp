// Shrunk members (method 1): round trips through the test encoder, small
// hand-assembled code sequences for the table rules, and defective data.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "archive/format/archive_errors.h"
#include "legacy_decode.h"
#include "support/legacy_encoders.h"

namespace {

constexpr uint8_t kShrunk = 1;

// Codes written at the current code size, which grows after each 256, 1.
Bytes ShrinkCodes(std::initializer_list<uint32_t> codes) {
    LegacyBitWriter out;
    int size = 9;
    bool afterControl = false;
    for (uint32_t code : codes) {
        out.Put(code, size);
        if (afterControl && code == 1) ++size;
        afterControl = !afterControl && code == 256;
    }
    return out.Finish();
}

Bytes RandomBytes(size_t size, uint32_t seed) {
    Bytes out(size);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

}  // namespace

TEST(LegacyShrink, RoundTrips) {
    struct Case {
        const char* name;
        Bytes data;
        ShrinkOptions options;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one byte", ToBytes("x"), {}},
        // Every code is the entry about to be made.
        {"one repeated byte", Bytes(5000, 'a'), {}},
        {"codes up to 10 bits", LegacySampleText(1000, 1), {}},
        // The table fills and stays full: nothing more is added.
        {"full table kept", LegacySampleText(50000, 2), {}},
        {"clear whenever full", LegacySampleText(300000, 3), {{}, true}},
        {"13-bit codes of noise", RandomBytes(70000, 7), {{}, true}},
        // The second clearing finds entries made after the first in freed places.
        {"two early clears", LegacySampleText(50000, 4), {{12000, 30000}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecodes(Shrink(c.data, c.options), kShrunk, 0, c.data);
    }
}

TEST(LegacyShrink, HandAssembledCodes) {
    struct Case {
        const char* name;
        Bytes packed;
        std::string plain;
    };
    const Case cases[] = {
        // 257 is not defined yet: the previous string and its own first byte.
        {"code about to be defined", ShrinkCodes({'a', 257, 258}), "aaaaaa"},
        {"code size grows through 256, 1", ShrinkCodes({'x', 256, 1, 'y', 256, 1, 257}), "xyxy"},
        {"unknown sub-code ignored", ShrinkCodes({'a', 256, 7, 'b'}), "ab"},
        // Entries: 257 ab, 258 ba, 259 abc (prefix 257). The clearing frees the
        // leaves 258 and 259 but keeps 257; new entries take 258 and 259 again:
        // 258 ca, 259 abc.
        {"partial clear frees the leaves", ShrinkCodes({'a', 'b', 257, 'c', 256, 2, 257, 258, 259}), "ababcabcaabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecodes(c.packed, kShrunk, 0, ToBytes(c.plain));
    }
}

TEST(LegacyShrink, DefectiveDataFailsAfterHandingOnItsOutput) {
    struct Case {
        const char* name;
        Bytes packed;
        std::string before;  // output handed on before the failure
    };
    const Case cases[] = {
        {"code size past 13 bits",
         ShrinkCodes({'a', 256, 1, 256, 1, 256, 1, 256, 1, 256, 1, 'b'}), "a"},
        {"free code that is not the next entry", ShrinkCodes({'a', 'b', 300}), "ab"},
        {"first code not a byte", ShrinkCodes({300}), ""},
        // After the clearing 257 is free and the next entry lands on it with
        // 257 (the code just read) as its prefix: a chain without end.
        {"prefix chain that loops", ShrinkCodes({'a', 'b', 257, 256, 2, 'c', 257}), "ababc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream target;
        EXPECT_THROW(RunLegacy(c.packed, kShrunk, 100, 0, target), EZipInvalidMethod);
        EXPECT_EQ(target.AsString(), c.before);
    }
}
