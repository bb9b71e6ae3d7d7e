// Drives on POSIX hosts: drive letters all map to one folder tree, which is
// never removable media and has no volume label.
#include "platform/volumes.h"

#include <sys/statvfs.h>

#include "platform/files.h"

bool DriveIsRemovable(const std::string&) { return false; }

std::string VolumeLabel(const std::string&) { return {}; }

std::optional<uint64_t> FreeBytes(const std::string& folder) {
    struct statvfs volume {};
    if (statvfs(HostPath(folder).c_str(), &volume) != 0) return std::nullopt;
    return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}
