// src/regexp/start_analysis.h: what the tokens of a pattern tell about where
// its matches can start, worked out once per search; the start plan
// (start.h) searches for the positions that pass. Part of the start module,
// which alone decides where the matcher is tried; the matcher uses the same
// walk over tokens for the bytes the rest of a pattern after a repetition
// can begin with (firstBytes).
//
// Everything here only saves work: a position the filter passes over is one
// where the matcher could not match.
//
// Tested by tests/regexp/scan_filter_test.cpp (filtered scans against the
// scan of every position) and the search fuzzer.
#pragma once

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// Scan modes chosen by the start plan from a leading anchor.
enum ScanMode : Zef32s {
    zefScanAnywhere = 0,
    zefScanLineStarts = 1,
    zefScanStartOnly = 2,
};

// Where the scan may start matches: positions it rules out are passed over
// without running the matcher.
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

// The leading run: a pattern that begins with a repeated item without
// maximum (lead 0), or with one item and then such a repetition (lead 1).
// The matcher notes in each attempt where that repetition's run of one-byte
// items began and ended; when the attempt fails, an attempt from inside the
// run could only try the rest of the pattern at places already tried, so
// the scan goes on at the run's end.
struct LeadingRun {
    Zef32s token;  // the repeated item's token, or -1
    Zef32s lead;
};

// What a scan in zefScanAnywhere mode knows beforehand. A scan given none
// tries every position its mode allows.
struct ScanStarts {
    StartFilter filter;  // kind kStartAny when nothing is known
    LeadingRun run;      // token -1 when there is none
};

// The leading run of the pattern (token -1 when there is none): a few token
// tests, worth it for any subject. `topBar` is the index of the first
// top-level bar, or -1 (a caller that walked the tokens already knows it).
// The tests that rule most patterns out are inline: a short search of a
// one-token pattern pays no call for them.
LeadingRun leadingRunWithoutBars(const MatchContext* c);
inline LeadingRun leadingRun(const MatchContext* c, Zef32s topBar) {
    if (c->tokenCount < 2 || topBar >= 0) return {-1, 0};
    return leadingRunWithoutBars(c);
}
inline LeadingRun leadingRun(const MatchContext* c) { return leadingRun(c, nextBar(c, 0, c->tokenCount, 0)); }

// The leading run and the bytes every match begins with, from the tokens up
// to the first one that must consume text (c as initContext left it; its
// flags are borrowed while items are asked for their bytes).
void analyseStarts(MatchContext* c, ScanStarts* out);

// Sets of bytes of which every match of one alternative must consume one
// each (a required item's first bytes, at most kStartList of them): no
// match of the alternative starts after the last byte of any one set in the
// subject. Items are required when they are neither optional nor inside an
// optional group; a group counts with the union of its alternatives'
// smallest sets. Lookarounds consume nothing and add nothing, so a byte a
// lookbehind reads before the start is never taken for one the match
// holds. Back references and conditionals add nothing either. The smallest
// few sets are kept, smallest first: a set whose bytes are everywhere cuts
// nothing, and the next one may.
constexpr Zef32s kRequiredSets = 3;
struct RequiredBytes {
    Zef32s sets;  // 0: nothing known
    Zef32s count[kRequiredSets];
    Zef8u list[kRequiredSets][kStartList];
};

// The required bytes of the alternative in tokens [from, to) under `flags`.
// With `thorough`, items whose bytes take a test per byte value (property
// classes, negated classes) are asked too; a short subject does without.
RequiredBytes requiredBytes(MatchContext* c, Zef32s from, Zef32s to, Zef32s flags, bool thorough);

// Answers of the walk over tokens that gathers the bytes a match, or the
// rest of a pattern, can begin with.
enum FirstResult { kFirstConsumes = 0, kFirstEmpty = 1, kFirstUnknown = -1 };

// Adds to `set` the bytes a match of tokens [from, to) under `flags` can
// begin with. kFirstConsumes when every match of them consumes a byte (the
// set is then complete), kFirstEmpty when they can match empty (what follows
// may begin the match too), kFirstUnknown when the walk gives up (back
// references, conditionals, deep nesting). `edge` tells whether a word
// boundary is asserted before anything could have been consumed.
int firstBytes(MatchContext* c, Zef32s from, Zef32s to, Zef32s flags, Zef8u* set, bool* edge);

}  // namespace zef::regexp
