// Finding and filling the product-version slot.
#include "version_slot.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "pack_error.h"

namespace {

// The marker's eight characters are the 8 that kVersionMax subtracts, leaving 32 for the version.
constexpr std::string_view kVersionMarker = "THE_VER:";

bool Printable(uint8_t c) { return c >= 32 && c < 127; }

// A slot is the marker, printable text, then NULs to 40 bytes; other copies
// of the marker are passed by.
bool IsSlot(const std::vector<uint8_t>& bytes, size_t at) {
    if (bytes.size() - at < kVersionSlotSize) return false;
    size_t i = at + kVersionMarker.size();
    const size_t end = at + kVersionSlotSize;
    // The text may be empty or already filled in, so a stub can take a version in either state.
    while (i < end && bytes[i] != 0) {
        if (!Printable(bytes[i])) return false;
        ++i;
    }
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       [](uint8_t c) { return c == 0; });
}

}  // namespace

// ReadStub does not look for this slot, so a stub without one is refused only when a version is to
// be entered. Every check comes before the first write, and a refusal leaves the bytes as they
// were.
void PatchProductVersion(TStub& stub, const std::string& version) {
    // An empty slot means that no version is entered, so an empty text would ask for nothing.
    if (version.empty()) throw EPackError("--product-version is empty");
    if (version.size() > kVersionMax)
        throw EPackError("the product version is " + std::to_string(version.size()) +
                         " characters long; the slot holds at most " + std::to_string(kVersionMax));
    for (char c : version)
        if (!Printable(static_cast<uint8_t>(c))) throw EPackError("the product version must be printable ASCII");

    std::vector<size_t> slots;
    for (auto it = stub.Bytes.begin();
         (it = std::search(it, stub.Bytes.end(), kVersionMarker.begin(), kVersionMarker.end())) != stub.Bytes.end();
         ++it) {
        const size_t at = static_cast<size_t>(it - stub.Bytes.begin());
        // Stray copies of the marker are dropped here, so the counts below concern real slots
        // only.
        if (IsSlot(stub.Bytes, at)) slots.push_back(at);
    }
    if (slots.empty()) throw EPackError("the stub has no THE_VER: slot; it is older than --product-version");
    if (slots.size() > 1) throw EPackError("the stub has more than one THE_VER: slot; refusing to guess");

    uint8_t* slot = stub.Bytes.data() + slots.front();
    // Zeroing first leaves nothing of a longer old version. With "2.1.0" the marker takes offsets
    // 0 to 7, the version 8 to 12, and 13 to 39 stay NUL.
    std::fill(slot, slot + kVersionSlotSize, 0);
    std::copy(kVersionMarker.begin(), kVersionMarker.end(), slot);
    std::copy(version.begin(), version.end(), slot + kVersionMarker.size());
}
