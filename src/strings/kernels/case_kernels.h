// src/strings/kernels/case_kernels.h: the kernels behind case conversion
// (strings/case.cpp).
//
// latin_8u / latin_16u(src, dst, n, lo, add): every unit x with lo <= x <= lo + 25
// becomes x + add (modulo the unit width), every other unit is copied. dst may
// equal src. The image of the range never meets the range, so converting a
// unit twice gives the same as once; the kernels use that to cover a string's
// edges with overlapping vectors instead of reading or writing past its ends.
//
// full_16u(src, dst, n, lower): the table conversion of unicode/case_table.h,
// vectorised for blocks whose units all lie in Latin-1, basic Cyrillic or the
// unmapped span U+2500..U+FF20, unit by unit elsewhere. With dst == src only
// the units that change are written.
//
// Tested by tests/strings/case_test.cpp on every tier the processor runs.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::sse2 {
void latin_8u(const Zef8u* src, Zef8u* dst, std::size_t n, Zef8u lo, Zef8u add);
void latin_16u(const Zef16u* src, Zef16u* dst, std::size_t n, Zef16u lo, Zef16u add);
void full_16u(const Zef16u* src, Zef16u* dst, std::size_t n, bool lower);
}  // namespace zef::sse2

namespace zef::avx2 {
void latin_8u(const Zef8u* src, Zef8u* dst, std::size_t n, Zef8u lo, Zef8u add);
void latin_16u(const Zef16u* src, Zef16u* dst, std::size_t n, Zef16u lo, Zef16u add);
}  // namespace zef::avx2

namespace zef::kernels {

struct CaseKernels {
    void (*latin_8u)(const Zef8u* src, Zef8u* dst, std::size_t n, Zef8u lo, Zef8u add);
    void (*latin_16u)(const Zef16u* src, Zef16u* dst, std::size_t n, Zef16u lo, Zef16u add);
    void (*full_16u)(const Zef16u* src, Zef16u* dst, std::size_t n, bool lower);
};

extern const CaseKernels kSse2Case;
// The table conversion has no AVX2 kernel: this table holds the SSE2 one.
extern const CaseKernels kAvx2Case;

}  // namespace zef::kernels
