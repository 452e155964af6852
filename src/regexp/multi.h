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

}  // namespace zef::regexp
