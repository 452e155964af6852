// src/regexp/inner_literal.h: a literal in the middle of a pattern, found
// with the substring search, as the start plan's first step on long
// subjects.
//
// A pattern such as `[a-z][a-z0-9+.-]*://[^\s"<>]+` or `[\w.+-]+@[\w-]+\.\w+`
// begins with classes that match almost anywhere in text, so neither the
// start filter nor the automaton can skip much: they read every byte. But
// every match holds "://" or "@", which are rare. Where
//  - the pattern has no top-level alternation,
//  - a top-level literal L (not repeated) follows a prefix of simple items
//    only: literal bytes, classes, class escapes, their repetitions, \b, \B,
//  - and the set P of every byte the prefix can consume (both cases under
//    i; every byte above 127 once any is in it, since a class judges a
//    character by its lead byte and takes its continuation bytes unseen)
//    does not hold L's first byte (both cases under i),
// the search from a position p goes: find the first occurrence i >= p of L;
// none, and no match starts from p on. Walk back from i while the byte
// before is in P (not below p, nor further than the prefix's longest text)
// to s0. A match starting at s < s0 would hold an occurrence j >= i of L at
// the end of its prefix's text: j == i is ruled out by the walk (the prefix
// text [s, i) would be all P), and j > i would put byte i, L[0], inside the
// prefix text, which P does not allow. So the plan's usual machinery is
// asked for the first match starting in [s0, i] only; none, and the search
// goes on from i + 1, where the same holds again.
//
// Where the start filter finds few places (a byte, a literal, a short list,
// word starts), they may lie further apart than L's occurrences: each round
// then begins at the next of them, before which no match starts.
//
// The windows [s0, i] of one search never overlap, so the walks back and
// the matcher's attempts add up to no more than a scan would make. The
// automaton's walks from each s0 may read far past i, though (`a*://[^x]*x`
// on a line of "://"): the bytes they read are counted, and past a few times
// the subject's length the search goes on without this step. So it does
// where the literal turns out to be frequent, and a walk over every byte
// costs less than a step per occurrence.
//
// Used by the start plan (start.cpp). Tested by
// tests/regexp/inner_literal_test.cpp (against the bare scan) and the search
// fuzzer.
#pragma once

#include <cstdint>

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

struct StartPlan;

struct InnerLiteral {
    bool on;                   // the plan's searches take this step
    bool fold;                 // L compares under ASCII folding
    Zef32s token;              // L's token
    Zef32s length;             // L's bytes, at `bytes`
    const Zef8u* bytes;        // the string's, or `single`
    Zef8u single;              // L's byte when it is one character
    Zef32s longest;            // bytes the prefix can consume at most, -1 when unbounded
    std::uint64_t prefix[4];   // P as a bitmap of byte values
    std::uint64_t walked;      // automaton bytes read in the windows so far
    std::uint64_t walkLimit;   // past this, the step is switched off
    Zef32s tries;              // occurrences tried
    const Zef8u* from;         // where this search's first window could begin
};

// Works out the inner literal of the pattern in `c` (as initContext left
// it): true, with `out` filled and switched on, when the pattern is of the
// form above. `c->flags` is borrowed while items are asked for their bytes.
bool planInnerLiteral(MatchContext* c, const Zef8u* from, const Zef8u* end, InnerLiteral* out);

// findFrom (start.h) for a plan whose inner literal is on: the first match
// starting at p or later, exactly as the scan would find it.
int findInner(StartPlan* plan, const Zef8u* p);

}  // namespace zef::regexp
