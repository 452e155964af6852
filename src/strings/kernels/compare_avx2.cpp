// src/strings/kernels/compare_avx2.cpp: the AVX2 tier of compare_kernels.h, chosen
// at run time when the processor has AVX2. mismatch compares 32-byte blocks:
// the first block alone, then up to 128 bytes as one or three unaligned blocks
// up to the end of the string (overlapping in the middle) with one mask test;
// longer strings the rest of their first 128 bytes, then 128-byte steps with
// `b` aligned to 32 bytes and four blocks per mask test, and the final 128
// bytes again as the last four blocks, overlapping bytes already found equal.
// The Latin kernels take one block per step and the last block as the final
// 32 bytes. Strings below one block go to the SSE2 tier, which covers them
// without reading past their ends. Everything here is file-local so that no
// function compiled for AVX2 can stand in for an SSE2 one at link time.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/compare_kernels.h"
#include "strings/kernels/compare_scan.h"

namespace zef::avx2 {
namespace {

using kernels::lowestBit;
using kernels::scan;

inline unsigned diff32(const Zef8u* a, const Zef8u* b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
}

inline __m256i eq32(const Zef8u* a, const Zef8u* b) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
}

inline bool allEqual(__m256i eq) { return static_cast<unsigned>(_mm256_movemask_epi8(eq)) == 0xFFFFFFFFu; }

// Medium strings are compared as a few blocks at fixed offsets with one test;
// only when that test fails is the difference located, block pair by block
// pair. Offsets within a pair are o and o + s with s <= 32, so that the two
// masks join into one 64-bit mask (overlapping bytes report alike), and the
// second pair starts no later than the first ends.
inline std::size_t firstOfPair(const Zef8u* a, const Zef8u* b, std::size_t s) {
    const std::uint64_t m = diff32(a, b) | std::uint64_t{diff32(a + s, b + s)} << s;
    return static_cast<std::size_t>(__builtin_ctzll(m));
}

// The 2 x 32 bytes at 0 and s, then at o and o + 32 (o <= 64).
inline bool equal4(const Zef8u* a, const Zef8u* b, std::size_t s, std::size_t o) {
    const __m256i e01 = _mm256_and_si256(eq32(a, b), eq32(a + s, b + s));
    const __m256i e23 = _mm256_and_si256(eq32(a + o, b + o), eq32(a + o + 32, b + o + 32));
    return allEqual(_mm256_and_si256(e01, e23));
}

inline std::size_t first4(const Zef8u* a, const Zef8u* b, std::size_t s, std::size_t o) {
    if (!allEqual(_mm256_and_si256(eq32(a, b), eq32(a + s, b + s)))) return firstOfPair(a, b, s);
    return o + firstOfPair(a + o, b + o, 32);
}

// The same once the first 32 bytes are known equal: the blocks at 32, o and
// o + 32.
inline bool equal3(const Zef8u* a, const Zef8u* b, std::size_t o) {
    const __m256i pair = _mm256_and_si256(eq32(a + o, b + o), eq32(a + o + 32, b + o + 32));
    return allEqual(_mm256_and_si256(eq32(a + 32, b + 32), pair));
}

inline std::size_t first3(const Zef8u* a, const Zef8u* b, std::size_t o) {
    if (unsigned m = diff32(a + 32, b + 32)) return 32 + lowestBit(m);
    return o + firstOfPair(a + o, b + o, 32);
}

inline __m256i foldLatin8(__m256i x) {
    const __m256i t = _mm256_sub_epi8(x, _mm256_set1_epi8('A'));
    const __m256i capital = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(25)), t);
    return _mm256_add_epi8(x, _mm256_and_si256(capital, _mm256_set1_epi8(32)));
}

inline __m256i foldLatin16(__m256i x) {
    const __m256i t = _mm256_sub_epi16(x, _mm256_set1_epi16('A'));
    const __m256i capital = _mm256_cmpeq_epi16(_mm256_min_epu16(t, _mm256_set1_epi16(25)), t);
    return _mm256_add_epi16(x, _mm256_and_si256(capital, _mm256_set1_epi16(32)));
}

inline unsigned diffLatin8(const Zef8u* a, const Zef8u* b) {
    const __m256i x = foldLatin8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)));
    const __m256i y = foldLatin8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
}

inline unsigned diffLatin16(const Zef16u* a, const Zef16u* b) {
    const __m256i x = foldLatin16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)));
    const __m256i y = foldLatin16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(x, y)));
}

// 129 to 256 bytes: eight blocks at fixed offsets, the last four ending at
// the end, and one mask test, so that equal strings of this size are settled
// without a branch per block.
inline bool equal8(const Zef8u* a, const Zef8u* b, std::size_t n) {
    const std::size_t t = n - 128;
    const __m256i x = _mm256_and_si256(_mm256_and_si256(eq32(a, b), eq32(a + 32, b + 32)),
                                       _mm256_and_si256(eq32(a + 64, b + 64), eq32(a + 96, b + 96)));
    const __m256i y = _mm256_and_si256(_mm256_and_si256(eq32(a + t, b + t), eq32(a + t + 32, b + t + 32)),
                                       _mm256_and_si256(eq32(a + t + 64, b + t + 64), eq32(a + t + 96, b + t + 96)));
    return allEqual(_mm256_and_si256(x, y));
}

// mismatch, inline into the comparisons the entries jump to as well.
inline __attribute__((always_inline)) std::size_t firstDifference(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 32) return sse2::mismatch(a, b, n);
    if (n > 128 && n <= 256) {
        if (__builtin_expect(equal8(a, b, n), 1)) return n;
        // Only a difference goes the long way to be located.
        const std::size_t t = n - 128;
        if (unsigned m = diff32(a, b)) return lowestBit(m);
        if (!equal3(a, b, 64)) return first3(a, b, 64);
        return t + first4(a + t, b + t, 32, 64);
    }
    // The first block alone first: unequal strings mostly differ early.
    if (unsigned m = diff32(a, b)) return lowestBit(m);
    if (n <= 64) {  // then n - 32
        const unsigned m = diff32(a + n - 32, b + n - 32);
        return m ? n - 32 + lowestBit(m) : n;
    }
    if (n <= 128) {  // then 32, n - 64, n - 32
        if (__builtin_expect(equal3(a, b, n - 64), 1)) return n;
        return first3(a, b, n - 64);
    }
    if (!equal3(a, b, 64)) return first3(a, b, 64);
    if (n > 256) {
        // Both advance to b's next 32-byte boundary within the 128 bytes found
        // equal, and 128 bytes are compared per step with b aligned.
        std::size_t i = 128 - (reinterpret_cast<std::uintptr_t>(b) & 31u);
        for (; i + 128 < n; i += 128) {
            const __m256i* pb = reinterpret_cast<const __m256i*>(b + i);
            const __m256i* pa = reinterpret_cast<const __m256i*>(a + i);
            const __m256i e0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa), _mm256_load_si256(pb));
            const __m256i e1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa + 1), _mm256_load_si256(pb + 1));
            const __m256i e2 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa + 2), _mm256_load_si256(pb + 2));
            const __m256i e3 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa + 3), _mm256_load_si256(pb + 3));
            if (!allEqual(_mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3))))
                return i + first4(a + i, b + i, 32, 64);
        }
    }
    // The final 128 bytes, overlapping bytes already found equal.
    const std::size_t i = n - 128;
    if (__builtin_expect(equal4(a + i, b + i, 32, 64), 1)) return n;
    return i + first4(a + i, b + i, 32, 64);
}

// The comparisons the entries jump to: equal strings of 129 to 256 bytes
// answered first (kernels::exactEqualFirst).
template <typename T, bool kEqual>
constexpr auto exact = kernels::exactEqualFirst<T, kEqual, 129, 256, equal8, firstDifference>;

}  // namespace

std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t n) { return firstDifference(a, b, n); }

std::size_t mismatchLatin_8u(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 32) return sse2::mismatchLatin_8u(a, b, n);
    return scan(0, n, 32, 0, [=](std::size_t j) { return diffLatin8(a + j, b + j); });
}

std::size_t mismatchLatin_16u(const Zef16u* a, const Zef16u* b, std::size_t n) {
    if (n < 16) return sse2::mismatchLatin_16u(a, b, n);
    return scan(0, n, 16, 1, [=](std::size_t j) { return diffLatin16(a + j, b + j); });
}

}  // namespace zef::avx2

namespace zef::kernels {

constexpr CompareKernels kAvx2Compare = {
    avx2::mismatch,
    avx2::mismatchLatin_8u,
    avx2::mismatchLatin_16u,
    avx2::exact<Zef8u, false>,
    avx2::exact<Zef16u, false>,
    avx2::exact<Zef8u, true>,
    avx2::exact<Zef16u, true>,
};

}  // namespace zef::kernels
