// src/strings/kernels/compare_short.h: the first differing byte of strings below
// 64 bytes, inline so that short comparisons skip the kernel-tier choice and
// its calls. SSE2 only: include it in SSE2-built units, never in *_avx2.cpp,
// so that its inline functions are never compiled for newer instructions.
//
// Below 16 bytes, two loads that overlap in the middle cover every length of a
// size class (8-15, 4-7, 2-3); the bytes before the second load were already
// found equal, so its lowest differing byte is the first. From 16 bytes on,
// 16-byte blocks at 0, 16, 32 and the last one at n - 16. No load leaves the
// strings. Tested through tests/strings/compare_test.cpp.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefch.h"

namespace zef::sse2::small {

inline unsigned lowestBit(unsigned m) { return static_cast<unsigned>(__builtin_ctz(m)); }

template <typename T>
inline T load(const Zef8u* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Mask of the bytes that differ in the 16-byte blocks at a and b.
inline unsigned diff16(const Zef8u* a, const Zef8u* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
}

// n < 16.
inline std::size_t mismatchBelow16(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n >= 8) {
        std::uint64_t x = load<std::uint64_t>(a) ^ load<std::uint64_t>(b);
        if (x) return static_cast<std::size_t>(__builtin_ctzll(x) >> 3);
        x = load<std::uint64_t>(a + n - 8) ^ load<std::uint64_t>(b + n - 8);
        return x ? n - 8 + static_cast<std::size_t>(__builtin_ctzll(x) >> 3) : n;
    }
    if (n >= 4) {
        std::uint32_t x = load<std::uint32_t>(a) ^ load<std::uint32_t>(b);
        if (x) return lowestBit(x) >> 3;
        x = load<std::uint32_t>(a + n - 4) ^ load<std::uint32_t>(b + n - 4);
        return x ? n - 4 + (lowestBit(x) >> 3) : n;
    }
    if (n >= 2) {
        const unsigned x = static_cast<unsigned>(load<std::uint16_t>(a) ^ load<std::uint16_t>(b));
        if (x) return lowestBit(x) >> 3;
        return a[n - 1] != b[n - 1] ? n - 1 : n;
    }
    return (n == 1 && a[0] != b[0]) ? 0 : n;
}

// n < 64. The blocks' masks are joined into one 64-bit mask at their byte
// offsets (where the last block overlaps the others, both report the same
// bytes), so one test and one bit scan find the first difference.
inline std::size_t mismatchBelow64(const Zef8u* a, const Zef8u* b, std::size_t n) {
    if (n < 16) return mismatchBelow16(a, b, n);
    std::uint64_t m = diff16(a, b) | std::uint64_t{diff16(a + n - 16, b + n - 16)} << (n - 16);
    if (n > 32) {
        m |= std::uint64_t{diff16(a + 16, b + 16)} << 16;
        if (n >= 48) m |= std::uint64_t{diff16(a + 32, b + 32)} << 32;
    }
    return m ? static_cast<std::size_t>(__builtin_ctzll(m)) : n;
}

}  // namespace zef::sse2::small
