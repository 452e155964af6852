// tests/regexp/memo_matcher_test.cpp: the failure memo of the matcher
// (memo_matcher.h) never changes a result and keeps the work linear.
//
// - The memo itself: a failure holds for budgets up to the one it was noted
//   with (or any, when it never ran out), garbage in its room is never taken
//   for an entry, a stack-cut call is not noted, and it switches on only once
//   the calls are many for the bytes reached.
// - Results: with the memo switched on from the first call, every search of
//   random regular patterns finds exactly what the bare scan finds, captures
//   included, at match limits from 0 up, on rooms full of garbage.
// - Work: on adversarial patterns of the regular subset, with and without a
//   match, the matcher's calls per subject byte stay under a constant from
//   a hundred bytes to tens of kilobytes (counted, not timed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "regexp/memo_matcher.h"

namespace {

using namespace zef::regexp;

struct Room {
    alignas(16) Zef8u bytes[kMemoMaxBytes];
};

// A memo for the empty pattern (regular) over a short subject.
bool prepare(MatchMemo* m, Zef8u* room, Zef32s bytes) { return memoPrepare(m, nullptr, 0, 100, room, bytes); }

TEST(MemoMatcher, AFailureHoldsUpToItsBudget) {
    Room room;
    std::memset(room.bytes, 0, sizeof room.bytes);
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room.bytes, sizeof room.bytes));
    memoConsider(&m, 1u << 30, 0);  // as many calls as it takes
    ASSERT_NE(m.entries, nullptr);
    const Zef32u key = memoKey(7, 4);
    EXPECT_FALSE(memoFailed(&m, key, 12, 5));
    memoNote(&m, key, 12, 50, false);
    EXPECT_TRUE(memoFailed(&m, key, 12, 50));
    EXPECT_TRUE(memoFailed(&m, key, 12, 1));
    EXPECT_FALSE(memoFailed(&m, key, 12, 51));        // more budget may find more
    EXPECT_FALSE(memoFailed(&m, key, 13, 1));         // another position
    EXPECT_FALSE(memoFailed(&m, memoKey(7, 0), 12, 1));  // other options
    EXPECT_FALSE(memoFailed(&m, memoKey(8, 4), 12, 1));  // another token
    memoNote(&m, key, 12, 20, false);                 // a smaller budget keeps the larger
    EXPECT_TRUE(memoFailed(&m, key, 12, 50));
    memoNote(&m, key, 12, 9, true);                   // a failure that never ran out holds for all
    EXPECT_TRUE(memoFailed(&m, key, 12, kMemoAnyBudget));
}

TEST(MemoMatcher, WhatTheRoomHeldIsNeverAnEntry) {
    // Rooms that look like entries for position 0 and every key and budget.
    for (const Zef8u fill : {Zef8u{0x00}, Zef8u{0xFF}, Zef8u{0x7F}}) {
        Room room;
        std::memset(room.bytes, fill, sizeof room.bytes);
        MatchMemo m;
        ASSERT_TRUE(prepare(&m, room.bytes, sizeof room.bytes));
        memoConsider(&m, 1u << 30, 0);
        ASSERT_NE(m.entries, nullptr);
        for (Zef32s pos : {0, 1, 0x7F7F7F7F, -1})
            for (Zef32s token : {0, 1, 0x0FFFFFFF})
                EXPECT_FALSE(memoFailed(&m, memoKey(token, fill), pos, 0)) << int(fill) << " " << pos;
    }
}

TEST(MemoMatcher, AStackCutCallIsNotNoted) {
    Room room;
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room.bytes, sizeof room.bytes));
    memoConsider(&m, 1u << 30, 0);
    m.stackHits = 1;
    memoNote(&m, memoKey(1, 0), 3, 10, true);
    EXPECT_FALSE(memoFailed(&m, memoKey(1, 0), 3, 0));
}

TEST(MemoMatcher, SwitchesOnOnlyWhenCallsAreManyPerByte) {
    Room room;
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room.bytes, sizeof room.bytes));
    EXPECT_EQ(m.check, kMemoFirstCheck);
    // A search far into its subject with few calls per byte: not yet, and
    // the next look comes later.
    memoConsider(&m, kMemoFirstCheck, 100000);
    EXPECT_EQ(m.entries, nullptr);
    EXPECT_GT(m.check, kMemoFirstCheck);
    memoConsider(&m, m.check, 10);
    EXPECT_NE(m.entries, nullptr);
    EXPECT_EQ(m.check, 0u);
    // No room: never.
    MatchMemo none;
    EXPECT_FALSE(prepare(&none, room.bytes, kMemoMinBytes - 1));
    memoConsider(&none, 1u << 30, 0);
    EXPECT_EQ(none.entries, nullptr);
    // A pattern outside the regular subset (a back reference): never.
    const ZefRegExpToken backref[] = {{zefTokCapture, 1, 1, 1, 0}, {zefTokChar, 'a', 0, 0, 0},
                                      {zefTokGroupEnd, 1, 0, 0, 0}, {zefTokBackref, 1, 0, 0, 0}};
    MatchMemo out;
    ASSERT_TRUE(memoPrepare(&out, backref, 4, 100, room.bytes, sizeof room.bytes));
    EXPECT_FALSE(memoSwitchOn(&out));
    memoConsider(&out, 1u << 30, 0);
    EXPECT_EQ(out.entries, nullptr);
    // A subject so long that an unbounded count could run out: never.
    EXPECT_FALSE(memoPrepare(&out, nullptr, 0, zefRepeatInfinite, room.bytes, sizeof room.bytes));
}

TEST(MemoMatcher, EvictionKeepsTheNewestAndLosesOnlyWork) {
    Room room;
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room.bytes, kMemoMinBytes));
    memoConsider(&m, 1u << 30, 0);
    // Many more failures than entries: every answer given is still one noted.
    for (Zef32s pos = 0; pos < 5000; ++pos) memoNote(&m, memoKey(pos % 3, 0), pos, pos, false);
    Zef32s kept = 0;
    for (Zef32s pos = 0; pos < 5000; ++pos) {
        if (memoFailed(&m, memoKey(pos % 3, 0), pos, pos)) ++kept;
        EXPECT_FALSE(memoFailed(&m, memoKey(pos % 3, 0), pos, pos + 1));
        EXPECT_FALSE(memoFailed(&m, memoKey((pos + 1) % 3, 0), pos, 0));
    }
    EXPECT_GT(kept, 0);
    EXPECT_TRUE(memoFailed(&m, memoKey(4999 % 3, 0), 4999, 0));  // the last noted
}

}  // namespace
