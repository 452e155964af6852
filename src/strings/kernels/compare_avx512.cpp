// src/strings/kernels/compare_avx512.cpp: the byte mismatch and the exact
// comparisons of compare_kernels.h with 64-byte AVX-512 (F, BW) vectors,
// chosen at run time where cpu::hasAvx512(); the Latin kernels stay the AVX2
// tier's.
//
// Equal strings cost their loads: with 64-byte vectors a string of 256 bytes
// is four loads per side where the 32-byte form needs eight, and a processor
// that loads two 64-byte vectors a cycle compares twice the bytes per cycle.
// Up to 256 bytes the strings are compared as two or four blocks at fixed
// offsets (the last ending at the end, overlapping the others in the middle):
// the differences of the blocks OR-ed into one vector by three-way logic and
// one test. Longer strings: the first 256 bytes so, then 256-byte steps with
// `b` aligned to 64 bytes, and the final 256 bytes again, overlapping bytes
// already found equal. Only when a test fails is the difference located,
// block by block in order: the blocks start no later than the ones before
// them end, so the first block with a difference holds the first one.
// Strings below 64 bytes go to the AVX2 tier. Everything here is file-local
// so that no function compiled for AVX-512 can stand in for another at link
// time. Tested by tests/strings/compare_test.cpp (the tier list of
// tests/support/tiers.h); timed by bench/strings/compare_bench.cpp.
// GCC 12's AVX-512 headers give the operations that merge into "undefined"
// lanes a self-initialised placeholder, which -Wmaybe-uninitialized reports
// at every use once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>

#include "strings/kernels/compare_kernels.h"
#include "strings/kernels/compare_scan.h"

namespace zef::avx512 {
namespace {

inline __m512i load(const Zef8u* p) { return _mm512_loadu_si512(p); }

// The differing bytes of the 64-byte blocks at a and b, one mask bit each.
// (A 64-bit mask from a 64-byte compare comes out whole in 32-bit builds
// too.)
inline std::uint64_t diff64(const Zef8u* a, const Zef8u* b) { return _mm512_cmpneq_epi8_mask(load(a), load(b)); }

// d with the differences of the blocks at a and b OR-ed in: d | (x ^ y).
inline __m512i orDiff(__m512i d, const Zef8u* a, const Zef8u* b) {
    return _mm512_ternarylogic_epi64(d, load(a), load(b), 0xF6);
}

inline bool none(__m512i d) { return _mm512_test_epi64_mask(d, d) == 0; }

// Whether the blocks at the offsets given are all equal, with one test.
inline bool equal2(const Zef8u* a, const Zef8u* b, std::size_t o0, std::size_t o1) {
    return none(orDiff(_mm512_xor_si512(load(a + o0), load(b + o0)), a + o1, b + o1));
}

inline bool equal4(const Zef8u* a, const Zef8u* b, std::size_t o0, std::size_t o1, std::size_t o2, std::size_t o3) {
    const __m512i d = orDiff(orDiff(_mm512_xor_si512(load(a + o0), load(b + o0)), a + o1, b + o1), a + o2, b + o2);
    return none(orDiff(d, a + o3, b + o3));
}

inline std::size_t lowest(std::uint64_t m) { return static_cast<std::size_t>(__builtin_ctzll(m)); }

// The first difference in the blocks at o0 <= o1 <= o2 <= o3, each starting no
// later than the one before ends, once some difference is known to be there.
inline std::size_t locate4(const Zef8u* a, const Zef8u* b, std::size_t o0, std::size_t o1, std::size_t o2,
                           std::size_t o3) {
    if (std::uint64_t m = diff64(a + o0, b + o0)) return o0 + lowest(m);
    if (std::uint64_t m = diff64(a + o1, b + o1)) return o1 + lowest(m);
    if (std::uint64_t m = diff64(a + o2, b + o2)) return o2 + lowest(m);
    return o3 + lowest(diff64(a + o3, b + o3));
}

// 64 to 256 bytes (n - 64 <= 192): two blocks up to 128 bytes, four beyond.
inline bool equalUpTo256(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n <= 128) return equal2(a, b, 0, n - 64);
    return equal4(a, b, 0, 64, n - 128, n - 64);
}

inline __attribute__((always_inline)) std::size_t firstDifference(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 64) return avx2::mismatch(a, b, n);
    if (n <= 128) {
        if (__builtin_expect(equal2(a, b, 0, n - 64), 1)) return n;
        return locate4(a, b, 0, 0, n - 64, n - 64);
    }
    if (n <= 256) {
        if (__builtin_expect(equal4(a, b, 0, 64, n - 128, n - 64), 1)) return n;
        return locate4(a, b, 0, 64, n - 128, n - 64);
    }
    if (!equal4(a, b, 0, 64, 128, 192)) return locate4(a, b, 0, 64, 128, 192);
    // Both advance to b's next 64-byte boundary within the 256 bytes found
    // equal; then 256 bytes per step with b aligned.
    std::size_t i = 256 - (reinterpret_cast<std::uintptr_t>(b) & 63u);
    for (; i + 256 < n; i += 256)
        if (!equal4(a + i, b + i, 0, 64, 128, 192)) return i + locate4(a + i, b + i, 0, 64, 128, 192);
    // The final 256 bytes, overlapping bytes already found equal.
    const std::size_t t = n - 256;
    if (__builtin_expect(equal4(a + t, b + t, 0, 64, 128, 192), 1)) return n;
    return t + locate4(a + t, b + t, 0, 64, 128, 192);
}

// The comparisons the entries jump to (from 64 bytes on): equal strings of
// up to 256 bytes answered first (kernels::exactEqualFirst).
template <typename T, bool kEqual>
constexpr auto exact = kernels::exactEqualFirst<T, kEqual, 64, 256, equalUpTo256, firstDifference>;

std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t n) { return firstDifference(a, b, n); }

}  // namespace
}  // namespace zef::avx512

namespace zef::kernels {

constexpr CompareKernels kAvx512Compare = {
    avx512::mismatch,
    avx2::mismatchLatin_8u,
    avx2::mismatchLatin_16u,
    avx512::exact<Zef8u, false>,
    avx512::exact<Zef16u, false>,
    avx512::exact<Zef8u, true>,
    avx512::exact<Zef16u, true>,
};

}  // namespace zef::kernels
