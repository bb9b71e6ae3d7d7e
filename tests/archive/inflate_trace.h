// Runs Inflate and writes down everything it does that a caller can see: each
// read from the source (asked and given), each seek, each write to the
// destination (size and CRC-32 of its bytes), each progress report, and the
// outcome with the final source position. Two runs that must behave alike
// give equal traces. Used by the inflate tests and the fuzz target; needs
// neither the test framework nor its support library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/format/archive_errors.h"
#include "archive/format/crc32.h"
#include "archive/inflate/inflate.h"
#include "platform/exceptions.h"

namespace inflate_trace {

class TTraceSource : public TStream {
public:
    TTraceSource(const uint8_t* data, size_t size, std::string& log) : data_(data), size_(size), log_(log) {}
    int32_t Read(void* buffer, int32_t count) override {
        int32_t n = 0;
        if (count > 0 && position_ < size_) n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), size_ - position_));
        if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
        position_ += static_cast<size_t>(n);
        log_ += "R" + std::to_string(count) + ":" + std::to_string(n) + " ";
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        int64_t base = 0;
        if (origin == TSeekOrigin::Current) base = static_cast<int64_t>(position_);
        if (origin == TSeekOrigin::End) base = static_cast<int64_t>(size_);
        position_ = static_cast<size_t>(std::max<int64_t>(0, base + offset));
        if (offset != 0 || origin != TSeekOrigin::Current)
            log_ += "S" + std::to_string(position_) + " ";
        return static_cast<int64_t>(position_);
    }
    size_t position() const { return position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    std::string& log_;
};

// A destination that keeps the output and takes at most limit bytes.
class TTraceDest : public TStream {
public:
    TTraceDest(std::string& log, size_t limit) : log_(log), limit_(limit) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        const size_t n = std::min(static_cast<size_t>(count), limit_ - std::min(limit_, bytes.size()));
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        log_ += "W" + std::to_string(count) + ":" + std::to_string(n) + ":" + std::to_string(Crc32Of(p, n)) + " ";
        return static_cast<int32_t>(n);
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(bytes.size()); }
    std::vector<uint8_t> bytes;

private:
    std::string& log_;
    size_t limit_;
};

struct TTracedRun {
    std::string log;
    std::string outcome;  // "ok", "abort", "data", "password", "read", "write"
    uint32_t crc = 0;
    std::vector<uint8_t> output;
    size_t sourcePosition = 0;
};

struct TTraceOptions {
    bool deflate64 = false;
    std::string password;
    uint32_t headerCheck = 0xFFFFFFFFu;
    int32_t progressTotal = 0;
    bool hook = false;
    int abortAtCall = -1;                // the hook raises EAbortProgress on this call
    size_t destLimit = static_cast<size_t>(-1);
};

inline TTracedRun RunTraced(const uint8_t* data, size_t size, const TTraceOptions& options) {
    TTracedRun run;
    TTraceSource source(data, size, run.log);
    TTraceDest dest(run.log, options.destLimit);
    TInflateSettings settings;
    settings.Deflate64 = options.deflate64;
    settings.DecryptPassword = options.password;
    settings.HeaderCheck = options.headerCheck;
    settings.ProgressTotal = options.progressTotal;
    int calls = 0;
    if (options.hook) {
        settings.OnReadProgress = [&](int percent) {
            run.log += "P" + std::to_string(percent) + " ";
            if (percent < 0 || percent > 100) run.log += "BADPERCENT ";
            if (calls++ == options.abortAtCall) throw EAbortProgress();
        };
    }
    try {
        run.crc = Inflate(&source, &dest, &settings);
        run.outcome = "ok";
    } catch (const EInflateError& e) {
        run.outcome = "data";
        run.log += std::string("E:") + e.what();
    } catch (const EInflatePasswordError&) {
        run.outcome = "password";
    } catch (const EReadError&) {
        run.outcome = "read";
    } catch (const EWriteError&) {
        run.outcome = "write";
    }
    run.output = std::move(dest.bytes);
    run.sourcePosition = source.position();
    return run;
}

}  // namespace inflate_trace
