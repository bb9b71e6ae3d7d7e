// Fuzz target for Inflate. The first input byte chooses the run: Deflate or
// Deflate64, encryption with the right or a wrong password, a progress hook
// with its total, an abort from the hook, a destination that refuses writes.
// The rest is the compressed data. Each input runs twice, with the decoder's
// fast path and without it, and both runs must look the same from outside:
// the same reads, seeks, writes, progress reports, outcome and final source
// position. Where zlib is at hand (native builds), every raw Deflate stream
// that zlib decodes must decode to the same bytes, ending at the same byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/archive/inflate_trace.h"
#include "archive/decrypt/decrypt.h"
#include "archive/inflate/inflate_blocks.h"

#if defined(STUB_FUZZ_WITH_ZLIB) && __has_include(<zlib.h>)
#include <zlib.h>
#define COMPARE_WITH_ZLIB 1
#endif

using inflate_trace::RunTraced;
using inflate_trace::TTracedRun;
using inflate_trace::TTraceOptions;

namespace {

constexpr size_t kOutputLimit = 4u << 20;

std::vector<uint8_t> Encrypt(const uint8_t* data, size_t size, const std::string& password, uint32_t check) {
    TZipKeys keys;
    keys.Setup(password);
    std::vector<uint8_t> out;
    out.reserve(size + 12);
    auto put = [&](uint8_t plain) {
        out.push_back(plain ^ keys.StreamByte());
        keys.Update(plain);
    };
    for (int i = 0; i < 11; ++i) put(static_cast<uint8_t>(i * 29 + 3));
    put(static_cast<uint8_t>(check >> 24));
    for (size_t i = 0; i < size; ++i) put(data[i]);
    return out;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "inflate_fuzz: %s\n", what);
    std::abort();
}

#ifdef COMPARE_WITH_ZLIB
void CompareWithZlib(const uint8_t* data, size_t size, const TTracedRun& ours) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return;
    std::vector<uint8_t> out(1 << 16);
    std::vector<uint8_t> all;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    while (status == Z_OK && all.size() <= kOutputLimit) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        all.insert(all.end(), out.data(), out.data() + (out.size() - z.avail_out));
        if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)) break;
    }
    const size_t used = size - z.avail_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END || all.size() > kOutputLimit) return;
    if (ours.outcome != "ok") Fail("zlib decoded a stream that Inflate rejected");
    if (ours.output != all) Fail("Inflate and zlib decoded different bytes");
    if (ours.sourcePosition != used) Fail("Inflate and zlib ended at different bytes");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;

    TTraceOptions options;
    options.deflate64 = (mode & 1) != 0;
    std::vector<uint8_t> encrypted;
    const uint8_t* input = data;
    size_t inputSize = size;
    if ((mode & 2) != 0) {
        const uint32_t check = 0xA5000000u | mode;
        encrypted = Encrypt(data, size, "fuzz", check);
        input = encrypted.data();
        inputSize = encrypted.size();
        options.password = (mode & 4) != 0 ? "fuzz" : "wrong";
        options.headerCheck = check;
    }
    if ((mode & 8) != 0) {
        options.hook = true;
        options.progressTotal = (mode & 16) != 0 ? -1 : static_cast<int32_t>(inputSize / 3 + 1);
        if ((mode & 32) != 0) options.abortAtCall = (mode >> 6) & 1;
    }
    // Output is kept for the comparisons; a few megabytes are plenty, and a
    // refused write ends a run the same way on both paths.
    options.destLimit = (mode & 0xC8) == 0xC0 ? 40000 + size : kOutputLimit;

    // The fast path with the machine's accumulator and with the 32-bit one
    // of 32-bit processors, each against the step-by-step path.
    SetInflatePath(TInflatePath::Step);
    const TTracedRun step = RunTraced(input, inputSize, options);
    SetInflatePath(TInflatePath::NarrowFast);
    const TTracedRun narrow = RunTraced(input, inputSize, options);
    SetInflatePath(TInflatePath::Fast);
    const TTracedRun fast = RunTraced(input, inputSize, options);

    for (const TTracedRun* run : {&fast, &narrow}) {
        if (run->log != step.log) Fail("fast and step-by-step runs differ in their reads, writes or reports");
        if (run->outcome != step.outcome || run->crc != step.crc || run->output != step.output ||
            run->sourcePosition != step.sourcePosition)
            Fail("fast and step-by-step runs differ in their outcome");
    }
    if (fast.log.find("BADPERCENT") != std::string::npos) Fail("percentage out of range");
    if (fast.sourcePosition > inputSize) Fail("source left past its end");
    if (fast.outcome == "ok" && fast.crc != 0 && fast.crc != Crc32Of(fast.output.data(), fast.output.size()))
        Fail("returned CRC-32 is not the CRC-32 of the output");
    if (fast.outcome == "password" && (fast.sourcePosition != 0 || !fast.output.empty()))
        Fail("failed header check moved the source or wrote output");

#ifdef COMPARE_WITH_ZLIB
    // Plain raw Deflate into a destination that takes it all.
    if ((mode & 0x0B) == 0 && options.destLimit == kOutputLimit) CompareWithZlib(data, size, fast);
#endif
    return 0;
}
