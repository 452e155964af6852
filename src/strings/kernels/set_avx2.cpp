// src/strings/kernels/set_avx2.cpp: the byte-set scans of
// set_kernels.h with 32-byte AVX2 vectors (the scans are set_scan.inc).
// Only where cpu::hasAvx2().
#include <immintrin.h>

#include <cstdint>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/set_tables.h"

namespace zef::avx2 {

// The nibble tables of set_tables.h.
using namespace zef::kernels;

namespace {

struct V {
    using T = __m256i;
    static constexpr std::size_t kWidth = kAvx2Width;
    static T loadu(const Zef8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static T splat8(Zef8u c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    static T eq8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static T andv(T a, T b) { return _mm256_and_si256(a, b); }
    static T orv(T a, T b) { return _mm256_or_si256(a, b); }
    static T xorv(T a, T b) { return _mm256_xor_si256(a, b); }
    static T minu8(T a, T b) { return _mm256_min_epu8(a, b); }
    static T srli16(T a) { return _mm256_srli_epi16(a, 4); }
    static T zero() { return _mm256_setzero_si256(); }
    static T table(const Zef8u* t) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static T bitsOfIndex() { return _mm256_set1_epi64x(0x8040201008040201LL); }
    static T shuffle(T table, T index) { return _mm256_shuffle_epi8(table, index); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};

#include "strings/kernels/set_scan.inc"

}  // namespace

Zef32s firstMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleFirstOf<true>(p, n, s, m); }
Zef32s lastMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleLastOf<true>(p, n, s, m); }
Zef32s firstOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleFirstOf<false>(p, n, s, m); }
Zef32s lastOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleLastOf<false>(p, n, s, m); }

}  // namespace zef::avx2
