// Helpers of the inflate tests: runs of Inflate on bytes with the outcome in
// one record, destinations that record or refuse writes, and small streams.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/format/crc32.h"
#include "archive/inflate/inflate.h"
#include "deflate_writer.h"
#include "platform/exceptions.h"
#include "support/test_streams.h"

namespace inflate_test {

inline const std::string kPrefix = "Veltrane inflate error, possibly a corrupted compressed stream. (Internal cause: ";

using ::TLimitedStream;
using ::TRecordingStream;

inline TMemoryStream MemoryOf(const Bytes& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

// The outcome of one run.
struct TRun {
    bool ok = false;
    uint32_t crc = 0;
    std::string cause;      // internal cause of an EInflateError
    Bytes output;
    int64_t sourcePosition = 0;
};

inline TRun RunInflate(const Bytes& stream, const TInflateSettings& settings) {
    TMemoryStream source = MemoryOf(stream);
    TMemoryStream dest;
    TRun run;
    try {
        run.crc = Inflate(&source, &dest, &settings);
        run.ok = true;
    } catch (const EInflateError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.substr(0, kPrefix.size()), kPrefix);
        EXPECT_EQ(message.back(), ')');
        run.cause = message.substr(kPrefix.size(), message.size() - kPrefix.size() - 1);
    }
    run.output = dest.Bytes();
    run.sourcePosition = source.Position();
    return run;
}

inline TRun RunInflate(const Bytes& stream, bool deflate64 = false) {
    TInflateSettings settings;
    settings.Deflate64 = deflate64;
    return RunInflate(stream, settings);
}

inline Bytes Repeat(const std::string& text, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), text.begin(), text.end());
    return out;
}

inline Bytes Pseudorandom(size_t size, uint32_t seed) {
    Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// A fixed final block holding the literals of text.
inline Bytes FixedLiterals(const std::string& text, bool final = true) {
    TBitWriter w;
    w.Header(final, 1);
    for (unsigned char c : text) FixedSymbol(w, c);
    FixedSymbol(w, 256);
    return w.Finish();
}

// A dynamic block header whose literal/length code has 'a' (one bit), 256 and
// a length symbol (two bits each), with the given distance code lengths.
inline TDynamicBlock LiteralAndMatchBlock(std::vector<int> distanceLengths, int lengthSymbol = 257) {
    TDynamicBlock block;
    block.literalLengths = Lengths(257 + (lengthSymbol > 256 ? lengthSymbol - 256 : 0),
                                   {{'a', 1}, {256, 2}, {lengthSymbol, 2}});
    block.distanceLengths = std::move(distanceLengths);
    return block;
}

}  // namespace inflate_test
