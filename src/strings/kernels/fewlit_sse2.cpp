// src/strings/kernels/fewlit_sse2.cpp: the few-literal search's baseline (see
// fewlit_kernels.h): every window looked up in the whole-byte tables.
#include "strings/kernels/fewlit_kernels.h"

namespace zef::sse2 {

Zef32s fewFirst(const kernels::FewLiterals* f, const Zef8u* p, Zef32s n, Zef32s from, Zef32s* literal) {
    return kernels::fewWindows(f, p, n, from, n - f->tables.width, literal);
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr FewKernels kSse2Few = {sse2::fewFirst};

}  // namespace zef::kernels
