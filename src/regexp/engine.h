// src/regexp/engine.h: the backtracking matching engine: the position matcher
// that walks the token array of a compiled pattern (tokens.h) from one subject
// position, and the scan that tries it at successive start positions.
//
// The matcher is written in continuation-passing style: the routine of a token
// consumes what the token needs and calls the matcher for the rest of the
// pattern; a failure returns to the caller, which tries its next choice. The
// only storage is the context below (on the driver's stack), the pattern
// object's groupArea and captureArea, and the C stack itself, whose use is
// bounded by the real stack limits of the running thread (stack.h).
//
// Used only by the search driver (search.cpp). Tested through it by
// tests/regexp/engine_test.cpp, groups_test.cpp and search_test.cpp.
#pragma once

#include <cstdint>

#include "regexp/object.h"
#include "regexp/stack.h"
#include "regexp/tokens.h"
#include "zefch.h"

namespace zef::regexp {

// Scan modes chosen by the driver from a leading anchor.
enum ScanMode : Zef32s {
    zefScanAnywhere = 0,
    zefScanLineStarts = 1,
    zefScanStartOnly = 2,
};

// Where the scan may start matches, worked out once per search by prepareScan:
// positions it rules out are passed over without running the matcher, which
// could not match there. Saves work only; never changes a result.
enum StartKind : Zef32s {
    kStartAny = 0,      // nothing known: every position is tried
    kStartByte = 1,     // every match begins with `byte`
    kStartSet = 2,      // every match begins with a byte whose `set` entry is 1
    kStartLiteral = 3,  // every match begins with the literal of token 0
    kStartWord = 4,     // every match begins a word, with a byte of `set`
};

// What the byte before a match start must be, besides the first byte.
enum StartBefore : Zef32s {
    kBeforeAny = 0,
    kBeforeNonWord = 1,  // a non-word byte, or none (the subject start)
    kBeforeWord = 2,     // a word byte
};

// A start set of at most this many bytes is searched for by the any-of-a-set
// search, which compares vectors with each of them.
constexpr Zef32s kStartList = 16;

struct StartFilter {
    Zef32s kind;           // a StartKind
    Zef32s before;         // a StartBefore
    Zef32s fold;           // the literal compares under ASCII folding
    Zef32s literalLength;  // bytes at `literal`
    const Zef8u* literal;
    Zef8u byte;
    Zef32s listLength;  // a small kStartSet: its bytes, else 0
    Zef8u list[kStartList];
    Zef8u set[256];
};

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
    // 1 when the subject is long enough for the per-search tables below (the
    // driver decides); without them the engine works as on short subjects.
    Zef32s tables;
    StartFilter start;  // kStartAny until prepareScan has looked
    Zef32s asciiSetCount;
    AsciiItemSet asciiSets[kAsciiItemSets];
    Zef32s continuationCount;
    ContinuationSet continuations[kContinuationSets];
    // The leading run (prepareRun): a pattern that begins with a repeated
    // item without maximum (runLead 0), or with one item and then such a
    // repetition (runLead 1). Its repetition notes in each attempt where its
    // run of one-byte items began and ended; when the attempt fails, an
    // attempt from inside the run could only try the rest of the pattern at
    // places already tried, so the scan goes on at the run's end.
    Zef32s runToken;  // the repeated item's token, or -1
    Zef32s runLead;
    const Zef8u* runStart;
    const Zef8u* runEnd;  // null unless the run was all one-byte items
};

// Fills `c` from the compiled object `s` for a subject starting at `subject`.
void initContext(MatchContext* c, ZefRegExpState* s, const Zef8u* subject);

// Works out the leading run (MatchContext::runToken) for a scan in
// zefScanAnywhere mode: a few token tests, worth it for any subject.
void prepareRun(MatchContext* c);

// Works out c->start, and the leading run, for a scan in zefScanAnywhere
// mode (c as initContext left it): the bytes every match begins with, from
// the tokens up to the first one that must consume text.
void prepareScan(MatchContext* c);

// The first position from `p` (a character start) up to `last` (below
// `end`) where the start filter c->start (not kStartAny) lets a match
// begin, or null: what the scan in zefScanAnywhere mode tries next.
const Zef8u* nextCandidate(const MatchContext* c, const Zef8u* p, const Zef8u* last, const Zef8u* end);

// The start of the character that contains `q` (q itself when it starts one),
// as a walk by UTF-8 sequences from `from` (a character start) finds it.
const Zef8u* characterStartAt(const Zef8u* from, const Zef8u* q, const Zef8u* end);

// Scan: tries the position matcher at successive start positions from `p` up to
// and including `lastStart` (never beyond the subject end `end`), each with
// every top-level alternative in turn; `firstBar` is the index of the first
// top-level bar, or tokenCount. The matcher always sees the subject up to
// `end`, so anchors and lookarounds are not affected by `lastStart`.
// Returns 0 when a match was found (captures[0] tells where), 1 when none.
int scan(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c,
         ScanMode mode, Zef32s firstBar);

// Whether tokens of `kind` stand for one character (or byte) and may be
// repeated alone: the items whose bytes itemByteSet describes.
bool characterItemKind(Zef32u kind);

// Sets set[b] to 1 for every byte b the single-character item at token `i`
// accepts under `flags`: for b below 128 exactly whether the one-byte
// character b matches; for b from 128 whether a character beginning with b
// may match. Other entries are left as they are.
void itemByteSet(MatchContext* c, Zef32s i, Zef32s flags, Zef8u* set);

// Length of the UTF-8 sequence at `p` (`left` >= 1 bytes remain): 1 for ASCII,
// for an invalid or overlong sequence and for one cut off by the end.
Zef32s utf8Length(const Zef8u* p, Zef32s left);

}  // namespace zef::regexp
