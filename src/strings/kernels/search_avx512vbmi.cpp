// src/strings/kernels/search_avx512vbmi.cpp: the 8-bit set searches with
// AVX-512 VBMI: a byte is looked up in a 128-entry table of two 64-byte
// vectors by one two-table byte permute (vpermi2b), 64 bytes of the string
// at a time. Chosen at run time only where cpu::hasAvx512Vbmi(); sets of up
// to four members, and everything that is not a set search, stay with the
// table this one is made from (withAvx512Sets).
//
// Why not the nibble tables of the AVX2 tier: a search of a few hundred bytes
// pays mostly for its set-up, and making the nibble tables takes a shuffle,
// compare and merge per pair of members. Here each member only sets one bit
// of a 64-bit bitmap (a variable shift per eight members), the bitmaps are
// OR-ed together and spread into byte tables, about twenty instructions
// for sixteen members; the scan then costs three instructions per 64 bytes
// (the permute, an AND-NOT, the move of the top bits into a mask) against
// eight per 32 bytes.
//
// The tables: t0 and t1 hold bytes 0x00-0x3F and 0x40-0x7F, t2 and t3 bytes
// 0x80-0xBF and 0xC0-0xFF; an entry's top bit is set for a member. The
// permute takes the low seven bits of each string byte, so the byte's own top
// bit chooses between the two pairs; a set with no member from 0x80 on (the
// sets people mostly write) needs only the first pair.
//
// Reading rule as everywhere: whole vectors inside the string, the last one
// ending at its end and overlapping those before it (lanes already looked at
// are masked off); strings shorter than a vector are read as their first and
// last 32, 16, 8 or 4 bytes, or byte by byte below 4.
// Tested by tests/strings/search_test.cpp (the tier list of
// tests/support/tiers.h); timed by bench/strings/search_bench.cpp.
// GCC 12's AVX-512 headers give the operations that merge into "undefined"
// lanes (the shifts, the widening moves, the casts) a self-initialised
// placeholder, which -Wmaybe-uninitialized reports at every use once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/search_kernels.h"
#include "strings/kernels/set_members.h"

namespace zef::avx512vbmi {

using kernels::kAvx2Search;
using kernels::membersOf;

namespace {

// Up to this many members the table this one is made from compares each
// vector with each member, which needs no set-up at all.
constexpr Zef32s kCompareMembers = 4;

// The members' bitmaps, in the qword lanes of four accumulators: member c
// sets bit c & 63 of accumulator c >> 6. A variable shift by c - 64 k gives 0
// whenever c is outside accumulator k's range (the count, seen unsigned, is
// 64 or more).
template <bool kHigh>
struct Bitmaps {
    __m512i q[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};

    // The members in the eight low bytes of `members`.
    void add8(__m128i members) {
        const __m512i c = _mm512_cvtepu8_epi64(members), one = _mm512_set1_epi64(1);
        q[0] = _mm512_or_si512(q[0], _mm512_sllv_epi64(one, c));
        q[1] = _mm512_or_si512(q[1], _mm512_sllv_epi64(one, _mm512_sub_epi64(c, _mm512_set1_epi64(64))));
        if constexpr (kHigh) {
            q[2] = _mm512_or_si512(q[2], _mm512_sllv_epi64(one, _mm512_sub_epi64(c, _mm512_set1_epi64(128))));
            q[3] = _mm512_or_si512(q[3], _mm512_sllv_epi64(one, _mm512_sub_epi64(c, _mm512_set1_epi64(192))));
        }
    }
    void add16(__m128i members) {
        add8(members);
        add8(_mm_unpackhi_epi64(members, members));
    }
};

// Accumulators a and b folded into one vector whose every 128-bit lane holds
// a's bitmap in its low qword and b's in its high one.
inline __m512i fold(__m512i a, __m512i b) {
    __m512i t = _mm512_or_si512(_mm512_unpacklo_epi64(a, b), _mm512_unpackhi_epi64(a, b));
    t = _mm512_or_si512(t, _mm512_shuffle_i64x2(t, t, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm512_or_si512(t, _mm512_shuffle_i64x2(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The byte tables of the bitmaps in a fold: entry i of the low table is bit i
// of the low bitmap (byte i / 8, bit i % 8), of the high table bit i of the
// high one; a set bit becomes a set top bit by adding 0x7F with saturation.
inline void spread(__m512i bitmaps, __m512i& low, __m512i& high) {
    // Byte i / 8 of the lane's low qword for entry i: lane L holds entries
    // 16 L to 16 L + 15, which are bytes 2 L and 2 L + 1 of the bitmap.
    const __m512i lowIndex = _mm512_set_epi64(0x0707070707070707LL, 0x0606060606060606LL, 0x0505050505050505LL,
                                              0x0404040404040404LL, 0x0303030303030303LL, 0x0202020202020202LL,
                                              0x0101010101010101LL, 0x0000000000000000LL);
    const __m512i highIndex = _mm512_add_epi8(lowIndex, _mm512_set1_epi8(8));
    const __m512i bit = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ULL));
    const __m512i top = _mm512_set1_epi8(0x7F);
    low = _mm512_adds_epu8(_mm512_and_si512(_mm512_shuffle_epi8(bitmaps, lowIndex), bit), top);
    high = _mm512_adds_epu8(_mm512_and_si512(_mm512_shuffle_epi8(bitmaps, highIndex), bit), top);
}

// The set as tables, and the test of 64 string bytes against them: a vector
// whose lanes have their top bit set for the members.
struct LowSet {
    __m512i t0, t1;
    __m512i members(__m512i x) const { return _mm512_andnot_si512(x, _mm512_permutex2var_epi8(t0, x, t1)); }
};

struct AnySet {
    __m512i t0, t1, t2, t3;
    __m512i members(__m512i x) const {
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1), high = _mm512_permutex2var_epi8(t2, x, t3);
        return _mm512_ternarylogic_epi32(x, high, low, 0xCA);  // x's bits choose: high where set, low where clear
    }
};

inline std::uint64_t topBits(__m512i v) { return _mm512_movepi8_mask(v); }

inline std::size_t lowBit(std::uint64_t m) { return static_cast<std::size_t>(__builtin_ctzll(m)); }
inline std::size_t highBit(std::uint64_t m) { return 63u - static_cast<std::size_t>(__builtin_clzll(m)); }

// The member lanes of a string shorter than 64 bytes, n >= 1: bits below
// `half` stand for its first bytes, the others for its last ones
// (overlapping), and no bit for a lane outside the string.
template <typename S>
inline std::uint64_t shortMembers(const S& set, const Zef8u* p, std::size_t n, std::size_t& half) {
    __m512i x;
    std::uint64_t valid;
    if (n >= 32) {
        half = 32;
        x = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32)), 1);
        valid = ~std::uint64_t{0};
    } else if (n >= 16) {
        half = 16;
        const __m256i two = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), 1);
        x = _mm512_zextsi256_si512(two);
        valid = 0xFFFFFFFFu;
    } else if (n >= 8) {
        half = 8;
        x = _mm512_zextsi128_si512(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8))));
        valid = 0xFFFFu;
    } else if (n >= 4) {
        half = 4;
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        x = _mm512_zextsi128_si512(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a)));
        valid = 0xFFu;
    } else {
        half = n;  // the first bytes only
        std::uint32_t a = p[0];
        for (std::size_t i = 1; i < n; ++i) a |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        x = _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(a)));
        valid = (std::uint64_t{1} << n) - 1;
    }
    return topBits(set.members(x)) & valid;
}

template <typename S>
Zef32s first(const S& set, const Zef8u* p, std::size_t n) {
    const auto at = [&](std::size_t off) { return set.members(_mm512_loadu_si512(p + off)); };
    if (n < 64) {
        std::size_t half;
        const std::uint64_t m = shortMembers(set, p, n, half);
        if (!m) return -1;
        const std::size_t low = lowBit(m);
        return static_cast<Zef32s>(low < half ? low : n - 2 * half + low);
    }
    if (n <= 128) {
        const std::uint64_t m0 = topBits(at(0)), m1 = topBits(at(n - 64));
        if (m0) return static_cast<Zef32s>(lowBit(m0));
        return m1 ? static_cast<Zef32s>(n - 64 + lowBit(m1)) : -1;
    }
    // Four vectors a step, one mask test for the four; then whole vectors,
    // then the final one (lanes below off in it were looked at).
    std::size_t off = 0;
    const auto four = [&](std::size_t a, std::size_t b) -> Zef32s {
        const __m512i v0 = at(a), v1 = at(a + 64), v2 = at(b), v3 = at(b + 64);
        if (!topBits(_mm512_or_si512(_mm512_or_si512(v0, v1), _mm512_or_si512(v2, v3)))) return -1;
        // All four masks at once, then the pair that holds the hit: a test
        // per vector, one after the other, cost a hit in the last ones
        // more than the masks do.
        const std::uint64_t m0 = topBits(v0), m1 = topBits(v1), m2 = topBits(v2), m3 = topBits(v3);
        if (m0 | m1) return static_cast<Zef32s>(m0 ? a + lowBit(m0) : a + 64 + lowBit(m1));
        return static_cast<Zef32s>(m2 ? b + lowBit(m2) : b + 64 + lowBit(m3));
    };
    if (n <= 256) return four(0, n - 128);
    for (; off + 256 <= n; off += 256) {
        const Zef32s hit = four(off, off + 128);
        if (hit >= 0) return hit;
    }
    for (; off + 64 <= n; off += 64)
        if (const std::uint64_t m = topBits(at(off))) return static_cast<Zef32s>(off + lowBit(m));
    if (off < n) {
        const std::size_t last = n - 64;
        if (const std::uint64_t m = topBits(at(last)) >> (off - last)) return static_cast<Zef32s>(off + lowBit(m));
    }
    return -1;
}

template <typename S>
Zef32s last(const S& set, const Zef8u* p, std::size_t n) {
    const auto at = [&](std::size_t off) { return set.members(_mm512_loadu_si512(p + off)); };
    if (n < 64) {
        std::size_t half;
        const std::uint64_t m = shortMembers(set, p, n, half);
        if (!m) return -1;
        const std::size_t high = highBit(m);
        return static_cast<Zef32s>(high < half ? high : n - 2 * half + high);
    }
    if (n <= 128) {
        const std::uint64_t m0 = topBits(at(0)), m1 = topBits(at(n - 64));
        if (m1) return static_cast<Zef32s>(n - 64 + highBit(m1));
        return m0 ? static_cast<Zef32s>(highBit(m0)) : -1;
    }
    const auto four = [&](std::size_t a, std::size_t b) -> Zef32s {
        const __m512i v0 = at(a), v1 = at(a + 64), v2 = at(b), v3 = at(b + 64);
        if (!topBits(_mm512_or_si512(_mm512_or_si512(v0, v1), _mm512_or_si512(v2, v3)))) return -1;
        const std::uint64_t m0 = topBits(v0), m1 = topBits(v1), m2 = topBits(v2), m3 = topBits(v3);
        if (m2 | m3) return static_cast<Zef32s>(m3 ? b + 64 + highBit(m3) : b + highBit(m2));
        return static_cast<Zef32s>(m1 ? a + 64 + highBit(m1) : a + highBit(m0));
    };
    if (n <= 256) return four(0, n - 128);
    std::size_t hi = n;  // bytes from hi on are done
    for (; hi >= 256; hi -= 256) {
        const Zef32s hit = four(hi - 256, hi - 128);
        if (hit >= 0) return hit;
    }
    for (; hi >= 64; hi -= 64)
        if (const std::uint64_t m = topBits(at(hi - 64))) return static_cast<Zef32s>(hi - 64 + highBit(m));
    if (hi > 0) {
        // The first vector: lanes from hi on were looked at.
        if (const std::uint64_t m = topBits(at(0)) & ((std::uint64_t{1} << hi) - 1)) return static_cast<Zef32s>(highBit(m));
    }
    return -1;
}

// The set's tables, then the scan in the form the set allows. Sets of up to
// sixteen members are read as one vector (overlapping loads), larger ones
// sixteen members at a time, the last sixteen overlapping those before.
template <bool kReverse>
Zef32s search(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) {
    const auto scan = [&](const auto& set) { return kReverse ? last(set, p, n) : first(set, p, n); };
    if (m <= 16) {
        const __m128i members = membersOf(s, m);
        if (!_mm_movemask_epi8(members)) {
            Bitmaps<false> b;
            if (m <= 8) b.add8(members);
            else b.add16(members);
            LowSet set;
            spread(fold(b.q[0], b.q[1]), set.t0, set.t1);
            return scan(set);
        }
    }
    Bitmaps<true> b;
    if (m <= 16) {
        b.add16(membersOf(s, m));
    } else {
        std::size_t j = 0;
        for (; j + 16 <= m; j += 16) b.add16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)));
        if (j < m) b.add16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + m - 16)));
    }
    AnySet set;
    spread(fold(b.q[0], b.q[1]), set.t0, set.t1);
    spread(fold(b.q[2], b.q[3]), set.t2, set.t3);
    return scan(set);
}

Zef32s findCAny(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    if (n == 0) return -1;
    if (m <= kCompareMembers) return kAvx2Search.findCAny_8u(p, n, s, m);
    return search<false>(p, static_cast<std::size_t>(n), s, static_cast<std::size_t>(m));
}

Zef32s findRevCAny(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    if (n == 0) return -1;
    if (m <= kCompareMembers) return kAvx2Search.findRevCAny_8u(p, n, s, m);
    return search<true>(p, static_cast<std::size_t>(n), s, static_cast<std::size_t>(m));
}

}  // namespace
}  // namespace zef::avx512vbmi

namespace zef::kernels {

SearchKernels withAvx512Sets(const SearchKernels& k) {
    SearchKernels t = k;
    t.findCAny_8u = avx512vbmi::findCAny;
    t.findRevCAny_8u = avx512vbmi::findRevCAny;
    return t;
}

}  // namespace zef::kernels
