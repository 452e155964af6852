// src/regexp/memo_matcher.cpp: setting up and switching on the failure memo
// (memo_matcher.h); the look-ups themselves are inline, in the matcher.
//
// Tested by tests/regexp/memo_matcher_test.cpp and the search fuzzer.
#include "regexp/memo_matcher.h"

#include "regexp/object.h"
#include "regexp/regular_subset.h"

namespace zef::regexp {

namespace {

// Whether the room lies above the group records the pattern uses (the
// matcher writes a group's record whenever it enters the group).
void clearRoom(MatchMemo* m) {
    MemoEntry* e = reinterpret_cast<MemoEntry*>(m->room);
    const Zef32s n = m->roomBytes / static_cast<Zef32s>(sizeof(MemoEntry));
    for (Zef32s k = 0; k < n; ++k) {
        e[k].position = -1;
        e[k].key = 0;
        e[k].budget = kMemoEmpty;  // below every budget a call may ask with
        e[k].epoch = 0;
    }
}

bool aboveGroups(const MatchMemo* m) {
    const Zef32s top = highestGroup(m->tokens, m->tokenCount);
    return top < kGroupRecords - 1 && m->room >= m->groups + (top + 1) * static_cast<Zef32s>(sizeof(ZefRegExpGroupRecord));
}

// The pattern's classification, worked out here unless the search already
// has it (and then kept for the rest of the search).
SubsetRule subsetOf(const MatchMemo* m) {
    if (m->subset == nullptr) return regularSubset(m->tokens, m->tokenCount);
    if (*m->subset < 0) *m->subset = regularSubset(m->tokens, m->tokenCount);
    return static_cast<SubsetRule>(*m->subset);
}

}  // namespace

void memoNone(MatchMemo* m) {
    m->entries = nullptr;
    m->shift = 32;
    m->room = nullptr;
    m->roomBytes = 0;
    m->tokens = nullptr;
    m->tokenCount = 0;
    m->groups = nullptr;
    m->check = 0;  // the call count never equals 0 before it wraps around
    m->limitHits = 0;
    m->epoch = 0;
    m->nextEpoch = 1;
    m->retrying = false;
}

bool memoPrepare(MatchMemo* m, const ZefRegExpToken* tokens, Zef32s tokenCount, Zef32s subjectLength,
                 const Zef8u* groups, Zef8u* room, Zef32s bytes, Zef32s* subset) {
    // A group repeated without maximum counts its iterations down from
    // zefRepeatInfinite; a subject that long could see the count run out,
    // which the memo's pairs do not name.
    if (room == nullptr || bytes < kMemoMinBytes || subjectLength >= zefRepeatInfinite) {
        memoNone(m);
        return false;
    }
    if (bytes > kMemoMaxBytes) bytes = kMemoMaxBytes;
    // The largest power of two of pairs that fits (at least 32 of them).
    const Zef32s pairBytes = 2 * static_cast<Zef32s>(sizeof(MemoEntry));
    const Zef32u bits = 31u - static_cast<Zef32u>(__builtin_clz(static_cast<unsigned>(bytes / pairBytes)));
    const Zef32u pairs = 1u << bits;
    // Here, after the tests, so that the fields set below are written once.
    memoNone(m);
    m->tokens = tokens;
    m->tokenCount = tokenCount;
    m->subset = subset;
    m->groups = groups;
    m->room = room;
    m->roomBytes = static_cast<Zef32s>(pairs) * pairBytes;
    m->shift = 32 - bits;
    m->check = kMemoFirstCheck;
    return true;
}

bool memoSwitchOn(MatchMemo* m) {
    if (m->room == nullptr) return false;
    if (m->entries != nullptr) return true;
    m->check = 0;
    if (!aboveGroups(m) || subsetOf(m) != kSubsetRegular) {
        m->room = nullptr;
        return false;
    }
    clearRoom(m);
    m->entries = reinterpret_cast<MemoEntry*>(m->room);
    m->epoch = m->retrying ? m->nextEpoch++ : 0;
    return true;
}

void memoForget(MatchMemo* m) {
    if (m->entries != nullptr) clearRoom(m);
}

void memoBeginRetry(MatchMemo* m) {
    m->retrying = true;
    if (m->entries == nullptr) return;
    if (m->nextEpoch == 0) {
        // The numbers went round: forget every retry's failures.
        clearRoom(m);
        m->nextEpoch = 1;
    }
    m->epoch = m->nextEpoch++;
}

void memoEndRetry(MatchMemo* m) {
    m->retrying = false;
    m->epoch = 0;
}

void memoConsider(MatchMemo* m, Zef32u calls, Zef32s offset) {
    if (m->room == nullptr || m->entries != nullptr) {
        m->check = 0;
        return;
    }
    const std::uint64_t reached = static_cast<std::uint64_t>(offset > 0 ? offset : 0) + 1;
    if (static_cast<std::uint64_t>(calls) < kMemoCallsPerByte * reached) {
        // Not yet: look again when the calls have doubled.
        m->check = calls > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2 * calls;
        return;
    }
    memoSwitchOn(m);
}

}  // namespace zef::regexp
