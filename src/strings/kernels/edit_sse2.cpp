// src/strings/kernels/edit_sse2.cpp: replacement of one code unit by another,
// 16 bytes per step. Each block is compared with a broadcast of the unit to
// replace and blended with a broadcast of its replacement; the last block ends
// exactly at the end of the string and may overlap the one before it, which
// is harmless because replacing again changes nothing.
#include <emmintrin.h>

#include <cstring>

#include "strings/kernels/edit_kernels.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {
namespace {

inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// One block: where the unit is `from`, `to`; elsewhere the unit itself.
template <typename Eq>
inline __m128i blend(__m128i v, __m128i from, __m128i to, Eq eq) {
    const __m128i hit = eq(v, from);
    return _mm_or_si128(_mm_and_si128(hit, to), _mm_andnot_si128(hit, v));
}

template <typename T, typename Eq>
void replaceUnits(const T* pSrc, T* pDst, std::size_t n, T from, T to, __m128i vFrom, __m128i vTo, Eq eq) {
    constexpr std::size_t kPerBlock = 16 / sizeof(T);
    if (n < kPerBlock) {
        for (std::size_t i = 0; i < n; ++i) pDst[i] = pSrc[i] == from ? to : pSrc[i];
        return;
    }
    std::size_t i = 0;
    for (; i + kPerBlock <= n; i += kPerBlock) store16(pDst + i, blend(load16(pSrc + i), vFrom, vTo, eq));
    if (i < n) {
        const std::size_t last = n - kPerBlock;
        store16(pDst + last, blend(load16(pSrc + last), vFrom, vTo, eq));
    }
}

}  // namespace

void replaceC_8u(const Zef8u* pSrc, Zef8u* pDst, std::size_t n, Zef8u from, Zef8u to) {
    replaceUnits(pSrc, pDst, n, from, to, _mm_set1_epi8(static_cast<char>(from)), _mm_set1_epi8(static_cast<char>(to)),
                 [](__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); });
}

void replaceC_16u(const Zef16u* pSrc, Zef16u* pDst, std::size_t n, Zef16u from, Zef16u to) {
    replaceUnits(pSrc, pDst, n, from, to, _mm_set1_epi16(static_cast<short>(from)),
                 _mm_set1_epi16(static_cast<short>(to)), [](__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); });
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr EditKernels kSse2Edit = {sse2::replaceC_8u, sse2::replaceC_16u};
constexpr EditKernels kAvx2Edit = kSse2Edit;

// The chosen table (select.h), the baseline until the load-time choice.
EditKernels gEdit = kSse2Edit;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
