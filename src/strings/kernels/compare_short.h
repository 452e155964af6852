// src/strings/kernels/compare_short.h: strings below 64 bytes, inline so that
// short comparisons skip the kernel-tier choice and its calls. SSE2 only:
// include it in SSE2-built units, never in *_avx2.cpp, so that its inline
// functions are never compiled for newer instructions.
//
// Each size class asks "equal?" with one test on two loads per string that
// overlap in the middle (or four 16-byte blocks from 33 bytes on), and only
// then locates the difference, off the path that reads the whole string. The
// bytes an overlapping load shares with another are reported alike by both,
// so the lowest differing byte is the first. No load leaves the strings.
// Tested through tests/strings/compare_test.cpp.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefch.h"

namespace zef::sse2::small {

inline unsigned lowestBit(unsigned m) { return static_cast<unsigned>(__builtin_ctz(m)); }
inline std::size_t lowestBit64(std::uint64_t m) { return static_cast<std::size_t>(__builtin_ctzll(m)); }

template <typename T>
inline T load(const Zef8u* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Byte-equality lanes of the 16-byte blocks at a and b.
inline __m128i eq16(const Zef8u* a, const Zef8u* b) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
}

// Mask of the differing bytes, from equality lanes.
inline unsigned differing(__m128i eq) { return static_cast<unsigned>(_mm_movemask_epi8(eq)) ^ 0xFFFFu; }

inline unsigned diff16(const Zef8u* a, const Zef8u* b) { return differing(eq16(a, b)); }

inline bool allEqual(__m128i eq) { return _mm_movemask_epi8(eq) == 0xFFFF; }

// The size classes. Each compares the n bytes at a and b for n in its range:
// `equal` when they are the same, else found(k) for the first differing byte
// k. A `found` that ignores k lets the compiler drop the search for it.

// 33-63: blocks at 0, 16, n - 32 and n - 16, whose masks join at their offsets
// into one 64-bit mask.
struct FourBlocks {
    template <typename R, typename Found>
    static R compare(const Zef8u* a, const Zef8u* b, std::size_t n, R equal, Found found) {
        const std::size_t h = n - 32, t = n - 16;
        const __m128i e0 = eq16(a, b), e1 = eq16(a + 16, b + 16), e2 = eq16(a + h, b + h), e3 = eq16(a + t, b + t);
        if (__builtin_expect(allEqual(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))), 1))
            return equal;
        const std::uint64_t m = (differing(e0) | differing(e1) << 16) | std::uint64_t{differing(e2)} << h |
                                std::uint64_t{differing(e3)} << t;
        return found(lowestBit64(m));
    }
};

// 16-32: blocks at 0 and n - 16.
struct TwoBlocks {
    template <typename R, typename Found>
    static R compare(const Zef8u* a, const Zef8u* b, std::size_t n, R equal, Found found) {
        const std::size_t t = n - 16;
        const __m128i e0 = eq16(a, b), e1 = eq16(a + t, b + t);
        if (__builtin_expect(allEqual(_mm_and_si128(e0, e1)), 1)) return equal;
        const unsigned m0 = differing(e0);
        return found(m0 ? lowestBit(m0) : t + lowestBit(differing(e1)));
    }
};

// sizeof(W) to 2 sizeof(W): the words at 0 and n - sizeof(W), compared by
// exclusive-or.
template <typename W>
struct TwoWords {
    template <typename R, typename Found>
    static R compare(const Zef8u* a, const Zef8u* b, std::size_t n, R equal, Found found) {
        const std::size_t t = n - sizeof(W);
        W x0 = static_cast<W>(load<W>(a) ^ load<W>(b));
        const W x1 = static_cast<W>(load<W>(a + t) ^ load<W>(b + t));
        // Left to itself the compiler tests x0 on the located path by comparing
        // the two loaded words again, which keeps them alive across the equal
        // test and costs the short path a saved register.
        __asm__("" : "+r"(x0));
        if (__builtin_expect((x0 | x1) == 0, 1)) return equal;
        // The lowest set bit of a little-endian difference lies in its first differing byte.
        return found(x0 ? lowestBit64(x0) >> 3 : t + (lowestBit64(x1) >> 3));
    }
};

// 0-1.
struct OneByte {
    template <typename R, typename Found>
    static R compare(const Zef8u* a, const Zef8u* b, std::size_t n, R equal, Found found) {
        if (n == 0 || a[0] == b[0]) return equal;
        return found(std::size_t{0});
    }
};

// visit(C{}) for the size class C of n < 16. From 8 bytes on is taken as the
// common case, which puts it first in the code.
template <typename Visit>
inline auto byWordSize(std::size_t n, Visit visit) {
    if (__builtin_expect(n >= 8, 1)) return visit(TwoWords<std::uint64_t>{});
    if (n >= 4) return visit(TwoWords<std::uint32_t>{});
    if (n >= 2) return visit(TwoWords<std::uint16_t>{});
    return visit(OneByte{});
}

// visit(C{}) for the size class C of n < 64.
template <typename Visit>
inline auto bySize(std::size_t n, Visit visit) {
    if (n >= 16) return n > 32 ? visit(FourBlocks{}) : visit(TwoBlocks{});
    return byWordSize(n, visit);
}

// Compares the n < 64 bytes at a and b, as the classes do.
template <typename R, typename Found>
inline R below64(const Zef8u* a, const Zef8u* b, std::size_t n, R equal, Found found) {
    return bySize(n, [&](auto c) { return decltype(c)::compare(a, b, n, equal, found); });
}

// The first differing byte of the n < 64 bytes at a and b, or n.
inline std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t n) {
    return below64(a, b, n, n, [](std::size_t k) { return k; });
}

}  // namespace zef::sse2::small
