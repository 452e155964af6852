// src/strings/kernels/nibble_avx2.cpp: the nibble filter with 32-byte byte
// shuffles (see nibble_kernels.h, nibble_scan.inc); only where
// cpu::hasAvx2().
#include <cstdint>

#include "strings/kernels/nibble_kernels.h"
#include "strings/kernels/shuffle_avx2.h"

namespace zef::avx2 {

using kernels::NibbleHit;
using kernels::NibbleTables;
using kernels::nibbleTail;

#include "strings/kernels/nibble_scan.inc"

}  // namespace zef::avx2

namespace zef::kernels {

constexpr NibbleKernels kAvx2Nibble = {avx2::nibbleScan};

}  // namespace zef::kernels
