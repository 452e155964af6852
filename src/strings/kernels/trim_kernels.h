// src/strings/kernels/trim_kernels.h: the scans behind the trimming family
// (strings/trim.cpp): how many code units at the start or at the end of a
// string are equal to one unit, or belong to a set.
//
// A set is a counted list of units; order and repetition do not matter. The
// scans pick a membership test by the set's size: up to 16 members are held
// as broadcasts and compared with 16 bytes of the string at a time; larger
// 8-bit sets use a 256-bit membership bitmap on the stack, larger 16-bit sets
// are compared unit by unit with the members eight at a time. Every choice
// gives the result of a plain membership test.
// Tested by tests/strings/trim_test.cpp.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::sse2 {

// The number of units at the start (leading) or end (trailing) of p[0, n)
// equal to u.
std::size_t leadingRun(const Zef8u* p, std::size_t n, Zef8u u);
std::size_t leadingRun(const Zef16u* p, std::size_t n, Zef16u u);
std::size_t trailingRun(const Zef8u* p, std::size_t n, Zef8u u);
std::size_t trailingRun(const Zef16u* p, std::size_t n, Zef16u u);

// The number of units at the start or end of p[0, n) that occur in
// set[0, setLen); setLen >= 1.
std::size_t leadingMembers(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t setLen);
std::size_t leadingMembers(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t setLen);
std::size_t trailingMembers(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t setLen);
std::size_t trailingMembers(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t setLen);

}  // namespace zef::sse2

namespace zef::kernels {

struct TrimKernels {
    std::size_t (*leadingRun_8u)(const Zef8u* p, std::size_t n, Zef8u u);
    std::size_t (*trailingRun_8u)(const Zef8u* p, std::size_t n, Zef8u u);
    std::size_t (*leadingRun_16u)(const Zef16u* p, std::size_t n, Zef16u u);
    std::size_t (*trailingRun_16u)(const Zef16u* p, std::size_t n, Zef16u u);
    std::size_t (*leadingMembers_8u)(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t setLen);
    std::size_t (*trailingMembers_8u)(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t setLen);
    std::size_t (*leadingMembers_16u)(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t setLen);
    std::size_t (*trailingMembers_16u)(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t setLen);
};

extern const TrimKernels kSse2Trim;
// The SSSE3 and AVX2 tables scan 8-bit sets of more than 16 members by
// nibble tables (set_kernels.h); everything else is the SSE2 scans.
extern const TrimKernels kSsse3Trim;
extern const TrimKernels kAvx2Trim;

}  // namespace zef::kernels
