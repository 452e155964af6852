// src/strings/kernels/short_moves.h: copies of at most 64 bytes in which every
// byte is loaded before any is stored, so they serve the copy and, for any
// overlap, the move. The primitives' entries run them inline (a short copy
// costs less than choosing a tier) and the tier kernels start from them.
//
// Everything here has internal linkage: each translation unit, whatever
// instruction set it is built for, gets its own copy, so no AVX2-built body
// can stand in for the baseline one at link time.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefch.h"

namespace zef::kernels {
namespace {

template <typename T>
inline T loadWord(const Zef8u* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void storeWord(Zef8u* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// 1 to 15 bytes: the first and the last word of the widest size that fits.
inline void moveBelow16(const Zef8u* s, Zef8u* d, std::size_t n) {
    if (n >= 8) {
        const std::uint64_t a = loadWord<std::uint64_t>(s), b = loadWord<std::uint64_t>(s + n - 8);
        storeWord(d, a);
        storeWord(d + n - 8, b);
    } else if (n >= 4) {
        const std::uint32_t a = loadWord<std::uint32_t>(s), b = loadWord<std::uint32_t>(s + n - 4);
        storeWord(d, a);
        storeWord(d + n - 4, b);
    } else if (n >= 2) {
        const std::uint16_t a = loadWord<std::uint16_t>(s), b = loadWord<std::uint16_t>(s + n - 2);
        storeWord(d, a);
        storeWord(d + n - 2, b);
    } else {
        *d = *s;
    }
}

inline __m128i load16(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(Zef8u* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// 16 to 32 bytes.
inline void move16To32(const Zef8u* s, Zef8u* d, std::size_t n) {
    const __m128i a = load16(s), b = load16(s + n - 16);
    store16(d, a);
    store16(d + n - 16, b);
}

// 1 to 64 bytes.
inline void moveUpTo64(const Zef8u* s, Zef8u* d, std::size_t n) {
    if (n < 16) return moveBelow16(s, d, n);
    if (n <= 32) return move16To32(s, d, n);
    const __m128i a = load16(s), b = load16(s + 16), c = load16(s + n - 32), e = load16(s + n - 16);
    store16(d, a);
    store16(d + 16, b);
    store16(d + n - 32, c);
    store16(d + n - 16, e);
}

// Zero fill of 1 to 64 bytes.
inline void zeroUpTo64(Zef8u* d, std::size_t n) {
    if (n >= 33) {
        const __m128i z = _mm_setzero_si128();
        store16(d, z);
        store16(d + 16, z);
        store16(d + n - 32, z);
        store16(d + n - 16, z);
    } else if (n >= 16) {
        const __m128i z = _mm_setzero_si128();
        store16(d, z);
        store16(d + n - 16, z);
    } else if (n >= 8) {
        storeWord<std::uint64_t>(d, 0);
        storeWord<std::uint64_t>(d + n - 8, 0);
    } else if (n >= 4) {
        storeWord<std::uint32_t>(d, 0);
        storeWord<std::uint32_t>(d + n - 4, 0);
    } else {
        d[0] = 0;
        d[n / 2] = 0;
        d[n - 1] = 0;
    }
}

}  // namespace
}  // namespace zef::kernels
