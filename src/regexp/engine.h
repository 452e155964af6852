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
#include "strings/ascii.h"
#include "zefch.h"

namespace zef::regexp {

// Which ASCII bytes one repeated single-character item matches, worked out on
// its first repetition in a search, so that runs of ASCII text are counted
// by a table look-up per byte.
struct AsciiItemSet {
    Zef32s token;  // the item's token index
    Zef32s flags;  // the ignore-case and dot-all bits it was worked out under
    Zef32s stop;   // the one ASCII byte the item does not match, or -1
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
    // 1 when the subject is long enough for the per-search tables below (the
    // driver decides); without them the engine works as on short subjects.
    Zef32s tables;
    Zef32s asciiSetCount;
    AsciiItemSet asciiSets[kAsciiItemSets];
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
};
Attempt attemptFor(const MatchContext* c, Zef32s firstBar, Zef32s runToken);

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

// Tries the position matcher at exactly `p` with every top-level alternative
// in turn (the matcher sees the subject up to `end`). Returns 0 when a match
// was found (captures[0] tells where), 1 when none. Inline, so that the scan
// over positions calls the matcher itself, as deep in the stack as before.
inline int matchAtStart(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a) {
    const Zef32s left = static_cast<Zef32s>(end - p);
    Zef32s start = 0;
    c->flags = c->headerFlags;
    c->runToken = a.runToken;
    c->runEnd = nullptr;
    for (;;) {
        // Every alternative starts with no group set.
        for (Zef32s k = 1; k < c->captureCount; ++k) c->captures[k] = {-1, -1};
        c->captures[0] = {static_cast<Zef32s>(p - c->subjectStart), 0};
        c->endToken = c->tokenCount;
        if (!literalFails(c, start, p, left) && matchTokens(start, p, left, c) == 0) return 0;
        const Zef32s bar = start == 0 ? a.secondBar
                                      : nextBar(c, start > a.firstBar ? start : a.firstBar, c->tokenCount, 0);
        if (bar < 0) break;
        c->flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    return 1;
}

// The token index after the single-character item at `i` (after a class's
// members).
inline Zef32s itemEnd(const MatchContext* c, Zef32s i) {
    const ZefRegExpToken& t = c->tokens[i];
    return t.kind == zefTokClass ? i + 1 + (t.arg2 > 0 ? t.arg2 : 0) : i + 1;
}

// Whether tokens of `kind` stand for one character (or byte) and may be
// repeated alone: the items whose bytes itemByteSet describes.
bool characterItemKind(Zef32u kind);

// Sets set[b] to 1 for every byte b the single-character item at token `i`
// accepts under `flags`: for b below 128 exactly whether the one-byte
// character b matches; for b from 128 whether a character beginning with b
// may match. Other entries are left as they are.
void itemByteSet(MatchContext* c, Zef32s i, Zef32s flags, Zef8u* set);

// The matcher's own steps, for the start module's direct attempt at plain
// sequences (sequence.h), which must take each token exactly as the matcher
// does. The bytes the item at `i` consumes at `p` (left >= 1), or -1:
Zef32s itemLengthAt(const MatchContext* c, Zef32s i, const Zef8u* p, Zef32s left);
// whether the string token at `i` matches at `p`;
bool stringAt(const MatchContext* c, Zef32s i, const Zef8u* p, Zef32s left);
// whether the anchor `what` (a zefTokAnchor's arg1) holds at `p` (the
// matcher's own test of every anchor);
inline bool anchorAt(Zef32s what, const Zef8u* p, Zef32s left, const MatchContext* c) {
    const bool atStart = p == c->subjectStart;
    const bool multiline = (c->flags & zefRegExpMultiline) != 0;
    switch (what) {
        case '^': return atStart || (multiline && p[-1] == '\n' && left > 0);
        case '$': return left == 0 || (p[0] == '\n' && (left == 1 || multiline));
        case 'A':
        case 'G': return atStart;
        case 'Z': return left == 0 || (left == 1 && p[0] == '\n');
        case 'z': return left == 0;
        case 'b':
        case 'B': {
            const bool before = !atStart && ascii::isWordByte(p[-1]);
            const bool at = left > 0 && ascii::isWordByte(p[0]);
            return (before != at) == (what == 'b');
        }
        case 128: return atStart || p[-1] == '\n';
        default: return false;
    }
}
// and the greedy run of the item at `i` from `p`, at most `most` items (their
// count in *count), noted as the leading run when `i` is c->runToken.
const Zef8u* itemRun(MatchContext* c, Zef32s i, const Zef8u* p, const Zef8u* end, Zef32s most, Zef32s* count);

// Length of the UTF-8 sequence at `p` (`left` >= 1 bytes remain): 1 for ASCII,
// for an invalid or overlong sequence and for one cut off by the end.
Zef32s utf8Length(const Zef8u* p, Zef32s left);

}  // namespace zef::regexp
