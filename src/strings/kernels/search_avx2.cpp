// src/strings/kernels/search_avx2.cpp: the search kernels with 32-byte AVX2
// vectors (the scheme is in search_body.inc). Chosen at run time only where
// cpu::hasAvx2(); strings shorter than one vector go to the SSE2 kernels.
//
// Byte sets of more than four elements are classified with two nibble tables
// (set_kernels.h): a handful of shuffles per vector, whatever
// the size of the set.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/search_kernels.h"
#include "strings/kernels/search_pick.h"
#include "strings/kernels/search_short.h"

namespace zef::avx2 {

using kernels::kRareFrom;
using kernels::kSse2Search;
using kernels::RarePick;
using kernels::rarePick;
using kernels::shortFindC;
using kernels::shortFindRevC;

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

Zef32s findCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
    if (un < kW) return kSse2Search.findCAny_8u(p, n, s, m);
    if (m == 1) return findCT<Zef8u>(p, n, s[0]);
    if (um <= kSplatBytes) return splatFindCAny(p, un, s, um);
    return firstMember(p, un, s, um);
}

Zef32s findRevCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
    if (un < kW) return kSse2Search.findRevCAny_8u(p, n, s, m);
    if (m == 1) return findRevCT<Zef8u>(p, n, s[0]);
    if (um <= kSplatBytes) return splatFindRevCAny(p, un, s, um);
    return lastMember(p, un, s, um);
}

}  // namespace

// The AVX-512 tier's 8-bit substring searches (search_kernels.h).
ZefStatus findThenAvx512_8u(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k, Zef32s* pIndex) {
    return findInto<Zef8u, false, false>(p, n, s, k, pIndex);
}

ZefStatus findRevThenAvx512_8u(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k, Zef32s* pIndex) {
    return findInto<Zef8u, true, false>(p, n, s, k, pIndex);
}

}  // namespace zef::avx2

namespace zef::kernels {

constexpr SearchKernels kAvx2Search = {
    avx2::findC8,     avx2::findRevC8,    avx2::findC16,      avx2::findRevC16,
    avx2::findInto<Zef8u, false>, avx2::findInto<Zef8u, true>, avx2::findInto<Zef16u, false>,
    avx2::findInto<Zef16u, true>,
    avx2::findCAny8,  avx2::findRevCAny8, avx2::findCAny16,   avx2::findRevCAny16,
    avx2::findCInto<Zef8u, false>, avx2::findCInto<Zef8u, true>, avx2::findCInto<Zef16u, false>,
    avx2::findCInto<Zef16u, true>,
};

}  // namespace zef::kernels
