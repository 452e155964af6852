// src/strings/kernels/search_avx2.cpp: the search kernels with 32-byte AVX2
// vectors (the scheme is in search_body.inc). Chosen at run time only where
// cpu::hasAvx2(); strings shorter than one vector go to the SSE2 kernels.
//
// Byte sets of more than four elements are tested with two nibble tables: for
// each low nibble, a byte whose bit h says whether (h << 4 | low) is in the
// set (one table for h 0-7, one for 8-15). Each vector then costs a handful of
// shuffles and compares, whatever the size of the set.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/byte_rank.h"
#include "strings/kernels/search_kernels.h"

namespace zef::kernels {
namespace avx2 {
namespace {

struct V {
    using T = __m256i;
    static constexpr std::size_t kWidth = 32;
    static constexpr bool kNarrower = true;
    static T loadu(const Zef8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static T load(const Zef8u* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static T splat8(Zef8u c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    static T splat16(Zef16u c) { return _mm256_set1_epi16(static_cast<short>(c)); }
    static T eq8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static T eq16(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
    static T andv(T a, T b) { return _mm256_and_si256(a, b); }
    static T orv(T a, T b) { return _mm256_or_si256(a, b); }
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};

#include "strings/kernels/search_body.inc"

// Up to this many elements a byte set is compared element by element.
constexpr std::size_t kSplatBytes = 4;

struct NibbleSet {
    __m256i low, high;  // the two tables, in both 128-bit halves
    NibbleSet(const Zef8u* s, std::size_t m) {
        alignas(16) Zef8u lo[16] = {}, hi[16] = {};
        for (std::size_t j = 0; j < m; ++j) {
            const unsigned b = s[j];
            if (b < 0x80) lo[b & 15] = static_cast<Zef8u>(lo[b & 15] | (1u << (b >> 4)));
            else hi[b & 15] = static_cast<Zef8u>(hi[b & 15] | (1u << ((b >> 4) - 8)));
        }
        low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(lo)));
        high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(hi)));
    }
    std::uint32_t members(__m256i x) const {
        const __m256i nib = _mm256_set1_epi8(0x0F);
        const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                              1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i lo = _mm256_and_si256(x, nib);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nib);
        // The top bit of each byte picks the table for high nibbles 8-15.
        const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, lo), x);
        const __m256i bit = _mm256_shuffle_epi8(bits, hi);
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit)));
    }
};

Zef32s nibbleFindCAny(const Zef8u* p, std::size_t n, const NibbleSet& t) {
    std::size_t off = 0;
    for (; off + 2 * kW <= n; off += 2 * kW) {
        const std::uint32_t a = t.members(V::loadu(p + off)), b = t.members(V::loadu(p + off + kW));
        if (a | b) return static_cast<Zef32s>(a ? off + lowBit(a) : off + kW + lowBit(b));
    }
    for (; off + kW <= n; off += kW)
        if (std::uint32_t mk = t.members(V::loadu(p + off))) return static_cast<Zef32s>(off + lowBit(mk));
    if (off < n) {
        const std::size_t last = n - kW;  // lanes below off were done
        if (std::uint32_t mk = t.members(V::loadu(p + last)) & ~below(off - last))
            return static_cast<Zef32s>(last + lowBit(mk));
    }
    return -1;
}

Zef32s nibbleFindRevCAny(const Zef8u* p, std::size_t n, const NibbleSet& t) {
    std::size_t hi = n;  // bytes from hi on are done
    for (; hi >= 2 * kW; hi -= 2 * kW) {
        const std::uint32_t b = t.members(V::loadu(p + hi - kW)), a = t.members(V::loadu(p + hi - 2 * kW));
        if (a | b) return static_cast<Zef32s>(b ? hi - kW + highBit(b) : hi - 2 * kW + highBit(a));
    }
    for (; hi >= kW; hi -= kW)
        if (std::uint32_t mk = t.members(V::loadu(p + hi - kW))) return static_cast<Zef32s>(hi - kW + highBit(mk));
    if (hi > 0) {
        if (std::uint32_t mk = t.members(V::loadu(p)) & below(hi)) return static_cast<Zef32s>(highBit(mk));
    }
    return -1;
}

Zef32s findCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
    if (un < kW) return kSse2Search.findCAny_8u(p, n, s, m);
    if (m == 1) return findCT<Zef8u>(p, n, s[0]);
    if (um <= kSplatBytes) return splatFindCAny(p, un, s, um);
    return nibbleFindCAny(p, un, NibbleSet(s, um));
}

Zef32s findRevCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
    if (un < kW) return kSse2Search.findRevCAny_8u(p, n, s, m);
    if (m == 1) return findRevCT<Zef8u>(p, n, s[0]);
    if (um <= kSplatBytes) return splatFindRevCAny(p, un, s, um);
    return nibbleFindRevCAny(p, un, NibbleSet(s, um));
}

}  // namespace
}  // namespace avx2

const SearchKernels kAvx2Search = {
    avx2::findC8,     avx2::findRevC8,    avx2::findC16,      avx2::findRevC16,
    avx2::find8,      avx2::findRev8,     avx2::find16,       avx2::findRev16,
    avx2::findCAny8,  avx2::findRevCAny8, avx2::findCAny16,   avx2::findRevCAny16,
};

}  // namespace zef::kernels
