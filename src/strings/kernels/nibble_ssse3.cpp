// src/strings/kernels/nibble_ssse3.cpp: the nibble filter with 16-byte byte
// shuffles (see nibble_kernels.h, nibble_scan.inc); only where
// cpu::hasSsse3().
#include <cstdint>

#include "strings/kernels/nibble_kernels.h"
#include "strings/kernels/shuffle_ssse3.h"

namespace zef::ssse3 {

using kernels::NibbleHit;
using kernels::NibbleTables;
using kernels::nibbleTail;

#include "strings/kernels/nibble_scan.inc"

}  // namespace zef::ssse3

namespace zef::kernels {

constexpr NibbleKernels kSsse3Nibble = {ssse3::nibbleScan};

}  // namespace zef::kernels
