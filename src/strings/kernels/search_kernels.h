// src/strings/kernels/search_kernels.h: the kernels behind the search family
// (src/strings/search.cpp), one table per tier; select.h picks one.
//
// The kernels trust their arguments: lengths are at least 0, substring and set
// lengths at least 1 and a substring is no longer than the string (the entries
// settle the empty and too-long cases). 16-bit strings may start at an odd
// address; the kernels then read them with unaligned loads only. No kernel
// reads an element outside [p, p + n), [pSub, pSub + k) or [pSet, pSet + m):
// a vector load is made only while a whole vector of the string remains, and a
// last partial vector is taken as the final vector of the string, overlapping
// elements already looked at (their lanes are masked off where that matters).
// Every kernel returns the position found, or -1.
// Tested by tests/strings/search_test.cpp; timed by bench/strings/search_bench.cpp.
#pragma once

#include "zefch.h"

namespace zef::kernels {

struct SearchKernels {
    Zef32s (*findC_8u)(const Zef8u* p, Zef32s n, Zef8u c);
    Zef32s (*findRevC_8u)(const Zef8u* p, Zef32s n, Zef8u c);
    Zef32s (*findC_16u)(const Zef16u* p, Zef32s n, Zef16u c);
    Zef32s (*findRevC_16u)(const Zef16u* p, Zef32s n, Zef16u c);
    // The substring searches, 1 <= k <= n, as the entries finish them: the
    // position written through pIndex, zefStatusOk returned, so that an entry
    // reaches its kernel by a jump, keeps no frame and saves no register (a
    // caller inside the library passes the address of its own variable).
    ZefStatus (*findInto_8u)(const Zef8u* p, Zef32s n, const Zef8u* pSub, Zef32s k, Zef32s* pIndex);
    ZefStatus (*findRevInto_8u)(const Zef8u* p, Zef32s n, const Zef8u* pSub, Zef32s k, Zef32s* pIndex);
    ZefStatus (*findInto_16u)(const Zef16u* p, Zef32s n, const Zef16u* pSub, Zef32s k, Zef32s* pIndex);
    ZefStatus (*findRevInto_16u)(const Zef16u* p, Zef32s n, const Zef16u* pSub, Zef32s k, Zef32s* pIndex);
    // m >= 1.
    Zef32s (*findCAny_8u)(const Zef8u* p, Zef32s n, const Zef8u* pSet, Zef32s m);
    Zef32s (*findRevCAny_8u)(const Zef8u* p, Zef32s n, const Zef8u* pSet, Zef32s m);
    Zef32s (*findCAny_16u)(const Zef16u* p, Zef32s n, const Zef16u* pSet, Zef32s m);
    Zef32s (*findRevCAny_16u)(const Zef16u* p, Zef32s n, const Zef16u* pSet, Zef32s m);
    // The element searches as the entries finish them (strings/search.cpp),
    // n >= 0: the position written through pIndex, zefStatusOk returned, so
    // that an entry reaches its kernel by a jump and keeps no frame.
    ZefStatus (*findCInto_8u)(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* pIndex);
    ZefStatus (*findRevCInto_8u)(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* pIndex);
    ZefStatus (*findCInto_16u)(const Zef16u* p, Zef32s n, Zef16u c, Zef32s* pIndex);
    ZefStatus (*findRevCInto_16u)(const Zef16u* p, Zef32s n, Zef16u c, Zef32s* pIndex);
};

// The baseline, always present: 16-byte vectors.
extern const SearchKernels kSse2Search;
// SSE2 but for byte sets of more than four members, which are classified by
// nibble tables; only where cpu::hasSsse3().
extern const SearchKernels kSsse3Search;
// 32-byte vectors and a nibble-table set test; only where cpu::hasAvx2().
// Strings shorter than one 32-byte vector go to the SSE2 kernels.
extern const SearchKernels kAvx2Search;
// The AVX2 table (passed in) with its 8-bit element searches of up to 256
// bytes in 64-byte AVX-512 vectors (BW, VL); only where cpu::hasAvx512().
SearchKernels withAvx512Elements(const SearchKernels& avx2);
// That table (passed in) with its 8-bit substring searches of a kilobyte of
// candidates and more in AVX-512 (BW, VL); only where cpu::hasAvx512().
SearchKernels withAvx512Substrings(const SearchKernels& avx512);

}  // namespace zef::kernels

// The 8-bit substring searches of that table (search_avx2.cpp): the AVX2
// kernels themselves, built once more with the AVX-512 scans
// (search_substring_avx512.cpp) in place of their own from a kilobyte of
// candidates on. A shorter search runs the very instructions of the AVX2
// tier, with no test or jump of its own on the way; a longer one jumps from
// the kernel's length tests to the scan, which writes the result itself.
namespace zef::avx2 {
ZefStatus findThenAvx512_8u(const Zef8u* p, Zef32s n, const Zef8u* pSub, Zef32s k, Zef32s* pIndex);
ZefStatus findRevThenAvx512_8u(const Zef8u* p, Zef32s n, const Zef8u* pSub, Zef32s k, Zef32s* pIndex);
}  // namespace zef::avx2

namespace zef::avx512 {
// 2 <= k, n - k + 1 >= kernels::kRareFrom (search_pick.h); the position
// written through pIndex, zefStatusOk returned.
ZefStatus rareFind8(const Zef8u* p, Zef32s n, const Zef8u* pSub, Zef32s k, Zef32s* pIndex);
ZefStatus rareFindRev8(const Zef8u* p, Zef32s n, const Zef8u* pSub, Zef32s k, Zef32s* pIndex);
}  // namespace zef::avx512

namespace zef::kernels {
// The table passed in with its 8-bit set searches of more than four members
// by 128-entry byte tables and the AVX-512 VBMI two-table permute; only where
// cpu::hasAvx512Vbmi().
SearchKernels withAvx512Sets(const SearchKernels& k);

}  // namespace zef::kernels
