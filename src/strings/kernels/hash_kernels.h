// src/strings/kernels/hash_kernels.h: the multiply-by-31 hash (zefsHashSJ2_*) over
// parallel lanes, the kernel behind strings/hash.cpp.
//
// h = sum of c[i] * 31^(n-1-i) modulo 2^32, so the string can be cut into blocks
// of W elements whose lanes each run their own chain, lane l of block b being
// multiplied by 31^W per block; at the end lane l is weighted by 31^(W-1-l) and
// the elements past the last whole block continue the plain recurrence. The
// result is exactly that of the serial loop h = h * 31 + c.
// Tested by tests/strings/hash_test.cpp on every tier the processor runs.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef {

// 31^0 .. 31^32 modulo 2^32, the lane weights of both tiers (built at compile
// time, so no function of the header is compiled into the AVX2 unit).
struct Pow31Table {
    Zef32u v[33];
    constexpr Pow31Table() : v() {
        Zef32u r = 1;
        for (int i = 0; i < 33; ++i, r *= 31u) v[i] = r;
    }
};
constexpr Pow31Table kPow31{};

}  // namespace zef

namespace zef::sse2 {
Zef32u hashSJ2_8u(const Zef8u* p, std::size_t n);
Zef32u hashSJ2_16u(const Zef16u* p, std::size_t n);
}  // namespace zef::sse2

namespace zef::avx2 {
Zef32u hashSJ2_8u(const Zef8u* p, std::size_t n);
Zef32u hashSJ2_16u(const Zef16u* p, std::size_t n);
}  // namespace zef::avx2

namespace zef::kernels {

struct HashKernels {
    Zef32u (*sj2_8u)(const Zef8u* p, std::size_t n);
    Zef32u (*sj2_16u)(const Zef16u* p, std::size_t n);
};

extern const HashKernels kSse2Hash;
extern const HashKernels kAvx2Hash;

}  // namespace zef::kernels
