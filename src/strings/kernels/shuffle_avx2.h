// src/strings/kernels/shuffle_avx2.h: the 32-byte AVX2 operations behind the
// byte-shuffle scans (nibble_scan.inc for the regular expressions' literal
// filter, set_scan.inc for the byte-set searches and trimming), one adapter
// for both. Include it only from files built for AVX2 (*_avx2.cpp).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "zefch.h"

namespace zef::avx2 {
namespace {

struct V {
    using T = __m256i;
    static constexpr Zef32s kWidth = 32;
    static constexpr std::uint32_t kLanes = 0xFFFFFFFF;  // a bit per byte of T
    static T loadu(const Zef8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(Zef8u* to, T v) { _mm256_store_si256(reinterpret_cast<__m256i*>(to), v); }
    // 16 bytes, 16-byte aligned, in both 128-bit lanes.
    static T table(const Zef8u* t) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static T splat8(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static T ones() { return _mm256_set1_epi8(-1); }
    static T zero() { return _mm256_setzero_si256(); }
    static T bitsOfIndex() { return _mm256_set1_epi64x(0x8040201008040201LL); }
    static T andv(T a, T b) { return _mm256_and_si256(a, b); }
    static T orv(T a, T b) { return _mm256_or_si256(a, b); }
    static T xorv(T a, T b) { return _mm256_xor_si256(a, b); }
    static T minu8(T a, T b) { return _mm256_min_epu8(a, b); }
    static T srli16(T a) { return _mm256_srli_epi16(a, 4); }
    static T eq8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static T shuffle(T table, T index) { return _mm256_shuffle_epi8(table, index); }  // within 128-bit lanes
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
    // A bit per byte of v that is not zero.
    static std::uint32_t nonzero(T v) { return ~mask(eq8(v, zero())) & kLanes; }
    // Whether some byte of v is not zero (one test, no mask).
    static bool any(T v) { return !_mm256_testz_si256(v, v); }
};

}  // namespace
}  // namespace zef::avx2
