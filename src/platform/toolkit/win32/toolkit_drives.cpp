// Drive listing. Removable drives are not asked for their label: that
// would spin up or prompt for a disk just to fill a list.
#include "platform/toolkit/win32/toolkit_drives.h"

#include <windows.h>

#include "platform/volumes.h"

std::vector<TDriveEntry> ListDrives() {
    // No "insert a disk" box for an empty drive while the list is made.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::vector<TDriveEntry> drives;
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        char letter = static_cast<char>('a' + i);
        std::string root = std::string(1, letter) + ":\\";
        std::string text = std::string(1, letter) + ":";
        if (!DriveIsRemovable(root)) {
            std::string label = VolumeLabel(root);
            if (!label.empty()) text += " [" + label + "]";
        }
        drives.push_back({letter, text});
    }
    SetErrorMode(oldMode);
    return drives;
}
