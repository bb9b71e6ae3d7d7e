// The ZIP CRC-32. Three ways to the same register value:
// - the byte update through the classic 256-entry table (table 0 below);
// - eight tables, so the update takes eight bytes a step (the "slicing"
//   method), the portable path for every count;
// - on x86 processors with carry-less multiplication (PCLMULQDQ, checked at
//   run time), folding 64 bytes a step, then reducing to 32 bits (Barrett),
//   for runs of at least 64 bytes; the rest goes through the tables. Where
//   the processor multiplies 256-bit registers (VPCLMULQDQ), runs of at
//   least 128 bytes fold 128 bytes a step in half the instructions.
#include "archive/format/crc32.h"

#include <array>
#include <cstring>

#include "platform/cpu_features.h"
#include "platform/little_endian.h"

#ifdef STUB_X86_FEATURES
#define STUB_CRC32_CLMUL 1
#include <immintrin.h>
#endif

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// The tables are made when the program starts rather than carried in the
// program file: eight kilobytes less to download with every installer, for
// a few microseconds of work. They are made before any other object of
// static duration, which may compute a CRC-32 as it is made.
struct TCrcTables {
    Tables t;
    TCrcTables() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? kCrc32Polynomial ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; ++n)
            for (size_t k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    }
};

__attribute__((init_priority(101))) const TCrcTables gCrcTables;
const Tables& kTables = gCrcTables.t;

uint32_t Crc32Tables(uint32_t crc, const uint8_t* p, size_t count) {
    while (count >= 8) {
        const uint32_t lo = GetLE32(p) ^ crc;
        const uint32_t hi = GetLE32(p + 4);
        crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
              kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count-- > 0) crc = Crc32UpdateByte(crc, *p++);
    return crc;
}

#ifdef STUB_CRC32_CLMUL

// Folding constants for the reflected polynomial: x^(4*128+32), x^(4*128-32),
// x^(128+32), x^(128-32) and x^64 modulo P, each shifted for the reflected
// domain, then P itself and its Barrett quotient.
alignas(16) const uint64_t kFold4[2] = {0x0154442bd4u, 0x01c6e41596u};
alignas(16) const uint64_t kFold1[2] = {0x01751997d0u, 0x00ccaa009eu};
alignas(16) const uint64_t kFold64[2] = {0x0163cd6124u, 0};
alignas(16) const uint64_t kBarrett[2] = {0x01db710641u, 0x01f7011641u};
// x^(8*128+32) and x^(8*128-32), x^(2*128+32) and x^(2*128-32) modulo P, the
// same way, for both 128-bit lanes of a 256-bit register.
alignas(32) const uint64_t kFold8Wide[4] = {0x01e88ef372u, 0x014a7fe880u, 0x01e88ef372u, 0x014a7fe880u};
alignas(32) const uint64_t kFold2Wide[4] = {0x00f1da05aau, 0x015a546366u, 0x00f1da05aau, 0x015a546366u};

// One 128-bit lane folded forward by k and combined with the next 16 bytes.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The register after the folded value x1 and count more bytes; count a
// multiple of 16.
__attribute__((target("pclmul,sse4.1"))) inline uint32_t Crc32ClmulFinish(__m128i x1, const uint8_t* p, size_t count) {
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    while (count >= 16) {
        x1 = Fold(x1, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        count -= 16;
    }

    // 128 bits to 64, then Barrett reduction to 32.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x2 = _mm_and_si128(x1, mask32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x10);
    x2 = _mm_and_si128(x2, mask32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// The register after count bytes; count at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline uint32_t Crc32ClmulBody(uint32_t crc, const uint8_t* p,
                                                                                       size_t count) {
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    p += 64;
    count -= 64;

    // Four lanes of 128 bits, each folded 512 bits forward per step.
    for (const uint8_t* const steps = p + (count & ~static_cast<size_t>(63)); p < steps; p += 64) {
        x1 = Fold(x1, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        x2 = Fold(x2, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        x3 = Fold(x3, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        x4 = Fold(x4, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    }
    count &= 63;

    // The four lanes into one, then on 16 bytes at a time.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    return Crc32ClmulFinish(x1, p, count);
}

__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32Clmul(uint32_t crc, const uint8_t* p, size_t count) {
    return Crc32ClmulBody(crc, p, count);
}

// The same where the processor has AVX, whose three-operand forms of the
// same instructions need no copies of the registers they fold.
__attribute__((target("pclmul,sse4.1,avx"))) uint32_t Crc32ClmulAvx(uint32_t crc, const uint8_t* p, size_t count) {
    return Crc32ClmulBody(crc, p, count);
}

// Fold with 256-bit registers: each of their two 128-bit lanes as Fold does.
// Always inlined, as is LoadWide: 32-byte values passed on the stack need an
// alignment the 64-bit Windows compiler does not keep.
__attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1"), always_inline)) inline __m256i FoldWide(__m256i lanes,
                                                                                               __m256i k,
                                                                                               __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(lanes, k, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(lanes, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

__attribute__((target("avx2"), always_inline)) inline __m256i LoadWide(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The register after count bytes; count at least 128 and a multiple of 16.
__attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1"))) uint32_t Crc32ClmulWide(uint32_t crc, const uint8_t* p,
                                                                                  size_t count) {
    __m256i y1 = LoadWide(p);
    __m256i y2 = LoadWide(p + 32);
    __m256i y3 = LoadWide(p + 64);
    __m256i y4 = LoadWide(p + 96);
    y1 = _mm256_xor_si256(y1, _mm256_setr_epi32(static_cast<int>(crc), 0, 0, 0, 0, 0, 0, 0));
    __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFold8Wide));
    p += 128;
    count -= 128;

    // Eight lanes of 128 bits, each folded 1024 bits forward per step.
    for (const uint8_t* const steps = p + (count & ~static_cast<size_t>(127)); p < steps; p += 128) {
        y1 = FoldWide(y1, k, LoadWide(p));
        y2 = FoldWide(y2, k, LoadWide(p + 32));
        y3 = FoldWide(y3, k, LoadWide(p + 64));
        y4 = FoldWide(y4, k, LoadWide(p + 96));
    }
    count &= 127;

    // The four registers into one, then 32 bytes at a time, then its two
    // lanes into one and on as the narrow form ends.
    k = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFold2Wide));
    y1 = FoldWide(y1, k, y2);
    y1 = FoldWide(y1, k, y3);
    y1 = FoldWide(y1, k, y4);
    while (count >= 32) {
        y1 = FoldWide(y1, k, LoadWide(p));
        p += 32;
        count -= 32;
    }
    const __m128i x1 = Fold(_mm256_castsi256_si128(y1), _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1)),
                            _mm256_extracti128_si256(y1, 1));
    return Crc32ClmulFinish(x1, p, count);
}

#endif

}  // namespace

const uint32_t* const ZipCrc32Table = kTables[0].data();

uint32_t Crc32Update(uint32_t crc, const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
#ifdef STUB_CRC32_CLMUL
    if (count >= 128 && kCpuFeatures.wideClmul) {
        const size_t whole = count & ~static_cast<size_t>(15);
        crc = Crc32ClmulWide(crc, p, whole);
        p += whole;
        count -= whole;
    } else if (count >= 64 && kCpuFeatures.clmul) {
        const size_t whole = count & ~static_cast<size_t>(15);
        crc = kCpuFeatures.avx ? Crc32ClmulAvx(crc, p, whole) : Crc32Clmul(crc, p, whole);
        p += whole;
        count -= whole;
    }
#endif
    return Crc32Tables(crc, p, count);
}
