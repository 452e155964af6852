// src/strings/kernels/shift_or_avx512vbmi.cpp: the shift-or filter 64 starts at a
// time (see shift_or_kernels.h): each offset's 128-byte table is two vectors, and
// one two-table byte permute (vpermi2b, which takes the low seven bits of
// each index byte) looks the windows of 64 starts up; the windows' hash is
// two byte adds and an XOR of the vectors loaded at the offset and the one
// before it. Chosen at run time only where cpu::hasAvx512Vbmi().
//
// Reading rule: whole vectors of starts while all their windows lie inside
// the subject; the last starts run on a zero-padded copy of the end.
// GCC 12's AVX-512 headers give the operations that merge into "undefined"
// lanes a self-initialised placeholder, which -Wmaybe-uninitialized reports
// at every use once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/shift_or_kernels.h"

namespace zef::avx512vbmi {

namespace {

using kernels::ShiftOrHit;
using kernels::ShiftOrTables;
using kernels::kShiftOrSpan;

constexpr Zef32s kLanes = 64;
constexpr Zef32s kReach = kLanes + kShiftOrSpan - 1;  // bytes one vector of starts reads from its first

struct Tables {
    __m512i lo[kShiftOrSpan], hi[kShiftOrSpan], beforeLo, beforeHi, beforeHigh;
    explicit Tables(const ShiftOrTables* t) {
        for (Zef32s k = 0; k < kShiftOrSpan; ++k) {
            lo[k] = _mm512_loadu_si512(t->ruled[k]);
            hi[k] = _mm512_loadu_si512(t->ruled[k] + 64);
        }
        beforeLo = _mm512_loadu_si512(t->before);
        beforeHi = _mm512_loadu_si512(t->before + 64);
        beforeHigh = _mm512_set1_epi8(static_cast<char>(t->beforeHigh));
    }
    // The buckets ruled out at the 64 starts from q (q[-1 .. kReach) readable).
    __m512i ruled(const Zef8u* q) const {
        const __m512i prior = _mm512_loadu_si512(q - 1);
        // Bytes from 0x80 on take the one mask, the others their entry.
        __m512i r = _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(beforeLo, prior, beforeHi),
                                         _mm512_movepi8_mask(prior), beforeHigh);
        __m512i before = _mm512_loadu_si512(q);
        r = _mm512_or_si512(r, _mm512_permutex2var_epi8(lo[0], before, hi[0]));
        for (Zef32s k = 1; k < kShiftOrSpan; ++k) {
            const __m512i at = _mm512_loadu_si512(q + k);
            __m512i b2 = _mm512_add_epi8(before, before);
            b2 = _mm512_add_epi8(b2, b2);
            r = _mm512_or_si512(r, _mm512_permutex2var_epi8(lo[k], _mm512_xor_si512(b2, at), hi[k]));
            before = at;
        }
        return r;
    }
};

// The lanes of starts up to `last` of a vector from `base`.
inline std::uint64_t upTo(Zef32s last, Zef32s base) {
    return last - base >= kLanes - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last - base + 1)) - 1;
}

// The open lanes of r (bit j: start base + j) into out; false when out
// filled up first, with *pNext at the first start not written.
inline bool emit(__m512i r, std::uint64_t lanes, Zef32s base, ShiftOrHit* out, Zef32s* count, Zef32s cap,
                 Zef32s* pNext) {
    alignas(64) Zef8u bits[kLanes];
    _mm512_store_si512(bits, r);
    for (; lanes != 0; lanes &= lanes - 1) {
        const Zef32s j = static_cast<Zef32s>(__builtin_ctzll(lanes));
        if (*count == cap) {
            *pNext = base + j;
            return false;
        }
        out[(*count)++] = {base + j, static_cast<Zef32u>(~bits[j] & 0xFFu)};
    }
    return true;
}

inline std::uint64_t openLanes(__m512i r) {
    return static_cast<std::uint64_t>(_mm512_cmpneq_epi8_mask(r, _mm512_set1_epi8(-1)));
}

}  // namespace

Zef32s shiftOrScan(const ShiftOrTables* t, const Zef8u* p, Zef32s n, Zef32s from, ShiftOrHit* out, Zef32s cap,
               Zef32s* pNext) {
    const Zef32s last = n - t->shortest;
    Zef32s count = 0;
    *pNext = n;
    if (from > last) return 0;
    const Tables tables(t);
    Zef32s i = from;
    if (i == 0) {
        // The first vector on a copy: the byte before start 0 reads as 0.
        alignas(64) Zef8u head[1 + kReach] = {};
        std::memcpy(head + 1, p, static_cast<std::size_t>(n < kReach ? n : kReach));
        const __m512i r = tables.ruled(head + 1);
        const std::uint64_t lanes = openLanes(r) & upTo(last, 0);
        if (lanes != 0 && !emit(r, lanes, 0, out, &count, cap, pNext)) return count;
        i = kLanes;
    }
    for (; n - i >= kReach && last - i >= kLanes - 1; i += kLanes) {
        const __m512i r = tables.ruled(p + i);
        const std::uint64_t lanes = openLanes(r);
        if (lanes != 0 && !emit(r, lanes, i, out, &count, cap, pNext)) return count;
    }
    if (i > last) return count;
    // Fewer than kReach starts are left (fewer bytes, or fewer than a vector
    // before the last): two vectors of them on a zero-padded copy, which
    // holds all the bytes they read, from the one before the first on.
    alignas(64) Zef8u tail[1 + 2 * kLanes + kShiftOrSpan] = {};
    const Zef32s have = n - i + 1;
    std::memcpy(tail, p + i - 1, static_cast<std::size_t>(have < static_cast<Zef32s>(sizeof tail) ? have : sizeof tail));
    for (Zef32s q = 1; i <= last; i += kLanes, q += kLanes) {
        const __m512i r = tables.ruled(tail + q);
        const std::uint64_t lanes = openLanes(r) & upTo(last, i);
        if (lanes != 0 && !emit(r, lanes, i, out, &count, cap, pNext)) return count;
    }
    return count;
}

}  // namespace zef::avx512vbmi

namespace zef::kernels {

constexpr ShiftOrKernels kAvx512VbmiShiftOr = {avx512vbmi::shiftOrScan, true};

}  // namespace zef::kernels
