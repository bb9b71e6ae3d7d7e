// Loading system libraries from the system folder alone.
#include "platform/toolkit/win32/toolkit_system.h"

#include <map>
#include <string>

namespace {

// Not named by older headers; the flags are those of the system.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

bool& SearchFlagsWork() {
    static bool works = false;
    return works;
}

HMODULE LoadFromSystemFolder(const char* library) {
    if (SearchFlagsWork()) return LoadLibraryExA(library, nullptr, kSearchSystem32);
    // Systems without the search flags: name the file by its full path.
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::string path = std::string(folder, length) + "\\" + library;
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void RestrictDllSearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault && setDefault(kSearchSystem32)) {
        SearchFlagsWork() = true;
        return;
    }
    // At least take the working folder out of the search.
    SetDllDirectoryA("");
}

FARPROC SystemFunction(const char* library, const char* function) {
    static std::map<std::string, HMODULE> loaded;
    auto found = loaded.find(library);
    if (found == loaded.end()) found = loaded.emplace(library, LoadFromSystemFolder(library)).first;
    return found->second ? GetProcAddress(found->second, function) : nullptr;
}
