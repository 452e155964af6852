// src/strings/kernels/compare_avx2.cpp: the AVX2 tier of compare_kernels.h, chosen
// at run time when the processor has AVX2. Same scheme as the SSE2 tier with
// 32-byte blocks: a first unaligned block, then `b` aligned to 32 bytes and four
// blocks per mask test, the final partial block compared as the last 32 bytes.
// Strings below one block go to the SSE2 tier, which covers them without
// reading past their ends. Everything here is file-local so that no function
// compiled for AVX2 can stand in for an SSE2 one at link time.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/compare_kernels.h"

namespace zef::avx2 {
namespace {

inline unsigned lowestBit(unsigned m) { return static_cast<unsigned>(__builtin_ctz(m)); }

inline unsigned diff32(const Zef8u* a, const Zef8u* b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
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

// From element i on, blocks of `width` elements: `diff(j)` is the byte mask of
// the differences in the block at j, each element owning `1 << shift` bits.
// The last partial block is taken as the final `width` elements, which
// overlap elements already found equal. Needs n >= width.
template <typename Diff>
std::size_t scan(std::size_t i, std::size_t n, std::size_t width, unsigned shift, Diff diff) {
    for (; i + width <= n; i += width)
        if (unsigned m = diff(i)) return i + (lowestBit(m) >> shift);
    if (i < n)
        if (unsigned m = diff(n - width)) return n - width + (lowestBit(m) >> shift);
    return n;
}

}  // namespace

std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 32) return sse2::mismatch(a, b, n);
    if (unsigned m = diff32(a, b)) return lowestBit(m);
    std::size_t i = 32 - (reinterpret_cast<std::uintptr_t>(b) & 31u);
    for (; i + 128 <= n; i += 128) {
        const __m256i* pb = reinterpret_cast<const __m256i*>(b + i);
        const __m256i* pa = reinterpret_cast<const __m256i*>(a + i);
        const __m256i e0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa), _mm256_load_si256(pb));
        const __m256i e1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa + 1), _mm256_load_si256(pb + 1));
        const __m256i e2 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa + 2), _mm256_load_si256(pb + 2));
        const __m256i e3 = _mm256_cmpeq_epi8(_mm256_loadu_si256(pa + 3), _mm256_load_si256(pb + 3));
        const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
        if (static_cast<unsigned>(_mm256_movemask_epi8(all)) != 0xFFFFFFFFu) break;
    }
    return scan(i, n, 32, 0, [=](std::size_t j) { return diff32(a + j, b + j); });
}

std::size_t mismatchLatin_8u(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 32) return sse2::mismatchLatin_8u(a, b, n);
    return scan(0, n, 32, 0, [=](std::size_t j) { return diffLatin8(a + j, b + j); });
}

std::size_t mismatchLatin_16u(const Zef16u* a, const Zef16u* b, std::size_t n) {
    if (n < 16) return sse2::mismatchLatin_16u(a, b, n);
    return scan(0, n, 16, 1, [=](std::size_t j) { return diffLatin16(a + j, b + j); });
}

}  // namespace zef::avx2
