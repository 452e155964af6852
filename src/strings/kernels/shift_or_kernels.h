// src/strings/kernels/shift_or_kernels.h: the bucketed shift-or filter of the
// multi-literal search (src/regexp/literal_set.cpp) for tens to a few
// hundred short literals, one kernel per tier; select.h picks one.
//
// Each literal goes into one of eight buckets, and only its first (up to)
// kShiftOrSpan bytes are looked at. For each offset k of a start there is a table
// of 128 bytes, indexed by a 7-bit hash of the window the offset sees: at
// offset 0 the byte itself, further on the byte and the one before it,
// ((before << 2) ^ byte) & 127. Bit b of an entry is set when no literal of
// bucket b can show that window there, so a start is ruled out for bucket b
// as soon as one offset says so: the eight look-ups are OR-ed, and a bucket
// bit left clear is a candidate, which the caller compares with its
// bucket's literals. The filter only narrows the places: every tier gives
// what the plain evaluation at every start gives, and every occurrence of a
// literal passes with its bucket's bit.
//
// Why these windows: a pair of neighbouring bytes tells prose apart far
// better than either byte alone (the letters of a bucket's literals cover
// most of the alphabet at every offset), and seven bits of it still let
// through fewer than 2% of the starts for a hundred English words; a
// 128-byte table is one two-table byte permute (vpermi2b) for 64 starts at a
// time, where a wider window would need a gather per start. Under case
// folding the byte before adds nothing to the hash by its case bit (shifted
// out of the seven), and both cases of the byte itself are put in.
//
// Offsets a literal does not reach rule nothing out for its bucket; literals
// of like length share a bucket, so short ones do not open the offsets of
// long ones.
//
// A literal may also ask of the byte before it to be a word byte, or not to
// be one (the subject's start reads as a non-word byte, 0): a literal led by
// a word boundary. The byte before is one more look-up, in a 128-entry table
// for ASCII bytes and one bucket mask for the others (all non-word bytes),
// so most occurrences inside longer words never reach the comparison (in
// prose most occurrences of a short word lie inside longer ones). Literals
// with different asks go into different buckets where the buckets suffice.
//
// The baseline looks the windows up start by start; the AVX-512 VBMI tier,
// 64 starts a vector. Where that tier is missing the caller searches with its
// automaton instead (`vector` below): one look-up per offset and start is no
// faster than one automaton step per byte. No kernel reads outside
// [p, p + n): the last starts run on a copy of the subject's end padded with
// zero bytes; a window that reads padding belongs to a start whose literal
// would not fit, which the comparison rejects.
// Tested by tests/strings/shift_or_test.cpp.
#pragma once

#include <cstdint>

#include "zefch.h"

namespace zef::kernels {

constexpr Zef32s kShiftOrSpan = 8;  // leading bytes of a literal the filter looks at
constexpr Zef32s kShiftOrBuckets = 8;
constexpr Zef32s kShiftOrWindows = 128;         // hashed window values per offset
constexpr Zef32s kShiftOrMostLiterals = 1024;  // the most assignShiftOrBuckets sorts

// What a literal asks of the byte before it.
enum ShiftOrBefore : Zef8u { kShiftOrBeforeAny = 0, kShiftOrBeforeNonWord = 1, kShiftOrBeforeWord = 2 };

struct ShiftOrTables {
    alignas(64) Zef8u ruled[kShiftOrSpan][kShiftOrWindows];  // buckets ruled out, by offset and window
    alignas(64) Zef8u before[kShiftOrWindows];           // and by the ASCII byte before the start
    Zef8u beforeHigh;                                // by a byte before from 0x80 on
    Zef32s shortest;  // the shortest literal: later starts are not reported
};

// The window of offset k >= 1, from the byte before and the byte itself.
inline Zef32u shiftOrWindow(Zef8u before, Zef8u byte) {
    return ((static_cast<Zef32u>(before) << 2) ^ byte) & (kShiftOrWindows - 1);
}

// The buckets ruled out at the start q (q[-1 .. kShiftOrSpan - 1] readable).
inline Zef32u shiftOrRuledAt(const ShiftOrTables* t, const Zef8u* q) {
    Zef32u r = q[-1] < 0x80 ? t->before[q[-1]] : t->beforeHigh;
    r |= t->ruled[0][q[0] & (kShiftOrWindows - 1)];
    for (Zef32s k = 1; k < kShiftOrSpan; ++k) r |= t->ruled[k][shiftOrWindow(q[k - 1], q[k])];
    return r;
}

// One start that some bucket did not rule out, and those buckets' bits.
struct ShiftOrHit {
    Zef32s at;
    Zef32u buckets;
};

// Starts from .. n - shortest, in increasing order (p[from - 1] is read as
// the byte before when from > 0): writes at most `cap`
// (>= 1) hits to `out` and returns their number. *pNext receives the start
// to go on from when the batch filled up (every start before it looked at),
// n when all were.
using ShiftOrScan = Zef32s (*)(const ShiftOrTables* t, const Zef8u* p, Zef32s n, Zef32s from, ShiftOrHit* out, Zef32s cap,
                           Zef32s* pNext);

// Sorts literals k < n (1 <= n <= kShiftOrMostLiterals, lengths >= 1, before[k]
// an ShiftOrBefore) into buckets by what they ask of the byte before and by
// length: a bucket's shortest literal decides how many offsets it can rule
// out, and the more literals share a bucket the more windows each offset
// admits, so the runs of the literals in that order are cut where the
// expected candidates (and their comparisons) come out fewest.
void assignShiftOrBuckets(const Zef32s* length, const Zef8u* before, Zef32s n, Zef8u* bucket);

// Fills t from literals k < n (each of length >= 1, in bucket bucket[k] <
// kShiftOrBuckets; fold[k]: ASCII letters match in either case; before[k]: an
// ShiftOrBefore).
void buildShiftOrTables(const Zef8u* const* bytes, const Zef32s* length, const Zef8u* fold, const Zef8u* before,
                    const Zef8u* bucket, Zef32s n, ShiftOrTables* t);

struct ShiftOrKernels {
    ShiftOrScan scan;
    bool vector;  // faster than the automaton's pass: worth choosing
};

extern const ShiftOrKernels kSse2ShiftOr;
extern const ShiftOrKernels kAvx512VbmiShiftOr;

}  // namespace zef::kernels

#define ZEF_SHIFT_OR_KERNEL                                                                                          \
    Zef32s shiftOrScan(const kernels::ShiftOrTables* t, const Zef8u* p, Zef32s n, Zef32s from, kernels::ShiftOrHit* out, \
                   Zef32s cap, Zef32s* pNext);
namespace zef::sse2 {
ZEF_SHIFT_OR_KERNEL
}
namespace zef::avx512vbmi {
ZEF_SHIFT_OR_KERNEL
}
#undef ZEF_SHIFT_OR_KERNEL
