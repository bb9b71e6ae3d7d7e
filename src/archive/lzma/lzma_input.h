// TLzmaInput: the LZMA decoder's compressed input, read from the source in
// pieces of 64 KiB and never past the member's data. The range decoder reads
// it through a bare pointer: it only starts a symbol while at least kMargin
// bytes lie ahead, or, once the data has ended, while it has not yet used a
// byte past the end; zeros follow the end so a symbol begun there stays in
// the buffer, and using them means the data was cut short.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/stream.h"

class TLzmaInput {
public:
    static constexpr int32_t kBufferSize = 1 << 16;
    // More than the most one symbol can take: one byte per decoded bit, and
    // a match with the longest distance decodes fewer than 60 bits.
    static constexpr int32_t kMargin = 96;

    // limit: bytes of the source that are the member's data, -1 for all.
    TLzmaInput(TStream& source, int64_t limit, const std::function<void(int)>& progress);

    const uint8_t* Begin() const { return buffer_.data(); }
    // Keeps the bytes from next on and reads more until over kMargin lie ahead or
    // the data ends; returns where next now is.
    const uint8_t* Fill(const uint8_t* next);
    bool Ended() const { return ended_; }
    // A symbol may start below this.
    const uint8_t* SymbolLimit() const { return ended_ ? end_ + 1 : end_ - kMargin; }
    // Bytes of data from next on (0 when past the end).
    int64_t Available(const uint8_t* next) const { return next < end_ ? end_ - next : 0; }
    bool PastEnd(const uint8_t* next) const { return next > end_; }

private:
    TStream& source_;
    int64_t left_;
    const int64_t total_;
    int64_t read_ = 0;
    int lastPercent_ = -1;
    const std::function<void(int)>& progress_;
    std::vector<uint8_t> buffer_;
    uint8_t* end_;
    bool ended_ = false;
};
