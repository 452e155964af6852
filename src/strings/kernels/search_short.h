// src/strings/kernels/search_short.h: the element search of strings shorter
// than 32 bytes, in SSE2 and without a loop, for the entries
// (strings/search.cpp) and for each tier's kernels (search_body.inc). A call
// with such a string costs mostly its entry; this lets the entry answer
// before it looks at the processor's tier at all.
//
// Nothing is read past either end: from 16 bytes on, the first and the last
// 16 bytes; from 8 on, the first and the last 8 as the two halves of one
// vector; from 4 on, the first and the last 4; below that, one element at a
// time. In the masks, bits below `half` are the first bytes, the others the
// last ones, overlapping where the string is short.
//
// Kept in an unnamed namespace so that every unit compiles its own copy for
// its own instruction set (an inline definition shared by name could be taken
// from the AVX2 unit). Tested by tests/strings/search_test.cpp.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefch.h"

namespace zef::kernels {
namespace {

template <typename E>
inline std::uint32_t shortMask(__m128i x, E c) {
    if constexpr (sizeof(E) == 1)
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)))));
    else
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_set1_epi16(static_cast<short>(c)))));
}

// The mask of the string's bytes equal to c, for 4 <= nb < 16; `half` is the
// number of bits that stand for the first bytes.
template <typename E>
inline std::uint32_t headTailMask(const Zef8u* b, std::size_t nb, E c, unsigned& half) {
    if (nb >= 8) {
        half = 8;
        return shortMask(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + nb - 8))),
                         c);
    }
    half = 4;
    std::uint32_t x, y;
    std::memcpy(&x, b, 4);
    std::memcpy(&y, b + nb - 4, 4);
    // The upper eight lanes are zero: masked off, they cannot report c = 0.
    return shortMask(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(x)), _mm_cvtsi32_si128(static_cast<int>(y))), c) &
           0xFFu;
}

template <typename E>
inline E shortUnit(const E* p, std::size_t i) {
    E v;
    std::memcpy(&v, reinterpret_cast<const Zef8u*>(p) + i * sizeof(E), sizeof(E));
    return v;
}

// The first (last) position of c in p[0, n), n * sizeof(E) < 32, or -1.
// From 16 bytes on, the first and the last 16 bytes, each vector's mask
// tested on its own: the one that decides comes first, and a hit in it
// needs no combined mask.
template <typename E>
inline __m128i vector16(const Zef8u* b) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
}

template <typename E>
inline Zef32s shortFindC(const E* p, std::size_t n, E c) {
    const std::size_t nb = n * sizeof(E);
    const Zef8u* b = reinterpret_cast<const Zef8u*>(p);
    if (nb >= 16) {
        const std::uint32_t head = shortMask(vector16<E>(b), c), tail = shortMask(vector16<E>(b + nb - 16), c);
        if (head) return static_cast<Zef32s>(static_cast<unsigned>(__builtin_ctz(head)) / sizeof(E));
        if (!tail) return -1;
        return static_cast<Zef32s>((nb - 16 + static_cast<unsigned>(__builtin_ctz(tail))) / sizeof(E));
    }
    if (nb < 4) {
        for (std::size_t i = 0; i < n; ++i)
            if (shortUnit(p, i) == c) return static_cast<Zef32s>(i);
        return -1;
    }
    unsigned half;
    const std::uint32_t m = headTailMask(reinterpret_cast<const Zef8u*>(p), nb, c, half);
    if (!m) return -1;
    const unsigned low = static_cast<unsigned>(__builtin_ctz(m));
    const std::size_t byte = low < half ? low : nb - half + (low - half);
    return static_cast<Zef32s>(byte / sizeof(E));
}

// The index of the highest set bit of m != 0. Written as 31 ^ clz, not
// 31 - clz: without LZCNT the count is BSR's index XOR 31, and the compiler
// folds the two XORs into BSR alone, where a subtraction kept both.
inline unsigned highestBit(std::uint32_t m) { return static_cast<unsigned>(__builtin_clz(m)) ^ 31u; }

template <typename E>
inline Zef32s shortFindRevC(const E* p, std::size_t n, E c) {
    const std::size_t nb = n * sizeof(E);
    const Zef8u* b = reinterpret_cast<const Zef8u*>(p);
    if (nb >= 16) {
        const std::uint32_t head = shortMask(vector16<E>(b), c), tail = shortMask(vector16<E>(b + nb - 16), c);
        if (tail) return static_cast<Zef32s>((nb - 16 + highestBit(tail)) / sizeof(E));
        if (!head) return -1;
        return static_cast<Zef32s>(highestBit(head) / sizeof(E));
    }
    if (nb < 4) {
        for (std::size_t i = n; i > 0; --i)
            if (shortUnit(p, i - 1) == c) return static_cast<Zef32s>(i - 1);
        return -1;
    }
    unsigned half;
    const std::uint32_t m = headTailMask(reinterpret_cast<const Zef8u*>(p), nb, c, half);
    if (!m) return -1;
    const unsigned high = highestBit(m);
    const std::size_t byte = high >= half ? nb - half + (high - half) : high;
    return static_cast<Zef32s>(byte / sizeof(E));
}

}  // namespace
}  // namespace zef::kernels
