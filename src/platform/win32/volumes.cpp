// Drives on Windows: the system's drive type and volume information.
#include <windows.h>

#include "platform/volumes.h"

bool DriveIsRemovable(const std::string& root) { return GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE; }

std::string VolumeLabel(const std::string& root) {
    char label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) return {};
    return label;
}
