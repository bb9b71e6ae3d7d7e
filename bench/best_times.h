// Best times of decoders that take turns, for the decoding benchmarks: each
// call timed in this thread's processor time, so a busy machine that takes
// the processor away does not count against either decoder.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best time per call of each decoder, run in turns for at least the given
// seconds (and 5 turns each), so a busy machine slows all alike. A turn
// repeats its call until kTurn seconds have passed. Thread times on Windows
// come in ticks of 10 to 16 milliseconds, so a turn there is long enough for
// a tick to be a small part of it.
#ifdef _WIN32
constexpr double kTurn = 0.5;
#else
constexpr double kTurn = 0.1;
#endif

inline std::vector<double> BestTimes(const std::vector<std::function<void()>>& decoders, double seconds) {
    std::vector<double> best(decoders.size(), 1e30);
    const double start = Now();
    for (int turn = 0; turn < 5 * static_cast<int>(decoders.size()) ||
                       Now() - start < seconds * static_cast<double>(decoders.size());
         ++turn) {
        const size_t which = static_cast<size_t>(turn) % decoders.size();
        const double t0 = ThreadSeconds();
        int calls = 0;
        double elapsed;
        do {
            decoders[which]();
            ++calls;
            elapsed = ThreadSeconds() - t0;
        } while (elapsed < kTurn);
        best[which] = std::min(best[which], elapsed / calls);
    }
    return best;
}
