// src/strings/kernels/nibble_sse2.cpp: the nibble filter's baseline (see
// nibble_kernels.h): two table look-ups per window byte.
#include "strings/kernels/nibble_kernels.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {

Zef32s nibbleScan(const kernels::NibbleTables* t, const Zef8u* p, Zef32s n, Zef32s from, kernels::NibbleHit* out,
                  Zef32s cap, Zef32s* pNext) {
    return kernels::nibbleTail(t, p, from, n - t->width, out, 0, cap, pNext);
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr NibbleKernels kSse2Nibble = {sse2::nibbleScan};

// The chosen table (select.h), the baseline until the load-time choice.
NibbleKernels gNibble = kSse2Nibble;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
