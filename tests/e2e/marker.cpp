// A package's program for the end-to-end tests: started by the installer at
// the end of a run, it leaves the file "started.txt" in its working folder,
// holding that folder's path, so the test can tell that it ran and where.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return 1;
    FILE* out = std::fopen("started.txt", "wb");
    if (!out) return 1;
    const bool written = std::fwrite(folder, 1, length, out) == length;
    return std::fclose(out) == 0 && written ? 0 : 1;
}
