// src/regexp/bounds.cpp: match bounds from the automaton (bounds.h).
//
// Tested by tests/regexp/bounds_test.cpp and the search fuzzer.
#include "regexp/bounds.h"

#include "regexp/object.h"
#include "regexp/regular_subset.h"
#include "regexp/stack.h"

namespace zef::regexp {

namespace {

// Stack one call of the matcher may take, with the routines between two
// calls (a group's entry, iteration and end): their frames add up to about
// 400 bytes in an optimised x86-64 build and 1.1 KiB in the sanitizer build
// (gcc -fstack-usage); twice that, to spare.
constexpr std::uintptr_t kCallBytes = 2048;
// The frames between this file and the matcher's first call.
constexpr std::uintptr_t kEntryBytes = 8 * 1024;
// The regular-subset classifier's frame (256 bytes in an optimised x86-64
// build, gcc -fstack-usage), with much room to spare.
constexpr std::uintptr_t kClassifierBytes = 8 * 1024;

// The deepest nesting of matcher calls a path from any start in
// [from, end) can reach, for a pattern of the regular subset. Each call
// matches one token; a single item's run is taken in a loop. A token is met
// again on a path only through another iteration of a repeated group, and
// every iteration consumes a byte (no repeated group of the subset can match
// empty), so a path meets each token at most once more per byte it reads.
std::uint64_t deepestNesting(const MatchContext* c, std::ptrdiff_t bytes) {
    const ZefRegExpToken* t = c->tokens;
    std::uint64_t steps = 0;
    bool loops = false;
    for (Zef32s i = 0; i < c->tokenCount; ++i) {
        if (isRepeat(t[i].kind)) {
            if (i > 0 && t[i - 1].kind == zefTokGroupEnd && t[i].arg2 >= 2) loops = true;
            continue;
        }
        ++steps;
        if (t[i].kind == zefTokClass && t[i].arg2 > 0) i += t[i].arg2;
    }
    // The end of the window is one more call.
    ++steps;
    return loops ? steps * (static_cast<std::uint64_t>(bytes) + 1) : steps;
}

// Stack the matcher may still take below this frame in this search.
std::uintptr_t matcherRoom(const MatchContext* c) {
    const std::uintptr_t here = frameAddress();
    // A stack the system cannot describe gives every search a fixed room.
    const std::uintptr_t floor =
        c->stack.exact ? c->stack.limit : (c->stack.entry > kUnknownStackRoom ? c->stack.entry - kUnknownStackRoom : 0);
    return here > floor ? here - floor : 0;
}

}  // namespace

bool nestingFits(const MatchContext* c, std::uint64_t depth, std::uintptr_t extra) {
    // The budget refuses the call that finds it at 0: the limit must exceed
    // the deepest nesting.
    if (c->budget <= 0 || depth >= static_cast<std::uint64_t>(c->budget)) return false;
    return depth * kCallBytes + kEntryBytes + extra <= matcherRoom(c);
}

bool boundsMayBeExact(StartPlan* plan, const Zef8u* from, const Zef8u* end) {
    const MatchContext* c = plan->c;
    // The classifier is asked only when its frame fits too (a search may
    // run with little stack left).
    if (!nestingFits(c, deepestNesting(c, end - from), kClassifierBytes)) return false;
    return planSubset(plan) == kSubsetRegular;
}

BoundsResult findBounds(StartPlan* plan, const Zef8u* p) {
    MatchContext* c = plan->c;
    Automaton* a = plan->automaton;
    if (a == nullptr) return kBoundsUnknown;
    if (plan->lastStart == nullptr || p > plan->lastStart) return kBoundsNone;
    const Zef8u* const subject = c->subjectStart;
    const Zef8u* const end = plan->end;
    const Zef8u* last = plan->mode == zefScanStartOnly ? p : plan->lastStart;
    // The engine's start filter passes over the places no match begins at
    // faster than the walk would.
    if (plan->mode == zefScanAnywhere && plan->starts.filter.kind != kStartAny) {
        if (p >= end) return kBoundsNone;  // every match takes a byte
        p = nextFilteredStart(plan, p, last < end ? last : end - 1);
        if (p == nullptr) return kBoundsNone;
    }
    const Zef8u* e = nullptr;
    DfaResult r = dfaForward(&a->ahead, subject, p, last, end, &e);
    if (r == kDfaNone) return kBoundsNone;
    if (r != kDfaFound || !buildReversed(plan)) return kBoundsUnknown;
    const Zef8u* s = nullptr;
    r = dfaReverse(&plan->automaton->back, subject, p, e, end, &s);
    if (r != kDfaFound) return kBoundsUnknown;
    // In UTF-8 format the scan never starts inside a character; the matcher
    // judges such a start (it would only be met where a pattern begins with
    // a continuation byte).
    if (c->format == zefRegExpFormatUtf8 && characterStartAt(p, s, end) != s) return kBoundsUnknown;
    if (plan->mode == zefScanLineStarts && s != p && s[-1] != '\n') return kBoundsUnknown;
    if (c->captureCount > 1) {
        // The groups are the matcher's to find, at the one start.
        ++plan->attempts;
        if (matchAtStart(s, end, c, plan->single) != 0) return kBoundsUnknown;
        return kBoundsFound;
    }
    c->captures[0].offset = static_cast<Zef32s>(s - subject);
    c->captures[0].length = static_cast<Zef32s>(e - s);
    return kBoundsFound;
}

}  // namespace zef::regexp
