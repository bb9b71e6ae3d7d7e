// The installation run's part of the uninstaller: uninstall.exe in the
// destination folder and the product's entry in the user's list of installed
// programs. The entry's key is made from the destination folder, so that
// installing the same product into the same place again replaces its entry,
// and two products in two places keep one each.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <vector>

#include "app/bare_program.h"
#include "app/build_settings.h"
#include "app/control_file.h"
#include "app/product_ownership.h"
#include "app/product_version.h"
#include "app/uninstaller.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

// A key name holds no backslash: the folder's are written as slashes.
std::string EntryKey(const std::string& destination) {
    std::string key = SiteName() + " " + destination;
    while (!key.empty() && key.back() == '\\') key.pop_back();
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

// Today's local date as YYYYMMDD, as the list of installed programs shows
// an installation date.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[12] = "";
    if (local) std::strftime(text, sizeof text, "%Y%m%d", local);
    return text;
}

}  // namespace

int64_t PlaceUninstaller(TApplication& application, const std::string& destination) {
    const std::string path = WithBackslash(destination) + kUninstallerName;
    try {
        TFileStream exe(application.ExeName(), fmOpenRead | fmShareDenyNone);
        const std::vector<uint8_t> image = BareProgramImage(exe);
        TFileStream out(path, fmCreate);
        out.WriteBuffer(image.data(), static_cast<int32_t>(image.size()));
        return static_cast<int64_t>(image.size());
    } catch (const std::exception&) {
        RemoveFile(path);
        return -1;
    }
}

bool RegisterProduct(TApplication& application, const std::string& destination, const TStringList* control,
                     TInstallLog& log, int64_t uninstallerBytes) {
    const std::string folder = WithBackslash(destination);
    const std::string uninstaller = folder + kUninstallerName;
    if (uninstallerBytes < 0) return false;

    const std::string name = ProductDisplayName(control);
    const std::string icon = ShortcutsWanted(control) ? ShortcutIconLocation(folder, control) : std::string();
    // The log lists the uninstaller with the payload.
    const uint64_t kilobytes = (log.InstalledBytes() + 1023) / 1024;
    const std::string uninstall = "\"" + uninstaller + "\" " + kUninstallSwitch;
    std::vector<TRegistryValue> values = {
        {"DisplayName", name, {}},
        {"InstallLocation", folder, {}},
        {"UninstallString", uninstall, {}},
        // What deployment tools and package managers run to remove it unattended.
        {"QuietUninstallString", uninstall + " /S", {}},
        {"DisplayIcon", icon.empty() ? uninstaller : icon, {}},
        {"Publisher", SiteName(), {}},
        {"InstallDate", Today(), {}},
        {"EstimatedSize", {}, static_cast<uint32_t>(std::min<uint64_t>(kilobytes, UINT32_MAX))},
        {"NoModify", {}, 1u},
        {"NoRepair", {}, 1u},
    };
    // Only a packer given a version writes one; none is better than a made-up one.
    if (const std::string version = ProductVersion(); !version.empty())
        values.insert(values.begin() + 1, {"DisplayVersion", version, {}});
    const std::string key = EntryKey(folder);
    if (!application.Host().WriteUninstallEntry(key, values)) return false;
    log.NoteRegistration(key);
    return true;
}
