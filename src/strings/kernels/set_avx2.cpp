// src/strings/kernels/set_avx2.cpp: the byte-set scans of
// set_kernels.h with 32-byte AVX2 vectors (the scans are set_scan.inc).
// Only where cpu::hasAvx2().
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/set_members.h"
#include "strings/kernels/set_tables.h"
#include "strings/kernels/shuffle_avx2.h"

namespace zef::avx2 {

// The nibble tables of set_tables.h.
using namespace zef::kernels;

namespace {

#include "strings/kernels/set_scan.inc"

// The tables of set_tables.h's exact form, made in registers: built in
// memory, sixteen one-byte updates and then a vector load of the bytes just
// stored cost more than a scan of a few hundred bytes (the load cannot take
// its bytes from the pending stores), and a short search felt it.
//
// lo: for each pair of members (lanes j and j + kSteps), the member's low
// nibble splatted and compared with the entry indices 0..15 marks its entry,
// which gets the member's bit (h & 7); one 128-bit lane for each of the two.
// The high nibbles in use: each member's one-hot bit of its high nibble (h < 8
// in the low lane, h >= 8 in the high one), OR-ed across the lanes.
// The shuffle indices of Accumulated::add: for eight steps (rows 0-7) lane j
// in the low half and lane j + 8 in the high one, for four (rows 8-11) lanes
// j and j + 4.
alignas(32) constexpr Zef8u kLanes[12][32] = {
#define ZEF_LANES(a, b) {a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b}
    ZEF_LANES(0, 8), ZEF_LANES(1, 9), ZEF_LANES(2, 10), ZEF_LANES(3, 11),
    ZEF_LANES(4, 12), ZEF_LANES(5, 13), ZEF_LANES(6, 14), ZEF_LANES(7, 15),
    ZEF_LANES(0, 4), ZEF_LANES(1, 5), ZEF_LANES(2, 6), ZEF_LANES(3, 7),
#undef ZEF_LANES
};

struct Accumulated {
    __m256i lo = _mm256_setzero_si256();
    __m256i used = _mm256_setzero_si256();

    template <std::size_t kSteps>
    void add(__m128i members) {
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i l = _mm_and_si128(members, nibble);
        const __m128i h = _mm_and_si128(_mm_srli_epi16(members, 4), nibble);
        const __m128i bit = _mm_shuffle_epi8(_mm_set1_epi64x(0x8040201008040201LL), h);
        const __m256i ll = _mm256_broadcastsi128_si256(l), bb = _mm256_broadcastsi128_si256(bit);
        const __m256i entry = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                                               0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        // Step j takes lane j of the low half and lane j + kSteps of the high
        // one. The indices are read from memory as the shuffles' operands:
        // unrolled, each step's index would otherwise take a register of its
        // own, more than there are, and the loop's counting costs a third of
        // the steps' work.
#pragma GCC unroll 8
        for (std::size_t j = 0; j < kSteps; ++j) {
            const __m256i lane = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLanes[j + (kSteps == 8 ? 0 : 8)]));
            const __m256i marked = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ll, lane), entry);
            lo = _mm256_or_si256(lo, _mm256_and_si256(marked, _mm256_shuffle_epi8(bb, lane)));
        }
        const __m256i hot = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                             0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
        used = _mm256_or_si256(used, _mm256_shuffle_epi8(hot, _mm256_broadcastsi128_si256(h)));
    }
};

inline __attribute__((always_inline)) bool exactVectors(const Zef8u* s, std::size_t m, __m256i& lo, __m256i& hi) {
    Accumulated a;
    if (m <= 8) {
        a.add<4>(membersOf(s, m));
    } else {
        std::size_t j = 0;
        for (; j + 16 <= m; j += 16) a.add<8>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)));
        if (j < m) a.add<8>(m > 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + m - 16)) : membersOf(s, m));
    }
    // Each lane's one-hot bits OR-ed into its byte 0: the high nibbles in use,
    // 0-7 in the low lane, 8-15 in the high one.
    __m256i u = a.used;
    u = _mm256_or_si256(u, _mm256_bsrli_epi128(u, 8));
    u = _mm256_or_si256(u, _mm256_bsrli_epi128(u, 4));
    u = _mm256_or_si256(u, _mm256_bsrli_epi128(u, 2));
    u = _mm256_or_si256(u, _mm256_bsrli_epi128(u, 1));
    const __m128i used = _mm_unpacklo_epi8(_mm256_castsi256_si128(u), _mm256_extracti128_si256(u, 1));
    const unsigned bits = static_cast<unsigned>(_mm_cvtsi128_si32(used));
    if (bits & bits >> 8 & 0xFFu) return false;  // high nibbles h and h + 8 both in use
    // hi[h] is bit (h & 7) when h is in use: the byte of used bits for h's
    // half, masked by that bit.
    const __m128i half = _mm_shuffle_epi8(used, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i h = _mm_and_si128(half, _mm_set1_epi64x(0x8040201008040201LL));
    const __m128i l = _mm_or_si128(_mm256_castsi256_si128(a.lo), _mm256_extracti128_si256(a.lo, 1));
    lo = _mm256_broadcastsi128_si256(l);
    hi = _mm256_broadcastsi128_si256(h);
    return true;
}

inline bool exactNibblesOf(const Zef8u* s, std::size_t m, V::T& lo, V::T& hi) { return exactVectors(s, m, lo, hi); }

// The lo table of the low-half form (set_scan.inc) of the members in the
// lanes of `members` (each below 0x80): entry l holds bit h for every member
// 16h + l, which is bit 8l + h of the table read as a 128-bit number. So each
// member shifts a one to its own bit and the ones OR-ed make the table: in
// 64-bit lanes, by 8l + h for the table's low half and by 8l + h - 64 for its
// high one, where a count of 64 or more (a negative one too, seen unsigned)
// gives 0. A member in two lanes sets its bit twice. About half the steps of
// marking the entries lane by lane (Accumulated). The table comes in both
// 128-bit lanes, as the shuffles take it.
inline __m256i lowHalfTable(__m128i members) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low8 = _mm_slli_epi16(_mm_and_si128(members, nibble), 3);   // 8l, no carry into the next byte
    const __m128i bit = _mm_or_si128(low8, _mm_srli_epi16(_mm_andnot_si128(nibble, members), 4));  // 8l + h
    const __m256i c0 = _mm256_cvtepu8_epi64(bit), c1 = _mm256_cvtepu8_epi64(_mm_srli_si128(bit, 4));
    const __m256i c2 = _mm256_cvtepu8_epi64(_mm_srli_si128(bit, 8)), c3 = _mm256_cvtepu8_epi64(_mm_srli_si128(bit, 12));
    const __m256i one = _mm256_set1_epi64x(1), k64 = _mm256_set1_epi64x(64);
    const auto at = [&](__m256i c) { return _mm256_sllv_epi64(one, c); };
    const auto above = [&](__m256i c) { return _mm256_sllv_epi64(one, _mm256_sub_epi64(c, k64)); };
    const __m256i lowHalf = _mm256_or_si256(_mm256_or_si256(at(c0), at(c1)), _mm256_or_si256(at(c2), at(c3)));
    const __m256i highHalf =
        _mm256_or_si256(_mm256_or_si256(above(c0), above(c1)), _mm256_or_si256(above(c2), above(c3)));
    // Lanes 0-3 of each OR-ed into one, the low half in lanes 0 and 2, the
    // high one in 1 and 3: pairs first, then the two 128-bit lanes swapped.
    const __m256i t = _mm256_or_si256(_mm256_unpacklo_epi64(lowHalf, highHalf), _mm256_unpackhi_epi64(lowHalf, highHalf));
    return _mm256_or_si256(t, _mm256_permute4x64_epi64(t, 0x4E));
}

// The lo table of the low-half form of set[0, m), or false when some member
// is 0x80 or above, or the set has more than 16 members (larger sets are rare
// enough in searches to keep to the general forms).
inline __attribute__((always_inline)) bool lowHalfVectors(const Zef8u* s, std::size_t m, __m256i& lo) {
    if (m > 16) return false;
    const __m128i members = membersOf(s, m);
    if (_mm_movemask_epi8(members)) return false;
    lo = lowHalfTable(members);
    return true;
}

// The general forms out of line: their tables (and the split form's in
// memory) take registers enough to make the low-half path, which most
// searches take, spill and realign its stack in every call.
template <bool kWant>
__attribute__((noinline)) Zef32s generalFirstOf(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) {
    return nibbleFirstOf<kWant>(p, n, s, m);
}

template <bool kWant>
__attribute__((noinline)) Zef32s generalLastOf(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) {
    return nibbleLastOf<kWant>(p, n, s, m);
}

template <bool kWant>
Zef32s firstOf(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) {
    __m256i lo;
    if (lowHalfVectors(s, m, lo)) return nibbleFirst<kWant>(p, n, LowHalfNibbles(lo));
    return generalFirstOf<kWant>(p, n, s, m);
}

template <bool kWant>
Zef32s lastOf(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) {
    __m256i lo;
    if (lowHalfVectors(s, m, lo)) return nibbleLast<kWant>(p, n, LowHalfNibbles(lo));
    return generalLastOf<kWant>(p, n, s, m);
}

}  // namespace

bool exactTables(const Zef8u* s, std::size_t m, SetTables& t) {
    __m256i lo, hi;
    if (!exactVectors(s, m, lo, hi)) return false;
    _mm_store_si128(reinterpret_cast<__m128i*>(t.lo), _mm256_castsi256_si128(lo));
    _mm_store_si128(reinterpret_cast<__m128i*>(t.hi), _mm256_castsi256_si128(hi));
    return true;
}

Zef32s firstMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return firstOf<true>(p, n, s, m); }
Zef32s lastMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return lastOf<true>(p, n, s, m); }
Zef32s firstOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return firstOf<false>(p, n, s, m); }
Zef32s lastOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return lastOf<false>(p, n, s, m); }

}  // namespace zef::avx2
