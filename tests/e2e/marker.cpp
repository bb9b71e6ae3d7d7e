// A package's program for the end-to-end tests, and the banner case's
// stand-in for the browser: started by the installer, it adds a line to the
// file "started.txt" in its working folder, holding that folder's path (and
// "|" and its arguments when it was given any), so the test can tell that it
// ran, where and how often.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return 1;
    FILE* out = std::fopen("started.txt", "ab");
    if (!out) return 1;
    const bool written = std::fputs(folder, out) >= 0 && (!*arguments || std::fprintf(out, "|%s", arguments) >= 0) &&
                         std::fputc('\n', out) != EOF;
    return std::fclose(out) == 0 && written ? 0 : 1;
}
