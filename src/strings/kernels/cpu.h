// src/strings/kernels/cpu.h: what the processor offers beyond the SSE2 baseline.
//
// Kernels for newer instruction sets live in files named after the set
// (*_avx2.cpp, built with -mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt); a family's
// entry picks the tier with these queries. SSE2 is always there and always
// stays a tested fallback. Tested by tests/strings/cpu_test.cpp.
#pragma once

#include <cstddef>

namespace zef::cpu {

struct Features {
    bool avx2;    // AVX2 + BMI1/BMI2 + LZCNT + POPCNT, with the OS saving YMM state
    bool sse42;   // SSE4.2 + POPCNT
    bool ssse3;
};

// Asked of the processor once, while the library is loaded, and read-only
// from then on. The entries test it on every call, so it is a plain load, not
// a call with a once-guard. Code that ran before the library's initialisers
// would see every flag false and take the SSE2 kernels, which give the same
// results.
extern const Features kFeatures;

inline const Features& features() { return kFeatures; }
inline bool hasAvx2() { return kFeatures.avx2; }
inline bool hasSse42() { return kFeatures.sse42; }
inline bool hasSsse3() { return kFeatures.ssse3; }

// The size in bytes of the processor's largest data or unified cache, read from
// its cache descriptors once, on first use; 0 when the processor does not say.
// The copy and zero-fill kernels switch to non-temporal stores from sizes where
// the result would only evict that cache.
std::size_t largestCacheBytes();

}  // namespace zef::cpu
