// src/regexp/literal_set.h: searching a subject for many short literals in
// one pass, for the multi-pattern sets (multi.cpp).
//
// Up to kNibbleLiterals literals go into a vector nibble filter over the first
// bytes of every window (strings/kernels/nibble_kernels.h) whose candidates
// are checked against the literals of their buckets (the tables and buckets
// of the few-literal search, strings/kernels/fewlit_kernels.h); up to
// kShiftOrLiterals, where the processor has its vector kernel, into a bucketed
// shift-or filter over hashed pairs of bytes at each of the literals' first
// eight offsets (strings/kernels/shift_or_kernels.h), whose candidates are
// checked against their buckets' literals, each by one masked 8-byte
// compare; more literals go into an
// Aho-Corasick automaton with one row of 16-bit transitions per state and
// byte classes, built per call in memory the caller lends (no allocation).
// The automaton reads the subject folded to ASCII upper case, so one path
// serves a literal in both case settings; literals that keep case are
// compared exactly when the automaton reports them.
//
// Every occurrence of every literal is reported (also overlapping ones)
// where the byte before it is what the literal asks, as (start, literal
// index); the shift-or filter already rules the others out with its tables. The filter reports them in the order of their
// starts, the automaton in the order of their ends; either way the
// occurrences of one literal come in increasing order. A scan is resumable:
// it fills the caller's hit array and says where to go on.
//
// Tested by tests/regexp/literal_set_test.cpp against a naive search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "strings/kernels/fewlit_kernels.h"
#include "zefch.h"

namespace zef::regexp {

struct ShiftOrRoom;  // the shift-or filter's tables (literal_set.cpp)

struct SetLiteral {
    const Zef8u* bytes;
    Zef32s length;  // >= 1
    Zef32s fold;    // 1: ASCII letters match in either case, as the engine folds them
    // What the byte before an occurrence must be (a StartBefore: any, a
    // non-word byte or the subject's start, a word byte); occurrences where
    // it is not are not reported.
    Zef32s before;
};

struct LiteralHit {
    Zef32s at;       // subject position of the occurrence's first byte
    Zef32s literal;  // index into the literals the set was built from
};

// Up to this many literals the nibble filter is used, then the shift-or
// filter up to kShiftOrLiterals (where its kernel is a vector one), beyond it
// the automaton.
constexpr Zef32s kNibbleLiterals = zef::kernels::kFewLiteralsMax;
constexpr Zef32s kShiftOrLiterals = 256;
// Literals in one set: indices and automaton states are 16-bit.
constexpr Zef32s kSetLiteralsMax = 4096;

enum LiteralSetKind : Zef32s { zefLiteralNibbles = 0, zefLiteralAutomaton = 1, zefLiteralShiftOr = 2 };

struct LiteralSet {
    const SetLiteral* literals;  // the caller's array; it must outlive the set
    Zef32s count;
    Zef32s kind;
    Zef32s maxPerPosition;  // the most hits one subject position can give
    // Nibble filter: the few-literal search's tables and buckets.
    zef::kernels::FewLiterals few;
    // Shift-or filter: its tables and buckets, in the lent memory.
    const ShiftOrRoom* shiftOr;
    // Automaton, in the lent memory. States are numbered so that those with
    // literals to report come last; a transition holds the row offset
    // (state x classes) of its target.
    Zef32s classes;
    Zef32s states;
    Zef32s longest;          // the longest literal
    Zef32s reportFrom;       // row offsets from here on have literals to report
    const Zef16u* delta;     // states x classes
    const Zef16u* own;       // per state: first literal ending exactly there, or 0xFFFF
    const Zef16u* suffix;    // nearest proper suffix state with literals, or 0xFFFF
    const Zef16u* sameEnd;   // per literal: next literal ending at the same state, or 0xFFFF
    Zef8u classOf[256];
};

// Where a scan goes on: the next subject position and the automaton's state
// (its row offset).
struct LiteralCursor {
    Zef32s at;
    Zef32s state;
};

// Whether the byte before src + at is what `before` (a StartBefore) asks:
// the subject's start counts as a non-word byte.
bool beforeAllows(Zef32s before, const Zef8u* src, Zef32s at);

// Memory the automaton needs for literals of `totalBytes` bytes in all with
// `classes` byte classes (distinct upper-cased bytes + 1), at most; SIZE_MAX
// when states x classes would not fit the 16-bit row offsets.
std::size_t automatonRoom(Zef32s count, Zef32s totalBytes, Zef32s classes);

// The memory the shift-or filter needs (for up to kShiftOrLiterals literals).
constexpr std::size_t kShiftOrRoom = 24 * 1024;

// The memory buildLiteralSet needs for lits[0..n): 0 for the nibble filter.
std::size_t literalSetRoom(const SetLiteral* lits, Zef32s n);

// Builds the set of lits[0..n) (1 <= n <= kSetLiteralsMax). The automaton is
// laid out in room[0..roomBytes); returns false, with nothing usable, when
// it does not fit.
bool buildLiteralSet(const SetLiteral* lits, Zef32s n, void* room, std::size_t roomBytes, LiteralSet* set);

// Reports occurrences in src[0..len) from the cursor on into out[0..cap)
// (cap >= set->maxPerPosition) and returns how many; the cursor moves on.
// The scan is done when the cursor's position reaches len.
Zef32s scanLiteralSet(const LiteralSet* set, const Zef8u* src, Zef32s len, LiteralCursor* cursor,
                      LiteralHit* out, Zef32s cap);

}  // namespace zef::regexp
