// src/strings/kernels/shuffle_ssse3.h: the 16-byte SSSE3 operations behind
// the byte-shuffle scans (nibble_scan.inc for the regular expressions'
// literal filter, set_scan.inc for the byte-set searches and trimming), one
// adapter for both. Include it only from files built for SSSE3
// (*_ssse3.cpp).
#pragma once

#include <tmmintrin.h>

#include <cstdint>

#include "zefch.h"

namespace zef::ssse3 {
namespace {

struct V {
    using T = __m128i;
    static constexpr Zef32s kWidth = 16;
    static constexpr std::uint32_t kLanes = 0xFFFF;  // a bit per byte of T
    static T loadu(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(Zef8u* to, T v) { _mm_store_si128(reinterpret_cast<__m128i*>(to), v); }
    // 16 bytes, 16-byte aligned.
    static T table(const Zef8u* t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(t)); }
    static T splat8(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static T ones() { return _mm_set1_epi8(-1); }
    static T zero() { return _mm_setzero_si128(); }
    static T bitsOfIndex() { return _mm_set_epi64x(0x8040201008040201LL, 0x8040201008040201LL); }
    static T andv(T a, T b) { return _mm_and_si128(a, b); }
    static T orv(T a, T b) { return _mm_or_si128(a, b); }
    static T xorv(T a, T b) { return _mm_xor_si128(a, b); }
    static T minu8(T a, T b) { return _mm_min_epu8(a, b); }
    static T srli16(T a) { return _mm_srli_epi16(a, 4); }
    static T eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static T shuffle(T table, T index) { return _mm_shuffle_epi8(table, index); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
    // A bit per byte of v that is not zero.
    static std::uint32_t nonzero(T v) { return ~mask(eq8(v, zero())) & kLanes; }
    // Whether some byte of v is not zero (PTEST is SSE4.1, beyond this tier).
    static bool any(T v) { return nonzero(v) != 0; }
};

}  // namespace
}  // namespace zef::ssse3
