// src/strings/kernels/fewlit_ssse3.cpp: the few-literal search with 16-byte
// byte shuffles (see fewlit_kernels.h, fewlit_scan.inc); only where the
// processor has SSSE3.
#include <cstdint>
#include <utility>

#include "strings/kernels/fewlit_kernels.h"
#include "strings/kernels/shuffle_ssse3.h"

namespace zef::ssse3 {

#include "strings/kernels/fewlit_scan.inc"

}  // namespace zef::ssse3

namespace zef::kernels {

constexpr FewKernels kSsse3Few = {ssse3::fewFirst};

}  // namespace zef::kernels
