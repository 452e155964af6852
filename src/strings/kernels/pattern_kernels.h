// src/strings/kernels/pattern_kernels.h: the scans of the regular-expression
// layer. Over a subject (src/regexp/start.cpp, engine.cpp): where a literal
// occurs under ASCII folding, where a word begins with one of a set of
// bytes, where a run of ASCII text stops. Over a multi-pattern set's slot
// table (src/regexp/multi.cpp): the lowest entry equal to a key.
//
// SSE2, called directly, except for the caseless literal search: a literal
// under `i` is searched over whole subjects, where the AVX2 tier
// (pattern_avx2.cpp, through the table below and select.h) tests 32 starts a
// step. The other scans stop after a few blocks in the searches that use
// them, which wider vectors do not make worth a second tier. The kernels trust their
// arguments and read nothing outside [p, p + n) (and [lit, lit + k)): a
// vector load is made only while a whole vector remains, the rest goes
// element by element. Each returns the position found, or n when there is
// none.
// Tested by tests/strings/pattern_test.cpp against naive loops (every tier).
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::sse2 {

// The first position i <= n - k where p[i..i+k) equals lit[0..k) with ASCII
// letters folded (only p's bytes are tested for being letters, so a letter
// of lit matches either case and any other byte only itself); n when none.
// 2 <= k.
std::size_t findFolded_8u(const Zef8u* p, std::size_t n, const Zef8u* lit, std::size_t k);

// The first position i < n where a word begins with a byte b whose set[b] is
// nonzero: p[i] is a word byte (ASCII letter, digit, "_") and the byte before
// it is not (before p[0]: `wordBefore` tells whether p[-1] is one, which the
// kernel does not read). n when none. The set must hold word bytes only.
std::size_t wordStart_8u(const Zef8u* p, std::size_t n, bool wordBefore, const Zef8u* set);

// The first position i < n where p[i] equals `stop` or is above 127; n when
// none.
std::size_t stopOrHigh_8u(const Zef8u* p, std::size_t n, Zef8u stop);

// The lowest i < n whose entry of 4 (or 8) bytes at a + 4i (a + 8i) holds
// `key`; n when none. The entries are read as bytes, so an array of any
// element type of that width may be searched (pointers: a null one is 0).
std::size_t lowestEqual_32(const void* a, std::size_t n, Zef32u key);
std::size_t lowestEqual_64(const void* a, std::size_t n, unsigned long long key);

}  // namespace zef::sse2

namespace zef::kernels {

// The caseless literal search by tier; the engine calls gPattern's (select.h).
struct PatternKernels {
    std::size_t (*findFolded_8u)(const Zef8u* p, std::size_t n, const Zef8u* lit, std::size_t k);
};

extern const PatternKernels kSse2Pattern;
extern const PatternKernels kAvx2Pattern;

}  // namespace zef::kernels
