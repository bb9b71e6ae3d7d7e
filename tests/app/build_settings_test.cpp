// The build settings and the web-address slot.
#include <gtest/gtest.h>

#include "app/build_settings.h"

namespace {

// Slot lays out a slot as the marker, the address and NUL padding up to kWebAddressSlotSize, and
// the first test reads addresses back from it. The second checks that the built-in settings agree
// with one another.
std::string Slot(const std::string& address) {
    std::string slot = std::string(kWebAddressMarker) + address;
    slot.resize(kWebAddressSlotSize, '\0');
    return slot;
}

}  // namespace

TEST(BuildSettings, SlotAddressEndsAtNulOrAtTheSlotsEnd) {
    // Slot would cut an address too long for the room after the marker, and the comparison with
    // full would fail.
    const std::string full(92, 'w');
    EXPECT_EQ(SlotAddress(Slot("http://www.example.com/")), "http://www.example.com/");
    EXPECT_EQ(SlotAddress(Slot(full)), full);
    EXPECT_EQ(SlotAddress(Slot("")), "");
    // The explicit length 3 keeps the inner NUL and the b after it.
    EXPECT_EQ(SlotAddress(Slot(std::string("a\0b", 3))), "a");
}

TEST(BuildSettings, BuiltSlotHoldsTheWebAddress) {
    EXPECT_EQ(WebAddressSlotValue(), DistributorWebAddress());
    EXPECT_FALSE(DistributorWebAddress().empty());
    EXPECT_FALSE(ArchivePassword().empty());
    const std::string suffix = " - Installer";
    const std::string title = ApplicationTitle();
    // An ASSERT, since a shorter title would make the subtraction below wrap around.
    ASSERT_GT(title.size(), suffix.size());
    EXPECT_EQ(title.substr(title.size() - suffix.size()), suffix);
    // The heading names the same site.
    const std::string site = title.substr(0, title.size() - suffix.size());
    EXPECT_EQ(ProductHeading(), site + " Product Installer");
}
