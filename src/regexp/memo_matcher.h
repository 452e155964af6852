// src/regexp/memo_matcher.h: the failure memo of the backtracking matcher,
// for patterns of the regular subset (regular_subset.h).
//
// There, whether the matcher fails when it reaches a token at a subject
// position depends on nothing but the token, the position, the option bits
// and the budget left (the match limit counts nesting, engine.h). More
// budget only adds paths, so a call that failed with budget b fails with any
// budget up to b: the memo keeps, per (token, options, position), the largest
// budget a call failed with, and a later call there with no more budget fails
// at once. A failure whose paths never ran out of budget holds for every
// budget and is kept as such, so attempts from later start positions of the
// same search, which reach the same places with more budget, meet it too.
// Each pair is then explored once wherever the paths reach it with no more
// budget than before: the exponential cases ((a|a)*c, (x+x+)+y) become
// linear, and the results stay exactly the matcher's, since only calls that
// would have failed are cut short.
//
// The memo is a cache of a few hundred entries in caller memory (free group
// records of the object): forgetting an entry costs time, never a result.
// It is switched on only once a search has made many calls per byte, so a
// search that never backtracks much pays one comparison per call; it is set
// up empty when switched on, so nothing the memory held before is read.
// The retry after an empty match judges matches by where its one attempt
// began: its failures are kept apart, under a number of their own (the
// search's own failures hold in it too, since it only refuses more).
// A call that a thread's stack limit cuts short counts as one that ran out
// of budget: which paths the stack cuts depends on the build's frames, and
// the memo keeps such failures for the budgets they were met with.
//
// Used by the position matcher (engine.cpp) and the start plan (start.cpp).
// Tested by tests/regexp/memo_matcher_test.cpp and the search fuzzer.
#pragma once

#include <cstdint>

#include "regexp/tokens.h"
#include "zefch.h"

namespace zef::regexp {

struct MemoEntry {
    Zef32s position;  // offset from the subject start; -1 for an empty entry
    Zef32u key;       // token index and option bits (memoKey)
    Zef32s budget;    // the largest budget a call failed with there
    Zef32u epoch;     // 0 for the search's own attempts, else one retry's
};
static_assert(sizeof(MemoEntry) == 16, "four words an entry");

// Entries come in pairs (two ways); a room holds a power of two of pairs.
constexpr Zef32s kMemoMinBytes = 1024;
constexpr Zef32s kMemoMaxBytes = 8192;
// What the start plan gives it: the last 256 group records, which only a
// pattern of more than 743 groups uses (it then has no memo).
constexpr Zef32s kMemoRoomBytes = 8192;
// Calls per subject byte reached past which the memo is switched on.
constexpr Zef32u kMemoCallsPerByte = 16;
constexpr Zef32u kMemoFirstCheck = 1024;
// Budget stored for a failure that holds whatever the budget.
constexpr Zef32s kMemoAnyBudget = 0x7FFFFFFF;
// Budget of an empty entry: no call asks with less.
constexpr Zef32s kMemoEmpty = -0x7FFFFFFF - 1;

struct MatchMemo {
    MemoEntry* entries;  // null while switched off
    Zef32u shift;        // 32 - log2 of the number of pairs
    Zef8u* room;         // where it may live, null when the search has no memo
    Zef32s roomBytes;
    // The pattern, classified (regular_subset.h) only when the memo is about
    // to be switched on: most searches never get that far.
    const ZefRegExpToken* tokens;
    Zef32s tokenCount;
    // Where the search keeps that classification once someone has asked
    // (a SubsetRule, -1 before), shared with the start plan so that it is
    // worked out at most once per search; null when no one keeps it. Read
    // only while there is room.
    Zef32s* subset;
    const Zef8u* groups;  // the object's groupArea, where the room must lie above the pattern's records
    Zef32u check;        // the call count at which to consider switching it on
    Zef32u limitHits;    // calls refused for want of budget (or stack) in this search
    Zef32u epoch;        // 0, or the number of the retry under way
    Zef32u nextEpoch;
    bool retrying;       // a retry is under way (its number is given once the memo is on)
};

// No memo for the search (what initContext leaves).
void memoNone(MatchMemo* m);

// A memo for a search of the pattern `tokens` (`tokenCount` tokens) over a
// subject of `subjectLength` bytes, in `room` (`bytes`, aligned for 32-bit
// words) inside the object's groupArea at `groups`; false and no memo when
// the room is too small or the subject so long that a repetition without
// maximum could run out of iterations. `subset`, when not null, is where
// the search keeps the pattern's classification (MatchMemo::subset).
bool memoPrepare(MatchMemo* m, const ZefRegExpToken* tokens, Zef32s tokenCount, Zef32s subjectLength,
                 const Zef8u* groups, Zef8u* room, Zef32s bytes, Zef32s* subset = nullptr);

// Reached when the search's call count equals m->check, the matcher being
// at `offset` bytes from the subject start: switches the memo on when the
// calls are many for the bytes reached and the pattern is of the regular
// subset, else sets the next check (or none).
void memoConsider(MatchMemo* m, Zef32u calls, Zef32s offset);

// Switches the memo on now, whatever the calls; false when it has no room,
// the pattern's own group records reach into it, or the pattern is not of
// the regular subset. For tests and fuzzers, which
// want the memo in every search they make.
bool memoSwitchOn(MatchMemo* m);

inline Zef32u memoKey(Zef32s token, Zef32s flags) {
    return (static_cast<Zef32u>(token) << 3) | (static_cast<Zef32u>(flags) & 7u);
}

// Forgets every failure noted so far (the memo stays on when it was).
void memoForget(MatchMemo* m);

// A retry after an empty match begins, and ends: its failures hold for it
// alone (the matcher uses the memo in a retry only under its number).
void memoBeginRetry(MatchMemo* m);
void memoEndRetry(MatchMemo* m);

inline MemoEntry* memoPair(const MatchMemo* m, Zef32s position, Zef32u key) {
    const Zef32u h = (static_cast<Zef32u>(position) * 0x9E3779B1u) ^ (key * 0x85EBCA77u);
    return m->entries + 2 * ((h * 0xC2B2AE3Du) >> m->shift);
}

// Whether a call at (key, position) with `budget` is known to fail. A
// failure known only up to some budget counts as the call running out of
// budget: whatever failed because of it failed for want of budget too.
inline bool memoFailed(MatchMemo* m, Zef32u key, Zef32s position, Zef32s budget) {
    const MemoEntry* e = memoPair(m, position, key);
    for (int w = 0; w < 2; ++w) {
        // A retry refuses more matches than the search's own attempts, so
        // their failures hold in it too.
        if (e[w].position != position || e[w].key != key || (e[w].epoch != m->epoch && e[w].epoch != 0)) continue;
        if (budget > e[w].budget) return false;
        if (e[w].budget != kMemoAnyBudget) ++m->limitHits;
        return true;
    }
    return false;
}

// Notes that a call at (key, position) with `budget` failed; `anyBudget`
// when none of its paths ran out of budget.
inline void memoNote(MatchMemo* m, Zef32u key, Zef32s position, Zef32s budget, bool anyBudget) {
    const Zef32s b = anyBudget ? kMemoAnyBudget : budget;
    MemoEntry* e = memoPair(m, position, key);
    for (int w = 0; w < 2; ++w)
        if (e[w].position == position && e[w].key == key && e[w].epoch == m->epoch) {
            if (b > e[w].budget) e[w].budget = b;
            return;
        }
    e[1] = e[0];  // the newer entry in front, the older one kept behind it
    e[0].position = position;
    e[0].key = key;
    e[0].budget = b;
    e[0].epoch = m->epoch;
}

}  // namespace zef::regexp
