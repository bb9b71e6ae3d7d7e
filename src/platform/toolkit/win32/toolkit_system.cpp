// Loading system libraries from the system folder alone.
#include "platform/toolkit/win32/toolkit_system.h"

#include <delayimp.h>

#include <map>
#include <string>

namespace {

// Not named by older headers; the flags are those of the system.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// Libraries that a system library loads itself, later, by name. Some loaders
// (Wine's among them) look for those, and for everything they import,
// beside the program first, whatever limit the program set: loaded here
// from the system folder together with the library that needs them, they
// are found loaded already.
struct TLoadedLater {
    const char* Loader;  // the system library that loads the other by name
    const char* LoadsLater;
};
constexpr TLoadedLater kLoadedLater[] = {
    {"gdiplus.dll", "windowscodecs.dll"},  // its picture decoders, which import propsys.dll
};

bool& SearchFlagsWork() {
    static bool works = false;
    return works;
}

HMODULE LoadFromSystemFolder(const char* library) {
    // By its bare name, so that the common controls still come from the
    // side-by-side assembly the manifest names; the flag keeps the search to
    // the system folder, for the DLLs it pulls in as well.
    if (SearchFlagsWork()) return LoadLibraryExA(library, nullptr, kSearchSystem32);
    // Systems without the search flags: name the file by its full path.
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::string path = std::string(folder, length) + "\\" + library;
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The delay-load helper asks before it loads a library: the answer is the
// library from the system folder.
FARPROC WINAPI BeforeDelayLoad(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadFromSystemFolder(info->szDll)));
}

// Before every static constructor of the program, which might reach a
// delay-loaded library.
[[gnu::constructor(101)]] void RestrictDllSearchFirst() { RestrictDllSearch(); }

}  // namespace

void RestrictDllSearch() {
    __pfnDliNotifyHook2 = BeforeDelayLoad;
    if (SearchFlagsWork()) return;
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
    if (found == loaded.end()) {
        for (const TLoadedLater& later : kLoadedLater)
            if (lstrcmpiA(later.Loader, library) == 0) LoadFromSystemFolder(later.LoadsLater);
        found = loaded.emplace(library, LoadFromSystemFolder(library)).first;
    }
    return found->second ? GetProcAddress(found->second, function) : nullptr;
}
