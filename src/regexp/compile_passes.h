// src/regexp/compile_passes.h: the three passes of the pattern compiler and
// the scratch memory they share. compiler.cpp runs them in order:
//
//   1. checkStructure (compile_structure.cpp): parentheses balance, nesting
//      and capture limits, the number of capturing groups (needed to tell
//      \12 the back reference from \12 the octal escape);
//   2. writeTokens (compile_tokens.cpp): literal runs, escapes, classes
//      (classes.cpp), groups with their removal and option scopes,
//      quantifiers with their merging;
//   3. finishTokens (compile_finish.cpp): string bytes copied into the object,
//      the last-literal and prefilter hints for the search driver.
//
// No pass recurses on the pattern's nesting or keeps per-depth arrays on the
// C stack: that state lives in CompileScratch, laid over the object's
// groupArea, which is the engine's scratch during a search and free while a
// pattern is compiled. So compiling needs only a small frame whatever the
// pattern (under 1 KiB on x86-64, measured on painted thread stacks; the
// per-depth arrays alone would take 40 KiB), and runs on the smallest
// threads a caller may give it.
//
// Tested by tests/regexp/compiler_test.cpp and the fuzz target
// tests/fuzz/regexp_compile_fuzz.cpp.
#pragma once

#include "regexp/builder.h"
#include "regexp/object.h"
#include "zefch.h"

namespace zef::regexp {

constexpr Zef32s kDepthLimit = 1000;    // nesting that reaches this fails
constexpr Zef32s kGroupLimit = 1000;    // the group counter may not exceed this
constexpr Zef32s kCaptureLimit = 1001;  // capture count (groups + 1) limit of the first pass
constexpr Zef32s kBoundLimit = 65535;   // largest count written in {m,n}

// The bit of an inline option letter (i m s x), or 0.
inline Zef32s optionBit(Zef8u c) {
    switch (c) {
        case 's': return zefRegExpDotAll;
        case 'm': return zefRegExpMultiline;
        case 'i': return zefRegExpIgnoreCase;
        case 'x': return zefRegExpExtended;
        default: return 0;
    }
}

// One open group of a lookbehind body while its length is measured. Every
// word is 32 bits, so the frames need no more than the object's own 4-byte
// alignment; sums saturate at INT32_MAX before they are stored.
struct LookbehindFrame {
    Zef32s total;
    Zef32s width;      // width of the last item, for a repeat after it
    Zef32s reference;  // total of the first alternative
    Zef32s end;        // index of the frame's end (its group's end token)
    Zef32s separated;  // 1 once a bar of this group was passed
};

// Per-depth state of the passes, indexed by nesting depth. Nothing in it is
// read before it is written.
struct CompileScratch {
    Zef32s structureBits[kDepthLimit];  // pass 1: option bits saved when a group opened
    Zef32s savedBits[kDepthLimit];      // pass 2: the same, for the token writer
    Zef32s openAt[kDepthLimit];         // pass 2: opening token of the open group
    LookbehindFrame frames[kDepthLimit];  // pass 2: groups nested in a lookbehind body
};
static_assert(sizeof(CompileScratch) <= sizeof(ZefRegExpState::groupArea),
              "the compiler's per-depth state fits in the groupArea it borrows");

// Begins the scratch's lifetime in the groupArea of `obj` (left as it was:
// nothing in the scratch is read before it is written).
CompileScratch& borrowScratch(ZefRegExpState* obj);

// Pass 1. On success stores the capture count (groups + 1); on failure
// stores the error offset and returns zefStatusRegExpBadGroup or BadClass.
ZefStatus checkStructure(const Builder& b, Zef32s flags, CompileScratch& scratch, Zef32s& captureCount,
                         Zef32s& errorOffset);

// Pass 2. Appends the tokens of the whole pattern to b. On success stores the
// index of the last top-level literal seen (-1 none, -2 after a top-level
// bar) in `candidate`; on failure returns the status with b.errorOffset set.
ZefStatus writeTokens(Builder& b, Zef32s flags, Zef32s captureCount, CompileScratch& scratch,
                      Zef32s& candidate);

// Pass 3. Copies the string bytes behind the tokens and fills the header
// words tokenCount, lastLiteral and prefilter. Fails with kStatusNoRoom (and
// the pattern length as the offset) only if the bytes would not fit, which
// the size rule rules out.
ZefStatus finishTokens(Builder& b, Zef32s candidate, ZefRegExpState* obj, Zef32s& errorOffset);

}  // namespace zef::regexp
