// The ZIP CRC-32: known check values, and the wide update agrees with the
// byte update at every length and alignment.
#include <gtest/gtest.h>

#include "archive/format/crc32.h"
#include "support/test_support.h"

TEST(Crc32, KnownValues) {
    struct Case {
        std::string input;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) EXPECT_EQ(Crc32Of(c.input.data(), c.input.size()), c.crc) << c.input;
}

TEST(Crc32, WideUpdateEqualsByteUpdate) {
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; start + length <= data.size(); length += 13) {
            uint32_t byByte = kCrc32Start;
            for (size_t i = 0; i < length; ++i) byByte = Crc32UpdateByte(byByte, data[start + i]);
            EXPECT_EQ(Crc32Update(kCrc32Start, data.data() + start, length), byByte) << start << "+" << length;
        }
    }
}

TEST(Crc32, LongRunsEqualByteUpdate) {
    // Runs long enough for the folding path (64 bytes and more), at every
    // alignment, with every tail length, and chained in pieces.
    Bytes data(5000);
    uint32_t seed = 99;
    for (auto& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t start = 0; start < 17; ++start) {
        for (size_t length = 60; start + length <= data.size(); length += length < 300 ? 1 : 97) {
            uint32_t byByte = kCrc32Start;
            for (size_t i = 0; i < length; ++i) byByte = Crc32UpdateByte(byByte, data[start + i]);
            ASSERT_EQ(Crc32Update(kCrc32Start, data.data() + start, length), byByte) << start << "+" << length;
            const size_t half = length / 3;
            const uint32_t chained = Crc32Update(Crc32Update(kCrc32Start, data.data() + start, half),
                                                 data.data() + start + half, length - half);
            ASSERT_EQ(chained, byByte) << start << "+" << half << "+" << (length - half);
        }
    }
}
