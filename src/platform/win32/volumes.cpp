// Drives on Windows: the system's drive type and volume information.
#include <windows.h>

#include "platform/volumes.h"
#include "platform/win32/wide_text.h"

// Each query turns its UTF-8 path into UTF-16 for one wide call, and a failed call becomes a plain
// result: false, an empty label or nullopt.
bool DriveIsRemovable(const std::string& root) {
    return GetDriveTypeW(WideFromUtf8(root).c_str()) == DRIVE_REMOVABLE;
}

std::string VolumeLabel(const std::string& root) {
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(WideFromUtf8(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    return Utf8FromWide(label, wcslen(label));
}

std::optional<uint64_t> FreeBytes(const std::string& folder) {
    ULARGE_INTEGER available{};
    // This count is what the calling user may use, so a disk quota can make it smaller than the
    // volume's free space.
    if (!GetDiskFreeSpaceExW(WideFromUtf8(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}
