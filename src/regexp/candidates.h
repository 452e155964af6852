// src/regexp/candidates.h: start positions that a caller of the search driver
// knows beforehand; the start plan (start.h) tries the matcher only there.
//
// A multi-pattern set finds the literal that every match of a pattern begins
// with for all its patterns in one pass over the subject (multi.cpp) and
// hands each pattern's search the places that literal occurs. A match can
// begin nowhere else, so trying the matcher only there finds exactly what
// the scan over every position finds: the same match, the same records, the
// same budget effects (the budget bounds one attempt's nesting, not the
// work of the whole search). When the list ran out of room, the positions
// from `openFrom` on are all open again and the ordinary scan takes over.
//
// Tested through the sets by tests/regexp/multi_test.cpp.
#pragma once

#include "zefch.h"

namespace zef::regexp {

// A list is a chain of blocks of kCandidateBlock 32-bit words: the first two
// hold the address of the next block (copied bytewise, null after the last),
// the others start offsets from the subject start in increasing order, -1
// after the last one. Blocks may lie anywhere the caller has room.
constexpr Zef32s kCandidateBlock = 16;
constexpr Zef32s kCandidateFirst = 2;  // the first word that holds an offset
static_assert(sizeof(const Zef32s*) <= kCandidateFirst * sizeof(Zef32s), "a block's link fits its first words");

// A pattern whose alternatives begin with different literals has one list
// per literal; its starts are the union of them.
constexpr Zef32s kCandidateLists = 8;

struct CandidateCursor {
    const Zef32s* block;  // the block being read, null when none is left
    Zef32s index;         // the next offset's place in it
};

struct StartCandidates {
    Zef32s lists;  // cursors in use, 1 .. kCandidateLists
    CandidateCursor cursor[kCandidateLists];
    Zef32s openFrom;  // every offset from here on may start a match; -1: none does
};

// The first listed start at or after offset `from` (from the subject start)
// on any of the lists, or -1 when none is left; the cursors move up to it.
// A listed start is a position the scan's walk reaches (in UTF-8 format, the
// first byte of a character: any byte but a continuation byte).
Zef32s nextListed(StartCandidates* list, Zef32s from);

}  // namespace zef::regexp
