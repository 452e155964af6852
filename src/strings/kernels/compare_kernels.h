// src/strings/kernels/compare_kernels.h: the kernels behind the comparison family
// (strings/compare.cpp). Each tier finds the first position where two strings
// differ; the entry then re-reads the two elements there and subtracts.
//
// mismatch(a, b, bytes)            first byte offset where a and b differ, or `bytes`
// mismatchLatin_8u(a, b, n)        first index whose "A".."Z"-folded bytes differ, or n
// mismatchLatin_16u(a, b, n)       the same for 16-bit units (n in units; any address)
//
// Nothing is read outside [a, a + n) and [b, b + n): short strings and tails use
// narrower or overlapping loads inside the strings, never a read past the end.
// Tiers: SSE2 (compare_sse2.cpp), AVX2 (compare_avx2.cpp), AVX-512
// (compare_avx512.cpp).
// Tested by tests/strings/compare_test.cpp on every tier the processor runs.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::sse2 {
std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t bytes);
std::size_t mismatchLatin_8u(const Zef8u* a, const Zef8u* b, std::size_t n);
std::size_t mismatchLatin_16u(const Zef16u* a, const Zef16u* b, std::size_t n);
}  // namespace zef::sse2

namespace zef::avx2 {
std::size_t mismatch(const Zef8u* a, const Zef8u* b, std::size_t bytes);
std::size_t mismatchLatin_8u(const Zef8u* a, const Zef8u* b, std::size_t n);
std::size_t mismatchLatin_16u(const Zef16u* a, const Zef16u* b, std::size_t n);
}  // namespace zef::avx2

namespace zef::kernels {

struct CompareKernels {
    std::size_t (*mismatch)(const Zef8u* a, const Zef8u* b, std::size_t bytes);
    std::size_t (*mismatchLatin_8u)(const Zef8u* a, const Zef8u* b, std::size_t n);
    std::size_t (*mismatchLatin_16u)(const Zef16u* a, const Zef16u* b, std::size_t n);
    // The exact comparisons as the entries finish them (n >= 0 elements, any
    // address): the result of zefsCompare_* or zefsEqual_* written through
    // pResult and zefStatusOk returned, so that an entry reaches its kernel
    // by a jump and keeps no frame.
    ZefStatus (*compareInto_8u)(const Zef8u* a, const Zef8u* b, Zef32s n, Zef32s* pResult);
    ZefStatus (*compareInto_16u)(const Zef16u* a, const Zef16u* b, Zef32s n, Zef32s* pResult);
    ZefStatus (*equalInto_8u)(const Zef8u* a, const Zef8u* b, Zef32s n, Zef32s* pResult);
    ZefStatus (*equalInto_16u)(const Zef16u* a, const Zef16u* b, Zef32s n, Zef32s* pResult);
};

extern const CompareKernels kSse2Compare;
extern const CompareKernels kAvx2Compare;
// AVX-512 (F, BW): the byte mismatch and the exact comparisons with 64-byte
// vectors, the Latin kernels the AVX2 tier's.
extern const CompareKernels kAvx512Compare;

}  // namespace zef::kernels
