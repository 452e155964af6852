// src/strings/kernels/search_avx512.cpp: the 8-bit element searches of up to
// 256 bytes with AVX-512 (BW and VL): 64-byte vectors compared into mask
// registers. Chosen at run time only where cpu::hasAvx512(); every other
// kernel of the table, and these searches from 257 bytes on, are the AVX2
// tier's (its scans already run at the speed of the loads there). The table
// is made at run time from the AVX2 one (withAvx512Elements): that one is
// constant-initialised in its own unit, out of reach of a constant here.
//
// For such lengths the cost is the fixed part: how many vectors, how many
// tests and branches before the answer. A 64-bit mask per 64 bytes halves
// the vectors of the AVX2 form and needs no movemask. Reading rule as
// everywhere: whole vectors inside the string, the last one ending at its
// end and overlapping those before it (their lanes held no hit).
// Tested by tests/strings/search_test.cpp (the tier list of
// tests/support/tiers.h); timed by bench/strings/search_bench.cpp.
#include <immintrin.h>

#include <cstdint>

#include "strings/kernels/search_kernels.h"
#include "strings/kernels/search_short.h"

namespace zef::avx512 {

using kernels::kAvx2Search;
using kernels::shortFindC;
using kernels::shortFindRevC;

namespace {

constexpr std::size_t kMaxShort = 256;

inline std::uint64_t hits64(const Zef8u* q, __m512i v) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(q), v);
}

inline std::uint32_t hits32(const Zef8u* q, __m256i v) {
    return _mm256_cmpeq_epi8_mask(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), v);
}

inline Zef32s low(std::size_t off, std::uint64_t m) { return static_cast<Zef32s>(off + static_cast<std::size_t>(__builtin_ctzll(m))); }
inline Zef32s high(std::size_t off, std::uint64_t m) { return static_cast<Zef32s>(off + 63u - static_cast<std::size_t>(__builtin_clzll(m))); }

// 32 <= n <= 256. From 32 to 64 bytes two 32-byte vectors, the second's mask
// shifted to its place, one mask for the lot (overlapping lanes agree);
// beyond, two 64-byte vectors or four, the second pair ending at the end.
Zef32s findC8(const Zef8u* p, std::size_t n, Zef8u c) {
    if (n <= 64) {
        const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
        const std::uint64_t m = hits32(p, v) | static_cast<std::uint64_t>(hits32(p + n - 32, v)) << (n - 32);
        return m ? low(0, m) : -1;
    }
    const __m512i v = _mm512_set1_epi8(static_cast<char>(c));
    if (n <= 128) {
        const std::uint64_t m0 = hits64(p, v), m1 = hits64(p + n - 64, v);
        if (m0) return low(0, m0);
        return m1 ? low(n - 64, m1) : -1;
    }
    const std::uint64_t m0 = hits64(p, v), m1 = hits64(p + 64, v);
    const std::uint64_t m2 = hits64(p + n - 128, v), m3 = hits64(p + n - 64, v);
    if (!(m0 | m1 | m2 | m3)) return -1;
    if (m0) return low(0, m0);
    if (m1) return low(64, m1);
    if (m2) return low(n - 128, m2);
    return low(n - 64, m3);
}

Zef32s findRevC8(const Zef8u* p, std::size_t n, Zef8u c) {
    if (n <= 64) {
        const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
        const std::uint64_t m = hits32(p, v) | static_cast<std::uint64_t>(hits32(p + n - 32, v)) << (n - 32);
        return m ? high(0, m) : -1;
    }
    const __m512i v = _mm512_set1_epi8(static_cast<char>(c));
    if (n <= 128) {
        const std::uint64_t m0 = hits64(p, v), m1 = hits64(p + n - 64, v);
        if (m1) return high(n - 64, m1);
        return m0 ? high(0, m0) : -1;
    }
    const std::uint64_t m0 = hits64(p, v), m1 = hits64(p + 64, v);
    const std::uint64_t m2 = hits64(p + n - 128, v), m3 = hits64(p + n - 64, v);
    if (!(m0 | m1 | m2 | m3)) return -1;
    if (m3) return high(n - 64, m3);
    if (m2) return high(n - 128, m2);
    if (m1) return high(64, m1);
    return high(0, m0);
}

Zef32s findC(const Zef8u* p, Zef32s n, Zef8u c) {
    const std::size_t un = static_cast<std::size_t>(n);
    if (un < 32) return shortFindC(p, un, c);
    if (un > kMaxShort) return kAvx2Search.findC_8u(p, n, c);
    return findC8(p, un, c);
}

Zef32s findRevC(const Zef8u* p, Zef32s n, Zef8u c) {
    const std::size_t un = static_cast<std::size_t>(n);
    if (un < 32) return shortFindRevC(p, un, c);
    if (un > kMaxShort) return kAvx2Search.findRevC_8u(p, n, c);
    return findRevC8(p, un, c);
}

// As the entries reach them: longer strings jump on to the AVX2 kernel,
// which writes the result itself.
ZefStatus findCInto(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* pIndex) {
    const std::size_t un = static_cast<std::size_t>(n);
    if (un > kMaxShort) return kAvx2Search.findCInto_8u(p, n, c, pIndex);
    *pIndex = un < 32 ? shortFindC(p, un, c) : findC8(p, un, c);
    return zefStatusOk;
}

ZefStatus findRevCInto(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* pIndex) {
    const std::size_t un = static_cast<std::size_t>(n);
    if (un > kMaxShort) return kAvx2Search.findRevCInto_8u(p, n, c, pIndex);
    *pIndex = un < 32 ? shortFindRevC(p, un, c) : findRevC8(p, un, c);
    return zefStatusOk;
}

}  // namespace
}  // namespace zef::avx512

namespace zef::kernels {

SearchKernels withAvx512Elements(const SearchKernels& avx2) {
    SearchKernels k = avx2;
    k.findC_8u = avx512::findC;
    k.findRevC_8u = avx512::findRevC;
    k.findCInto_8u = avx512::findCInto;
    k.findRevCInto_8u = avx512::findRevCInto;
    return k;
}

}  // namespace zef::kernels
