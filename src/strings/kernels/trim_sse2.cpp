// src/strings/kernels/trim_sse2.cpp: the run and set scans of trim_kernels.h.
//
// Sets of up to 16 members become that many broadcasts (the count rounded up
// to 1, 2, 4, 8 or 16, the extra ones repeating the first member, which
// changes no answer); a 16-byte block of the string is compared with each and
// the hits are ORed, so a run of members is crossed a block per step. Larger
// sets are tested unit by unit: 8-bit ones through a 256-bit bitmap, 16-bit
// ones against the members in vectors of eight. Loads never leave [p, p + n).
#include <emmintrin.h>

#include <cstdint>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/trim_kernels.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {
namespace {

inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline __m128i broadcast(Zef8u u) { return _mm_set1_epi8(static_cast<char>(u)); }
inline __m128i broadcast(Zef16u u) { return _mm_set1_epi16(static_cast<short>(u)); }
inline __m128i equal(Zef8u, __m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
inline __m128i equal(Zef16u, __m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }

// Up to K members as broadcasts.
template <typename T, int K>
struct Broadcasts {
    __m128i v[K];
    T u[K];

    Broadcasts(const T* set, std::size_t len) {
        for (int k = 0; k < K; ++k) {
            u[k] = set[static_cast<std::size_t>(k) < len ? k : 0];
            v[k] = broadcast(u[k]);
        }
    }
    // One bit per byte of the block at p, set where the unit is a member.
    unsigned hits(const T* p) const {
        const __m128i b = load16(p);
        __m128i m = equal(T{}, b, v[0]);
        for (int k = 1; k < K; ++k) m = _mm_or_si128(m, equal(T{}, b, v[k]));
        return static_cast<unsigned>(_mm_movemask_epi8(m));
    }
    bool has(T x) const {
        for (int k = 0; k < K; ++k)
            if (u[k] == x) return true;
        return false;
    }
};

// 8-bit sets of more than 16 members.
struct Bitmap8 {
    std::uint32_t bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    Bitmap8(const Zef8u* set, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) bits[set[i] >> 5] |= 1u << (set[i] & 31u);
    }
    bool has(Zef8u x) const { return (bits[x >> 5] >> (x & 31u)) & 1u; }
};

// 16-bit sets of more than 16 members, eight members per compare; the last
// vector ends at the end of the set and may repeat members already tried.
struct Chunks16 {
    const Zef16u* set;
    std::size_t len;

    Chunks16(const Zef16u* s, std::size_t n) : set(s), len(n) {}
    bool has(Zef16u x) const {
        const __m128i b = broadcast(x);
        std::size_t i = 0;
        for (; i + 8 <= len; i += 8)
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(load16(set + i), b))) return true;
        return i < len && _mm_movemask_epi8(_mm_cmpeq_epi16(load16(set + len - 8), b));
    }
};

template <typename T, typename M>
std::size_t leadingBlocks(const T* p, std::size_t n, const M& m) {
    constexpr std::size_t kPer = 16 / sizeof(T);
    std::size_t i = 0;
    for (; i + kPer <= n; i += kPer) {
        const unsigned miss = ~m.hits(p + i) & 0xFFFFu;
        if (miss) return i + static_cast<std::size_t>(__builtin_ctz(miss)) / sizeof(T);
    }
    while (i < n && m.has(p[i])) ++i;
    return i;
}

template <typename T, typename M>
std::size_t trailingBlocks(const T* p, std::size_t n, const M& m) {
    constexpr std::size_t kPer = 16 / sizeof(T);
    std::size_t i = n;  // p[i, n) are members
    for (; i >= kPer; i -= kPer) {
        const unsigned miss = ~m.hits(p + i - kPer) & 0xFFFFu;
        if (miss) {
            const unsigned lastMiss = 31u - static_cast<unsigned>(__builtin_clz(miss));  // byte index
            return (n - i) + (15u - lastMiss) / sizeof(T);
        }
    }
    while (i > 0 && m.has(p[i - 1])) --i;
    return n - i;
}

template <typename T, typename M>
std::size_t leadingUnits(const T* p, std::size_t n, const M& m) {
    std::size_t i = 0;
    while (i < n && m.has(p[i])) ++i;
    return i;
}

template <typename T, typename M>
std::size_t trailingUnits(const T* p, std::size_t n, const M& m) {
    std::size_t i = n;
    while (i > 0 && m.has(p[i - 1])) --i;
    return n - i;
}

inline Bitmap8 largeSet(const Zef8u* set, std::size_t len) { return Bitmap8(set, len); }
inline Chunks16 largeSet(const Zef16u* set, std::size_t len) { return Chunks16(set, len); }

// A run scan at the start (kLeading) or at the end, by blocks or by units.
template <bool kLeading, typename T, typename M>
std::size_t blocks(const T* p, std::size_t n, const M& m) {
    return kLeading ? leadingBlocks(p, n, m) : trailingBlocks(p, n, m);
}

template <bool kLeading, typename T>
std::size_t scanSet(const T* p, std::size_t n, const T* set, std::size_t len) {
    if (len == 1) return blocks<kLeading>(p, n, Broadcasts<T, 1>(set, len));
    if (len == 2) return blocks<kLeading>(p, n, Broadcasts<T, 2>(set, len));
    if (len <= 4) return blocks<kLeading>(p, n, Broadcasts<T, 4>(set, len));
    if (len <= 8) return blocks<kLeading>(p, n, Broadcasts<T, 8>(set, len));
    if (len <= 16) return blocks<kLeading>(p, n, Broadcasts<T, 16>(set, len));
    const auto large = largeSet(set, len);
    return kLeading ? leadingUnits(p, n, large) : trailingUnits(p, n, large);
}

}  // namespace

std::size_t leadingRun(const Zef8u* p, std::size_t n, Zef8u u) { return leadingBlocks(p, n, Broadcasts<Zef8u, 1>(&u, 1)); }
std::size_t leadingRun(const Zef16u* p, std::size_t n, Zef16u u) { return leadingBlocks(p, n, Broadcasts<Zef16u, 1>(&u, 1)); }
std::size_t trailingRun(const Zef8u* p, std::size_t n, Zef8u u) { return trailingBlocks(p, n, Broadcasts<Zef8u, 1>(&u, 1)); }
std::size_t trailingRun(const Zef16u* p, std::size_t n, Zef16u u) { return trailingBlocks(p, n, Broadcasts<Zef16u, 1>(&u, 1)); }

std::size_t leadingMembers(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t setLen) {
    return scanSet<true>(p, n, set, setLen);
}
std::size_t leadingMembers(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t setLen) {
    return scanSet<true>(p, n, set, setLen);
}
std::size_t trailingMembers(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t setLen) {
    return scanSet<false>(p, n, set, setLen);
}
std::size_t trailingMembers(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t setLen) {
    return scanSet<false>(p, n, set, setLen);
}

}  // namespace zef::sse2

namespace zef::kernels {
namespace {

// 8-bit sets of more than 16 members: the SSSE3 and AVX2 tables scan them a
// vector at a time by nibble tables (set_kernels.h); smaller sets, and
// strings shorter than one such vector, take the baseline's scans. These
// wrappers only call across files, so they hold no instructions beyond SSE2.
constexpr std::size_t kLargeSet = 16;

// The runs from the first (last) unit outside the set, as the scans report it.
std::size_t leadingRunFrom(Zef32s firstOutside, std::size_t n) {
    return firstOutside < 0 ? n : static_cast<std::size_t>(firstOutside);
}
std::size_t trailingRunFrom(Zef32s lastOutside, std::size_t n) {
    return lastOutside < 0 ? n : n - 1 - static_cast<std::size_t>(lastOutside);
}

std::size_t leadingMembersSsse3(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m) {
    if (m > kLargeSet && n >= ssse3::kSsse3Width) return leadingRunFrom(ssse3::firstOutside(p, n, set, m), n);
    return sse2::leadingMembers(p, n, set, m);
}
std::size_t trailingMembersSsse3(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m) {
    if (m > kLargeSet && n >= ssse3::kSsse3Width) return trailingRunFrom(ssse3::lastOutside(p, n, set, m), n);
    return sse2::trailingMembers(p, n, set, m);
}
// A processor with the AVX2 tier has SSE4.2 and so SSSE3: strings of one
// 16-byte vector up to one 32-byte vector take the SSSE3 scans.
std::size_t leadingMembersAvx2(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m) {
    if (m > kLargeSet && n >= avx2::kAvx2Width) return leadingRunFrom(avx2::firstOutside(p, n, set, m), n);
    return leadingMembersSsse3(p, n, set, m);
}
std::size_t trailingMembersAvx2(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m) {
    if (m > kLargeSet && n >= avx2::kAvx2Width) return trailingRunFrom(avx2::lastOutside(p, n, set, m), n);
    return trailingMembersSsse3(p, n, set, m);
}

std::size_t leadingMembers16(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t m) {
    return sse2::leadingMembers(p, n, set, m);
}
std::size_t trailingMembers16(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t m) {
    return sse2::trailingMembers(p, n, set, m);
}

}  // namespace

// Each member picks its overload by its own type.
constexpr TrimKernels kSse2Trim = {
    sse2::leadingRun,      sse2::trailingRun,      sse2::leadingRun,      sse2::trailingRun,
    sse2::leadingMembers,  sse2::trailingMembers,  sse2::leadingMembers,  sse2::trailingMembers,
};
constexpr TrimKernels kSsse3Trim = {
    sse2::leadingRun,     sse2::trailingRun,     sse2::leadingRun,  sse2::trailingRun,
    leadingMembersSsse3,  trailingMembersSsse3,  leadingMembers16,  trailingMembers16,
};
constexpr TrimKernels kAvx2Trim = {
    sse2::leadingRun,    sse2::trailingRun,    sse2::leadingRun,  sse2::trailingRun,
    leadingMembersAvx2,  trailingMembersAvx2,  leadingMembers16,  trailingMembers16,
};

// The chosen table (select.h), the baseline until the load-time choice.
TrimKernels gTrim = kSse2Trim;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
