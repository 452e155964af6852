// src/strings/kernels/search_substring_avx512.cpp: the 8-bit substring
// searches with AVX-512 (BW, VL) from a kilobyte of candidates on: the
// rare-element filter of search_body.inc with 64-byte vectors compared into
// mask registers. Chosen at run time only where cpu::hasAvx512(); shorter
// texts, one-byte needles and the 16-bit searches are the AVX2 tier's.
//
// Why a tier of its own: the first stage runs at the pace of a byte scan,
// and there the instructions per byte decide. Eight 64-byte vectors xor-ed
// with the rarest byte, reduced by their unsigned minimum and tested once
// into a mask register, make a step of 512 bytes in about as many
// instructions as the AVX2 step of 256. A step that shows the rarest byte
// turns into candidates in one more compare, masked by the first (the pair,
// lane for lane), and a candidate is compared in full 64 bytes at a time,
// the last piece through a masked load, which reads nothing of the lanes it
// leaves out.
//
// The stages are those of the AVX2 form: the rarest byte alone while it is
// rare in the text; both bytes on every vector once it shows in many steps;
// and, when even the pair lets many false candidates through, the rest of
// the text goes to the AVX2 kernel, which takes it from there with its
// three-byte filter (a search of the rest of the text gives the same first
// or last match, the candidates before it having none).
//
// Reading rule as everywhere: a vector load covers only bytes of the text,
// the last vector of candidates ends at the last candidate, and lanes done
// before are masked off.
// Tested by tests/strings/search_test.cpp (the tier list of
// tests/support/tiers.h); timed by bench/strings/search_bench.cpp.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "strings/kernels/search_kernels.h"
#include "strings/kernels/search_pick.h"

namespace zef::avx512 {

using kernels::kAvx2Search;
using kernels::kRareFrom;
using kernels::RarePick;
using kernels::rarePick;

namespace {

constexpr std::size_t kW = 64;
using Mask = std::uint64_t;

// Steps in which the rarest byte shows, and candidates the pair lets through
// in vain, before the scan moves to the next filter: a few at any rate, then
// one step in eight, or one candidate in 512 (as the AVX2 form).
constexpr std::size_t kBusySlack = 2, kBusyShare = 8;
constexpr std::size_t kFalseSlack = 32, kFalseShare = 512;

static_assert(kRareFrom >= 8 * kW, "one step of the first stage");

inline __m512i load(const Zef8u* q) { return _mm512_loadu_si512(q); }
inline Mask hits(const Zef8u* q, __m512i v) { return _mm512_cmpeq_epi8_mask(load(q), v); }

// The lanes of byte offsets [0, b) of a vector; b < 64.
inline Mask below(std::size_t b) { return (Mask{1} << b) - 1; }

// Are the k bytes at a and b equal? The last 1 to 64 through masked loads.
inline bool same(const Zef8u* a, const Zef8u* b, std::size_t k) {
    for (; k > kW; k -= kW, a += kW, b += kW)
        if (_mm512_cmpneq_epi8_mask(load(a), load(b))) return false;
    const __mmask64 m = k == kW ? ~Mask{0} : below(k);
    return _mm512_mask_cmpneq_epi8_mask(m, _mm512_maskz_loadu_epi8(m, a), _mm512_maskz_loadu_epi8(m, b)) == 0;
}

struct Scan {
    const Zef8u* p;     // the text
    const Zef8u* s;     // the needle
    std::size_t k;      // its length
    std::size_t o1;     // where the rarest byte sits in the needle
    std::ptrdiff_t d;   // from there to the second byte
    __m512i v1, v2;     // the two, splatted
    std::size_t falses = 0;  // candidates that passed the pair and not the full compare

    // The candidates whose rarest bytes lie at q..q+63 and whose second
    // bytes match as well.
    Mask pairAt(const Zef8u* q) const { return _mm512_mask_cmpeq_epi8_mask(hits(q, v1), load(q + d), v2); }
    // Does the rarest byte show in the 512 bytes from q? Each vector xor-ed
    // with it is 0 where it shows; the unsigned minimum of the eight is 0 in
    // some lane exactly when one of them is, and one test reads that out.
    // (Eight compares into mask registers, or-ed there, measured at half
    // this speed: a compare into a mask costs more than a minimum.)
    bool any8(const Zef8u* q) const {
        const auto x = [&](std::size_t j) { return _mm512_xor_si512(load(q + j * kW), v1); };
        const __m512i a = _mm512_min_epu8(x(0), x(1)), b = _mm512_min_epu8(x(2), x(3));
        const __m512i c = _mm512_min_epu8(x(4), x(5)), e = _mm512_min_epu8(x(6), x(7));
        const __m512i m = _mm512_min_epu8(_mm512_min_epu8(a, b), _mm512_min_epu8(c, e));
        return _mm512_testn_epi8_mask(m, m) != 0;
    }
    // The pair at the 64 candidates from q, as a vector that is 0 where both
    // bytes match.
    __m512i pairMiss(const Zef8u* q) const {
        return _mm512_or_si512(_mm512_xor_si512(load(q), v1), _mm512_xor_si512(load(q + d), v2));
    }
    static Mask zeros(__m512i x) { return _mm512_testn_epi8_mask(x, x); }
    Zef32s at(const Zef8u* q, unsigned lane) const { return static_cast<Zef32s>(q + lane - o1 - p); }
    // The first (last) candidate of m, rarest bytes from q on, that matches
    // in full; -1 if none.
    Zef32s first(const Zef8u* q, Mask m) {
        for (; m; m &= m - 1) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctzll(m));
            if (same(q + lane - o1, s, k)) return at(q, lane);
            ++falses;
        }
        return -1;
    }
    Zef32s last(const Zef8u* q, Mask m) {
        for (; m; ) {
            const unsigned lane = 63u - static_cast<unsigned>(__builtin_clzll(m));
            if (same(q + lane - o1, s, k)) return at(q, lane);
            ++falses;
            m &= ~(Mask{1} << lane);
        }
        return -1;
    }
    bool denseFalses(std::size_t scanned) const { return falses * kFalseShare > scanned + kFalseSlack * kFalseShare; }
};

// The pick out of line, returned in two registers; the scan built in line,
// its vectors in registers: a scan returned from a call would come back
// through memory, and the set-up of a search of a few kilobytes shows it.
[[gnu::noinline]] RarePick pickOf(const Zef8u* s, std::size_t k, std::size_t cand) {
    return rarePick(s, k, cand);
}

inline __attribute__((always_inline)) Scan scanOf(const Zef8u* p, const Zef8u* s, std::size_t k, std::size_t cand) {
    const RarePick r = pickOf(s, k, cand);
    return {p, s, k, r.i1, static_cast<std::ptrdiff_t>(r.i2) - static_cast<std::ptrdiff_t>(r.i1),
            _mm512_set1_epi8(static_cast<char>(s[r.i1])), _mm512_set1_epi8(static_cast<char>(s[r.i2]))};
}

// cand >= kRareFrom, k >= 2 (the AVX2 kernels, which take the shorter
// searches, send these here).
inline __attribute__((always_inline)) Zef32s firstMatch(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s kk) {
    const std::size_t k = static_cast<std::size_t>(kk);
    const std::size_t cand = static_cast<std::size_t>(n) - k + 1;
    Scan x = scanOf(p, s, k, cand);
    const Zef8u* const base = p + x.o1;    // candidate 0's rarest byte
    const Zef8u* const end = base + cand;  // one past the last candidate's
    Zef32s hit = x.first(base, x.pairAt(base));
    if (hit >= 0) return hit;
    // On from the next 64-byte boundary; candidates below q are done.
    const Zef8u* q = base + (kW - (reinterpret_cast<std::uintptr_t>(base) & (kW - 1)));
    const Zef8u* const from = q;
    // The rarest byte alone, eight vectors per mask test; a step that shows
    // it compares the pair vector by vector.
    std::size_t busy = 0;
    bool dense = false;
    for (; static_cast<std::size_t>(end - q) >= 8 * kW; q += 8 * kW) {
        if (!x.any8(q)) continue;
        for (std::size_t j = 0; j < 8; ++j)
            if ((hit = x.first(q + j * kW, x.pairAt(q + j * kW))) >= 0) return hit;
        const std::size_t steps = static_cast<std::size_t>(q - from) / (8 * kW);  // before this one
        if (++busy * kBusyShare > steps + kBusySlack * kBusyShare) {
            q += 8 * kW;
            dense = true;
            break;
        }
    }
    // Both bytes on every vector.
    if (dense) {
        for (; static_cast<std::size_t>(end - q) >= 4 * kW; q += 4 * kW) {
            const __m512i x0 = x.pairMiss(q), x1 = x.pairMiss(q + kW), x2 = x.pairMiss(q + 2 * kW);
            const __m512i x3 = x.pairMiss(q + 3 * kW);
            if (!Scan::zeros(_mm512_min_epu8(_mm512_min_epu8(x0, x1), _mm512_min_epu8(x2, x3)))) continue;
            if ((hit = x.first(q, Scan::zeros(x0))) >= 0 || (hit = x.first(q + kW, Scan::zeros(x1))) >= 0 ||
                (hit = x.first(q + 2 * kW, Scan::zeros(x2))) >= 0 || (hit = x.first(q + 3 * kW, Scan::zeros(x3))) >= 0)
                return hit;
            const std::size_t i = static_cast<std::size_t>(q + 4 * kW - base);  // candidates below i are done
            if (x.denseFalses(i)) {
                if (i >= cand) return -1;
                Zef32s rest;  // not hit: a variable whose address is taken lives in memory
                kAvx2Search.findInto_8u(p + i, n - static_cast<Zef32s>(i), s, kk, &rest);
                return rest < 0 ? -1 : rest + static_cast<Zef32s>(i);
            }
        }
    }
    // The last fewer than eight vectors: while the rarest byte is rare, one
    // test of the last eight vectors of candidates settles them (lanes
    // below q in it were done and held no match).
    if (!dense && q < end && !x.any8(end - 8 * kW)) return -1;
    for (; static_cast<std::size_t>(end - q) >= kW; q += kW)
        if ((hit = x.first(q, x.pairAt(q))) >= 0) return hit;
    if (q < end) {
        const Zef8u* const lastVector = end - kW;
        return x.first(lastVector, x.pairAt(lastVector) & ~below(static_cast<std::size_t>(q - lastVector)));
    }
    return -1;
}

// The mirror image: candidates from q on are done.
inline __attribute__((always_inline)) Zef32s lastMatch(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s kk) {
    const std::size_t k = static_cast<std::size_t>(kk);
    const std::size_t cand = static_cast<std::size_t>(n) - k + 1;
    Scan x = scanOf(p, s, k, cand);
    const Zef8u* const base = p + x.o1;
    const Zef8u* q = base + cand - kW;
    Zef32s hit = x.last(q, x.pairAt(q));
    if (hit >= 0) return hit;
    // Down from the lowest 64-byte boundary at or above the final vector.
    q += (kW - (reinterpret_cast<std::uintptr_t>(q) & (kW - 1))) & (kW - 1);
    const Zef8u* const from = q;
    std::size_t busy = 0;
    bool dense = false;
    for (; static_cast<std::size_t>(q - base) >= 8 * kW; q -= 8 * kW) {
        const Zef8u* const step = q - 8 * kW;
        if (!x.any8(step)) continue;
        for (std::size_t j = 8; j-- > 0;)
            if ((hit = x.last(step + j * kW, x.pairAt(step + j * kW))) >= 0) return hit;
        const std::size_t steps = static_cast<std::size_t>(from - q) / (8 * kW);
        if (++busy * kBusyShare > steps + kBusySlack * kBusyShare) {
            q -= 8 * kW;
            dense = true;
            break;
        }
    }
    if (dense) {
        for (; static_cast<std::size_t>(q - base) >= 4 * kW; q -= 4 * kW) {
            const Zef8u* const b4 = q - 4 * kW;
            const __m512i x0 = x.pairMiss(b4), x1 = x.pairMiss(b4 + kW), x2 = x.pairMiss(b4 + 2 * kW);
            const __m512i x3 = x.pairMiss(b4 + 3 * kW);
            if (!Scan::zeros(_mm512_min_epu8(_mm512_min_epu8(x0, x1), _mm512_min_epu8(x2, x3)))) continue;
            if ((hit = x.last(b4 + 3 * kW, Scan::zeros(x3))) >= 0 || (hit = x.last(b4 + 2 * kW, Scan::zeros(x2))) >= 0 ||
                (hit = x.last(b4 + kW, Scan::zeros(x1))) >= 0 || (hit = x.last(b4, Scan::zeros(x0))) >= 0)
                return hit;
            const std::size_t i = static_cast<std::size_t>(b4 - base);  // candidates from i on are done
            if (x.denseFalses(cand - i)) {
                if (i == 0) return -1;
                Zef32s rest;
                kAvx2Search.findRevInto_8u(p, static_cast<Zef32s>(i + k - 1), s, kk, &rest);
                return rest;
            }
        }
    }
    if (!dense && q > base && !x.any8(base)) return -1;
    for (; static_cast<std::size_t>(q - base) >= kW; q -= kW)
        if ((hit = x.last(q - kW, x.pairAt(q - kW))) >= 0) return hit;
    if (q > base) return x.last(base, x.pairAt(base) & below(static_cast<std::size_t>(q - base)));
    return -1;
}

}  // namespace

ZefStatus rareFind8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k, Zef32s* pIndex) {
    *pIndex = firstMatch(p, n, s, k);
    return zefStatusOk;
}

ZefStatus rareFindRev8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k, Zef32s* pIndex) {
    *pIndex = lastMatch(p, n, s, k);
    return zefStatusOk;
}

}  // namespace zef::avx512

namespace zef::kernels {

SearchKernels withAvx512Substrings(const SearchKernels& avx512) {
    SearchKernels k = avx512;
    k.findInto_8u = avx2::findThenAvx512_8u;
    k.findRevInto_8u = avx2::findRevThenAvx512_8u;
    return k;
}

}  // namespace zef::kernels
