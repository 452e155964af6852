// src/strings/kernels/shift_or_sse2.cpp: the shift-or filter's baseline (see
// shift_or_kernels.h): the windows of every start looked up one by one.
#include <cstring>

#include "strings/kernels/shift_or_kernels.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {

Zef32s shiftOrScan(const kernels::ShiftOrTables* t, const Zef8u* p, Zef32s n, Zef32s from, kernels::ShiftOrHit* out,
               Zef32s cap, Zef32s* pNext) {
    using kernels::kShiftOrSpan;
    const Zef32s last = n - t->shortest;
    Zef32s count = 0;
    *pNext = n;
    // A copy for the starts whose bytes do not all lie inside: the byte
    // before start 0 reads as 0, the bytes past the end too.
    Zef8u copy[1 + kShiftOrSpan];
    for (Zef32s s = from; s <= last; ++s) {
        const Zef8u* q = p + s;
        if (s == 0 || n - s < kShiftOrSpan) {
            const Zef32s have = n - s < kShiftOrSpan ? n - s : kShiftOrSpan;
            std::memset(copy, 0, sizeof copy);
            if (s > 0) copy[0] = p[s - 1];
            std::memcpy(copy + 1, q, static_cast<std::size_t>(have));
            q = copy + 1;
        }
        const Zef32u open = ~kernels::shiftOrRuledAt(t, q) & 0xFFu;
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

constexpr ShiftOrKernels kSse2ShiftOr = {sse2::shiftOrScan, false};

// The chosen table (select.h), the baseline until the load-time choice.
ShiftOrKernels gShiftOr = kSse2ShiftOr;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
