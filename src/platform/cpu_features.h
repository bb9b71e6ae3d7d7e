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
    bool clmul = false;   // carry-less multiplication with SSE4.1 (CRC-32 folding)
    bool bmi2 = false;    // shifts and bit extraction by a count in any register
};

inline TCpuFeatures DetectCpuFeatures() {
    TCpuFeatures features;
#ifdef STUB_X86_FEATURES
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const unsigned kPclmul = 1u << 1, kSse41 = 1u << 19;
        features.clmul = (ecx & kPclmul) != 0 && (ecx & kSse41) != 0;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        const unsigned kBmi2 = 1u << 8;
        features.bmi2 = (ebx & kBmi2) != 0;
    }
#endif
    return features;
}

inline const TCpuFeatures kCpuFeatures = DetectCpuFeatures();
