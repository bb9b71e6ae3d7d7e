// The installer's build settings: the archive password, the distributor's
// web address and site name, and the web-address slot, a fixed 100-byte
// field of the executable that a packager may rewrite in a built installer.
#pragma once

#include <string>
#include <string_view>

// The one password of every archive operation of the installer.
std::string ArchivePassword();
// The distributor's web address as built.
std::string DistributorWebAddress();
// The distributor's site name as built.
std::string SiteName();
// The application title: the site name followed by " - Installer".
std::string ApplicationTitle();
// The window's heading (Label3): the site name followed by " Product Installer".
std::string ProductHeading();

// The slot: "THE_URL:", the address, NUL padding to 100 bytes.
inline constexpr std::string_view kWebAddressMarker = "THE_URL:";
inline constexpr size_t kWebAddressSlotSize = 100;

// The address the executable's slot holds now, read at run time so that a
// rewritten slot is honoured.
std::string WebAddressSlotValue();
// The address in a slot's bytes: the text after the marker up to the first
// NUL, or up to the end of the slot.
std::string SlotAddress(std::string_view slot);
