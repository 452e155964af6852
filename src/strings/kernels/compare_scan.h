// src/strings/kernels/compare_scan.h: the block walk and the exact
// comparisons' framing the comparison tiers share. Free of intrinsics, and kept in an unnamed namespace so that the SSE2
// and the AVX2 units each compile their own copy for their own instruction set
// (one shared inline definition could be taken from the AVX2 unit).
#pragma once

#include <cstddef>
#include <cstring>

#include "zefch.h"

namespace zef::kernels {
namespace {

inline unsigned lowestBit(unsigned m) { return static_cast<unsigned>(__builtin_ctz(m)); }

// From element i on, blocks of `width` elements: `diff(j)` is the byte mask of
// the differences in the block at j, each element owning `1 << shift` bits.
// The last partial block is taken as the final `width` elements, which
// overlap elements already found equal. Needs n >= width.
template <typename Diff>
std::size_t scan(std::size_t i, std::size_t n, std::size_t width, unsigned shift, Diff diff) {
    for (; i + width <= n; i += width)
        if (unsigned m = diff(i)) return i + (lowestBit(m) >> shift);
    if (i < n)
        if (unsigned m = diff(n - width)) return n - width + (lowestBit(m) >> shift);
    return n;
}

// An exact comparison of n elements of T from the tier's byte mismatch: the
// first differing byte lies in the first differing element, whose two values
// are read again (bytewise: a 16-bit string may sit at an odd address) and
// subtracted; equality only asks whether there is one.
template <typename T, bool kEqual, std::size_t (*kMismatch)(const Zef8u*, const Zef8u*, std::size_t)>
ZefStatus exactInto(const T* a, const T* b, Zef32s n, Zef32s* pResult) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    const std::size_t k = kMismatch(reinterpret_cast<const Zef8u*>(a), reinterpret_cast<const Zef8u*>(b), bytes);
    if (kEqual) {
        *pResult = k == bytes;
    } else if (k == bytes) {
        *pResult = 0;
    } else {
        T x, y;
        std::memcpy(&x, reinterpret_cast<const Zef8u*>(a) + k / sizeof(T) * sizeof(T), sizeof(T));
        std::memcpy(&y, reinterpret_cast<const Zef8u*>(b) + k / sizeof(T) * sizeof(T), sizeof(T));
        *pResult = Zef32s{x} - Zef32s{y};
    }
    return zefStatusOk;
}

// The form of exactInto the entries jump to in the vector tiers: equal
// strings of kFrom to kTo bytes are answered first by kEqual4 (a few blocks
// at fixed offsets and one test), in a function that needs no frame; every
// other case goes on to the mismatch, whose locating paths would otherwise
// make that first path save registers.
template <typename T, bool kEqual, std::size_t (*kMismatch)(const Zef8u*, const Zef8u*, std::size_t)>
__attribute__((noinline)) ZefStatus exactRest(const T* a, const T* b, Zef32s n, Zef32s* pResult) {
    return exactInto<T, kEqual, kMismatch>(a, b, n, pResult);
}

template <typename T, bool kEqual, std::size_t kFrom, std::size_t kTo,
          bool (*kEqualFew)(const Zef8u*, const Zef8u*, std::size_t),
          std::size_t (*kMismatch)(const Zef8u*, const Zef8u*, std::size_t)>
ZefStatus exactEqualFirst(const T* a, const T* b, Zef32s n, Zef32s* pResult) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    if (bytes - kFrom <= kTo - kFrom &&
        kEqualFew(reinterpret_cast<const Zef8u*>(a), reinterpret_cast<const Zef8u*>(b), bytes)) {
        *pResult = kEqual;
        return zefStatusOk;
    }
    return exactRest<T, kEqual, kMismatch>(a, b, n, pResult);
}

}  // namespace
}  // namespace zef::kernels
