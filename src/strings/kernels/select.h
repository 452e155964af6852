// src/strings/kernels/select.h: the kernels every string entry runs, chosen
// once for the processor by select.cpp while the library is loaded.
//
// Each family has one table type (declared in its kernels header), one
// constant table per tier (kSse2Search, kAvx2Search, ...), which the tests
// run one by one, and one chosen table (gSearch, ...), which the entries
// call through. A chosen table starts as its family's SSE2 table: it is
// defined, constant-initialised, next to that table in the family's
// *_sse2.cpp, so that a call made before the load-time choice (a static
// constructor of a program that links the archive) still runs the baseline.
// The choice then overwrites the tables of the families whose AVX2 tier the
// processor runs; nothing writes them afterwards. An entry reaches its kernel
// with one load and an indirect call: no flag test, no once-guard, no fence.
//
// Which kernel each operation runs, by tier (a tier's table may hold the
// kernels of a lower tier where that tier has nothing better). The tiers are
// SSE2 and AVX2; the search and the nibble filter also have SSSE3 tables,
// taken on processors with SSSE3 but not AVX2, and the search an AVX-512
// table (the AVX2 one with its short 8-bit element searches and its long
// 8-bit substring searches replaced) and an AVX-512 VBMI one (that one with
// its 8-bit set searches replaced too); the comparison has an AVX-512 table
// as well:
//
//   family   table member                         sse2   avx2
//   search   findC_8u findRevC_8u                 sse2   avx2 (below 32 bytes: sse2; 32 to 256
//                                                        bytes with AVX-512 BW/VL: avx512,
//                                                        search_avx512.cpp)
//            findC_16u findRevC_16u               sse2   avx2 (below 32 bytes: sse2)
//            findCInto_* findRevCInto_*           as findC_* and findRevC_*, the result written
//            findInto_8u findRevInto_8u           sse2   avx2 (below 32 bytes: sse2; from 1 KiB of
//                                                        candidates with AVX-512 BW/VL: avx512,
//                                                        search_substring_avx512.cpp)
//            findInto_16u findRevInto_16u         sse2   avx2 (below 32 bytes: sse2)
//            findCAny_8u findRevCAny_8u           sse2   avx2 nibble tables (ssse3: nibble tables; sets
//                                                        of more than four members with AVX-512 VBMI:
//                                                        avx512vbmi 128-entry byte tables,
//                                                        search_avx512vbmi.cpp)
//            findCAny_16u findRevCAny_16u         sse2   avx2
//   compare  mismatch                             sse2   avx2 (below 32 bytes: sse2; with AVX-512
//                                                        BW/VL from 64 bytes: avx512,
//                                                        compare_avx512.cpp)
//            mismatchLatin_8u mismatchLatin_16u   sse2   avx2
//            compareInto_* equalInto_*            sse2   avx2 (as mismatch, the result written)
//   hash     sj2_8u sj2_16u                       sse2   avx2
//   case     latin_8u latin_16u                   sse2   avx2
//            full_16u                             sse2   sse2
//   trim     leadingRun trailingRun (8u, 16u)     sse2   sse2
//            leadingMembers trailingMembers       sse2   avx2 nibble tables for 8-bit sets of more
//                                                        than 16 members (without AVX2 but with
//                                                        SSSE3: ssse3); other sets sse2
//   edit     replaceC_8u replaceC_16u             sse2   sse2
//   utf      to16 to8                             sse2   avx2
//   nibble   scan                                 sse2   avx2 (without AVX2 but with SSSE3: ssse3)
//   shiftOr      scan                                 sse2   sse2 (with AVX-512 VBMI: avx512vbmi; only that
//                                                        one is `vector`, worth a set's choosing)
//   few      first                                sse2   avx2 (without AVX2 but with SSSE3: ssse3;
//                                                        an avx512 form is built and tested, not
//                                                        chosen), as fewKernelsFor (fewlit_kernels.h)
//   bytes    copy move zero                       sse2   avx2 (+ gStreamAt from the cache size)
//   pattern  findFolded_8u                        sse2   avx2 (below 32 starts: sse2)
//            wordStart_8u stopOrHigh_8u ...       sse2   sse2 (no table: the regexp engine calls
//                                                        the SSE2 kernels directly)
//
// Paths that stay in the entries, before any table: copies, moves and fills
// of up to 64 bytes (short_moves.h); exact comparisons below 64 bytes
// (compare_short.h); the multiply-by-31 hash below 32 elements and the two
// serial hashes; the zero-terminated searches' counting. These are shorter
// than a call, and the same code on every tier. The UTF one-character steps
// alone (zef::scalar, utf_scalar.cpp) are the definition the tests compare
// every tier with; no table holds them.
// Tested by tests/strings/cpu_test.cpp (the choice) and each family's test
// (every tier's table).
#pragma once

#include "strings/kernels/case_kernels.h"
#include "strings/kernels/compare_kernels.h"
#include "strings/kernels/edit_kernels.h"
#include "strings/kernels/shift_or_kernels.h"
#include "strings/kernels/fewlit_kernels.h"
#include "strings/kernels/hash_kernels.h"
#include "strings/kernels/nibble_kernels.h"
#include "strings/kernels/pattern_kernels.h"
#include "strings/kernels/primitives_kernels.h"
#include "strings/kernels/search_kernels.h"
#include "strings/kernels/trim_kernels.h"
#include "strings/kernels/utf_kernels.h"

namespace zef::kernels {

// The chosen tables. Only select.cpp writes them, once, at load.
extern SearchKernels gSearch;
extern CompareKernels gCompare;
extern HashKernels gHash;
extern CaseKernels gCase;
extern TrimKernels gTrim;
extern EditKernels gEdit;
extern UtfKernels gUtf;
extern NibbleKernels gNibble;
extern ShiftOrKernels gShiftOr;
extern FewKernels gFew;
extern PatternKernels gPattern;
extern ByteKernels gBytes;
extern StreamSizes gStreamAt;

// A program that links the static archive takes an object file only when it
// names one of its symbols, and nothing calls the load-time choice: each
// file that defines a chosen table names this symbol of select.cpp with
// ZEF_LINK_KERNEL_CHOICE, so that whatever links a table links the choice.
extern const char kChoiceLink;
#define ZEF_LINK_KERNEL_CHOICE \
    [[gnu::used]] static const char* const kLinksKernelChoice = &::zef::kernels::kChoiceLink

inline const SearchKernels& search() { return gSearch; }
inline const CompareKernels& compare() { return gCompare; }
inline const HashKernels& hash() { return gHash; }
inline const CaseKernels& caseMapping() { return gCase; }
inline const TrimKernels& trim() { return gTrim; }
inline const EditKernels& edit() { return gEdit; }
inline const UtfKernels& utf() { return gUtf; }
inline const NibbleKernels& nibble() { return gNibble; }
inline const ShiftOrKernels& shiftOr() { return gShiftOr; }
inline const FewKernels& few() { return gFew; }
inline const PatternKernels& pattern() { return gPattern; }
inline const ByteKernels& bytes() { return gBytes; }
inline const StreamSizes& streamAt() { return gStreamAt; }

}  // namespace zef::kernels
