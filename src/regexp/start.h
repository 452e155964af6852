// src/regexp/start.h: where the search driver lets the matcher try a match.
// Every start-position decision of a search is made here: the literal hints
// the compiler left (the literal every match ends with bounds the last start,
// a leading literal moves the first one), the scan mode of a leading anchor,
// the engine's own start filter, and the automaton (nfa.h, dfa.h), which
// proves where no match can start at all.
//
// The automaton walks forwards to the end of the leftmost match its widened
// pattern admits and backwards from there to that match's start, the
// leftmost position where the engine could match; the matcher is tried there
// and nowhere before. A pattern that cannot match costs one linear walk, and
// patterns whose backtracking can blow up (nested or overlapping repetition)
// never try the matcher at a position the automaton rules out: nested
// repetition at any subject length, overlapping repetition on long ones. The matcher
// stays the definition of every result: the automaton only skips positions
// where it would fail. A pattern that ends with a lookahead takes the
// automaton too on long subjects, which reads that lookahead as text that
// must follow.
//
// Where the automaton is exact (bounds.h), it gives the match bounds alone,
// and the matcher runs only for the groups, at the one start it found.
//
// On long subjects, a rare literal in the middle of the pattern that every
// match holds, after a prefix of simple items that cannot consume its first
// byte, is searched for first (inner_literal.h): only the few places before
// each occurrence that the prefix could cover are left to the rest of the
// plan, which otherwise would walk every byte.
//
// A pattern that is a single string without groups matches exactly where the
// start filter's substring search finds that string: the plan then writes the
// match itself, so a search with many matches costs one substring-search step
// per match. The matcher still runs wherever the filter lands on a place the
// string may not begin (inside a UTF-8 character).
//
// The automaton lives in the records of the object's groupArea above the
// pattern's highest group identifier; its forward and reversed forms and
// the states their walks built are kept there across searches of the same
// object, each checked before a search first uses it (dfa.h), so that a
// short search pays for the few states it meets, not for a build. Short
// subjects take the automaton's bounds once the matcher has been dear on
// most of the object's recent short subjects (a hint kept in the object's
// group record 0, which the matcher never uses; it picks between two ways
// to the same result). When the room is too small, or its cache thrashes,
// the search runs as without it.
//
// Candidates from outside: a multi-pattern set that found, in one shared
// literal pass, the only places a pattern's match can begin hands them to
// the driver (candidates.h); the plan then tries the matcher only there,
// wherever the scan would try every position, and a straight pattern
// (straight.h) is matched there without the matcher. The literal analysis such a
// caller needs is requiredLiteral below; the bytes a match can begin with
// are what analyseStarts (start_analysis.h) works out.
//
// The engine (engine.h) tries one position at a time; the walk from one
// candidate to the next (the filter, the leading run, line starts, the
// automaton, a set's list) is all here, with its state in the plan.
//
// Used by the search driver (search.cpp). Tested by
// tests/regexp/automaton_test.cpp, bounds_test.cpp, scan_filter_test.cpp and
// the search fuzzer.
#pragma once

#include "regexp/candidates.h"
#include "regexp/dfa.h"
#include "regexp/engine.h"
#include "regexp/inner_literal.h"
#include "regexp/nfa.h"
#include "regexp/regular_subset.h"
#include "regexp/start_analysis.h"
#include "regexp/straight.h"
#include "zefch.h"

namespace zef::regexp {

// The automata of one search and their walks' state, kept at the start of
// the free group records (not on the stack: searches may run on small
// thread stacks).
// The reversed automaton is built only when a forward walk first finds a
// match: a search that finds nothing never needs it.
struct Automaton {
    Nfa forward;
    Nfa reversed;
    Dfa ahead;
    Dfa back;
    bool reversedBuilt;
    Zef32s widen;              // the forward build's widening, for the reversed one
    Zef8u* reversedRoom;       // as many bytes as the forward automaton took
    void* kept;                // the record that keeps both across searches
    Zef8u* backCache;          // the backward walk's cache (the build's room first)
    Zef32s backCacheBytes;
    const Zef8u* classOf;
    const Zef8u* classSide;
    Zef32s classes;
    Zef8u* scratch;
    NfaItemMemo memo;
};

// One search's start plan, on the driver's stack.
struct StartPlan {
    MatchContext* c;
    ScanStarts starts;  // what the scan knows beforehand (zefScanAnywhere only)
    ScanMode mode;
    Zef32s firstBar;     // index of the first top-level bar, for the scan
    Attempt attempt;     // how the scan tries each position (noting the leading run)
    Attempt single;      // how one position alone is tried (no run to note)
    const Zef8u* first;  // the first position worth trying
    const Zef8u* lastStart;  // the last, or null when no match is possible
    const Zef8u* end;
    StartCandidates* candidates;  // null, or the only starts (zefScanAnywhere only)
    Automaton* automaton;  // null, or built and not given up
    Zef32s attempts;  // scans started by findFrom (one position each with the automaton)
    // The automaton is exact here and gives the match bounds alone
    // (bounds.h); off again once it cannot tell.
    bool bounds;
    // The automaton is also wanted as a start filter, where it cannot tell.
    bool startWalk;
    // After a forward walk found a match, the matcher is tried at once where
    // the walk began, with a cap on its calls, before the walk back: most
    // often the match begins there. Off once the cap ran out.
    bool tryFirst;
    // The pattern is one string and the start filter finds exactly its
    // occurrences: a match is the occurrence itself, no matcher run.
    bool literalAlone;
    // The pattern's regular-subset rule (regular_subset.h), or -1 while no
    // one has asked: worked out at most once per search (planSubset).
    Zef32s subset;
    // Where this object keeps its short-subject hint (null: nowhere), and
    // whether this search's matcher work is to be noted there.
    Zef32u* hint;
    Zef32u hintScore;  // the score the hint held when the search began
    bool measure;
    // The candidates' pattern is straight (straight.h): its match at each
    // candidate is found without the matcher.
    bool straight;
    StraightClasses straightClasses;
    // Top-level alternatives that cannot match from the first start on, by
    // the bytes they must consume (Attempt::dead).
    Zef32u dead;
    // A literal inside the pattern that every match holds, found first on
    // long subjects (inner_literal.h); off when there is none.
    InnerLiteral inner;
    // A short subject of a pattern that could blow up: the matcher is tried
    // first, with this many calls left for the whole search, and the
    // automaton is built only once they ran out (tryFirst's idea, before
    // any walk: most such searches that match end within a call a byte).
    bool shortTry;
    Zef32u shortCalls;
};

// Notes at the end of a search how much work the matcher took (the plan's
// hint for the next short subject).
void notePlanWork(StartPlan* plan, Zef32s subjectLength);
// Inline: most searches have nothing to note, and pay one test for it.
inline void finishPlan(StartPlan* plan, Zef32s subjectLength) {
    if (plan->measure) notePlanWork(plan, subjectLength);
}

// The pattern's regular-subset rule, worked out on the first question.
SubsetRule planSubset(StartPlan* plan);

// Plans the search of [c->subjectStart, end) for the object `s` (c as
// initContext left it, for that subject). `candidates` may be null.
void planStarts(StartPlan* plan, MatchContext* c, const ZefRegExpState* s, const Zef8u* end,
                StartCandidates* candidates);

// Gives the search of `c` (a subject of `subjectLength` bytes) its failure
// memo in the last free group records, switched off until the calls are
// many (memo_matcher.h). planStarts does this; the automaton then keeps out
// of those records when the pattern can use the memo.
// `subset`, when not null, is where the search keeps the pattern's
// regular-subset rule (StartPlan::subset), which the memo then shares.
void prepareMemo(MatchContext* c, Zef32s subjectLength, Zef32s* subset = nullptr);

// Builds the automaton for the plan whatever planStarts chose (the search
// then uses it); false when the room or the tokens do not allow it. With
// `priorities` the forward automaton keeps the pattern's own (see
// buildNfa), as match bounds need; without, it prefers the shortest.
bool buildAutomaton(StartPlan* plan, bool priorities = false);

// Builds the plan's reversed automaton when it is not built yet; false
// when it does not fit (the plan then has no automaton).
bool buildReversed(StartPlan* plan);

// The scan: tries the matcher at successive start positions from `p` up to
// and including `lastStart` (never beyond the subject end `end`), each with
// every top-level alternative in turn; `firstBar` is the index of the first
// top-level bar, or tokenCount. The matcher always sees the subject up to
// `end`, so anchors and lookarounds are not affected by `lastStart`. With
// `starts` (zefScanAnywhere mode), positions the filter rules out and the
// inside of a failed leading run are passed over; without, every position
// the mode allows is tried (the bare scan that tests compare with).
// Returns 0 when a match was found (captures[0] tells where), 1 when none.
int scan(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c, ScanMode mode,
         Zef32s firstBar, const ScanStarts* starts = nullptr);

// The first position from `p` (a character start) up to `last` (below the
// subject end) where the plan's start filter (not kStartAny) lets a match
// begin, or null: what the scan in zefScanAnywhere mode tries next.
const Zef8u* nextFilteredStart(const StartPlan* plan, const Zef8u* p, const Zef8u* last);

// Finds the first match starting at p or later (up to the plan's last
// start) exactly as the scan would from p: returns 0 with the match in the
// context's captures, or 1 when there is none.
int findFrom(StartPlan* plan, const Zef8u* p);

// How much work the backtracking matcher may take per start position.
enum BacktrackRisk : Zef32s {
    kRiskLinear = 0,       // at most one repetition: linear in what it reads
    kRiskPolynomial = 1,   // repetitions one after another, which may overlap
    kRiskExponential = 2,  // a repeated group whose body holds a repetition,
                           // alternatives or a back reference
};
// Top-level alternatives whose bit is set in `dead` are left out.
BacktrackRisk backtrackRisk(const MatchContext* c, Zef32u dead = 0);

// What every plan asks of the tokens, found in one walk over them.
struct TokenFacts {
    Zef32s topBar;       // the first top-level bar, or -1
    BacktrackRisk risk;  // backtrackRisk
    bool tokenRuns;      // MatchContext::tokenRuns
};
TokenFacts tokenFacts(const MatchContext* c);

// Whether the pattern's last item is a lookahead at the top level.
bool endsWithLookahead(const MatchContext* c);

// A literal every match contains: the longest literal token of the top
// level (outside groups, not under a quantifier of minimum 0), with the
// ASCII folding in effect for it. length 0 when there is none (a top-level
// bar, or no such token).
struct RequiredLiteral {
    const Zef8u* bytes;
    Zef32s length;
    bool fold;
};
RequiredLiteral requiredLiteral(const ZefRegExpState* s);

}  // namespace zef::regexp
