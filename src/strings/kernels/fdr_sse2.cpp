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
    // A copy for the starts whose bytes do not all lie inside: the byte
    // before start 0 reads as 0, the bytes past the end too.
    Zef8u copy[1 + kFdrSpan];
    for (Zef32s s = from; s <= last; ++s) {
        const Zef8u* q = p + s;
        if (s == 0 || n - s < kFdrSpan) {
            const Zef32s have = n - s < kFdrSpan ? n - s : kFdrSpan;
            std::memset(copy, 0, sizeof copy);
            if (s > 0) copy[0] = p[s - 1];
            std::memcpy(copy + 1, q, static_cast<std::size_t>(have));
            q = copy + 1;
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
