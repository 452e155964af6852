// src/strings/kernels/nibble_ssse3.cpp: the nibble filter with 16-byte byte
// shuffles (see nibble_kernels.h, nibble_scan.inc); only where
// cpu::hasSsse3().
#include <tmmintrin.h>

#include <cstdint>

#include "strings/kernels/nibble_kernels.h"

namespace zef::ssse3 {

using kernels::NibbleHit;
using kernels::NibbleTables;
using kernels::nibbleTail;

namespace {

struct V {
    using T = __m128i;
    static constexpr Zef32s kWidth = 16;
    static constexpr std::uint32_t kLanes = 0xFFFF;
    static T loadu(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static T table(const Zef8u* t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(t)); }
    static T splat8(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static T ones() { return _mm_set1_epi8(-1); }
    static T zero() { return _mm_setzero_si128(); }
    static T andv(T a, T b) { return _mm_and_si128(a, b); }
    static T srli16(T a) { return _mm_srli_epi16(a, 4); }
    static T shuffle(T table, T index) { return _mm_shuffle_epi8(table, index); }
    static T eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
    static void store(Zef8u* to, T v) { _mm_store_si128(reinterpret_cast<__m128i*>(to), v); }
};

}  // namespace

#include "strings/kernels/nibble_scan.inc"

}  // namespace zef::ssse3

namespace zef::kernels {

constexpr NibbleKernels kSsse3Nibble = {ssse3::nibbleScan};

}  // namespace zef::kernels
