// src/regexp/multi.h: the slot searches of the multi-pattern sets (multi.cpp),
// reachable by the tests at every length and alignment.
//
// Tested by tests/regexp/multi_test.cpp.
#pragma once

#include "zefch.h"

namespace zef::regexp {

// The lowest i < n with ids[i] == id, or -1.
Zef32s lowestSlotWithId(const Zef32s* ids, Zef32s n, Zef32s id);

// The lowest i < n with patterns[i] null, or -1.
Zef32s lowestFreeSlot(ZefRegExpState* const* patterns, Zef32s n);

// The literal every match of the compiled pattern `s` begins with, as far as
// its tokens show it: after items that consume nothing (anchors, lookarounds,
// option settings), the literal tokens up to the first that may be repeated
// zero times, under one case setting, at most `cap` bytes. False when there is
// none (also for a top-level alternation, a leading ^, \A or \G, and in UTF-8
// format a literal whose first byte continues a character).
bool leadingLiteral(const ZefRegExpState* s, Zef8u* bytes, Zef32s cap, Zef32s* pLength, Zef32s* pFold);

}  // namespace zef::regexp
