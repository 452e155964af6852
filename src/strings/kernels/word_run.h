// src/strings/kernels/word_run.h: how far a run of word bytes (ASCII
// letters, digits, "_") goes, inline for the regular-expression engine,
// which measures one such run per attempt of a pattern led by \w+: most
// runs are words shorter than one vector, which a single compare then
// measures without a branch per byte.
//
// Tested by tests/strings/pattern_test.cpp against a naive loop.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "strings/ascii.h"
#include "zefch.h"

namespace zef::sse2 {

// The word bytes of the 16 bytes at p as a mask (bit i for p[i]).
inline unsigned wordMask16(const Zef8u* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i l = _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i nine = _mm_set1_epi8(9), z = _mm_set1_epi8(25);
    const __m128i w = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(d, nine), nine),
                                                _mm_cmpeq_epi8(_mm_max_epu8(l, z), z)),
                                   _mm_cmpeq_epi8(x, _mm_set1_epi8('_')));
    return static_cast<unsigned>(_mm_movemask_epi8(w));
}

// The first position i < n where p[i] is no word byte; n when none. Reads
// nothing outside [p, p + n).
inline std::size_t wordRun(const Zef8u* p, std::size_t n) {
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const unsigned others = ~wordMask16(p + i) & 0xFFFFu;
        if (others != 0) return i + static_cast<std::size_t>(__builtin_ctz(others));
    }
    while (i < n && ascii::isWordByte(p[i])) ++i;
    return i;
}

}  // namespace zef::sse2
