// src/strings/kernels/set_ssse3.cpp: the byte-set scans of
// set_kernels.h with 16-byte SSSE3 vectors (the scans are set_scan.inc).
// Only where cpu::hasSsse3().
#include <tmmintrin.h>

#include <cstdint>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/set_tables.h"

namespace zef::ssse3 {

// The nibble tables of set_tables.h.
using namespace zef::kernels;

namespace {

struct V {
    using T = __m128i;
    static constexpr std::size_t kWidth = kSsse3Width;
    static T loadu(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static T splat8(Zef8u c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static T eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static T andv(T a, T b) { return _mm_and_si128(a, b); }
    static T orv(T a, T b) { return _mm_or_si128(a, b); }
    static T xorv(T a, T b) { return _mm_xor_si128(a, b); }
    static T minu8(T a, T b) { return _mm_min_epu8(a, b); }
    static T srli16(T a) { return _mm_srli_epi16(a, 4); }
    static T zero() { return _mm_setzero_si128(); }
    static T table(const Zef8u* t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(t)); }
    static T bitsOfIndex() { return _mm_set_epi64x(0x8040201008040201LL, 0x8040201008040201LL); }
    static T shuffle(T table, T index) { return _mm_shuffle_epi8(table, index); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

#include "strings/kernels/set_scan.inc"

}  // namespace

Zef32s firstMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleFirstOf<true>(p, n, s, m); }
Zef32s lastMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleLastOf<true>(p, n, s, m); }
Zef32s firstOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleFirstOf<false>(p, n, s, m); }
Zef32s lastOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleLastOf<false>(p, n, s, m); }

}  // namespace zef::ssse3
