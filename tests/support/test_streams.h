// Destination streams that let tests see how output arrives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/stream.h"

// A destination that records the size of every write.
class TRecordingStream : public TMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override {
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<int32_t> writes;
};

// A destination that takes only the first limit bytes.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(int64_t limit) : limit_(limit) {}
    int32_t Write(const void* buffer, int32_t count) override {
        const int64_t room = std::max<int64_t>(0, limit_ - Size());
        return TMemoryStream::Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
    }

private:
    int64_t limit_;
};
