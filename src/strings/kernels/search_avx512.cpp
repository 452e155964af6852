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
// GCC 12's AVX-512 headers give the operations that merge into "undefined"
// lanes (the casts among them) a self-initialised placeholder, which
// -Wmaybe-uninitialized reports at every use once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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

inline std::uint64_t hits64Of(__m512i x, Zef8u c) { return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(c))); }

// The first and the last 32 bytes of a string of 32 <= n <= 64 as one
// 64-byte vector, compared at once: bits 0-31 are the first bytes, 32-63 the
// last ones (overlapping where n < 64). Not two 32-bit masks, one shifted
// onto the other: GCC 12 widens a 32-bit mask register to 64 bits in a
// 32-bit build by storing its low half and reading both, which gave such
// strings wrong positions there; a 64-bit mask from a 64-byte compare comes
// out whole on both targets.
inline std::uint64_t headTail(const Zef8u* p, std::size_t n, Zef8u c) {
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32));
    return hits64Of(_mm512_inserti64x4(_mm512_castsi256_si512(head), tail, 1), c);
}

// Position of mask bit `bit` of headTail: the last bytes' bits count from n - 64.
inline Zef32s headTailAt(std::size_t n, std::size_t bit) {
    return static_cast<Zef32s>(bit < 32 ? bit : n - 64 + bit);
}

inline Zef32s low(std::size_t off, std::uint64_t m) { return static_cast<Zef32s>(off + static_cast<std::size_t>(__builtin_ctzll(m))); }
inline Zef32s high(std::size_t off, std::uint64_t m) { return static_cast<Zef32s>(off + 63u - static_cast<std::size_t>(__builtin_clzll(m))); }

// Four 64-byte vectors of a string of 128 < n <= 256 bytes, the second pair
// ending at the end: k0 and k1 the first 128 bytes, k2 and k3 the last 128.
// The tests stay in the mask registers until the one mask that holds the
// answer: moving all four masks out to join them cost more than the compares.
// Each half is tested on its own, the one nearer the answer's end first: a
// hit there costs one test of a joined pair before the mask that holds it,
// a hit in the other half one more, and no test of all four comes first.
struct Four {
    __mmask64 k0, k1, k2, k3;
    Four(const Zef8u* p, std::size_t n, __m512i v)
        : k0(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), v)),
          k1(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 64), v)),
          k2(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + n - 128), v)),
          k3(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + n - 64), v)) {}
    bool inLow() const { return !_kortestz_mask64_u8(k0, k1); }
    bool inHigh() const { return !_kortestz_mask64_u8(k2, k3); }
};

// 32 <= n <= 256. Up to 64 bytes the first and last 32 (headTail); up to
// 128 the first and last 64; beyond, the four vectors of Four, the longest
// strings tested first: they are the ones whose answer costs the most tests
// after the length's. A vector that overlaps those before it reports nothing
// new: their lanes held no hit. Inlined into each kernel below: a call of its
// own, with the frame and the result's return, cost a short search a tenth of
// its time.
inline __attribute__((always_inline)) Zef32s findC8(const Zef8u* p, std::size_t n, Zef8u c) {
    const __m512i v = _mm512_set1_epi8(static_cast<char>(c));
    if (n > 128) {
        const Four f(p, n, v);
        if (f.inLow()) {
            const std::uint64_t m0 = f.k0;
            return m0 ? low(0, m0) : low(64, f.k1);
        }
        if (!f.inHigh()) return -1;
        const std::uint64_t m2 = f.k2;
        return m2 ? low(n - 128, m2) : low(n - 64, f.k3);
    }
    if (n > 64) {
        const std::uint64_t m0 = hits64(p, v), m1 = hits64(p + n - 64, v);
        if (m0) return low(0, m0);
        return m1 ? low(n - 64, m1) : -1;
    }
    const std::uint64_t m = headTail(p, n, c);
    return m ? headTailAt(n, static_cast<std::size_t>(__builtin_ctzll(m))) : -1;
}

inline __attribute__((always_inline)) Zef32s findRevC8(const Zef8u* p, std::size_t n, Zef8u c) {
    const __m512i v = _mm512_set1_epi8(static_cast<char>(c));
    if (n > 128) {
        const Four f(p, n, v);
        if (f.inHigh()) {
            const std::uint64_t m3 = f.k3;
            return m3 ? high(n - 64, m3) : high(n - 128, f.k2);
        }
        if (!f.inLow()) return -1;
        const std::uint64_t m1 = f.k1;
        return m1 ? high(64, m1) : high(0, f.k0);
    }
    if (n > 64) {
        const std::uint64_t m0 = hits64(p, v), m1 = hits64(p + n - 64, v);
        if (m1) return high(n - 64, m1);
        return m0 ? high(0, m0) : -1;
    }
    const std::uint64_t m = headTail(p, n, c);
    return m ? headTailAt(n, 63u - static_cast<std::size_t>(__builtin_clzll(m))) : -1;
}

// n >= 0, seen unsigned: no sign extension on the way to the tests.
inline std::size_t length(Zef32s n) { return static_cast<Zef32u>(n); }

Zef32s findC(const Zef8u* p, Zef32s n, Zef8u c) {
    const std::size_t un = length(n);
    if (un > kMaxShort) return kAvx2Search.findC_8u(p, n, c);
    if (un < 32) return shortFindC(p, un, c);
    return findC8(p, un, c);
}

Zef32s findRevC(const Zef8u* p, Zef32s n, Zef8u c) {
    const std::size_t un = length(n);
    if (un > kMaxShort) return kAvx2Search.findRevC_8u(p, n, c);
    if (un < 32) return shortFindRevC(p, un, c);
    return findRevC8(p, un, c);
}

// As the entries reach them, with 32 bytes or more: longer strings jump on to
// the AVX2 kernel, which writes the result itself. The test of the longest
// ones comes first and the short case (which the entries keep to themselves)
// last, after those of the lengths the entries send.
ZefStatus findCInto(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* pIndex) {
    const std::size_t un = length(n);
    if (un > kMaxShort) return kAvx2Search.findCInto_8u(p, n, c, pIndex);
    *pIndex = un >= 32 ? findC8(p, un, c) : shortFindC(p, un, c);
    return zefStatusOk;
}

ZefStatus findRevCInto(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* pIndex) {
    const std::size_t un = length(n);
    if (un > kMaxShort) return kAvx2Search.findRevCInto_8u(p, n, c, pIndex);
    *pIndex = un >= 32 ? findRevC8(p, un, c) : shortFindRevC(p, un, c);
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
