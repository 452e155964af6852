// src/regexp/straight.h: the match at one start of a straight pattern,
// without the backtracking matcher.
//
// A straight pattern is a line of single items under one option setting:
// literal bytes and strings, \b and \B, and single literal bytes repeated
// (greedy or lazy). No groups, alternatives, classes or option changes, so
// at one start the matcher's whole search is a few byte tests and, for each
// repeated byte, a run it may give back. The same tests, in the matcher's
// order (a greedy run longest first, a lazy one shortest first), find the
// match the matcher finds there. That holds as long as neither the match
// limit nor the stack can cut one of the matcher's paths short, which the
// caller makes sure of first (boundsMayBeExact, bounds.h).
//
// A multi-pattern set tries its patterns only at the places their leading
// literal occurs; there a pattern like \bwords?\b is answered this way in a
// few dozen instructions instead of a matcher call per token.
//
// Used by the start module (start.cpp). Tested by
// tests/regexp/multi_test.cpp against each pattern's own search.
#pragma once

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// Whether the pattern of `c` is straight (see above); the option bits are
// the pattern's own (c->headerFlags).
bool isStraight(const MatchContext* c);

// The end of the match that starts at exactly `p` (between the subject start
// c->subjectStart and `end`), or null when none does, for a straight pattern.
const Zef8u* straightMatch(const MatchContext* c, const Zef8u* p, const Zef8u* end);

}  // namespace zef::regexp
