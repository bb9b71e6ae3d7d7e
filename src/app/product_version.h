// The product-version slot: a fixed 40-byte field of the executable that the
// packer fills from its --product-version option, so that a built installer
// knows the version of the product it carries without a member of its own
// or a line of the control file. The version is shown nowhere; it goes into
// the product's entry in the list of installed programs (DisplayVersion),
// where package managers compare it.
#pragma once

#include <string>
#include <string_view>

// The slot: "THE_VER:", the version, NUL padding to 40 bytes.
inline constexpr std::string_view kProductVersionMarker = "THE_VER:";
inline constexpr size_t kProductVersionSlotSize = 40;

// The version the executable's slot holds now; empty when the packer was
// given none.
std::string ProductVersion();
// The version in a slot's bytes: the text after the marker up to the first
// NUL, or up to the end of the slot.
std::string SlotVersion(std::string_view slot);
