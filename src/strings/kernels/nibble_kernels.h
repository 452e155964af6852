// src/strings/kernels/nibble_kernels.h: the nibble filter of the multi-literal
// search (src/regexp/literal_set.cpp), one kernel per tier; select.h picks one.
//
// A window of `width` (1 to 3) bytes passes when, for each of its bytes j, the
// bucket masks looked up by the byte's low nibble and by its high nibble
// share a bit, and those per-byte results share a bit across the window. The
// tables set bit b for every byte value that literal bucket b can hold at that
// place, so a window that begins an occurrence of a literal of bucket b always
// passes with bit b set; other windows pass now and then, and the caller
// checks every candidate against the literals of its buckets. With SSSE3 the
// two look-ups of sixteen bytes are two byte shuffles; the SSE2 baseline has
// no shuffle of that kind and looks the nibbles up byte by byte, with the same
// results.
//
// No kernel reads outside [p, p + n): vectors are loaded only while a whole
// vector of windows remains, the last windows go one by one.
// Tested by tests/strings/nibble_test.cpp.
#pragma once

#include "zefch.h"

namespace zef::kernels {

struct NibbleTables {
    alignas(16) Zef8u lo[3][16];  // bucket bits by the low nibble of window byte j
    alignas(16) Zef8u hi[3][16];  // and by its high nibble
    Zef32s width;                 // bytes per window, 1 to 3
};

// One window that passed: where it starts and the buckets it passed for.
struct NibbleHit {
    Zef32s at;
    Zef32u buckets;
};

// Windows starting at positions from .. n - width (all of them inside
// [p, p + n)), in increasing order: writes at most `cap` (>= 1) hits to `out`
// and returns their number. *pNext receives the position to go on from: after
// the last window looked at, or n - width + 1 when all were.
using NibbleScan = Zef32s (*)(const NibbleTables* t, const Zef8u* p, Zef32s n, Zef32s from, NibbleHit* out,
                              Zef32s cap, Zef32s* pNext);

// The bucket bits of the window at q (width bytes readable), for the tails
// and the SSE2 tier.
inline Zef32u nibbleWindow(const NibbleTables* t, const Zef8u* q) {
    Zef32u m = 0xFF;
    for (Zef32s j = 0; j < t->width; ++j) m &= static_cast<Zef32u>(t->lo[j][q[j] & 15] & t->hi[j][q[j] >> 4]);
    return m;
}

// Windows from `i` to `last` one by one, after the vectors: appends to
// out[count..cap) and returns the new count, with *pNext as above.
inline Zef32s nibbleTail(const NibbleTables* t, const Zef8u* p, Zef32s i, Zef32s last, NibbleHit* out,
                         Zef32s count, Zef32s cap, Zef32s* pNext) {
    for (; i <= last && count < cap; ++i) {
        const Zef32u m = nibbleWindow(t, p + i);
        if (m != 0) out[count++] = {i, m};
    }
    *pNext = i;
    return count;
}

struct NibbleKernels {
    NibbleScan scan;
};

extern const NibbleKernels kSse2Nibble;
extern const NibbleKernels kSsse3Nibble;
extern const NibbleKernels kAvx2Nibble;

}  // namespace zef::kernels

#define ZEF_NIBBLE_KERNEL                                                                                      \
    Zef32s nibbleScan(const kernels::NibbleTables* t, const Zef8u* p, Zef32s n, Zef32s from, kernels::NibbleHit* out, \
                      Zef32s cap, Zef32s* pNext);
namespace zef::sse2 {
ZEF_NIBBLE_KERNEL
}
namespace zef::ssse3 {
ZEF_NIBBLE_KERNEL
}
namespace zef::avx2 {
ZEF_NIBBLE_KERNEL
}
#undef ZEF_NIBBLE_KERNEL
