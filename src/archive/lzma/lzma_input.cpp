// The LZMA decoder's compressed input (see lzma_input.h).
#include "archive/lzma/lzma_input.h"

#include <algorithm>
#include <cstring>

// Feeds the decoder from one buffer: Fill moves the unread tail to the front, appends source data
// behind it and returns the new read pointer, so a pointer from before the call must not be used
// again. A read that yields nothing ends the input for good.
TLzmaInput::TLzmaInput(TStream& source, int64_t limit, const std::function<void(int)>& progress)
    : source_(source), left_(limit), total_(limit), progress_(progress), buffer_(kBufferSize + kMargin) {
    end_ = buffer_.data();
}

const uint8_t* TLzmaInput::Fill(const uint8_t* next) {
    uint8_t* const start = buffer_.data();
    const size_t kept = next < end_ ? static_cast<size_t>(end_ - next) : 0;
    if (kept > 0 && next != start) std::memmove(start, next, kept);
    end_ = start + kept;
    while (!ended_ && end_ - start <= kMargin) {
        int64_t want = kBufferSize - (end_ - start);
        if (left_ >= 0) want = std::min(want, left_);
        const int32_t n = want > 0 ? source_.Read(end_, static_cast<int32_t>(want)) : 0;
        if (n <= 0) {
            ended_ = true;
            break;
        }
        end_ += n;
        read_ += n;
        if (left_ >= 0) left_ -= n;
        if (progress_ && total_ > 0) {
            const int percent = static_cast<int>(std::min<int64_t>(read_ * 100 / total_, 100));
            if (percent != lastPercent_) {
                lastPercent_ = percent;
                progress_(percent);
            }
        }
    }
    // The buffer is kMargin longer than the most data it holds, so the zeros fit even behind a
    // full 65536 bytes.
    if (ended_) std::memset(end_, 0, kMargin);
    return start;
}
