// Drive facts that multi-disk archives depend on: whether a drive holds
// removable media, and the label of the volume in it.
#pragma once

#include <string>

// root: a drive root such as "A:\".
bool DriveIsRemovable(const std::string& root);
// Empty when the drive has no label or cannot be read.
std::string VolumeLabel(const std::string& root);
