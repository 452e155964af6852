// src/strings/kernels/fewlit_avx2.cpp: the few-literal search with 32-byte
// byte shuffles (see fewlit_kernels.h, fewlit_scan.inc); only where the
// processor runs the AVX2 tier.
#include <cstdint>
#include <utility>

#include "strings/kernels/fewlit_kernels.h"
#include "strings/kernels/shuffle_avx2.h"

namespace zef::avx2 {

#include "strings/kernels/fewlit_scan.inc"

}  // namespace zef::avx2

namespace zef::kernels {

constexpr FewKernels kAvx2Few = {avx2::fewFirst};

}  // namespace zef::kernels
