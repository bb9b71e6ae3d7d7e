// Which addresses the installer lets the shell open: the banner's, the
// closing page's links and what the packer writes.
#include <gtest/gtest.h>

#include "platform/web_address.h"

// Runs a table of addresses through IsOpenableAddress and compares each verdict with the expected
// one. The accepted rows show that the case of the scheme does not matter and that queries,
// percent escapes and non-ASCII text pass. The refused rows cover a scheme with nothing behind it,
// other schemes, plain paths, and a space, quote, tab or line break in an otherwise good address.
TEST(WebAddressTest, OnlyWebAndMailAddressesOpen) {
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://www.example.com/", true},
        {"HTTPS://Example.com/a?b=c&d=%20", true},
        {"mailto:support@example.com", true},
        {"https://例え.example/ページ", true},
        {"http://", false},
        {"mailto:", false},
        {"", false},
        {"file:///c:/windows/system32/calc.exe", false},
        {"c:\\windows\\notepad.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"tmp\\banner.exe", false},
        {"notepad", false},
        {"javascript:alert(1)", false},
        {"ms-settings:", false},
        {"search-ms:query=x", false},
        {"httpx://example.com/", false},
        {" http://example.com/", false},
        {"http://example.com/ --disable-security", false},
        {"http://example.com/\" --argument", false},
        {"http://example.com/\r\nc:\\evil.exe", false},
        {"http://example.com/\t", false},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the printed address tells which
    // row failed.
    for (const auto& c : cases) EXPECT_EQ(IsOpenableAddress(c.address), c.opens) << c.address;
}
