// src/strings/kernels/pattern_kernels.h: the byte scans the regular-expression
// engine runs over a subject (src/regexp/start.cpp, engine.cpp):
// where a literal occurs under ASCII folding, where a word begins with one of
// a set of bytes, where a run of ASCII text stops.
//
// SSE2 only: each test is a handful of compares per 16-byte block, which
// wider vectors do not make worth a second tier. The kernels trust their
// arguments and read no byte outside [p, p + n) (and [lit, lit + k)): a
// vector load is made only while a whole vector remains, the rest goes byte
// by byte. Each returns the position found, or n when there is none.
// Tested by tests/strings/pattern_test.cpp against naive loops.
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

}  // namespace zef::sse2
