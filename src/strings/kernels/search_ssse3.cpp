// src/strings/kernels/search_ssse3.cpp: the search kernels of processors with
// SSSE3 but not AVX2. Only the byte-set searches differ from the SSE2 tier:
// sets of more than four bytes are classified with two nibble tables and the
// SSSE3 byte shuffle (nibble_set.h, nibble_scan.inc), where SSE2 compares
// every vector with every member or looks bytes up one at a time. Everything
// else is the SSE2 kernel.
// Tested by tests/strings/search_test.cpp (every tier the processor can run).
#include <tmmintrin.h>

#include <cstdint>

#include "strings/kernels/nibble_set.h"
#include "strings/kernels/search_kernels.h"

namespace zef::kernels {
namespace ssse3 {
namespace {

struct V {
    using T = __m128i;
    static constexpr std::size_t kWidth = 16;
    static T loadu(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static T splat8(Zef8u c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static T eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static T andv(T a, T b) { return _mm_and_si128(a, b); }
    static T orv(T a, T b) { return _mm_or_si128(a, b); }
    static T xorv(T a, T b) { return _mm_xor_si128(a, b); }
    static T minu8(T a, T b) { return _mm_min_epu8(a, b); }
    static T srli16(T a) { return _mm_srli_epi16(a, 4); }
    static T zero() { return _mm_setzero_si128(); }
    static T table(std::uint64_t w0, std::uint64_t w1) {
        return _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0));
    }
    static T shuffle(T table, T index) { return _mm_shuffle_epi8(table, index); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

#include "strings/kernels/nibble_scan.inc"

// Up to this many members the SSE2 kernel's compares with each member win.
constexpr Zef32s kCompareBytes = 4;

Zef32s findCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    if (n < 16 || m <= kCompareBytes) return kSse2Search.findCAny_8u(p, n, s, m);
    return nibbleFirstOf<true>(p, static_cast<std::size_t>(n), s, static_cast<std::size_t>(m));
}

Zef32s findRevCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    if (n < 16 || m <= kCompareBytes) return kSse2Search.findRevCAny_8u(p, n, s, m);
    return nibbleLastOf<true>(p, static_cast<std::size_t>(n), s, static_cast<std::size_t>(m));
}

// The rest is the SSE2 tier's (a table of constants cannot name another
// table's members without being initialised at run time).
Zef32s findC8(const Zef8u* p, Zef32s n, Zef8u c) { return kSse2Search.findC_8u(p, n, c); }
Zef32s findRevC8(const Zef8u* p, Zef32s n, Zef8u c) { return kSse2Search.findRevC_8u(p, n, c); }
Zef32s findC16(const Zef16u* p, Zef32s n, Zef16u c) { return kSse2Search.findC_16u(p, n, c); }
Zef32s findRevC16(const Zef16u* p, Zef32s n, Zef16u c) { return kSse2Search.findRevC_16u(p, n, c); }
Zef32s find8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k) { return kSse2Search.find_8u(p, n, s, k); }
Zef32s findRev8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k) { return kSse2Search.findRev_8u(p, n, s, k); }
Zef32s find16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s k) { return kSse2Search.find_16u(p, n, s, k); }
Zef32s findRev16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s k) { return kSse2Search.findRev_16u(p, n, s, k); }
Zef32s findCAny16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s m) { return kSse2Search.findCAny_16u(p, n, s, m); }
Zef32s findRevCAny16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s m) {
    return kSse2Search.findRevCAny_16u(p, n, s, m);
}

}  // namespace
}  // namespace ssse3

const SearchKernels kSsse3Search = {
    ssse3::findC8,    ssse3::findRevC8,    ssse3::findC16,    ssse3::findRevC16,
    ssse3::find8,     ssse3::findRev8,     ssse3::find16,     ssse3::findRev16,
    ssse3::findCAny8, ssse3::findRevCAny8, ssse3::findCAny16, ssse3::findRevCAny16,
};

}  // namespace zef::kernels
