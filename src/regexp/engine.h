// src/regexp/engine.h: the backtracking matching engine: the position matcher
// that walks the token array of a compiled pattern (tokens.h) from one subject
// position, and the attempt that tries it there with each top-level alternative.
//
// The matcher is written in continuation-passing style: the routine of a token
// consumes what the token needs and calls the matcher for the rest of the
// pattern; a failure returns to the caller, which tries its next choice. The
// only storage is the context below (on the driver's stack), the pattern
// object's groupArea and captureArea, and the C stack itself, whose use is
// bounded by the real stack limits of the running thread (stack.h).
//
// Where the matcher is tried is the start module's choice (start.h); the
// engine tries one position at a time. Tested through the driver by
// tests/regexp/engine_test.cpp, groups_test.cpp and search_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "regexp/memo_matcher.h"
#include "regexp/object.h"
#include "regexp/stack.h"
#include "regexp/tokens.h"
#include "zefch.h"

namespace zef::regexp {

// Which ASCII bytes one repeated single-character item matches, worked out on
// its first repetition in a search, so that runs of ASCII text are counted
// by a table look-up per byte.
struct AsciiItemSet {
    Zef32s token;  // the item's token index
    Zef32s flags;  // the ignore-case and dot-all bits it was worked out under
    Zef32s stop;   // the one ASCII byte the item does not match, or -1
    Zef32s word;   // 1 when the item matches exactly the ASCII word bytes
    Zef8u in[128];
};
constexpr Zef32s kAsciiItemSets = 4;

// The bytes the rest of the pattern after a repetition can begin with, worked
// out on the repetition's first use in a search: the repetition then tries
// the rest only where the subject byte is one of them.
struct ContinuationSet {
    Zef32s token;     // the first token of the rest
    Zef32s flags;     // the option bits it was worked out under
    Zef32s endToken;  // and the window it runs in
    Zef32s byte;      // the only byte, or -1
    Zef32s known;     // 0: the rest may begin anywhere (or match empty)
    Zef8u in[256];
};
constexpr Zef32s kContinuationSets = 4;

// One step of a single-path walk (single_path.h), worked out from the
// tokens once per search.
enum PathOp : Zef32s {
    kPathItem = 0,  // one character item
    kPathRun,       // a greedy run of an item: a = minimum, b = maximum
    kPathString,    // a = length, bytes at `bytes`
    kPathBackref,   // a = capture number
    kPathAnchor,    // a = the anchor character
    kPathWordEdge,  // \b (a = 1) or \B (a = 0), which reads two bytes only
    kPathOpen,      // a group is entered: a = its capture number, 0 for none
    kPathClose,     // and left
};
struct PathStep {
    Zef32s op;
    Zef32s token;  // the token the step stands for
    Zef32s a;
    Zef32s b;
    // For a run followed by a back reference: its capture number, else -1.
    // The run cannot give back when the item cannot begin with the
    // capture's first byte; the attempt checks that.
    Zef32s guard;
    // A run's or an item's ASCII table or null.
    const AsciiItemSet* set;
    // A string's bytes.
    const Zef8u* bytes;
    // For a run: the group entered just before it and the group left just
    // after it (0 for none), steps of their own folded in.
    Zef32s enter;
    Zef32s leave;
};
constexpr Zef32s kPathSteps = 24;

// One search call's matching state (the fields the matcher and its routines
// share). Capture records are the object's: offset from subjectStart, length.
struct MatchContext {
    Zef32s startToken;   // index of the next token to match
    Zef32s endToken;     // one past the last token of the current window
    Zef32s flags;        // option bits in effect
    Zef32s rejectEmpty;  // 1 while the search retries after an empty match
    Zef32s captureCount;
    Zef32s budget;       // remaining nesting budget (the match limit)
    Zef32s format;
    Zef32s tokenCount;
    Zef32s headerFlags;  // every scan attempt starts from these
    const Zef8u* subjectStart;         // the whole subject as the caller passed it
    // When set, the furthest a match may end: the retry after an empty match
    // wants a match of one character at most, but reads the subject, and
    // judges its assertions, as every other search does. Null: no bound.
    const Zef8u* retryEnd;
    const ZefRegExpState* object;      // for the bytes of string tokens
    const ZefRegExpToken* tokens;
    CaptureRecord* captures;
    ZefRegExpGroupRecord* groups;
    StackBound stack;
    // Calls of the position matcher in this search, for tests that check the
    // work a search takes; wraps around, never read by the engine.
    Zef32u calls;
    // The failure memo (memo_matcher.h): off unless the start plan gave it
    // room, and then switched on only once the calls are many.
    MatchMemo memo;
    // When every start has one path the matcher could take (single_path.h):
    // that path's steps (pathSteps of them, 0 when off) and the nesting the
    // matcher takes along it, which the budget must exceed for the walk to
    // stand in for the matcher.
    Zef32s pathSteps;
    Zef32s pathDepth;
    // 1 when a walk must unset the groups before it starts and when it
    // fails: a reference may read a group the path has not entered yet, or
    // a group is not on the path. Otherwise every group is written before
    // it is read and on every match, so what earlier attempts left in the
    // records is never seen.
    Zef32s pathClears;
    PathStep path[kPathSteps];
    // The step of the path's leading run when nothing before it consumes
    // and its item takes ASCII word bytes only (-1 for none); after a walk
    // that took that run, where it ended (else null): no word begins inside
    // it, which a scan for word starts may skip.
    Zef32s pathWordRun;
    const Zef8u* wordRunEnd;
    // 1 while an attempt runs with a cap on its calls (matchAtStartCapped),
    // 2 once the cap has ended it. Meanwhile memo.check is the nearer of
    // the memo's own check (memoCheck) and the call count that ends the
    // attempt (capAt), so the matcher's calls test one count as always.
    Zef32s capped;
    Zef32u capAt;
    Zef32u memoCheck;
    // 1 when the subject is long enough for the per-search tables below (the
    // driver decides); without them the engine works as on short subjects.
    Zef32s tables;
    // 0 when no repeated item of the pattern is one whose token tells a
    // faster run than asking it about each byte (tokenRunItem): the start
    // plan's walk over the tokens tells, and then spares every run the
    // questions.
    Zef32s tokenRuns;
    Zef32s asciiSetCount;
    AsciiItemSet asciiSets[kAsciiItemSets];
    // Alternatives of groups that no attempt of this search can match (the
    // start plan found none of the bytes they must consume from the first
    // start on): their first tokens, which the group's iteration passes over.
    Zef32s deadCount;
    Zef32s deadStarts[4];
    Zef32s continuationCount;
    ContinuationSet continuations[kContinuationSets];
    // The repeated item whose run the matcher notes (Attempt::runToken, -1
    // for none): where its run of items began in the attempt and where it
    // ended, the end null unless every item was one byte.
    Zef32s runToken;
    const Zef8u* runStart;
    const Zef8u* runEnd;
};

// Subject bytes from which the per-search tables (the ASCII tables of
// repeated items, the bytes the rest of a pattern can begin with, and the
// start plan's filter) pay for themselves: working them out costs about a
// microsecond, as much as a whole search of a short subject.
constexpr std::ptrdiff_t kTablesFrom = 256;

// Fills `c` from the compiled object `s` for a subject starting at `subject`.
// With `tables` the matcher builds its per-search tables where a repetition
// asks for them; without, it works token by token as on short subjects. The
// answers are the same either way.
void initContext(MatchContext* c, ZefRegExpState* s, const Zef8u* subject, bool tables = false);

// The start of the character that contains `q` (q itself when it starts one),
// as a walk by UTF-8 sequences from `from` (a character start) finds it.
const Zef8u* characterStartAt(const Zef8u* from, const Zef8u* q, const Zef8u* end);

// How each start position is tried: the top-level alternatives and the
// repetition whose run the matcher notes (after a failed attempt the
// context's runStart and runEnd tell where that run began and ended).
struct Attempt {
    Zef32s firstBar;   // index of the first top-level bar the scan counts from, or tokenCount
    Zef32s secondBar;  // the bar after the first alternative (the same at every position)
    Zef32s runToken;   // the repetition whose run to note, or -1
    // Bit k: top-level alternative k cannot match at any position tried
    // (the start plan found none of the bytes it must consume), so it is
    // not tried.
    Zef32u dead;
};
Attempt attemptFor(const MatchContext* c, Zef32s firstBar, Zef32s runToken);

// Whether the single-character item `t` may run by its token rather
// than byte by byte, whatever the options (MatchContext::tokenRuns): a
// byte, \C, a class escape, a negated class of one member.
inline bool tokenRunItem(const ZefRegExpToken& t) {
    switch (t.kind) {
        case zefTokAnyByte:
        case zefTokChar:
        case zefTokClassEscape: return true;
        case zefTokClass: return t.arg1 == -1 && t.arg2 == 1;
        default: return false;
    }
}

// The next bar of group `id` (0: the top level) at or after token `from`,
// before `end`; -1 when none.
Zef32s nextBar(const MatchContext* c, Zef32s from, Zef32s end, Zef32s id);

// The position matcher from token `start` at `p`, `left` bytes before the
// subject end, in the window c->endToken: 0 when the rest matched.
int matchTokens(Zef32s start, const Zef8u* p, Zef32s left, MatchContext* c);

// Whether the alternative beginning at token `k` fails at once at `p`
// because it begins with a literal that is not there: the matcher need not
// be called for it.
inline bool literalFails(const MatchContext* c, Zef32s k, const Zef8u* p, Zef32s left) {
    if (k >= c->tokenCount || (c->flags & zefRegExpIgnoreCase)) return false;
    const ZefRegExpToken& t = c->tokens[k];
    if (t.kind == zefTokString) return t.arg2 >= 1 && (left < t.arg2 || p[0] != stringBytes(c->object, t)[0]);
    if (t.kind != zefTokChar) return false;
    if (k + 1 < c->tokenCount && isRepeat(c->tokens[k + 1].kind) && c->tokens[k + 1].arg1 == 0) return false;
    return left == 0 || p[0] != static_cast<Zef8u>(t.arg1);
}

constexpr int kSinglePathUnknown = 2;

// The attempt at `p` of a pattern with one path per start, walked without
// nested calls (c->pathSteps set): 0 for a match, 1 for none, exactly as
// matchAtStart answers; kSinglePathUnknown when the walk cannot tell.
int singlePathAttempt(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a);

// Tries the position matcher at exactly `p` with every top-level alternative
// in turn (the matcher sees the subject up to `end`). Returns 0 when a match
// was found (captures[0] tells where), 1 when none. Inline, so that the scan
// over positions calls the matcher itself, as deep in the stack as before.
//
// kNoPath: the caller knows the search has no single path (c->pathSteps 0),
// and spares each attempt the question.
template <bool kNoPath = false>
inline int matchAtStart(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a) {
    // Only a walk sets wordRunEnd, and without a path it stays null (see
    // planSinglePath).
    if (!kNoPath && c->pathSteps > 0) {
        c->wordRunEnd = nullptr;
        if (c->budget > c->pathDepth) {
            const int r = singlePathAttempt(p, end, c, a);
            if (r != kSinglePathUnknown) return r;
        }
    }
    const Zef32s left = static_cast<Zef32s>(end - p);
    Zef32s start = 0;
    Zef32u dead = a.dead;
    c->flags = c->headerFlags;
    c->runToken = a.runToken;
    c->runEnd = nullptr;
    for (;;) {
        // Every alternative starts with no group set.
        for (Zef32s k = 1; k < c->captureCount; ++k) c->captures[k] = {-1, -1};
        c->captures[0] = {static_cast<Zef32s>(p - c->subjectStart), 0};
        c->endToken = c->tokenCount;
        if ((dead & 1) == 0 && !literalFails(c, start, p, left) && matchTokens(start, p, left, c) == 0) return 0;
        dead >>= 1;
        const Zef32s bar = start == 0 ? a.secondBar
                                      : nextBar(c, start > a.firstBar ? start : a.firstBar, c->tokenCount, 0);
        if (bar < 0) break;
        c->flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    return 1;
}

// matchAtStart with a cap of `calls` calls of the matcher: 0 when a match
// was found, 1 when none, kAttemptGaveUp when the cap ran out first (then
// nothing is known about p, and the context is as before the attempt but
// for its captures and caches). A result found is the attempt's own: the
// cap only ends attempts, it never cuts one path short and lets another
// win. The failure memo serves the attempt as any other; an ended attempt
// leaves it empty, since failures noted while it unwound were the cap's.
constexpr int kAttemptGaveUp = 2;
int matchAtStartCapped(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a, Zef32u calls);

// The token index after the single-character item at `i` (after a class's
// members).
Zef32s itemEnd(const MatchContext* c, Zef32s i);

// Whether tokens of `kind` stand for one character (or byte) and may be
// repeated alone: the items whose bytes itemByteSet describes.
bool characterItemKind(Zef32u kind);

// Sets set[b] to 1 for every byte b the single-character item at token `i`
// accepts under `flags`: for b below 128 exactly whether the one-byte
// character b matches; for b from 128 whether a character beginning with b
// may match. Other entries are left as they are.
void itemByteSet(MatchContext* c, Zef32s i, Zef32s flags, Zef8u* set);

// The ASCII table of the single-character item at `i` under the current
// flags (which ASCII bytes it matches), or null when it has none or the
// context's tables are off or full.
const AsciiItemSet* itemAsciiTable(MatchContext* c, Zef32s i);

// Length of the UTF-8 sequence at `p` (`left` >= 1 bytes remain): 1 for ASCII,
// for an invalid or overlong sequence and for one cut off by the end.
Zef32s utf8Length(const Zef8u* p, Zef32s left);

}  // namespace zef::regexp
