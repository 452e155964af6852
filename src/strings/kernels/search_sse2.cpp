// src/strings/kernels/search_sse2.cpp: the baseline search kernels, 16-byte
// SSE2 vectors (the scheme is in search_body.inc). Byte sets of more than 16
// elements are looked up in a 256-flag table on the stack.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/search_kernels.h"
#include "strings/kernels/search_pick.h"
#include "strings/kernels/search_short.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {

using kernels::kRareFrom;
using kernels::kSse2Search;
using kernels::RarePick;
using kernels::rarePick;
using kernels::shortFindC;
using kernels::shortFindRevC;

namespace {

// Builds the baseline search table out of 16-byte SSE2 operations. The operations come first,
// since search_body.inc is pasted in as text after them and sees only names already declared. The
// two byte-set searches then choose a method by set size and string length, and the finished
// functions go into kSse2Search, which gSearch holds at start-up.
struct V {
    using T = __m128i;
    static constexpr std::size_t kWidth = 16;
    static constexpr bool kNarrower = false;
    static T loadu(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // The address must be a multiple of 16, or the load faults; loadu takes any address.
    static T load(const Zef8u* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static T splat8(Zef8u c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static T splat16(Zef16u c) { return _mm_set1_epi16(static_cast<short>(c)); }
    static T eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static T eq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T andv(T a, T b) { return _mm_and_si128(a, b); }
    static T orv(T a, T b) { return _mm_or_si128(a, b); }
    // One bit per byte, lowest address in bit 0, also after eq16: a match in 16-bit lane 3 sets
    // bits 6 and 7, so a bit index is halved to get the element.
    static std::uint32_t mask(T v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

#include "strings/kernels/search_body.inc"

Zef32s findCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
    if (m == 1) return findCT<Zef8u>(p, n, s[0]);
    // Tested before the string length, so a large set uses the table even when the string is
    // shorter than a vector.
    if (um > kSplatSet) return tableFindCAny(p, un, ByteTable(s, um));
    if (un < kW) return scalarFindCAny(p, un, s, um);
    return splatFindCAny(p, un, s, um);
}

Zef32s findRevCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
    if (m == 1) return findRevCT<Zef8u>(p, n, s[0]);
    if (um > kSplatSet) return tableFindRevCAny(p, un, ByteTable(s, um));
    if (un < kW) return scalarFindRevCAny(p, un, s, um);
    return splatFindRevCAny(p, un, s, um);
}

}  // namespace
}  // namespace zef::sse2

namespace zef::kernels {

// Filled by position: neighbours such as findC8 and findRevC8 share a type, so swapping them would
// still compile.
constexpr SearchKernels kSse2Search = {
    sse2::findC8,     sse2::findRevC8,  sse2::findC16,      sse2::findRevC16,
    sse2::findInto<Zef8u, false>, sse2::findInto<Zef8u, true>, sse2::findInto<Zef16u, false>,
    sse2::findInto<Zef16u, true>,
    sse2::findCAny8,  sse2::findRevCAny8, sse2::findCAny16, sse2::findRevCAny16,
    sse2::findCInto<Zef8u, false>, sse2::findCInto<Zef8u, true>, sse2::findCInto<Zef16u, false>,
    sse2::findCInto<Zef16u, true>,
};

// The chosen table (select.h), the baseline until the load-time choice.
SearchKernels gSearch = kSse2Search;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
