// The product-version slot, laid out here so that it sits in the executable
// as one 40-byte run.
#include "app/product_version.h"

#include <array>

namespace {

constexpr std::array<char, kProductVersionSlotSize> MakeSlot() {
    std::array<char, kProductVersionSlotSize> slot{};
    size_t at = 0;
    for (char c : kProductVersionMarker) slot[at++] = c;
    return slot;
}

}  // namespace

// External and marked used so that neither the compiler nor the linker drops
// or folds it: the packer finds it by its marker and writes the version.
extern const std::array<char, kProductVersionSlotSize> kProductVersionSlot;
[[gnu::used]] const std::array<char, kProductVersionSlotSize> kProductVersionSlot = MakeSlot();

std::string SlotVersion(std::string_view slot) {
    const std::string_view text = slot.substr(kProductVersionMarker.size());
    return std::string(text.substr(0, text.find('\0')));
}

std::string ProductVersion() {
    // Read byte by byte through volatile so the compiler can't answer from
    // the empty value it built the slot with.
    const volatile char* bytes = kProductVersionSlot.data();
    std::string slot(kProductVersionSlotSize, '\0');
    for (size_t i = 0; i < kProductVersionSlotSize; ++i) slot[i] = bytes[i];
    return SlotVersion(slot);
}
