// src/strings/kernels/case_avx2.cpp: the AVX2 tier of the Latin case kernels in
// case_kernels.h, chosen at run time. The SSE2 scheme with 32-byte vectors:
// a first unaligned vector, aligned stores from the destination's next 32-byte
// boundary, the last vector converted again as the final 32 bytes. Strings
// below one vector go to the SSE2 tier. File-local helpers only, so nothing
// compiled for AVX2 can replace an SSE2 function at link time.
#include <immintrin.h>

#include <cstdint>

#include "strings/kernels/case_kernels.h"

namespace zef::avx2 {
namespace {

struct Latin8 {
    __m256i lo, span, add;
    Latin8(Zef8u l, Zef8u a)
        : lo(_mm256_set1_epi8(static_cast<char>(l))), span(_mm256_set1_epi8(25)),
          add(_mm256_set1_epi8(static_cast<char>(a))) {}
    __m256i operator()(__m256i x) const {
        const __m256i t = _mm256_sub_epi8(x, lo);
        return _mm256_add_epi8(x, _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(t, span), t), add));
    }
};

struct Latin16 {
    __m256i lo, span, add;
    Latin16(Zef16u l, Zef16u a)
        : lo(_mm256_set1_epi16(static_cast<short>(l))), span(_mm256_set1_epi16(25)),
          add(_mm256_set1_epi16(static_cast<short>(a))) {}
    __m256i operator()(__m256i x) const {
        const __m256i t = _mm256_sub_epi16(x, lo);
        return _mm256_add_epi16(x, _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(t, span), t), add));
    }
};

inline __m256i loadu(const Zef8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void storeu(Zef8u* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// bytes >= 32. unitBytes is 1 or 2.
template <typename Op>
void latinBytes(const Zef8u* src, Zef8u* dst, std::size_t bytes, std::size_t unitBytes, const Op& f) {
    storeu(dst, f(loadu(src)));
    const std::size_t mis = reinterpret_cast<std::uintptr_t>(dst) & 31u;
    std::size_t i;
    if (mis % unitBytes == 0) {
        for (i = 32 - mis; i + 32 <= bytes; i += 32)
            _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), f(loadu(src + i)));
    } else {
        for (i = 32; i + 32 <= bytes; i += 32) storeu(dst + i, f(loadu(src + i)));
    }
    if (i < bytes) storeu(dst + bytes - 32, f(loadu(src + bytes - 32)));
}

}  // namespace

void latin_8u(const Zef8u* src, Zef8u* dst, std::size_t n, Zef8u lo, Zef8u add) {
    if (n < 32) return sse2::latin_8u(src, dst, n, lo, add);
    latinBytes(src, dst, n, 1, Latin8(lo, add));
}

void latin_16u(const Zef16u* src, Zef16u* dst, std::size_t n, Zef16u lo, Zef16u add) {
    if (n < 16) return sse2::latin_16u(src, dst, n, lo, add);
    latinBytes(reinterpret_cast<const Zef8u*>(src), reinterpret_cast<Zef8u*>(dst), n * 2, 2, Latin16(lo, add));
}

}  // namespace zef::avx2

namespace zef::kernels {

constexpr CaseKernels kAvx2Case = {avx2::latin_8u, avx2::latin_16u, sse2::full_16u};

}  // namespace zef::kernels
