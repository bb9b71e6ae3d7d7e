// The interrupt handlers of stubzip, for POSIX and for the Windows console.
#include "interrupt.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

std::atomic<int> g_signal{0};

#ifdef _WIN32
BOOL WINAPI ConsoleBreak(DWORD event) {
    if (g_signal.exchange(SIGINT) != 0) return FALSE;  // asked twice: the default ends the process
    // A closing console ends the process when this returns: give the run a
    // moment to unwind first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(3000);
    return TRUE;
}
#else
void OnSignal(int number) {
    if (g_signal.exchange(number) != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}
#endif

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
    SetConsoleCtrlHandler(ConsoleBreak, TRUE);
#else
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
#endif
}

bool InterruptRequested() { return g_signal.load() != 0; }

int InterruptExitStatus() { return 128 + g_signal.load(); }

void TInterruptibleUI::ProcessMessages() {
    if (InterruptRequested()) throw EInterrupted();
}
