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

// A list is a chain of blocks of kCandidateBlockBytes, which may lie anywhere
// the caller has room (at any 4-byte boundary; they are read bytewise):
//   bytes 0..7    the address of the next block (null after the last)
//   bytes 8..11   the block's first start offset, from the subject start
//   bytes 12..    16-bit steps to the offsets after it, in increasing order:
//                 1..0xFFFE the distance from the offset before, 0xFFFF
//                 followed by the offset itself in the next four bytes (for
//                 a distance that does not fit), 0 after the last one of
//                 the block.
// Starts are mostly close together, so a block holds up to 27 of them.
constexpr Zef32s kCandidateBlockBytes = 64;
constexpr Zef32s kCandidateLinkBytes = 8;
constexpr Zef32s kCandidateSteps = kCandidateLinkBytes + 4;  // where the steps begin
static_assert(sizeof(const Zef8u*) <= kCandidateLinkBytes, "a block's link fits its first bytes");

// A pattern whose alternatives begin with different literals has one list
// per literal; its starts are the union of them.
constexpr Zef32s kCandidateLists = 8;

struct CandidateCursor {
    const Zef8u* block;  // the block being read, null when none is left
    Zef32s next;         // the byte in it where the next offset is read
    Zef32s at;           // the offset read last
    bool ready;          // `at` is not passed yet
};

// The cursor at the start of the list whose first block is `head` (may be null).
inline CandidateCursor candidateCursor(const Zef8u* head) { return {head, kCandidateLinkBytes, -1, false}; }

// The first offset at or after `from` on the list at `c`, or -1; the cursor
// moves up to it (offsets before it are passed for good).
Zef32s nextCandidate(CandidateCursor* c, Zef32s from);

// Writes one list, block after block.
struct CandidateWriter {
    Zef8u* tail;  // the block being filled, null before the first
    Zef32s next;  // the byte in it where the next step goes
    Zef32s at;    // the offset written last
};

// Whether `at` (above every offset written) fits the block being filled.
bool candidateFits(const CandidateWriter* w, Zef32s at);
// Adds `at` to the block being filled; candidateFits must have said yes.
void appendCandidate(CandidateWriter* w, Zef32s at);
// Begins a new block at `block` (kCandidateBlockBytes of room) with `at` as
// its first offset, linked after the block being filled, if any.
void startCandidateBlock(CandidateWriter* w, Zef8u* block, Zef32s at);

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
