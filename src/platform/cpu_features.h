// What the processor offers beyond the compiler's baseline, asked once when
// the program starts, for the few loops that have a faster form for it.
// STUB_X86_FEATURES is set where the compiler can build such forms (GCC or
// clang for x86); elsewhere every feature reads as absent.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define STUB_X86_FEATURES 1
#include <cpuid.h>
#endif

struct TCpuFeatures {
    bool clmul = false;       // carry-less multiplication with SSE4.1 (CRC-32 folding)
    bool bmi2 = false;        // shifts and bit extraction by a count in any register
    bool avx = false;         // three-operand forms of the vector instructions
    bool wideClmul = false;   // carry-less multiplication of 256-bit registers (VPCLMULQDQ, AVX2)
};

inline TCpuFeatures DetectCpuFeatures() {
    TCpuFeatures features;
#ifdef STUB_X86_FEATURES
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // AVX needs the system to save the 256-bit registers (XCR0 bits 1 and 2).
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const unsigned kPclmul = 1u << 1, kSse41 = 1u << 19, kOsxsave = 1u << 27, kAvx = 1u << 28;
        features.clmul = (ecx & kPclmul) != 0 && (ecx & kSse41) != 0;
        if ((ecx & kOsxsave) != 0 && (ecx & kAvx) != 0) {
            unsigned xcr0 = 0, xcr0High = 0;
            asm("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
            features.avx = (xcr0 & 6) == 6;
        }
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        const unsigned kBmi2 = 1u << 8, kAvx2 = 1u << 5, kVpclmulqdq = 1u << 10;
        features.bmi2 = (ebx & kBmi2) != 0;
        features.wideClmul = features.clmul && features.avx && (ebx & kAvx2) != 0 && (ecx & kVpclmulqdq) != 0;
    }
#endif
    return features;
}

inline const TCpuFeatures kCpuFeatures = DetectCpuFeatures();
