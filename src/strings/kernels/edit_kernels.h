// src/strings/kernels/edit_kernels.h: the vector kernel behind zefsReplaceC_8u
// and zefsReplaceC_16u (strings/edit.cpp).
//
// Both take n >= 0 code units; pDst may equal pSrc (every block is read before
// it is written, and replacing twice gives what replacing once gave, so blocks
// may overlap), other overlaps are not allowed.
// Tested by tests/strings/edit_test.cpp.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::sse2 {

void replaceC_8u(const Zef8u* pSrc, Zef8u* pDst, std::size_t n, Zef8u from, Zef8u to);
void replaceC_16u(const Zef16u* pSrc, Zef16u* pDst, std::size_t n, Zef16u from, Zef16u to);

}  // namespace zef::sse2

namespace zef::kernels {

struct EditKernels {
    void (*replaceC_8u)(const Zef8u* pSrc, Zef8u* pDst, std::size_t n, Zef8u from, Zef8u to);
    void (*replaceC_16u)(const Zef16u* pSrc, Zef16u* pDst, std::size_t n, Zef16u from, Zef16u to);
};

extern const EditKernels kSse2Edit;
// No AVX2 kernel yet: this table holds the SSE2 one.
extern const EditKernels kAvx2Edit;

}  // namespace zef::kernels
