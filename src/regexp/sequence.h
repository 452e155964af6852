// src/regexp/sequence.h: the direct attempt at plain sequences.
//
// A pattern without groups, alternatives, back references or flag changes
// is a sequence of anchors, strings and single items, some repeated. Where
// every greedy repetition is followed by something that cannot begin with a
// character the repeated item takes (`.*` before `$`, `[^"]*` before `"`),
// a shorter run leaves the next token facing one of the run's own
// characters, and it fails there: the longest run is the only path that can
// go on. The attempt at one start then needs no backtracking at all, and a
// loop over the tokens, taking each one with the matcher's own steps
// (engine.h), finds exactly the match the matcher finds, or fails where it
// fails, without a call of the matcher per token.
//
// That is the matcher's answer only where no limit cuts one of its paths
// short: the start plan uses the attempt where the match limit and the
// stack exceed the deepest nesting the matcher could reach (bounds.h), and
// only on subjects long enough for the engine's per-search tables.
//
// Used by the start module (start.cpp) and, for the retry after an empty
// match, by the search driver. Tested by tests/regexp/sequence_test.cpp and
// the search fuzzer's comparison with the bare scan.
#pragma once

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// Whether the pattern of `c` is a plain sequence whose repetitions never
// give anything back (the rules are listed in sequence.cpp).
bool plainSequence(MatchContext* c);

// The attempt at exactly `p` (the subject ends at `end`) for a pattern
// plainSequence accepted, as matchAtStart makes it with `a`: 0 with the
// match in the context's captures, 1 when none starts there. The retry
// after an empty match (rejectEmpty, retryEnd) is judged as the matcher
// judges it; the leading run is noted as the matcher notes it.
int sequenceAt(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a);

}  // namespace zef::regexp
