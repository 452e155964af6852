// src/strings/kernels/search_pick.h: which two elements of a needle the
// substring search filters candidates by, for every tier's kernels
// (search_body.inc, substring_avx512.cpp). Of the needle's elements, the two
// whose (low) bytes rank rarest in typical data (kByteRank) are the least
// likely to match by chance, wherever they sit in the needle; the second one
// differs from the first when the needle allows it.
//
// Kept in an unnamed namespace, as search_short.h, so that every unit
// compiles its own copy. Tested through the kernels by
// tests/strings/search_test.cpp.
#pragma once

#include <cstddef>

#include "strings/byte_rank.h"
#include "strings/kernels/search_short.h"
#include "zefch.h"

namespace zef::kernels {
namespace {

// Bytes of candidates from which the rare-element filter is used: below a
// kilobyte the pick and the filter's set-up do not pay for themselves
// (measured: 16-bit needles of 16 on 256 elements lost a third against the
// three-element filter alone).
constexpr std::size_t kRareFrom = 1024;

// Elements of the needle the pick looks at for `cand` candidates: about one
// per 256 candidates, at least 16.
inline std::size_t pickWidth(std::size_t k, std::size_t cand) {
    const std::size_t w = cand / 256 > 16 ? cand / 256 : 16;
    return w < k ? w : k;
}

// Element offsets in the needle of the rarest element and of the second.
struct RarePick {
    std::size_t i1, i2;
};

// One pass over `w` of the needle's k elements (2 <= w <= k), spread evenly
// over it: a few cycles per element, which a short text would feel on a long
// needle, so the caller looks at more of the needle the more text there is
// to search. Spread rather than the first w: a needle's rarest element may
// sit anywhere in it, and a prefix of text is mostly common letters.
template <typename E>
RarePick rarePick(const E* s, std::size_t k, std::size_t w) {
    const std::size_t step = w == k ? 1 : k / w;  // w <= k: at least 1 (and no division for a short needle)
    const std::size_t end = w * step;
    std::size_t i1 = 0, i2 = k;
    E e1 = shortUnit(s, 0);
    unsigned r1 = kByteRank[static_cast<Zef8u>(e1)], r2 = 256;
    for (std::size_t j = step; j < end; j += step) {
        const E e = shortUnit(s, j);
        const unsigned r = kByteRank[static_cast<Zef8u>(e)];
        if (r < r1) {  // a rarer low byte, so another element: the old best is second now
            i2 = i1, r2 = r1;
            i1 = j, r1 = r, e1 = e;
        } else if (r < r2 && e != e1) {
            i2 = j, r2 = r;
        }
    }
    if (i2 == k) i2 = i1 == 0 ? end - step : 0;  // every element looked at the same
    return {i1, i2};
}

}  // namespace
}  // namespace zef::kernels
