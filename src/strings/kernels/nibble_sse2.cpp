// src/strings/kernels/nibble_sse2.cpp: the nibble filter's baseline (see
// nibble_kernels.h): two table look-ups per window byte. Also chooses the
// tier for the callers.
#include "strings/kernels/cpu.h"
#include "strings/kernels/nibble_kernels.h"

namespace zef::kernels {

namespace sse2 {

Zef32s nibbleScan(const NibbleTables* t, const Zef8u* p, Zef32s n, Zef32s from, NibbleHit* out, Zef32s cap,
                  Zef32s* pNext) {
    return nibbleTail(t, p, from, n - t->width, out, 0, cap, pNext);
}

}  // namespace sse2

NibbleScan nibbleScanKernel() {
    if (cpu::hasAvx2()) return avx2::nibbleScan;
    if (cpu::hasSsse3()) return ssse3::nibbleScan;
    return sse2::nibbleScan;
}

}  // namespace zef::kernels
