// TSlidingWindowStream: what stays readable, what reaches the target and
// when, and the misuses it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "archive/legacy/sliding_window.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace {

// Writes a known pattern through the window and checks three things: that recent bytes can be read
// back, that older ones reach the target in whole chunks, and that the destructor hands on the
// rest. The window must therefore go out of scope before a test compares the complete target. The
// i / 251 term in the pattern makes bytes one or more chunks apart differ, so a chunk moved to the
// wrong place shows up.
Bytes Pattern(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return out;
}

// Goes back to the end after reading, because the window refuses a write at any other position.
uint8_t ByteAt(TSlidingWindowStream& window, int64_t position) {
    uint8_t b = 0;
    window.Seek(position, TSeekOrigin::Beginning);
    EXPECT_EQ(window.Read(&b, 1), 1);
    window.Seek(0, TSeekOrigin::End);
    return b;
}

}  // namespace

TEST(SlidingWindow, KeepsTheLast32KiBReadableAndWritesTheRestInChunks) {
    const Bytes data = Pattern(100000);
    TMemoryStream target;
    {
        TSlidingWindowStream window(target);
        size_t written = 0;
        while (written < data.size()) {
            // 7777 is no divisor of the chunk size, so the writes cross chunk borders at changing
            // places.
            const int32_t n = static_cast<int32_t>(std::min<size_t>(7777, data.size() - written));
            ASSERT_EQ(window.Write(data.data() + written, n), n);
            written += static_cast<size_t>(n);
            // The last byte, one just over a chunk back, and the farthest that must still be
            // readable.
            for (int64_t back : {int64_t{1}, int64_t{8193}, int64_t{32768}}) {
                const int64_t at = static_cast<int64_t>(written) - back;
                if (at >= 0) {
                    EXPECT_EQ(ByteAt(window, at), data[static_cast<size_t>(at)]) << written << "-" << back;
                }
            }
            // Only whole chunks that left the window have reached the target.
            EXPECT_EQ(target.Size() % TSlidingWindowStream::kChunkSize, 0);
            // At most five chunks, 40960 bytes, may be held back, and at least 32768 must be.
            // After 46662 bytes the target has between 5702 and 13894, which leaves 8192 as the
            // only whole number of chunks.
            EXPECT_GE(target.Size(), static_cast<int64_t>(written) - 40960);
            EXPECT_LE(target.Size(), std::max<int64_t>(0, static_cast<int64_t>(written) - 32768));
        }
        EXPECT_EQ(window.Size(), static_cast<int64_t>(data.size()));
    }
    EXPECT_TRUE(target.Bytes() == data);
}

TEST(SlidingWindow, TransfersAtMost32KiBACall) {
    const Bytes data = Pattern(50000);
    TMemoryStream target;
    TSlidingWindowStream window(target);
    // The rest is not taken, so a caller with more data has to go on from the returned count.
    EXPECT_EQ(window.Write(data.data(), 50000), 32768);
    Bytes back(50000);
    // Position 12768 of the 32768 bytes taken; the read ends at the end of the data after 20000
    // bytes.
    window.Seek(-20000, TSeekOrigin::End);
    EXPECT_EQ(window.Read(back.data(), 50000), 20000);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 20000, data.begin() + 12768));
}

TEST(SlidingWindow, RefusesMisuse) {
    const Bytes data = Pattern(50000);
    struct Case {
        const char* name;
        std::function<void(TSlidingWindowStream&)> action;
        std::string message;
    };
    // 50000 - 40961 is one byte farther back than the window's five chunks can reach.
    const Case cases[] = {
        {"seek before the window", [](TSlidingWindowStream& w) { w.Seek(50000 - 40961, TSeekOrigin::Beginning); },
         "TSlidingWindowStream.Seek: invalid new position"},
        {"seek past the end", [](TSlidingWindowStream& w) { w.Seek(1, TSeekOrigin::End); },
         "TSlidingWindowStream.Seek: invalid new position"},
        {"write inside", [&](TSlidingWindowStream& w) {
             w.Seek(-1, TSeekOrigin::End);
             w.Write(data.data(), 1);
         },
         "TSlidingWindowStream.Write: Not at end of stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream target;
        TSlidingWindowStream window(target);
        // Two writes, since one call takes no more than 32768 bytes.
        window.Write(data.data(), 32768);
        window.Write(data.data() + 32768, 50000 - 32768);
        try {
            c.action(window);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(SlidingWindow, NothingWrittenLeavesTheTargetAlone) {
    TMemoryStream target;
    // Existing content would reveal a destructor that writes or moves the target without having
    // any data.
    const Bytes before = Pattern(100);
    target.WriteBuffer(before.data(), 100);
    { TSlidingWindowStream window(target); }
    EXPECT_TRUE(target.Bytes() == before);
}
