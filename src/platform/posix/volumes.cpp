// Drives on POSIX hosts: drive letters all map to one folder tree, which is
// never removable media and has no volume label.
#include "platform/volumes.h"

bool DriveIsRemovable(const std::string&) { return false; }

std::string VolumeLabel(const std::string&) { return {}; }
