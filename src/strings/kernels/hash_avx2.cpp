// src/strings/kernels/hash_avx2.cpp: the AVX2 tier of hash_kernels.h, chosen at run
// time. Blocks of 32 elements feed four vectors of eight 32-bit lanes, widened
// with VPMOVZX and multiplied with VPMULLD. File-local helpers only, so nothing
// compiled for AVX2 can replace an SSE2 function at link time.
#include <immintrin.h>

#include <cstdint>

#include "strings/kernels/hash_kernels.h"

namespace zef::avx2 {
namespace {

constexpr std::size_t kBlock = 32;

Zef32u combine(const __m256i (&acc)[4]) {
    alignas(32) Zef32u lanes[kBlock];
    for (int k = 0; k < 4; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 8 * k), acc[k]);
    Zef32u h = 0;
    for (unsigned l = 0; l < kBlock; ++l) h += lanes[l] * kPow31.v[kBlock - 1 - l];
    return h;
}

inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

}  // namespace

Zef32u hashSJ2_8u(const Zef8u* p, std::size_t n) {
    if (n < 2 * kBlock) return sse2::hashSJ2_8u(p, n);
    const __m256i k = _mm256_set1_epi32(static_cast<int>(kPow31.v[kBlock]));
    __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                      _mm256_setzero_si256()};
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i b0 = load128(p + i), b1 = load128(p + i + 16);
        const __m256i x[4] = {_mm256_cvtepu8_epi32(b0), _mm256_cvtepu8_epi32(_mm_srli_si128(b0, 8)),
                              _mm256_cvtepu8_epi32(b1), _mm256_cvtepu8_epi32(_mm_srli_si128(b1, 8))};
        for (int j = 0; j < 4; ++j) acc[j] = _mm256_add_epi32(_mm256_mullo_epi32(acc[j], k), x[j]);
    }
    Zef32u h = combine(acc);
    for (; i < n; ++i) h = h * 31u + p[i];
    return h;
}

Zef32u hashSJ2_16u(const Zef16u* p, std::size_t n) {
    if (n < 2 * kBlock) return sse2::hashSJ2_16u(p, n);
    const __m256i k = _mm256_set1_epi32(static_cast<int>(kPow31.v[kBlock]));
    __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                      _mm256_setzero_si256()};
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const __m256i x[4] = {_mm256_cvtepu16_epi32(load128(p + i)), _mm256_cvtepu16_epi32(load128(p + i + 8)),
                              _mm256_cvtepu16_epi32(load128(p + i + 16)),
                              _mm256_cvtepu16_epi32(load128(p + i + 24))};
        for (int j = 0; j < 4; ++j) acc[j] = _mm256_add_epi32(_mm256_mullo_epi32(acc[j], k), x[j]);
    }
    // The remaining units may sit at an odd address: read them bytewise.
    Zef32u h = combine(acc);
    const Zef8u* rest = reinterpret_cast<const Zef8u*>(p + i);
    for (; i < n; ++i, rest += 2) h = h * 31u + (Zef32u{rest[0]} | Zef32u{rest[1]} << 8);
    return h;
}

}  // namespace zef::avx2

namespace zef::kernels {

constexpr HashKernels kAvx2Hash = {avx2::hashSJ2_8u, avx2::hashSJ2_16u};

}  // namespace zef::kernels
