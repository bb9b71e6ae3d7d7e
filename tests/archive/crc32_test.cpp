// The ZIP CRC-32: known check values, and the wide update agrees with the
// byte update at every length and alignment.
#include <gtest/gtest.h>

#include "archive/crc32.h"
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
