// src/strings/kernels/hash_sse2.cpp: the SSE2 tier of hash_kernels.h. Blocks of 16
// elements feed four vectors of four 32-bit lanes; SSE2 has no 32-bit lane
// multiply, so each step multiplies even and odd lanes with PMULUDQ and keeps
// the low halves. Loads are unaligned and stay inside the string; the tail is
// the plain recurrence.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/hash_kernels.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {
namespace {

constexpr std::size_t kBlock = 16;

// The low 32 bits of each lane times the same constant k.
inline __m128i mulLo32(__m128i a, __m128i k) {
    const __m128i even = _mm_mul_epu32(a, k);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), k);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

struct Lanes {
    __m128i v[4];
};

// Weights each lane of the four accumulators by 31^(15 - its position in the block).
Zef32u combine(const Lanes& acc) {
    alignas(16) Zef32u lanes[kBlock];
    for (int k = 0; k < 4; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4 * k), acc.v[k]);
    Zef32u h = 0;
    for (unsigned l = 0; l < kBlock; ++l) h += lanes[l] * kPow31.v[kBlock - 1 - l];
    return h;
}

template <typename T>
Zef32u tail(Zef32u h, const T* p, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < n; ++i) {
        T c;
        std::memcpy(&c, p + i, sizeof c);
        h = h * 31u + c;
    }
    return h;
}

inline void step(Lanes& acc, __m128i k, const __m128i (&x)[4]) {
    for (int j = 0; j < 4; ++j) acc.v[j] = _mm_add_epi32(mulLo32(acc.v[j], k), x[j]);
}

}  // namespace

Zef32u hashSJ2_8u(const Zef8u* p, std::size_t n) {
    if (n < 2 * kBlock) return tail<Zef8u>(0, p, 0, n);
    const __m128i k = _mm_set1_epi32(static_cast<int>(kPow31.v[kBlock]));
    const __m128i zero = _mm_setzero_si128();
    Lanes acc = {{zero, zero, zero, zero}};
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        const __m128i x[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                              _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        step(acc, k, x);
    }
    return tail<Zef8u>(combine(acc), p, i, n);
}

Zef32u hashSJ2_16u(const Zef16u* p, std::size_t n) {
    if (n < 2 * kBlock) return tail<Zef16u>(0, p, 0, n);
    const __m128i k = _mm_set1_epi32(static_cast<int>(kPow31.v[kBlock]));
    const __m128i zero = _mm_setzero_si128();
    Lanes acc = {{zero, zero, zero, zero}};
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        const __m128i x[4] = {_mm_unpacklo_epi16(b0, zero), _mm_unpackhi_epi16(b0, zero),
                              _mm_unpacklo_epi16(b1, zero), _mm_unpackhi_epi16(b1, zero)};
        step(acc, k, x);
    }
    return tail<Zef16u>(combine(acc), p, i, n);
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr HashKernels kSse2Hash = {sse2::hashSJ2_8u, sse2::hashSJ2_16u};

// The chosen table (select.h), the baseline until the load-time choice.
HashKernels gHash = kSse2Hash;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
