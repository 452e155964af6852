// src/regexp/straight.h: the match at one start of a straight pattern,
// without the backtracking matcher.
//
// A straight pattern is a line of single items under one option setting:
// literal bytes and strings, \b and \B, classes and class escapes that
// match ASCII bytes only, any of those single-byte items repeated (greedy
// or lazy), and groups without captures or repetition whose alternatives
// are such lines. No captures, top-level alternatives, repeated groups or
// option changes, so at one start the matcher's whole search is a few byte
// tests and, for each repeated item or group, the choices it may go back
// on. The same tests, in the matcher's
// order (a greedy run longest first, a lazy one shortest first), find the
// match the matcher finds there. That holds as long as neither the match
// limit nor the stack can cut one of the matcher's paths short, which the
// caller makes sure of first (boundsMayBeExact, bounds.h). The walk itself
// nests one small frame per repeated item or group on its path, never more
// than the matcher's calls that check allowed room for.
//
// A multi-pattern set tries its patterns only at the places their leading
// literal occurs; there a pattern like \bwords?\b is answered this way in a
// few dozen instructions instead of a matcher call per token.
//
// Used by the start module (start.cpp). Tested by
// tests/regexp/multi_test.cpp against each pattern's own search.
#pragma once

#include <cstdint>

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// The bytes each class item of a straight pattern matches, worked out once
// per search: an ASCII byte b when bit b is set; a byte from 128 on never.
constexpr Zef32s kStraightClasses = 4;
struct StraightClasses {
    Zef32s count;
    Zef32s token[kStraightClasses];
    std::uint64_t bits[kStraightClasses][2];
};

// Whether the pattern of `c` is straight (see above), with at most
// kStraightClasses class items, whose bytes go to `classes`; the option
// bits are the pattern's own (c->headerFlags).
bool isStraight(MatchContext* c, StraightClasses* classes);

// The end of the match that starts at exactly `p` (between the subject start
// c->subjectStart and `end`), or null when none does, for a straight pattern.
const Zef8u* straightMatch(const MatchContext* c, const StraightClasses* classes, const Zef8u* p, const Zef8u* end);

}  // namespace zef::regexp
