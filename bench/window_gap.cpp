// How long the installer's main window leaves messages unanswered during a
// run, as the system sees it: from the moment the window shows until it is
// gone, a message is sent to it every few milliseconds with
// SendMessageTimeout(SMTO_ABORTIFHUNG), and the longest time from a message
// sent to the next answer is kept. A window that took no message for five
// seconds counts as hung: the system then offers to end the program, and
// such sends fail at once; the gap runs on until it answers again. Not a
// test: bench/pace_bench.sh runs it beside the test driver, which works the
// window.
//   window_gap [CLASS]   the top-level window class to watch (TForm1)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPingMs = 5;
constexpr UINT kAnswerMs = 30000;
// Gaps this long are listed one by one.
constexpr double kListedMs = 100;

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    const char* windowClass = argc > 1 ? argv[1] : "TForm1";
    HWND window = nullptr;
    // The installer starts after this helper: wait up to two minutes.
    for (int i = 0; i < 120000 / 20 && !window; ++i) {
        window = FindWindowA(windowClass, nullptr);
        if (!window || !IsWindowVisible(window)) window = nullptr, Sleep(20);
    }
    if (!window) {
        std::fprintf(stderr, "window_gap: no %s window showed\n", windowClass);
        return 1;
    }
    const double shown = NowMs();
    double longest = 0, longestAt = 0;
    double unansweredSince = -1;  // when the first message not yet answered was sent
    long pings = 0, failed = 0;
    std::vector<std::pair<double, double>> listed;
    while (IsWindow(window)) {
        const double sent = NowMs();
        DWORD_PTR result = 0;
        const bool answered =
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
        const double back = NowMs();
        ++pings;
        if (unansweredSince < 0) unansweredSince = sent;
        if (answered) {
            const double gap = back - unansweredSince;
            if (gap > longest) longest = gap, longestAt = unansweredSince - shown;
            if (gap >= kListedMs && listed.size() < 50) listed.push_back({unansweredSince - shown, gap});
            unansweredSince = -1;
        } else if (IsWindow(window)) {
            ++failed;
        }
        Sleep(kPingMs);
    }
    for (const auto& [at, gap] : listed) std::printf("gap of %.0f ms at %.2f s\n", gap, at / 1000);
    std::printf("longest unanswered: %.0f ms at %.2f s after the window showed; %ld messages, %ld unanswered, "
                "window up %.1f s\n",
                longest, longestAt / 1000, pings, failed, (NowMs() - shown) / 1000);
    return 0;
}
