// Runs one program and watches it for windows: every few milliseconds until
// the program ends, the top-level windows of its process are listed, so an
// unattended run that shows anything, even briefly, is caught. Prints each
// window seen ("window CLASS|TITLE") and, once the program has ended,
// "exit CODE" and "peak-working-set BYTES", the most memory the program held
// at once as the system counted it while it ran. Returns 0 when the program
// could be started and ran.
//
//   watch.exe PROGRAM [ARGUMENTS]
//
// ARGUMENTS is one argument, handed to PROGRAM as its command line after
// the program's quoted name, as a deployment tool would hand it.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace {

struct TWatch {
    DWORD ProcessId;
    std::set<std::wstring> Seen;
};

BOOL CALLBACK NoteWindow(HWND window, LPARAM context) {
    auto& watch = *reinterpret_cast<TWatch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != watch.ProcessId) return TRUE;
    // A message-only window is no window anybody sees: it has the message
    // root, not the desktop, as parent. COM's apartment window is one on
    // Windows; Wine makes it a hidden top-level window, so it is passed by
    // by its class.
    if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return TRUE;
    wchar_t className[256] = L"";
    wchar_t title[256] = L"";
    GetClassNameW(window, className, 256);
    if (std::wstring(className) == L"OleMainThreadWndClass") return TRUE;
    GetWindowTextW(window, title, 256);
    watch.Seen.insert(std::wstring(className) + L"|" + title);
    return TRUE;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) {
        std::fprintf(stderr, "usage: watch.exe PROGRAM [ARGUMENTS]\n");
        return 2;
    }
    std::wstring line = L"\"" + std::wstring(arguments[1]) + L"\"";
    if (count > 2) line += L" " + std::wstring(arguments[2]);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(arguments[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", GetLastError());
        return 2;
    }
    TWatch watch{process.dwProcessId, {}};
    // Read while the program runs: an ended process has no counters left
    // under Wine.
    SIZE_T peak = 0;
    do {
        EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&watch));
        PROCESS_MEMORY_COUNTERS counters{};
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
            peak = std::max(peak, counters.PeakWorkingSetSize);
    } while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    for (const std::wstring& window : watch.Seen) std::printf("window %ls\n", window.c_str());
    std::printf("exit %lu\n", code);
    std::printf("peak-working-set %llu\n", static_cast<unsigned long long>(peak));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
