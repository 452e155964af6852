// src/strings/kernels/compare_scan.h: the block walk both comparison tiers
// share. Free of intrinsics, and kept in an unnamed namespace so that the SSE2
// and the AVX2 units each compile their own copy for their own instruction set
// (one shared inline definition could be taken from the AVX2 unit).
#pragma once

#include <cstddef>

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

}  // namespace
}  // namespace zef::kernels
