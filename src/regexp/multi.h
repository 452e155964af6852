// src/regexp/multi.h: the slot searches of the multi-pattern sets (multi.cpp),
// reachable by the tests at every length and alignment.
//
// Tested by tests/regexp/multi_test.cpp.
#pragma once

#include "regexp/engine.h"
#include "zefch.h"

namespace zef::regexp {

// The lowest i < n with ids[i] == id, or -1.
Zef32s lowestSlotWithId(const Zef32s* ids, Zef32s n, Zef32s id);

// The lowest i < n with patterns[i] null, or -1.
Zef32s lowestFreeSlot(ZefRegExpState* const* patterns, Zef32s n);

// A literal that every match of a pattern, or of one of its top-level
// alternatives, begins with: its first bytes (at most kLeadingLiteralBytes),
// whether ASCII letters match it in either case, and what a word boundary
// (or non-boundary) assertion just before it asks of the byte before it.
constexpr Zef32s kLeadingLiteralBytes = 16;
constexpr Zef32s kLeadingLiteralsMax = 8;
struct LeadingLiteral {
    Zef8u bytes[kLeadingLiteralBytes];
    Zef32s length;
    Zef32s fold;
    Zef32s before;  // a StartBefore (start_analysis.h)
};

// The literals that begin every match of the compiled pattern `s`, as far as
// its tokens show them, one per path: per top-level alternative, per
// alternative of a group taken exactly once that leads (the last one reading
// on after the group), and per character of a small class of plain ASCII
// characters without case folding. Along a path: after items that consume
// nothing (anchors, lookarounds, option settings), the literal tokens up to
// the first that may be repeated zero times, under one case setting, reading
// on through groups taken exactly once that have no alternatives. The first
// \b or \B among the leading items (not repeated) sets `before`.
// Writes at most `max` to `out` and returns their number, or 0 when some
// path has none or there are more than `max` (also for a pattern led by ^,
// \A or \G without a top-level alternation, whose scan is cheap already,
// and in UTF-8 format for a literal whose first byte continues a character).
Zef32s leadingLiterals(const ZefRegExpState* s, LeadingLiteral* out, Zef32s max);

}  // namespace zef::regexp
