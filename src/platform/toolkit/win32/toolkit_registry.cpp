// The product's entry in the user's list of installed programs, kept in the
// current user's part of the registry so that no administrator is needed.
#include <algorithm>

#include "platform/toolkit/win32/toolkit_handles.h"
#include "platform/toolkit/win32/toolkit_win32.h"

namespace {

constexpr const char* kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TOwnedRegistryKey OpenEntry(const std::string& key, bool create) {
    const std::string path = kUninstallRoot + key;
    HKEY opened = nullptr;
    const LONG result = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_READ | KEY_WRITE, nullptr, &opened, nullptr)
                               : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &opened);
    return TOwnedRegistryKey(result == ERROR_SUCCESS ? opened : nullptr);
}

}  // namespace

bool TWin32Host::WriteUninstallEntry(const std::string& key, const std::vector<TRegistryValue>& values) {
    // A key name may not hold a backslash: it would make a key below ours.
    if (key.empty() || key.find('\\') != std::string::npos) return false;
    const TOwnedRegistryKey entry = OpenEntry(key, true);
    if (!entry) return false;
    for (const TRegistryValue& value : values) {
        LONG result;
        if (value.Number) {
            const DWORD number = *value.Number;
            result = RegSetValueExA(entry.Get(), value.Name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number);
        } else {
            result = RegSetValueExA(entry.Get(), value.Name.c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(value.Text.c_str()),
                                    static_cast<DWORD>(value.Text.size() + 1));
        }
        if (result != ERROR_SUCCESS) return false;
    }
    return true;
}

std::optional<std::string> TWin32Host::UninstallEntryText(const std::string& key, const std::string& name) {
    if (key.empty() || key.find('\\') != std::string::npos) return std::nullopt;
    const TOwnedRegistryKey entry = OpenEntry(key, false);
    if (!entry) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(entry.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::string text(size, '\0');
    if (RegQueryValueExA(entry.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The stored string may or may not carry its terminating NUL.
    text.resize(std::min<size_t>(size, text.size()));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

bool TWin32Host::RemoveUninstallEntry(const std::string& key) {
    if (key.empty() || key.find('\\') != std::string::npos) return false;
    // The entry has values only, no keys below it.
    return RegDeleteKeyA(HKEY_CURRENT_USER, (kUninstallRoot + key).c_str()) == ERROR_SUCCESS;
}
