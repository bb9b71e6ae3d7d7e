// What the packer tells the distributor while it works: a progress bar on
// standard error when that is a terminal and the payload is large enough to
// wait for, warnings that clear the bar first, and the closing summary.
#pragma once

#include <cstdint>
#include <string>

class TPackProgress {
public:
    // show: draw the bar at all (a terminal, not asked to be quiet).
    TPackProgress(uint64_t totalBytes, bool show);
    // A run that ends early leaves no bar under its message.
    ~TPackProgress() { Clear(); }
    TPackProgress(const TPackProgress&) = delete;
    TPackProgress& operator=(const TPackProgress&) = delete;
    void Add(uint64_t bytes);
    // Removes the bar, if drawn.
    void Clear();

private:
    uint64_t total_;
    uint64_t done_ = 0;
    bool show_;
    bool drawn_ = false;
    int lastPercent_ = -1;
};

// True when standard error is a terminal.
bool StderrIsTerminal();
