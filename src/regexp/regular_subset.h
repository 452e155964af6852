// src/regexp/regular_subset.h: which compiled patterns belong to the regular
// subset, where the backtracking engine's answer at a (token, position) pair
// depends on nothing but that pair, the option bits and the budget left.
//
// For those patterns two faster forms give exactly the engine's results: the
// automaton may report match bounds with the engine's own priorities, and the
// memoized matcher (memo_matcher.h) may remember that a pair failed. Every
// rule below keeps out a construct that reads or leaves state the pair does
// not name (captures, the match start, iteration counts, a narrowed count),
// or that the automaton cannot follow exactly. The classifier looks at the
// token structure only: what a given subject adds (its length, say) is the
// caller's to judge.
//
// Used by the search driver, the start module and the memoized matcher.
// Tested by tests/regexp/regular_subset_test.cpp.
#pragma once

#include "regexp/tokens.h"
#include "zefch.h"

namespace zef::regexp {

// Why a pattern is kept out of the regular subset; the first rule the
// pattern breaks, in token order.
enum SubsetRule : Zef32s {
    kSubsetRegular = 0,
    // A back reference reads a capture: the text it wants depends on the path.
    kSubsetBackref,
    // A lookaround runs its body as a window of its own and keeps captures.
    kSubsetLookaround,
    // An atomic group cuts backtracking: its result depends on what its body
    // tried first, not on the pair alone.
    kSubsetAtomic,
    // A conditional reads a capture (or runs an assertion) to choose a branch.
    kSubsetConditional,
    // A repeated group whose body can match empty: an empty iteration ends the
    // repetition, so the group's end depends on where the iteration began.
    kSubsetEmptyBody,
    // A group repeated with a minimum above 1 or a finite maximum above 1: the
    // iterations still required or allowed are state the pair does not name.
    kSubsetCountedGroup,
    // A repeated group around one repeated item: after a failed exit the
    // engine narrows the group's count, so later failures depend on history.
    kSubsetNarrowedCount,
    // An option change inside a repeated group: the next iteration starts
    // with the options the last one left, not those of its first token.
    kSubsetFlagsInRepeat,
    // Tokens whose structure does not add up (a body past the end, a kind
    // the engine does not know): nothing is assumed about them.
    kSubsetMalformed,
};

// The first rule the token array `tokens` (`count` tokens) breaks, or
// kSubsetRegular when the pattern belongs to the regular subset.
SubsetRule regularSubset(const ZefRegExpToken* tokens, Zef32s count);

// The highest group identifier the tokens use (0 for none): the matcher
// writes the groupArea records up to it, the records above are free.
Zef32s highestGroup(const ZefRegExpToken* tokens, Zef32s count);

}  // namespace zef::regexp
