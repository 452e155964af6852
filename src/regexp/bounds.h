// src/regexp/bounds.h: where the engine's match lies, found by the automaton
// alone, for the patterns and subjects where that is exact.
//
// The forward automaton is built with the pattern's own priorities (first
// alternative first, greedy or lazy) and its states are ordered lists of
// automaton states from which the threads below a matching one are cut: a
// walk from p then ends where the backtracker's match from the leftmost start
// ends. A walk back from that end over the reversed automaton finds the
// leftmost start. Both equal the engine's answer when
//  - the automaton widened nothing (Nfa::exact),
//  - the pattern belongs to the regular subset (regular_subset.h): the
//    engine's answer at a (token, position) pair depends on that pair alone,
//  - no path of the matcher could nest as deep as the match limit or the
//    stack allows on this subject, so neither cuts a path short.
// Captures come from the matcher run at the found start alone.
//
// Used by the start module (start.cpp). Tested by
// tests/regexp/bounds_test.cpp and the search fuzzer's comparison with the
// bare scan.
#pragma once

#include "regexp/engine.h"
#include "regexp/start.h"
#include "zefch.h"

namespace zef::regexp {

// Whether the automaton's bounds can be the engine's for a search of the
// subject up to `end` from `from` on: the pattern's structure and the
// deepest nesting its paths could take there (the automaton's own
// exactness is known only once it is built).
bool boundsMayBeExact(StartPlan* plan, const Zef8u* from, const Zef8u* end);

// Whether matcher calls nested `depth` deep from here on in the search of
// `c` can be cut short neither by the match limit nor by the stack, with
// `extra` bytes of stack taken besides.
bool nestingFits(const MatchContext* c, std::uint64_t depth, std::uintptr_t extra = 0);

enum BoundsResult : Zef32s {
    kBoundsFound = 0,    // the match from p on is in the context's captures
    kBoundsNone = 1,     // no match from p on
    kBoundsUnknown = 2,  // the automaton cannot tell: search as without it
};

// The first match starting at p or later, as the scan would find it, from
// the plan's exact automaton (plan->bounds).
BoundsResult findBounds(StartPlan* plan, const Zef8u* p);

}  // namespace zef::regexp
