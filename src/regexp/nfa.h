// src/regexp/nfa.h: a byte-level nondeterministic automaton of a compiled
// pattern, built from the token array into memory the caller hands over (the
// unused records of the object's groupArea), forwards or reversed.
//
// The automaton accepts a superset of what the backtracking engine can match
// from a start position, so "the automaton finds no match from p" proves "the
// engine finds no match from p". Constructs that are not regular are widened:
// a back reference is any text, a lookaround is empty (a lookahead that ends
// a top-level alternative is text that must follow), an atomic group is a
// plain group, a conditional is either branch, the match limit is ignored.
// Characters are byte sequences: an ASCII byte is judged exactly by the
// engine's own item test, a character above 127 is widened to "any lead byte
// and its continuation bytes" unless the item never matches one. Counted
// repeats too large for the room are widened to fewer copies and no maximum.
//
// Anchors stay assertions on the bytes around a position (see AssertMask),
// widened where they depend on more than the neighbouring bytes: `$` and `\Z`
// without multiline hold before every line feed.
//
// Used by the lazy automaton (dfa.h) and the start module (start.h). Tested by
// tests/regexp/automaton_test.cpp and the search fuzzer's comparison with the
// bare scan.
#pragma once

#include <cstdint>

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// What one side of a position is: no byte (subject start or end), a line
// feed, a word byte, any other byte. An assertion is a 16-bit mask over the
// pairs (before, after), bit before * 4 + after.
enum ByteSide : Zef32s {
    kSideNone = 0,
    kSideNewline = 1,
    kSideWord = 2,
    kSideOther = 3,
};

ByteSide sideOf(Zef8u b);

enum NfaKind : Zef8u {
    kNfaRange = 0,   // consume one byte in [lo, hi], go to out
    kNfaSet = 1,     // consume one byte of byte set `set`, go to out
    kNfaSplit = 2,   // go to out, then (lower priority) to out1
    kNfaEmpty = 3,   // go to out
    kNfaAssert = 4,  // go to out when the pair of sides is in `mask`
    kNfaMatch = 5,   // the pattern matched
};

constexpr Zef16u kNfaNone = 0xFFFF;

struct NfaState {
    Zef8u kind;
    Zef8u lo;
    Zef8u hi;
    Zef8u pad;
    Zef16u out;
    Zef16u out1;  // kNfaSplit: second choice; kNfaSet: set index; kNfaAssert: mask
};
static_assert(sizeof(NfaState) == 8, "an automaton state is two words");

// One automaton in caller memory: `states` and the 32-byte byte sets `sets`.
struct Nfa {
    NfaState* states;
    Zef32s count;
    Zef32s capacity;
    Zef8u* sets;  // setCount x 32 bytes, a bit per byte value
    Zef32s setCount;
    Zef32s setCapacity;
    Zef16u start;
    // True when nothing was widened: the automaton accepts exactly the texts
    // the engine can match (set by buildNfa, see there).
    bool exact;
};

// The byte sets of the items met so far (itemByteSet is a walk over all byte
// values): a repeat copies its item, and the reversed automaton has the same
// items, so a build looks them up here first. Zero-initialise before the
// first build of a search.
constexpr Zef32s kItemMemo = 8;
struct NfaItemMemo {
    Zef32s count;
    Zef32s next;  // the entry replaced when all are taken
    struct {
        Zef32s token;
        Zef32s flags;
        Zef8u bits[32];
    } entries[kItemMemo];
};

// Builds the automaton of the compiled pattern of `c` (a context initContext
// filled) into `room`, `roomBytes` bytes, forwards or reversed (accepting the
// reversed texts, for walks from a match end back to its start). Counted
// repeats above `widenAbove` copies are widened. Returns the bytes used, or
// -1 when the pattern does not fit or its tokens are not understood (the
// search then runs without an automaton). With `shortestFirst` every
// repetition prefers fewer iterations (the texts accepted are the same), so
// a leftmost-first walk stops at the first end a match from the leftmost
// start can reach (all a start filter needs); otherwise the priorities are
// the pattern's.
//
// out->exact tells whether the build widened nothing, so that with the
// pattern's priorities a leftmost-first walk ends where the engine's match
// ends. Widened are: characters above 127 that an item judges by more than
// "every one" or "none" (a code point, a category, a case folding), except a
// run of an item that takes every such character where what follows the run
// cannot begin inside one; graphemes; `$` and `\Z` without multiline;
// counted repeats above `widenAbove`; a group around one repeated item;
// and every construct that is not regular (see above).
Zef32s buildNfa(MatchContext* c, bool reversed, bool shortestFirst, Zef32s widenAbove, Zef8u* room,
                Zef32s roomBytes, Nfa* out, NfaItemMemo* memo);

// Whether every state's kind, targets and byte set lie within the automaton:
// walking it reads nothing outside its states and sets.
bool nfaSound(const Nfa& n);

// A sum over the states, the byte sets and the start of the automaton, for
// telling a kept one from what else the memory may hold.
std::uint64_t nfaSum(const Nfa& n);

inline bool nfaSetHas(const Nfa& n, Zef32s set, Zef8u b) {
    return (n.sets[set * 32 + (b >> 3)] >> (b & 7)) & 1;
}

inline bool nfaConsumes(const Nfa& n, const NfaState& s, Zef8u b) {
    return s.kind == kNfaRange ? (b >= s.lo && b <= s.hi) : nfaSetHas(n, s.out1, b);
}

}  // namespace zef::regexp
