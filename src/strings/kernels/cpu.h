// src/strings/kernels/cpu.h: what the processor offers beyond the SSE2 baseline.
//
// Kernels for newer instruction sets live in files named after the set
// (*_avx2.cpp, built with -mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt; *_ssse3.cpp,
// built with -mssse3; *_avx512.cpp, built with AVX-512 F/BW/VL on top of
// the AVX2 set; *_avx512vbmi.cpp, the same and VBMI). select.cpp
// asks the processor once, while the library is loaded, and picks every
// family's kernels from the answer (select.h); the entries never ask again.
// SSE2 is always there and always stays a tested fallback.
// Tested by tests/strings/cpu_test.cpp.
#pragma once

#include <cstddef>

namespace zef::cpu {

struct Features {
    bool avx2;   // AVX2 + BMI1/BMI2 + LZCNT + POPCNT + SSE4.2, with the OS saving YMM state
    bool ssse3;  // the byte shuffle, for the one SSSE3 kernel (select.h)
    // The size in bytes of the processor's largest data or unified cache, from
    // its cache descriptors; 0 when the processor does not say. The copy and
    // zero-fill kernels switch to non-temporal stores from sizes where the
    // result would only evict that cache.
    std::size_t largestCacheBytes;
    bool avx512;  // avx2, plus AVX-512 F/BW/VL with the OS saving opmask and ZMM state
    bool avx512vbmi;  // avx512, plus VBMI
};

// Asks the processor (CPUID and XGETBV). Reads no environment, keeps nothing.
Features detect();

// The answer of detect(), stored by the library's load-time initialiser
// (select.cpp) and read-only from then on. Code that ran before that
// initialiser would see every flag false and 0, the baseline's answer.
const Features& features();

inline bool hasAvx2() { return features().avx2; }
inline bool hasSsse3() { return features().ssse3; }
inline bool hasAvx512() { return features().avx512; }
inline bool hasAvx512Vbmi() { return features().avx512vbmi; }

}  // namespace zef::cpu
