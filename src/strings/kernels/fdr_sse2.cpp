// src/strings/kernels/fdr_sse2.cpp: the shift-or filter's baseline (see
// fdr_kernels.h): the windows of every start looked up one by one.
#include <cstring>

#include "strings/kernels/fdr_kernels.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {

Zef32s fdrScan(const kernels::FdrTables* t, const Zef8u* p, Zef32s n, Zef32s from, kernels::FdrHit* out,
               Zef32s cap, Zef32s* pNext) {
    using kernels::kFdrSpan;
    const Zef32s last = n - t->shortest;
    Zef32s count = 0;
    *pNext = n;
    Zef8u tail[2 * kFdrSpan] = {};
    for (Zef32s s = from; s <= last; ++s) {
        const Zef8u* q = p + s;
        if (n - s < kFdrSpan) {
            // The last starts read a zero-padded copy of the end.
            std::memcpy(tail, q, static_cast<std::size_t>(n - s));
            std::memset(tail + (n - s), 0, static_cast<std::size_t>(kFdrSpan - (n - s)));
            q = tail;
        }
        const Zef32u open = ~kernels::fdrRuledAt(t, q) & 0xFFu;
        if (open == 0) continue;
        if (count == cap) {
            *pNext = s;
            return count;
        }
        out[count++] = {s, open};
    }
    return count;
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr FdrKernels kSse2Fdr = {sse2::fdrScan, false};

// The chosen table (select.h), the baseline until the load-time choice.
FdrKernels gFdr = kSse2Fdr;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
