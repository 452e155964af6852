// src/strings/kernels/nibble_avx2.cpp: the nibble filter with 32-byte byte
// shuffles (see nibble_kernels.h, nibble_scan.inc); only where
// cpu::hasAvx2().
#include <immintrin.h>

#include <cstdint>

#include "strings/kernels/nibble_kernels.h"

namespace zef::avx2 {

using kernels::NibbleHit;
using kernels::NibbleTables;
using kernels::nibbleTail;

namespace {

struct V {
    using T = __m256i;
    static constexpr Zef32s kWidth = 32;
    static constexpr std::uint32_t kLanes = 0xFFFFFFFF;
    static T loadu(const Zef8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static T table(const Zef8u* t) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static T splat8(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static T ones() { return _mm256_set1_epi8(-1); }
    static T zero() { return _mm256_setzero_si256(); }
    static T andv(T a, T b) { return _mm256_and_si256(a, b); }
    static T srli16(T a) { return _mm256_srli_epi16(a, 4); }
    static T shuffle(T table, T index) { return _mm256_shuffle_epi8(table, index); }
    static T eq8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
    static void store(Zef8u* to, T v) { _mm256_store_si256(reinterpret_cast<__m256i*>(to), v); }
};

}  // namespace

#include "strings/kernels/nibble_scan.inc"

}  // namespace zef::avx2

namespace zef::kernels {

constexpr NibbleKernels kAvx2Nibble = {avx2::nibbleScan};

}  // namespace zef::kernels
