// The progress bar and the terminal test.
#include "progress.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define PACK_ISATTY(fd) _isatty(fd)
#define PACK_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define PACK_ISATTY(fd) isatty(fd)
#define PACK_FILENO(f) fileno(f)
#endif

namespace {

constexpr int kBarWidth = 40;
// Below this a run ends before a bar would help.
constexpr uint64_t kBarThreshold = 8u << 20;

}  // namespace

bool StderrIsTerminal() { return PACK_ISATTY(PACK_FILENO(stderr)) != 0; }

// A total below 8 MiB turns the bar off, which also keeps total_ from being zero where Add divides
// by it.
TPackProgress::TPackProgress(uint64_t totalBytes, bool show)
    : total_(totalBytes), show_(show && totalBytes >= kBarThreshold) {}

void TPackProgress::Add(uint64_t bytes) {
    done_ += bytes;
    if (!show_) return;
    const int percent = static_cast<int>(std::min<uint64_t>(100, done_ * 100 / total_));
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    // At 30 of 80 MiB percent is 37 and filled is 37 * 40 / 100 = 14, leaving 26 blanks.
    const int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", kBarWidth - filled,
                 "", percent);
    std::fflush(stderr);
    drawn_ = true;
}

void TPackProgress::Clear() {
    if (!drawn_) return;
    // The bar takes 47 columns (brackets, 40 cells, a blank, three digits, the percent sign), so
    // 48 blanks cover it.
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
    std::fflush(stderr);
    drawn_ = false;
    // No percentage equals -1, so the next Add draws again even at an unchanged value.
    lastPercent_ = -1;
}
