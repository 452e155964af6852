// src/regexp/single_path.h: patterns whose matcher has at most one path to
// a match from any start, so that an attempt can be walked token by token
// without a nested call per token (the walk is in engine.cpp).
//
// A greedy run of one item followed by something that can never begin with
// a character the item accepts (\w+ before \s, [^"]* before ") cannot give
// back usefully: at every shorter count the next character is one the item
// took, so what follows fails there at once. When every repetition of a
// pattern is of that kind and nothing else offers a choice (no alternatives,
// no repeated groups, no lazy counts), the matcher's only path that can
// succeed is the one that takes every run to its end, and its answer is
// that path's. The match limit bounds nesting: the path nests one call per
// token, so where the limit (and the stack) allows that depth, nothing cuts
// the path short and the walk gives what the matcher gives. Where the limit
// is lower the search runs the matcher as always.
//
// A run followed by a back reference is settled per attempt: the capture's
// first byte is what the reference must begin with, and when the item
// cannot begin with it the run cannot give back either; otherwise that
// attempt goes to the matcher.
//
// Used by the start plan (start.cpp), which switches the walk on for a
// search. Tested by tests/regexp/single_path_test.cpp (each rule, and the
// walk against the matcher on patterns next to each rule) and the search
// fuzzer's comparison with the bare scan.
#pragma once

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// Why a pattern is not walked as a single path: the first rule the pattern
// breaks in token order, a run that may give back only once nothing else
// keeps the pattern out.
enum SinglePathRule : Zef32s {
    kSinglePathYes = 0,
    // More steps than the context holds.
    kSinglePathLong,
    // A bar: the matcher tries the next alternative when one fails.
    kSinglePathAlternative,
    // A lookaround, atomic group, conditional, flag group, option change or
    // grapheme: constructs the walk does not follow.
    kSinglePathConstruct,
    // A quantifier on a group: each iteration is a choice.
    kSinglePathRepeatedGroup,
    // A lazy quantifier: every count is a choice.
    kSinglePathLazy,
    // A quantifier on an anchor or a back reference.
    kSinglePathRepeatedAssertion,
    // A greedy run whose continuation may begin with a character the item
    // accepts (and is no back reference): a shorter run may lead elsewhere.
    kSinglePathGivesBack,
    // Tokens whose structure does not add up: nothing is assumed about them.
    kSinglePathMalformed,
};

struct SinglePathShape {
    SinglePathRule rule;
    Zef32s steps;  // steps written
    Zef32s depth;  // calls the matcher nests along the path, the end of the pattern included
};

// The shape of the pattern of `c`, with its steps written to `steps` (room
// for kPathSteps) when it has a single path. Its flags are borrowed while
// items are asked for their bytes; the steps' ASCII tables are the
// context's.
SinglePathShape singlePathShape(MatchContext* c, PathStep* steps);

// Switches the walk on for the search of `c` when the pattern has a single
// path and the budget and the stack allow its depth.
void planSinglePath(MatchContext* c);

}  // namespace zef::regexp
