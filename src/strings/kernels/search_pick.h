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

// Elements of the needle the pick looks at for `cand` candidates, as a power
// of two: about one per 256 to 512 candidates, at least 16. A power of two
// makes the stride over a longer needle a shift; a division there took
// about a tenth of a 4 KiB search.
inline unsigned pickWidthLog2(std::size_t cand) {
    const unsigned long long per = cand / 256;
    return per > 16 ? 63u - static_cast<unsigned>(__builtin_clzll(per)) : 4u;
}

// Element offsets in the needle of the rarest element and of the second.
struct RarePick {
    std::size_t i1, i2;
};

// One pass over the needle's k elements (k >= 2), or over as many as
// pickWidthLog2 gives for `cand` candidates, spread evenly over it: a few
// cycles per element, which a short text would feel on a long needle, so
// the pick looks at more of the needle the more text there is to search.
// Spread rather than the first ones: a needle's rarest element may sit
// anywhere in it, and a prefix of text is mostly common letters.
template <typename E>
RarePick rarePick(const E* s, std::size_t k, std::size_t cand) {
    const unsigned wl = pickWidthLog2(cand);
    const bool all = k <= (std::size_t{1} << wl);
    const std::size_t step = all ? 1 : k >> wl;
    const std::size_t end = all ? k : step << wl;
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
