// The build settings come in as compile definitions; the web-address slot is
// laid out here so that it sits in the executable as one 100-byte run.
#include "app/build_settings.h"

#include <array>

namespace {

constexpr std::string_view kBuiltAddress = STUB_WEB_ADDRESS;
static_assert(kBuiltAddress.size() <= kWebAddressSlotSize - kWebAddressMarker.size(),
              "the web address does not fit its slot");

constexpr std::array<char, kWebAddressSlotSize> MakeSlot() {
    std::array<char, kWebAddressSlotSize> slot{};
    size_t at = 0;
    for (char c : kWebAddressMarker) slot[at++] = c;
    for (char c : kBuiltAddress) slot[at++] = c;
    return slot;
}

}  // namespace

// External and marked used so that neither the compiler nor the linker drops
// or folds it: packagers find it by its marker and overwrite the address.
extern const std::array<char, kWebAddressSlotSize> kWebAddressSlot;
[[gnu::used]] const std::array<char, kWebAddressSlotSize> kWebAddressSlot = MakeSlot();

// The password's verifier: "PASSWORD_SHA256:", a salt, ":" and SHA-256 of the
// salt followed by the password, in hexadecimal. The packer finds it by its
// marker and refuses a password that does not match it, so a package is
// never sealed with a password this stub cannot open. Kept like the slot.
extern const char kPasswordVerifier[];
[[gnu::used]] const char kPasswordVerifier[] = STUB_PASSWORD_VERIFIER;

std::string ArchivePassword() { return STUB_ARCHIVE_PASSWORD; }

std::string DistributorWebAddress() { return std::string(kBuiltAddress); }

std::string SiteName() { return STUB_SITE_NAME; }

std::string ApplicationTitle() { return std::string(STUB_SITE_NAME) + " - Installer"; }

std::string ProductHeading() { return std::string(STUB_SITE_NAME) + " Product Installer"; }

std::string SlotAddress(std::string_view slot) {
    // The marker is not compared: a second copy of it in the executable
    // would only make the packager's search for the slot ambiguous.
    const std::string_view text = slot.substr(kWebAddressMarker.size());
    return std::string(text.substr(0, text.find('\0')));
}

std::string WebAddressSlotValue() {
    // Read byte by byte through volatile so the compiler can't answer from
    // the value it built the slot with.
    const volatile char* bytes = kWebAddressSlot.data();
    std::string slot(kWebAddressSlotSize, '\0');
    for (size_t i = 0; i < kWebAddressSlotSize; ++i) slot[i] = bytes[i];
    return SlotAddress(slot);
}
