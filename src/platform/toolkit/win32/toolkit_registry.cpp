// The product's entry in the user's list of installed programs, kept in the
// current user's part of the registry so that no administrator is needed.
// Key names and texts are UTF-8 here and UTF-16 in the registry.
#include <algorithm>

#include "platform/toolkit/win32/toolkit_handles.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr const char* kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TOwnedRegistryKey OpenEntry(const std::string& key, bool create) {
    const TWideText path = WideFromUtf8(kUninstallRoot + key);
    HKEY opened = nullptr;
    const LONG result = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_READ | KEY_WRITE, nullptr, &opened, nullptr)
                               : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &opened);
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
        const TWideText name = WideFromUtf8(value.Name);
        if (value.Number) {
            const DWORD number = *value.Number;
            result = RegSetValueExW(entry.Get(), name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number);
        } else {
            const TWideText text = WideFromUtf8(value.Text);
            result = RegSetValueExW(entry.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
        if (result != ERROR_SUCCESS) return false;
    }
    return true;
}

std::optional<std::string> TWin32Host::UninstallEntryText(const std::string& key, const std::string& name) {
    if (key.empty() || key.find('\\') != std::string::npos) return std::nullopt;
    const TOwnedRegistryKey entry = OpenEntry(key, false);
    if (!entry) return std::nullopt;
    const TWideText wideName = WideFromUtf8(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(entry.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    TWideText text(size / sizeof(wchar_t));
    if (RegQueryValueExW(entry.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The stored string may or may not carry its terminating NUL.
    size_t length = std::min<size_t>(size / sizeof(wchar_t), text.size());
    while (length > 0 && text.c_str()[length - 1] == L'\0') --length;
    return Utf8FromWide(text.c_str(), length);
}

bool TWin32Host::RemoveUninstallEntry(const std::string& key) {
    if (key.empty() || key.find('\\') != std::string::npos) return false;
    // The entry has values only, no keys below it.
    return RegDeleteKeyW(HKEY_CURRENT_USER, WideFromUtf8(kUninstallRoot + key).c_str()) == ERROR_SUCCESS;
}
