// Drive facts that multi-disk archives depend on: whether a drive holds
// removable media, and the label of the volume in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// root: a drive root such as "A:\".
bool DriveIsRemovable(const std::string& root);
// Empty when the drive has no label or cannot be read.
std::string VolumeLabel(const std::string& root);
// The bytes the current user may still write on the volume that holds the
// folder (which must exist), or nothing when the system can't tell.
std::optional<uint64_t> FreeBytes(const std::string& folder);
