// src/regexp/dfa.h: a lazy deterministic automaton over an Nfa (nfa.h): its
// states are built on demand, one per set of automaton states and byte side
// met while walking a subject, and kept in a bounded cache inside memory the
// caller hands over (the unused records of the object's groupArea). When the
// cache is full it is flushed and the walk goes on; when it is flushed again
// and again with little progress in between, the automaton gives up and the
// caller searches without it.
//
// Two walks:
//  - forwards, leftmost first: every position from the start on may begin a
//    match; the walk reports the end of the match that the highest-priority
//    path from the leftmost possible start reaches (the states keep their
//    automaton states in priority order and drop those after a match);
//  - backwards from a match end over the reversed automaton: the lowest
//    position a match ending there can start at.
//
// Transitions go by byte class: bytes that no state and no assertion tells
// apart share one class.
//
// The cache may be kept for the next search over the same automaton: its
// states depend on nothing but the automaton, its classes and the byte read.
// A kept cache carries a record in front of it (the caller's identity of the
// automaton, the cache's geometry, its fill), and every state a check of its
// own, brought up to date with every word a walk writes. dfaInit takes the
// cache up only when that record fits; a walk then steps into a kept state
// only once it lies whole within the cache and passes its check, and gives
// up on a cache where one does not. So a result never depends on what the
// memory held before, only on the automaton.
//
// Used by the start module (start.h). Tested by tests/regexp/automaton_test.cpp.
#pragma once

#include <cstdint>

#include "regexp/nfa.h"
#include "zefch.h"

namespace zef::regexp {

// Result of a walk.
enum DfaResult : Zef32s {
    kDfaNone = 0,    // no match
    kDfaFound = 1,   // a match, where the walk says
    kDfaGaveUp = 2,  // the cache thrashed: the walk's answer is unknown
};

struct Dfa {
    const Nfa* nfa;
    const Zef8u* classOf;  // 256 entries, shared by both directions
    const Zef8u* classSide;
    Zef32s classCount;
    bool leftmostFirst;
    // Scratch for one closure, nfa->count + 2 entries each (the stack three
    // times that), which the two walks of a search may share: the marks
    // carry the number of the closure that set them, counted in the scratch.
    Zef32u* generation;
    Zef16u* marks;
    Zef16u* stack;
    Zef16u* list;
    Zef16u* kernel;
    // The cache: an open-addressing table of state offsets, then the states,
    // behind the record that keeps them (see above) and a bitmap of the
    // states this search has tested or made.
    void* keptHead;
    Zef32u* usableBits;
    std::uint64_t sumSeed;  // where every state's check starts, for this automaton and cache
    Zef32s* table;
    Zef32s tableMask;
    Zef8u* heap;
    Zef32s heapBytes;
    Zef32s heapUsed;
    Zef32s stateCount;
    Zef32s flushes;
    Zef32s poorFlushes;  // flushes soon after the one before
    Zef32s stepsSinceFlush;
    // Bytes both kinds of walk have read since dfaInit, whatever the
    // flushes: what a caller that starts many walks holds against the
    // subject's length to keep its search linear.
    std::uint64_t walked;
    bool gaveUp;
    bool resumed;  // dfaInit found the cache kept from an earlier search
    // Every state in the cache passed (dfaCheckAll): the walks step without
    // testing each target, which a long walk saves at every byte.
    bool allUsable;
    // An automaton kept from an earlier search is checked (nfaSound, nfaSum)
    // only when a walk first reads it: a short search that meets only kept
    // states never does. When it fails, *nfaKeptMagic is cleared.
    bool nfaChecked;
    std::uint64_t nfaSum;
    Zef32u* nfaKeptMagic;
};

// The byte classes of up to two automata (b may be null): bytes that every
// state and every assertion treats alike. Writes classOf[256] and
// classSide[256]; returns the number of classes.
Zef32s dfaClasses(const Nfa* a, const Nfa* b, Zef8u* classOf, Zef8u* classSide);

// Scratch bytes a Dfa over `nfa` needs besides its cache.
Zef32s dfaScratchBytes(const Nfa* nfa);

// Sets up `d` over `nfa` with scratch at `scratch` (dfaScratchBytes; two
// automata of the same size may share it) and a
// cache of `cacheBytes` at `cache` (4-byte aligned). With `keep` the states a
// search left there are taken up again when the cache's record names
// `identity` (the caller's for this automaton and its classes) and the check
// passes; otherwise the cache starts empty. Returns false when the cache is
// too small to be of use.
bool dfaInit(Dfa* d, const Nfa* nfa, const Zef8u* classOf, const Zef8u* classSide, Zef32s classCount,
             bool leftmostFirst, Zef8u* scratch, Zef8u* cache, Zef32s cacheBytes, Zef32u identity = 0,
             bool keep = false);

// Tests every state of a kept cache at once (an empty cache when one fails),
// so that the walks no longer test each state they step into: for a long
// subject, whose walks meet most states anyway.
void dfaCheckAll(Dfa* d);

// The automaton of `d` is one kept from an earlier search, with the sum
// `sum` (nfaSum) when it was built: check it before it is first read, and
// clear *keptMagic when it fails.
void dfaCheckNfaLater(Dfa* d, std::uint64_t sum, Zef32u* keptMagic);

// Forward walk from `p` (subject from `subjectStart` to `end`), matches
// starting at any position from `p` up to `lastStart` (p <= lastStart <= end).
// kDfaFound: *matchEnd is the end of the leftmost-first match.
DfaResult dfaForward(Dfa* d, const Zef8u* subjectStart, const Zef8u* p, const Zef8u* lastStart,
                     const Zef8u* end, const Zef8u** matchEnd);

// Backward walk over a reversed automaton from `from` down to `low`: the
// lowest position s >= low such that a match can run from s to `from`.
DfaResult dfaReverse(Dfa* d, const Zef8u* subjectStart, const Zef8u* low, const Zef8u* from,
                     const Zef8u* end, const Zef8u** matchStart);

}  // namespace zef::regexp
