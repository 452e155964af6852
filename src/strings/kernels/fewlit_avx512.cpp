// src/strings/kernels/fewlit_avx512.cpp: the few-literal search with 64-byte
// byte shuffles (AVX-512 BW) and the non-zero lanes straight into a mask
// register (see fewlit_kernels.h, fewlit_scan.inc); only where the processor
// runs the AVX-512 tier (64-bit builds).
#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "strings/kernels/fewlit_kernels.h"

namespace zef::avx512 {
namespace {

struct V {
    using T = __m512i;
    static constexpr Zef32s kWidth = 64;
    static T loadu(const Zef8u* p) { return _mm512_loadu_si512(p); }
    static void store(Zef8u* to, T v) { _mm512_store_si512(to, v); }
    // 16 bytes, 16-byte aligned, in all four 128-bit lanes.
    static T table(const Zef8u* t) {
        // (the zero-masked form: the plain one reads an undefined register, which
        // GCC 12 warns of)
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static T splat8(int b) { return _mm512_set1_epi8(static_cast<char>(b)); }
    static T andv(T a, T b) { return _mm512_and_si512(a, b); }
    static T orv(T a, T b) { return _mm512_or_si512(a, b); }
    static T srli16(T a) { return _mm512_srli_epi16(a, 4); }
    static T shuffle(T table, T index) { return _mm512_shuffle_epi8(table, index); }  // within 128-bit lanes
    static std::uint64_t nonzero(T v) { return _mm512_test_epi8_mask(v, v); }
};

}  // namespace

#include "strings/kernels/fewlit_scan.inc"

}  // namespace zef::avx512

namespace zef::kernels {

constexpr FewKernels kAvx512Few = {avx512::fewFirst};

}  // namespace zef::kernels
