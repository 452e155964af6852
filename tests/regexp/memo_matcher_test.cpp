// tests/regexp/memo_matcher_test.cpp: the failure memo of the matcher
// (memo_matcher.h) never changes a result and keeps the work linear.
//
// - The memo itself: a failure holds for budgets up to the one it was noted
//   with (or any, when it never ran out), garbage in its room is never taken
//   for an entry, and it switches on only once the calls are many for the
//   bytes reached.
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

#include "fuzz/match_work.h"
#include "pattern_generator.h"
#include "regexp/engine.h"
#include "regexp/memo_matcher.h"
#include "regexp/object.h"
#include "regexp/regular_subset.h"
#include "regexp/start.h"
#include "scan_support.h"

namespace {

using namespace zef::regexp;

// A group area whose first record the empty pattern would use, then the room.
struct Room {
    alignas(16) Zef8u groups[32];
    Zef8u bytes[kMemoMaxBytes];
};

// A memo for the empty pattern (regular) over a short subject.
bool prepare(MatchMemo* m, Room& room, Zef32s bytes) {
    return memoPrepare(m, nullptr, 0, 100, room.groups, room.bytes, bytes);
}

TEST(MemoMatcher, AFailureHoldsUpToItsBudget) {
    Room room{};
    std::memset(room.bytes, 0, sizeof room.bytes);
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room, sizeof room.bytes));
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
        Room room{};
        std::memset(room.bytes, fill, sizeof room.bytes);
        MatchMemo m;
        ASSERT_TRUE(prepare(&m, room, sizeof room.bytes));
        memoConsider(&m, 1u << 30, 0);
        ASSERT_NE(m.entries, nullptr);
        for (Zef32s pos : {0, 1, 0x7F7F7F7F, -1})
            for (Zef32s token : {0, 1, 0x0FFFFFFF})
                EXPECT_FALSE(memoFailed(&m, memoKey(token, fill), pos, 0)) << int(fill) << " " << pos;
    }
}

TEST(MemoMatcher, SwitchesOnOnlyWhenCallsAreManyPerByte) {
    Room room{};
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room, sizeof room.bytes));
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
    EXPECT_FALSE(prepare(&none, room, kMemoMinBytes - 1));
    memoConsider(&none, 1u << 30, 0);
    EXPECT_EQ(none.entries, nullptr);
    // A pattern outside the regular subset (a back reference): never.
    const ZefRegExpToken backref[] = {{zefTokCapture, 1, 1, 1, 0}, {zefTokChar, 'a', 0, 0, 0},
                                      {zefTokGroupEnd, 1, 0, 0, 0}, {zefTokBackref, 1, 0, 0, 0}};
    MatchMemo out;
    ASSERT_TRUE(memoPrepare(&out, backref, 4, 100, room.groups, room.bytes + 64, sizeof room.bytes - 64));
    EXPECT_FALSE(memoSwitchOn(&out));
    memoConsider(&out, 1u << 30, 0);
    EXPECT_EQ(out.entries, nullptr);
    // A subject so long that an unbounded count could run out: never.
    EXPECT_FALSE(memoPrepare(&out, nullptr, 0, zefRepeatInfinite, room.groups, room.bytes, sizeof room.bytes));
}

// The memo takes the pattern's classification from where the search keeps
// it (the start plan's), and leaves it there when it had to work it out, so
// that a search classifies its pattern at most once.
TEST(MemoMatcher, SharesTheSearchsClassification) {
    Room room{};
    const ZefRegExpToken backref[] = {{zefTokCapture, 1, 1, 1, 0}, {zefTokChar, 'a', 0, 0, 0},
                                      {zefTokGroupEnd, 1, 0, 0, 0}, {zefTokBackref, 1, 0, 0, 0}};
    struct Case {
        const ZefRegExpToken* tokens;
        Zef32s count;
        Zef32s kept;  // what the search holds before the memo asks
        bool on;
        Zef32s after;
    };
    const Case kCases[] = {
        {nullptr, 0, -1, true, kSubsetRegular},          // worked out, and kept
        {backref, 4, -1, false, kSubsetBackref},         // worked out, and kept
        {backref, 4, kSubsetRegular, true, kSubsetRegular},  // taken as the search has it
        {nullptr, 0, kSubsetAtomic, false, kSubsetAtomic},
    };
    for (const Case& k : kCases) {
        Zef32s subset = k.kept;
        MatchMemo m;
        ASSERT_TRUE(memoPrepare(&m, k.tokens, k.count, 100, room.groups, room.bytes + 64, sizeof room.bytes - 64,
                                &subset));
        EXPECT_EQ(memoSwitchOn(&m), k.on) << k.count << " " << k.kept;
        EXPECT_EQ(subset, k.after) << k.count << " " << k.kept;
    }
}

TEST(MemoMatcher, EvictionKeepsTheNewestAndLosesOnlyWork) {
    Room room{};
    MatchMemo m;
    ASSERT_TRUE(prepare(&m, room, kMemoMinBytes));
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

// ---- Results and work through the matcher ------------------------------------------

namespace {

using zef::test::bytesOf;
using zef::test::Compiled;

// Every match of a global search by the bare scan, rendered with its
// captures, each match tried from where the last ended; after an empty
// match, the retry for a match of one character there, as the driver makes
// it. With `memo` the failure memo is on from the first call, in a room
// first filled with `garbage`.
std::string allMatches(ZefRegExpState* s, const std::string& subject, bool memo, Zef8u garbage, Zef32u* calls) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    MatchContext c;
    initContext(&c, s, src);
    if (memo) {
        prepareMemo(&c, static_cast<Zef32s>(subject.size()));
        if (c.memo.room != nullptr) std::memset(c.memo.room, garbage, static_cast<size_t>(c.memo.roomBytes));
        memoSwitchOn(&c.memo);
    }
    std::string out;
    const Zef8u* p = src;
    while (p <= end) {
        if (scan(p, end, end, &c, zefScanAnywhere, 0) != 0) break;
        out += zef::test::renderCaptureArea(s) + ";";
        const CaptureRecord m = s->captureArea[0];
        const Zef8u* at = src + m.offset;
        if (m.length > 0) {
            p = at + m.length;
            continue;
        }
        if (at == end) break;
        const Zef32s step = c.format == zefRegExpFormatUtf8 ? utf8Length(at, static_cast<Zef32s>(end - at)) : 1;
        c.rejectEmpty = 1;
        c.retryEnd = at + step;
        memoBeginRetry(&c.memo);
        if (scan(at, at, end, &c, zefScanStartOnly, 0) == 0) out += "retry " + zef::test::renderCaptureArea(s) + ";";
        memoEndRetry(&c.memo);
        c.rejectEmpty = 0;
        c.retryEnd = nullptr;
        p = at + step;
    }
    if (calls) *calls = c.calls;
    return out;
}

// The calls of the matcher in a global search as the driver makes it: the
// start plan (automaton, filters, and the memo where the calls get many),
// and after an empty match the retry for one byte there.
Zef32u plannedCalls(ZefRegExpState* s, const std::string& subject) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    MatchContext c;
    initContext(&c, s, src);
    StartPlan plan;
    planStarts(&plan, &c, s, end, nullptr);
    const Zef8u* p = plan.first;
    while (plan.lastStart != nullptr && p <= end && findFrom(&plan, p) == 0) {
        const CaptureRecord m = s->captureArea[0];
        const Zef8u* at = src + m.offset;
        p = at + (m.length > 0 ? m.length : 1);
        if (m.length > 0 || at == end) continue;
        c.rejectEmpty = 1;
        c.retryEnd = at + 1;
        memoBeginRetry(&c.memo);
        scan(at, at, end, &c, zefScanStartOnly, plan.firstBar);
        memoEndRetry(&c.memo);
        c.rejectEmpty = 0;
        c.retryEnd = nullptr;
    }
    return c.calls;
}

}  // namespace

TEST(MemoMatcher, FindsWhatTheBareMatcherFinds) {
    const unsigned seed = 20261228;
    zef::test::Generator gen(seed, true);
    static const char* kOptions[] = {"", "i", "m", "s"};
    int failures = 0, regular = 0, saved = 0;
    for (int round = 0; round < 20000 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 3)];
        Compiled re(pattern, options);
        if (!re.ok || regularSubset(tokens(re.state), re.state->tokenCount) != kSubsetRegular) continue;
        ++regular;
        std::string subject = gen.subject();
        subject = subject.substr(0, static_cast<size_t>(gen.pick(0, 40)));
        const Zef32s limits[] = {zef::fuzz::maxLimit(static_cast<Zef32s>(subject.size()), 3e5), 9, 4, 1, 0};
        zefsRegExpSetMatchLimit(limits[gen.pick(0, 4)], re.state);
        zefsRegExpSetFormat(gen.pick(0, 1) ? zefRegExpFormatUtf8 : zefRegExpFormatByte, re.state);
        Zef32u bareCalls = 0, memoCalls = 0;
        const std::string want = allMatches(re.state, subject, false, 0, &bareCalls);
        const Zef8u garbage = static_cast<Zef8u>(gen.pick(0, 255));
        const std::string got = allMatches(re.state, subject, true, garbage, &memoCalls);
        if (memoCalls < bareCalls) ++saved;
        if (got != want) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options << " limit "
                          << re.state->matchLimit << " on \"" << subject << "\": bare " << want << " memo " << got;
        }
    }
    // The generator's patterns enter the subset, and backtrack where the memo
    // cuts calls short, often enough to mean something.
    EXPECT_GT(regular, 4000);
    EXPECT_GT(saved, 100);
}

// Adversarial patterns of the regular subset, and patterns the automaton
// proves hopeless, with and without a match: the calls per subject byte of
// a search as the driver makes it stay under a constant as the subject grows
// a hundredfold, where the bare matcher's grow exponentially (counted, not
// timed). Matches stay within reach of the match limit: where a path would
// nest deeper, every start has its own limited search, and the work is the
// subject length times the limit.
struct WorkCase {
    const char* pattern;
    std::string unit;  // repeated
    std::string tail;
    size_t largest = 10000;  // subject bytes the paths stay within the limit's reach
};

TEST(MemoMatcher, AdversarialWorkStaysLinear) {
    const WorkCase cases[] = {
        {"(a|a)*[bc]", std::string(60, 'a') + "b", ""},
        {"(a|a)*[bc]", "a", "!"},
        {"(?:a|a)*c|a*b", "a", "b"},
        {"(?:a|a)*c|a*b", std::string(30, 'a') + "!", ""},
        {"^(\\w+\\s?)+$", "aaa ", "aa"},
        {"^(\\w+\\s?)+$", "a", "!"},
        {"(x+x+)+y", "x", "y"},
        {"(x+x+)+y", "x", ""},
        {"(?:(\\w+\\s?)+!|[\\w\\s]+)$", "aa ", "a"},
        {"((?:ab|a)(?:bc|c)?)+d", "abcabcabcabcabcabcabcd", ""},
        {"((?:ab|a)(?:bc|c)?)+d", "abc", ""},
        {"(\\w+\\s?)+!|\\d", "aa a ", ""},
        {"(a*)*b", "a", ""},        // outside the subset: the automaton alone answers
        {"\\w*\\w*\\w*[=;]", "ab", ""},
        // Empty matches everywhere, each followed by a retry for one
        // character that backtracks as much as the attempt before it. Each
        // attempt finds the failures of the one before only while the
        // memo still holds them: past a few thousand places it does not,
        // and the work grows faster than the subject.
        {"(?:(?:a|a)*c)?", "a", "", 1000},
        {"(?:(\\w+\\s?)+!)?", "aa a ", "", 1000},
    };
    for (const WorkCase& w : cases) {
        Compiled re(w.pattern, "");
        ASSERT_TRUE(re.ok) << w.pattern;
        for (const size_t bytes : {size_t{100}, size_t{1000}, w.largest}) {
            std::string subject;
            while (subject.size() + w.unit.size() + w.tail.size() <= bytes) subject += w.unit;
            subject += w.tail;
            const Zef32u calls = plannedCalls(re.state, subject);
            // The memo switches on once the calls reach 16 a byte (looked at
            // whenever they double), then each place costs a few calls.
            EXPECT_LE(calls, 100u * subject.size() + 4096) << w.pattern << " on " << subject.size() << " bytes";
        }
    }
}
