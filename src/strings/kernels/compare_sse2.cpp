// src/strings/kernels/compare_sse2.cpp: the SSE2 comparison kernels (the baseline
// tier) of compare_kernels.h.
//
// mismatch compares 16 bytes per step with byte-equality masks; the first
// differing byte is the lowest clear bit of the mask. After a first unaligned
// block both pointers advance so that `b` is 16-byte aligned, and the main loop
// folds four blocks into one mask test. The last partial block is compared again
// as the string's final 16 bytes (overlapping what was already found equal), so
// no load ever leaves the strings; strings below 64 bytes take the inline size
// classes of compare_short.h, as the entries do.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/ascii.h"
#include "strings/kernels/compare_kernels.h"
#include "strings/kernels/compare_scan.h"
#include "strings/kernels/compare_short.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {
namespace {

using small::diff16;
using kernels::lowestBit;
using kernels::scan;

// "A".."Z" get 32 added, every other byte stays: t = x - 'A' lies in 0..25
// exactly for the capitals, tested unsigned through the unsigned minimum.
inline __m128i foldLatin8(__m128i x) {
    const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('A'));
    const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t);
    return _mm_add_epi8(x, _mm_and_si128(capital, _mm_set1_epi8(32)));
}

// The same for 16-bit lanes: t is biased by 0x8000 so that the signed compare
// orders it as unsigned, and only t in 0..25 passes.
inline __m128i foldLatin16(__m128i x) {
    const __m128i t = _mm_xor_si128(_mm_sub_epi16(x, _mm_set1_epi16('A')), _mm_set1_epi16(-0x8000));
    const __m128i capital = _mm_cmplt_epi16(t, _mm_set1_epi16(-0x8000 + 26));
    return _mm_add_epi16(x, _mm_and_si128(capital, _mm_set1_epi16(32)));
}

using ascii::toLower;

inline unsigned diffLatin8(const Zef8u* a, const Zef8u* b) {
    const __m128i x = foldLatin8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    const __m128i y = foldLatin8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
}

inline unsigned diffLatin16(const Zef16u* a, const Zef16u* b) {
    const __m128i x = foldLatin16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    const __m128i y = foldLatin16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) ^ 0xFFFFu;
}

inline unsigned unit(const Zef16u* p, std::size_t i) {
    Zef16u v;
    std::memcpy(&v, p + i, 2);  // the string may sit at an odd address
    return v;
}

}  // namespace

std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 64) return small::mismatch(a, b, n);
    if (unsigned m = diff16(a, b)) return lowestBit(m);
    // Both advance by the same amount, to b's next 16-byte boundary (1..16 bytes).
    std::size_t i = 16 - (reinterpret_cast<std::uintptr_t>(b) & 15u);
    for (; i + 64 <= n; i += 64) {
        const __m128i* pb = reinterpret_cast<const __m128i*>(b + i);
        const __m128i e0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), _mm_load_si128(pb));
        const __m128i e1 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 16)), _mm_load_si128(pb + 1));
        const __m128i e2 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 32)), _mm_load_si128(pb + 2));
        const __m128i e3 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 48)), _mm_load_si128(pb + 3));
        const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
        if (_mm_movemask_epi8(all) != 0xFFFF) break;  // located block by block below
    }
    return scan(i, n, 16, 0, [=](std::size_t j) { return diff16(a + j, b + j); });
}

std::size_t mismatchLatin_8u(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 16) {
        for (std::size_t i = 0; i < n; ++i)
            if (toLower(a[i]) != toLower(b[i])) return i;
        return n;
    }
    return scan(0, n, 16, 0, [=](std::size_t j) { return diffLatin8(a + j, b + j); });
}

std::size_t mismatchLatin_16u(const Zef16u* a, const Zef16u* b, std::size_t n) {
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (toLower(unit(a, i)) != toLower(unit(b, i))) return i;
        return n;
    }
    return scan(0, n, 8, 1, [=](std::size_t j) { return diffLatin16(a + j, b + j); });
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr CompareKernels kSse2Compare = {
    sse2::mismatch,
    sse2::mismatchLatin_8u,
    sse2::mismatchLatin_16u,
    exactInto<Zef8u, false, sse2::mismatch>,
    exactInto<Zef16u, false, sse2::mismatch>,
    exactInto<Zef8u, true, sse2::mismatch>,
    exactInto<Zef16u, true, sse2::mismatch>,
};

// The chosen table (select.h), the baseline until the load-time choice.
CompareKernels gCompare = kSse2Compare;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
