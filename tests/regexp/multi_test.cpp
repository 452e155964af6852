// tests/regexp/multi_test.cpp: multi-pattern sets (zefsRegExpMultiGetSize,
// Init, InitAlloc, Free, Add, Delete, Modify, Find_8u).
//
// This program supplies its own zefMalloc/zefFree, which the library calls
// instead of the core library's, to count allocations and to make one fail.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "regexp/candidates.h"
#include "regexp/multi.h"
#include "frame/memory.h"
#include "regexp/object.h"
#include "regexp/straight.h"
#include "support/regexp_harness.h"
#include "zef_impl.h"

namespace {
int gMallocCalls = 0;
bool gFailNextMalloc = false;
void* gLastFreed = nullptr;

}  // namespace

extern "C" void* zefMalloc(size_t size) {
    ++gMallocCalls;
    if (gFailNextMalloc) {
        gFailNextMalloc = false;
        return nullptr;
    }
    return std::malloc(size);
}

extern "C" void zefFree(void* p) {
    gLastFreed = p;
    std::free(p);
}

namespace {

constexpr size_t kSlotBytes = sizeof(ZefRegExpState*) + sizeof(Zef32s);

// A set in caller memory, sized as callers size it.
struct Set {
    std::vector<unsigned char> mem;
    explicit Set(Zef32u slots) {
        Zef32s size = 0;
        EXPECT_EQ(zef::impl::zefsRegExpMultiGetSize(slots, &size), zefStatusOk);
        mem.assign(static_cast<size_t>(size), 0xEE);
        EXPECT_EQ(zef::impl::zefsRegExpMultiInit(set(), slots), zefStatusOk);
    }
    ZefRegExpMultiState* set() { return reinterpret_cast<ZefRegExpMultiState*>(mem.data()); }
};

// Distinct pattern addresses for the slot bookkeeping; never searched.
ZefRegExpState* fake(int i) { return reinterpret_cast<ZefRegExpState*>(static_cast<std::uintptr_t>(0x1000 * i)); }

TEST(MultiSet, SizeOfTheLayout) {
    Zef32s size = -1;
    EXPECT_EQ(zef::impl::zefsRegExpMultiGetSize(3, &size), zefStatusOk);
    EXPECT_EQ(size, static_cast<Zef32s>(sizeof(ZefRegExpMultiState) + 3 * kSlotBytes));
    if (sizeof(void*) == 4) {
        EXPECT_EQ(size, 36);
        EXPECT_EQ(sizeof(ZefRegExpMultiState), 12u);
        EXPECT_EQ(sizeof(ZefRegExpMultiResult), 20u);
    } else {
        EXPECT_EQ(size, 60);
        EXPECT_EQ(sizeof(ZefRegExpMultiState), 24u);
        EXPECT_EQ(sizeof(ZefRegExpMultiResult), 24u);
    }
    EXPECT_EQ(zef::impl::zefsRegExpMultiGetSize(3, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiGetSize(0, nullptr), zefStatusNullPointer);
}

TEST(MultiSet, SlotCountsWhoseSizeDoesNotFitAreRefused) {
    const Zef32u largest = static_cast<Zef32u>((INT_MAX - sizeof(ZefRegExpMultiState)) / kSlotBytes);
    Zef32s size = -1;
    EXPECT_EQ(zef::impl::zefsRegExpMultiGetSize(largest, &size), zefStatusOk);
    EXPECT_EQ(size, static_cast<Zef32s>(sizeof(ZefRegExpMultiState) + largest * kSlotBytes));
    for (Zef32u bad : {0u, largest + 1, 0x80000000u, 0xFFFFFFFFu, 0x20000000u}) {
        size = -1;
        EXPECT_EQ(zef::impl::zefsRegExpMultiGetSize(bad, &size), zefStatusBadSize) << bad;
        EXPECT_EQ(size, -1) << bad;
        unsigned char mem[64];
        std::memset(mem, 0xEE, sizeof mem);
        EXPECT_EQ(zef::impl::zefsRegExpMultiInit(reinterpret_cast<ZefRegExpMultiState*>(mem), bad),
                  zefStatusBadSize) << bad;
        for (unsigned char b : mem) ASSERT_EQ(b, 0xEE) << bad;
        auto* p = reinterpret_cast<ZefRegExpMultiState*>(mem);
        const int calls = gMallocCalls;
        EXPECT_EQ(zef::impl::zefsRegExpMultiInitAlloc(&p, bad), zefStatusBadSize) << bad;
        EXPECT_EQ(gMallocCalls, calls) << "nothing is allocated for a refused count";
        EXPECT_EQ(p, reinterpret_cast<ZefRegExpMultiState*>(mem)) << "the place is left as it was";
    }
}

TEST(MultiSet, InitLaysOutTwoEmptySlotArrays) {
    Set s(5);
    ZefRegExpMultiState* set = s.set();
    EXPECT_EQ(set->capacity, 5);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(set->patterns), s.mem.data() + sizeof(ZefRegExpMultiState));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(set->ids),
              s.mem.data() + sizeof(ZefRegExpMultiState) + 5 * sizeof(ZefRegExpState*));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(set->patterns[i], nullptr);
        EXPECT_EQ(set->ids[i], 0);
    }
    EXPECT_EQ(zef::impl::zefsRegExpMultiInit(nullptr, 5), zefStatusNullPointer);
}

TEST(MultiSet, InitAllocAllocatesOnceAndFreeReleasesThatBlock) {
    ZefRegExpMultiState* set = nullptr;
    const int calls = gMallocCalls;
    ASSERT_EQ(zef::impl::zefsRegExpMultiInitAlloc(&set, 4), zefStatusOk);
    EXPECT_EQ(gMallocCalls, calls + 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->capacity, 4);
    EXPECT_EQ(zef::impl::zefsRegExpMultiAdd(fake(1), 9, set), zefStatusOk);
    zefsRegExpMultiFree(set);
    EXPECT_EQ(gLastFreed, set);

    gFailNextMalloc = true;
    set = reinterpret_cast<ZefRegExpMultiState*>(&set);
    EXPECT_EQ(zef::impl::zefsRegExpMultiInitAlloc(&set, 4), zefStatusNullPointer);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(zef::impl::zefsRegExpMultiInitAlloc(nullptr, 4), zefStatusNullPointer);
}

// One step of a scenario on a set and what it must give.
struct Step {
    char op;  // 'A' add, 'D' delete, 'M' modify
    int pattern;  // fake(pattern), 0 for a null pattern
    Zef32s id;
    ZefStatus status;
    const char* slots;  // after the step: "pattern:id" per slot, '-' for a free slot
};

struct Scenario {
    const char* what;
    Zef32u capacity;
    std::vector<Step> steps;
};

const Scenario kScenarios[] = {
    {"fill, overflow, free the first, refill it", 2,
     {{'A', 1, 7, zefStatusOk, "1:7 -"},
      {'A', 2, 8, zefStatusOk, "1:7 2:8"},
      {'A', 3, 9, zefStatusSetFull, "1:7 2:8"},
      {'D', 0, 7, zefStatusOk, "- 2:8"},
      {'A', 3, 9, zefStatusOk, "3:9 2:8"}}},
    {"identifier 0 and unknown identifiers", 2,
     {{'A', 1, 0, zefStatusBadId, "- -"},
      {'D', 0, 0, zefStatusBadId, "- -"},
      {'M', 1, 0, zefStatusBadId, "- -"},
      {'D', 0, 5, zefStatusIdNotFound, "- -"},
      {'M', 1, 5, zefStatusIdNotFound, "- -"},
      {'A', 1, -3, zefStatusOk, "1:-3 -"},
      {'D', 0, 3, zefStatusIdNotFound, "1:-3 -"}}},
    {"a repeated identifier: the lower slot first", 3,
     {{'A', 1, 4, zefStatusOk, "1:4 - -"},
      {'A', 2, 4, zefStatusOk, "1:4 2:4 -"},
      {'M', 3, 4, zefStatusOk, "3:4 2:4 -"},
      {'D', 0, 4, zefStatusOk, "- 2:4 -"},
      {'M', 1, 4, zefStatusOk, "- 1:4 -"},
      {'D', 0, 4, zefStatusOk, "- - -"},
      {'D', 0, 4, zefStatusIdNotFound, "- - -"}}},
    {"the same pattern under two identifiers", 2,
     {{'A', 1, 1, zefStatusOk, "1:1 -"},
      {'A', 1, 2, zefStatusOk, "1:1 1:2"},
      {'D', 0, 2, zefStatusOk, "1:1 -"}}},
    {"null pointers change nothing", 2,
     {{'A', 1, 1, zefStatusOk, "1:1 -"},
      {'A', 0, 2, zefStatusNullPointer, "1:1 -"},
      {'M', 0, 1, zefStatusNullPointer, "1:1 -"}}},
    {"holes are refilled lowest first in a wider set", 9,
     {{'A', 1, 1, zefStatusOk, "1:1 - - - - - - - -"},
      {'A', 2, 2, zefStatusOk, "1:1 2:2 - - - - - - -"},
      {'A', 3, 3, zefStatusOk, "1:1 2:2 3:3 - - - - - -"},
      {'A', 4, 4, zefStatusOk, "1:1 2:2 3:3 4:4 - - - - -"},
      {'A', 5, 5, zefStatusOk, "1:1 2:2 3:3 4:4 5:5 - - - -"},
      {'A', 6, 6, zefStatusOk, "1:1 2:2 3:3 4:4 5:5 6:6 - - -"},
      {'D', 0, 5, zefStatusOk, "1:1 2:2 3:3 4:4 - 6:6 - - -"},
      {'D', 0, 2, zefStatusOk, "1:1 - 3:3 4:4 - 6:6 - - -"},
      {'A', 7, 7, zefStatusOk, "1:1 7:7 3:3 4:4 - 6:6 - - -"},
      {'M', 8, 6, zefStatusOk, "1:1 7:7 3:3 4:4 - 8:6 - - -"},
      {'A', 9, 9, zefStatusOk, "1:1 7:7 3:3 4:4 9:9 8:6 - - -"}}},
};

std::string describe(const ZefRegExpMultiState* set) {
    std::string out;
    for (Zef32s i = 0; i < set->capacity; ++i) {
        if (i) out += ' ';
        if (!set->patterns[i]) {
            out += set->ids[i] == 0 ? "-" : "-:?";
            continue;
        }
        int which = 0;
        for (int k = 1; k < 100; ++k)
            if (set->patterns[i] == fake(k)) which = k;
        out += std::to_string(which) + ":" + std::to_string(set->ids[i]);
    }
    return out;
}

TEST(MultiSet, AddDeleteModifyScenarios) {
    for (const Scenario& sc : kScenarios) {
        Set s(sc.capacity);
        for (size_t k = 0; k < sc.steps.size(); ++k) {
            const Step& st = sc.steps[k];
            ZefRegExpState* p = st.pattern ? fake(st.pattern) : nullptr;
            ZefStatus got = 0;
            if (st.op == 'A') got = zef::impl::zefsRegExpMultiAdd(p, st.id, s.set());
            if (st.op == 'D') got = zef::impl::zefsRegExpMultiDelete(st.id, s.set());
            if (st.op == 'M') got = zef::impl::zefsRegExpMultiModify(p, st.id, s.set());
            EXPECT_EQ(got, st.status) << sc.what << ", step " << k;
            EXPECT_EQ(describe(s.set()), st.slots) << sc.what << ", step " << k;
        }
    }
    EXPECT_EQ(zef::impl::zefsRegExpMultiAdd(fake(1), 1, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiDelete(1, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiModify(fake(1), 1, nullptr), zefStatusNullPointer);
}

TEST(MultiSet, SetWithoutSlotsIsFullAndHoldsNoIdentifier) {
    // Only a caller can make one (Init refuses 0 slots); nothing is read from it.
    ZefRegExpMultiState empty{0, nullptr, nullptr};
    EXPECT_EQ(zef::impl::zefsRegExpMultiAdd(fake(1), 1, &empty), zefStatusSetFull);
    EXPECT_EQ(zef::impl::zefsRegExpMultiDelete(1, &empty), zefStatusIdNotFound);
    EXPECT_EQ(zef::impl::zefsRegExpMultiModify(fake(1), 1, &empty), zefStatusIdNotFound);
}

// The slot searches against a plain loop, for every length near the vector
// width and every start offset within a 16-byte line.
TEST(MultiSet, SlotSearchFindsTheLowestMatchAtEveryAlignment) {
    std::mt19937 rng(7);
    alignas(16) Zef32s ids[80];
    alignas(16) ZefRegExpState* pats[80];
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 80; ++i) {
            ids[i] = static_cast<Zef32s>(rng() % 4);
            pats[i] = rng() % 5 ? fake(1 + static_cast<int>(rng() % 3)) : nullptr;
        }
        for (int offset = 0; offset < 4; ++offset)
            for (int n = 0; n + offset <= 80; ++n)
                for (Zef32s id = 0; id < 4; ++id) {
                    Zef32s want = -1;
                    for (int i = n - 1; i >= 0; --i)
                        if (ids[offset + i] == id) want = i;
                    ASSERT_EQ(zef::regexp::lowestSlotWithId(ids + offset, n, id), want)
                        << "n " << n << " offset " << offset << " id " << id;
                    Zef32s wantFree = -1;
                    for (int i = n - 1; i >= 0; --i)
                        if (!pats[offset + i]) wantFree = i;
                    ASSERT_EQ(zef::regexp::lowestFreeSlot(pats + offset, n), wantFree)
                        << "n " << n << " offset " << offset;
                }
    }
}

// ---- Searching a set ---------------------------------------------------------

TEST(MultiFind, ArgumentChecks) {
    Set s(2);
    ZefRegExpMultiResult res[2];
    const Zef8u text[] = "abc";
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(nullptr, 3, res, s.set()), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, 3, nullptr, s.set()), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, 3, res, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(nullptr, -1, res, s.set()), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, 0, res, s.set()), zefStatusBadSize);
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, -1, res, s.set()), zefStatusBadSize);
}

TEST(MultiFind, EmptySetWritesNothing) {
    Set s(3);
    ZefRegExpMultiResult res[3];
    std::memset(res, 0x5A, sizeof res);
    const Zef8u text[] = "abc";
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, 3, res, s.set()), zefStatusOk);
    for (size_t b = 0; b < sizeof res; ++b) ASSERT_EQ(reinterpret_cast<unsigned char*>(res)[b], 0x5A);
}

TEST(MultiFind, EachFailureStaysInItsOwnRecord) {
    // Objects that hold no compiled pattern, and a record with no room: both
    // are reported in their records; the free slot's record is untouched.
    std::vector<unsigned char> a(sizeof(ZefRegExpState), 0), b(sizeof(ZefRegExpState), 0);
    auto* pa = reinterpret_cast<ZefRegExpState*>(a.data());
    auto* pb = reinterpret_cast<ZefRegExpState*>(b.data());
    Set s(3);
    ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(pa, 11, s.set()), zefStatusOk);
    ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(pb, 22, s.set()), zefStatusOk);
    ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(pb, 33, s.set()), zefStatusOk);
    ASSERT_EQ(zef::impl::zefsRegExpMultiDelete(22, s.set()), zefStatusOk);
    ZefRegExpMatch m0[4], m2[4];
    ZefRegExpMultiResult res[3] = {{0, 0, 4, 99, m0}, {-7, -7, -7, -7, nullptr}, {0, 0, 0, 99, m2}};
    const Zef8u text[] = "abc";
    EXPECT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, 3, res, s.set()), zefStatusOk);
    EXPECT_EQ(res[0].valid, 1);
    EXPECT_EQ(res[0].id, 11);
    EXPECT_EQ(res[0].status, zefStatusRegExpNotCompiled);
    EXPECT_EQ(res[0].numFind, 4);
    EXPECT_EQ(res[1].valid, -7);
    EXPECT_EQ(res[1].id, -7);
    EXPECT_EQ(res[1].numFind, -7);
    EXPECT_EQ(res[1].status, -7);
    EXPECT_EQ(res[2].valid, 1);
    EXPECT_EQ(res[2].id, 33);
    EXPECT_EQ(res[2].status, zefStatusBadSize);
}

using Compiled = zef::test::Pattern;

// Each slot's record holds what a plain search with that pattern gives.
TEST(MultiFind, EveryPatternAsItsOwnSearch) {
    const char* const kPatterns[][2] = {
        {"o+", "g"}, {"(w)(o)?", ""}, {"x", "g"}, {"O", "gi"}, {"(l)(d)|(o)", "g"},
    };
    constexpr int kN = 5;
    std::vector<Compiled> pats;
    pats.reserve(kN);
    for (const auto& p : kPatterns) pats.emplace_back(p[0], p[1]);
    Set s(kN + 1);
    for (int i = 0; i < kN; ++i) ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(pats[i].get(), 100 + i, s.set()), zefStatusOk);
    const std::string text = "hello wOrld, foo";
    const Zef8u* t = reinterpret_cast<const Zef8u*>(text.c_str());
    const Zef32s n = static_cast<Zef32s>(text.size());
    ZefRegExpMatch got[kN + 1][8];
    ZefRegExpMultiResult res[kN + 1];
    for (int i = 0; i <= kN; ++i) res[i] = {0, 0, 8, 99, got[i]};
    res[2].numFind = 2;  // room for fewer records than the pattern finds
    ASSERT_EQ(zef::impl::zefsRegExpMultiFind_8u(t, n, res, s.set()), zefStatusOk);
    for (int i = 0; i < kN; ++i) {
        ZefRegExpMatch want[8];
        Zef32s count = i == 2 ? 2 : 8;
        const ZefStatus st = zef::impl::zefsRegExpFind_8u(t, n, pats[i].get(), want, &count);
        EXPECT_EQ(res[i].valid, 1) << i;
        EXPECT_EQ(res[i].id, 100 + i) << i;
        EXPECT_EQ(res[i].status, st) << i;
        ASSERT_EQ(res[i].numFind, count) << i;
        for (Zef32s k = 0; k < count; ++k) {
            EXPECT_EQ(got[i][k].start, want[k].start) << i << ":" << k;
            EXPECT_EQ(got[i][k].length, want[k].length) << i << ":" << k;
        }
    }
    EXPECT_EQ(res[kN].valid, 0) << "the free slot's record is left alone";
    EXPECT_EQ(res[kN].status, 99);
    EXPECT_EQ(res[0].numFind, 2);  // "o" and "oo": the capital O is not an o without i
}

TEST(MultiFind, NoRoomInOneRecordLeavesTheOthersSearched) {
    Compiled a("a", "g"), b("b", "g");
    Set s(2);
    ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(a.get(), 1, s.set()), zefStatusOk);
    ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(b.get(), 2, s.set()), zefStatusOk);
    ZefRegExpMatch ma[4], mb[4];
    ZefRegExpMultiResult res[2] = {{0, 0, 0, 99, ma}, {0, 0, 4, 99, mb}};
    const Zef8u text[] = "abab";
    ASSERT_EQ(zef::impl::zefsRegExpMultiFind_8u(text, 4, res, s.set()), zefStatusOk);
    EXPECT_EQ(res[0].valid, 1);
    EXPECT_EQ(res[0].id, 1);
    EXPECT_EQ(res[0].status, zefStatusBadSize);
    EXPECT_EQ(res[1].valid, 1);
    EXPECT_EQ(res[1].status, zefStatusOk);
    ASSERT_EQ(res[1].numFind, 2);
    EXPECT_EQ(mb[0].start, text + 1);
    EXPECT_EQ(mb[1].start, text + 3);
}


// ---- A set searched as its patterns' own searches --------------------------------

// One pattern of a set: its text, options, subject format, match limit and
// the records room its result gets.
struct Member {
    std::string re;
    std::string options;
    Zef32s format;
    Zef32s limit;
    Zef32s room;
};

// Searches `text` with the set of `members` and compares every slot's record
// with the pattern's own search of the same text with the same room.
void expectOwnSearches(const std::vector<Member>& members, const std::string& text, const std::string& what) {
    std::vector<std::unique_ptr<Compiled>> pats;
    Set s(static_cast<Zef32u>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        pats.push_back(std::make_unique<Compiled>(members[i].re.c_str(), members[i].options.c_str()));
        ASSERT_EQ(zef::impl::zefsRegExpSetFormat(members[i].format, pats[i]->get()), zefStatusOk);
        ASSERT_EQ(zef::impl::zefsRegExpSetMatchLimit(members[i].limit, pats[i]->get()), zefStatusOk);
        ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(pats[i]->get(), static_cast<Zef32s>(i) + 1, s.set()), zefStatusOk);
    }
    const Zef8u* t = reinterpret_cast<const Zef8u*>(text.data());
    const Zef32s n = static_cast<Zef32s>(text.size());
    std::vector<std::vector<ZefRegExpMatch>> got(members.size());
    std::vector<ZefRegExpMultiResult> res(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        got[i].assign(static_cast<size_t>(std::max<Zef32s>(members[i].room, 1)), ZefRegExpMatch{t, -7});
        res[i] = {0, 0, members[i].room, 99, got[i].data()};
    }
    ASSERT_EQ(zef::impl::zefsRegExpMultiFind_8u(t, n, res.data(), s.set()), zefStatusOk) << what;
    for (size_t i = 0; i < members.size(); ++i) {
        std::vector<ZefRegExpMatch> want(got[i].size(), ZefRegExpMatch{t, -7});
        Zef32s count = members[i].room;
        const ZefStatus st = zef::impl::zefsRegExpFind_8u(t, n, pats[i]->get(), want.data(), &count);
        const std::string who = what + ": /" + members[i].re + "/" + members[i].options + " format " +
                                std::to_string(members[i].format) + " limit " + std::to_string(members[i].limit);
        ASSERT_EQ(res[i].valid, 1) << who;
        ASSERT_EQ(res[i].id, static_cast<Zef32s>(i) + 1) << who;
        ASSERT_EQ(res[i].status, st) << who;
        ASSERT_EQ(res[i].numFind, count) << who;
        for (size_t k = 0; k < want.size(); ++k) {
            ASSERT_EQ(got[i][k].start, want[k].start) << who << " record " << k;
            ASSERT_EQ(got[i][k].length, want[k].length) << who << " record " << k;
        }
    }
}

// Patterns led by literals (plain, after \b, after a lookaround, repeated,
// under i), literals that other patterns share or contain, literals the
// subjects never hold, and patterns without a leading literal.
const char* const kLed[] = {
    "ab",         "\\bab",       "ab+c",        "(?i)aB",     "\\bba\\b",   "b(a)",     "(?=a)ab",
    "aab?",       "a\\w*",       "\\Bca",       "(?<=b)ab",   "abc|b",      "\\d+",     "c.a",
    "^ab",        "zzz",         "qa\\b",       "a(?i)B",     "bb*",        "\\bcab\\b", "(a)\\1",
    "\\x{e9}a",   "\xc3\xa9",    "\xa9",        "a*",         "",           "(?m)^b",   "\\Gab",
    "ba?c",       "(?i:b)a",     "(?!b)a",      "a(?=c)",     "cc",         "\\bb",     "ca(?i)b",
    "(ab)c",      "(a(b))",      "(?:ab|b)a",   "(ab)+",      "(?i:a)b",    "(b)(?i)A", "\\b(ab)\\b",
    "ab|ba",      "\\bab|c\\b",  "a|ab|abc",    "(?i)ab|BA",  "ca|(a)b",    "b|^a",     "x|y|zz",
    "\\w+c",      "[xy]ab",      ".*q",         "\\s+zz",     "(?i)\\d+AB", "^a+b",     "[ab]*ba\\b",
};

Member memberOf(std::mt19937& rng, const std::string& re) {
    static const char* const kOptions[] = {"", "g", "i", "gi", "m", "gm", "gim"};
    Member m;
    m.re = re;
    m.options = kOptions[rng() % 7];
    m.format = static_cast<Zef32s>(rng() % 2);
    const Zef32s limits[] = {10000, 10000, 0, 1, 2, 3, 5};
    m.limit = limits[rng() % 7];
    const Zef32s rooms[] = {1, 2, 3, 7, 64, 400};
    m.room = rooms[rng() % 6];
    return m;
}

std::string subjectOf(std::mt19937& rng, size_t n) {
    static const char* const kPieces[] = {"a", "b", "c", "ab", "ba", "AB", " ", "\n", "1", "\xc3\xa9", "\xa9", "x"};
    std::string out;
    while (out.size() < n) out += kPieces[rng() % 12];
    return out;
}

TEST(MultiFind, SetsOfOneTwoTenAndTwoHundredAsTheirOwnSearches) {
    std::mt19937 rng(1515);
    for (size_t size : {1u, 2u, 10u, 200u})
        for (int round = 0; round < (size == 200 ? 4 : 25); ++round) {
            std::vector<Member> members;
            for (size_t i = 0; i < size; ++i) members.push_back(memberOf(rng, kLed[rng() % std::size(kLed)]));
            for (size_t len : {1u, 17u, 300u, 3000u})
                expectOwnSearches(members, subjectOf(rng, len),
                                  "set of " + std::to_string(size) + " round " + std::to_string(round));
        }
}

// Which patterns count as straight: one that is, and one kept out by each
// rule.
TEST(MultiFind, WhichPatternsAreStraight) {
    struct Case {
        const char* re;
        const char* options;
        bool straight;
    };
    const Case cases[] = {
        {"\\bwords?\\b", "g", true},  {"\\Bab*?c+d{2,5}", "", true}, {"abc", "i", true},
        {"a(b)c", "", false},          // a group (and a capture)
        {"(?:ab)c", "", true},         // a plain group the compiler drops
        {"(?:ab)+c", "", false},       // a repeated group
        {"\\b(?:word|Word)s?\\b", "", true}, {"(?:a|b(?:c|))d", "", true},
        {"(?:ab|cd)?e", "", false},    // nor one taken zero times
        {"(?i:ab|cd)", "", false},     // a group with options of its own
        {"ab|cd", "", false},          // an alternative
        {"\\b[Ww]ords?\\b", "", true}, {"a[b-d]+\\d*?\\w", "", true}, {"a[\\d_]\\w", "i", false},
        {"a[bc]", "i", false},         // a class under case folding
        {"a[[:^digit:]]", "", false},  // a negated member of a class
        {"a[[:alpha:]5]b", "", true},
        {"a[^b]", "", false},          // a class that matches bytes from 128 on
        {"a\\Wb", "", false},
        {"a[\\x{e9}b]", "", false},
        {"[ab][bc][cd][de][ef]", "", false},  // more classes than their room
        {"a.b", "", false},            // any character
        {"^ab", "", false},            // an anchor other than \b and \B
        {"ab$", "", false},
        {"a\\b?b", "", false},         // a repeated boundary
        {"a(?i)b", "", false},         // an option change
        {"a(?=b)", "", false},         // a lookaround
        {"\\x{e9}a", "", false},       // a character beyond one byte (UTF-8 format)
    };
    for (const Case& k : cases) {
        Compiled re(k.re, k.options);
        ASSERT_EQ(re.status, zefStatusOk) << k.re;
        const std::string subject = "x";
        zef::regexp::MatchContext c;
        zef::regexp::initContext(&c, re.get(), reinterpret_cast<const Zef8u*>(subject.data()));
        zef::regexp::StraightClasses classes;
        EXPECT_EQ(zef::regexp::isStraight(&c, &classes), k.straight) << k.re;
    }
}

// Straight patterns (literal bytes, \b, \B, ASCII classes, repeated
// single-byte items, one option setting) are answered at each listed start
// without the matcher, unless a match limit too small for the pattern keeps
// the matcher in charge. Each rule of their matching is met: a greedy run
// that must give bytes back, a lazy one that must take more, counted runs,
// boundaries on both sides and at the subject's ends, case folding of
// literals and classes, groups whose later alternatives must be taken when
// the rest fails after an earlier one; patterns with a capture, a repeated
// group or a class of wider characters beside them take the matcher. Long subjects with many starts and near
// misses among them.
TEST(MultiFind, StraightPatternsAtTheListedStartsAsTheirOwnSearches) {
    const char* const kStraight[] = {
        "\\bab?c\\b", "\\bcab*\\b",  "\\bab*b\\b", "\\bab*?b",   "ab+?c",      "\\bcab{2,3}c", "ba{0,2}?b\\B",
        "\\bcc?\\B",  "\\Bab+",      "aba*",       "\\bba\\b",  "ab\\b\\Bc", "\\bAB?C",     "\\bcab{2}",
        "ab[bc]{1,3}", "\\b[ab]c\\d?", "ca[^\\x80-\\xff]", "\\bc[a-c]*?b", "ab\\w+\\b", "[Bb]a\\s*c",
        "ba[[:^digit:]]", "ab[[:alpha:]1]+", "\\bc[\\d\\s]?a", "\\b(?:ab|ba)c?\\b", "(?:a|ab)(?:c|bcb)", "\\b(?:ab|a)b?c", "(?:ab|b(?:a|c))a\\b", "(?:|a)b+c",
        "(a)(b)?c", "ab[^c]", "ba(a|c)*b", "(?:ab|c)+a"};
    std::mt19937 rng(2718);
    for (const Zef32s limit : {10000, 0, 1, 2, 3, 4, 6})
        for (const char* options : {"", "g", "gi", "gm", "i"})
            for (Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8}) {
                std::vector<Member> members;
                for (const char* re : kStraight) members.push_back({re, options, format, limit, 64});
                for (size_t len : {300u, 5000u})
                    expectOwnSearches(members, subjectOf(rng, len),
                                      std::string("limit ") + std::to_string(limit) + " options " + options);
            }
}

// Many distinct literals: the automaton, and groups of patterns when the
// literals do not all fit one pass.
TEST(MultiFind, ManyDistinctLiteralsAsTheirOwnSearches) {
    std::mt19937 rng(77);
    for (size_t size : {40u, 300u, 1500u}) {
        std::vector<Member> members;
        std::vector<std::string> words;
        for (size_t i = 0; i < size; ++i) {
            std::string word;
            const size_t len = 2 + rng() % 14;
            for (size_t k = 0; k < len; ++k) word += "abcdefghijklmnopqrstuvwxyz0123456789"[rng() % (i % 3 ? 36 : 4)];
            Member m = memberOf(rng, (i % 2 ? "\\b" : "") + word + (i % 5 ? "" : "s?\\b"));
            m.limit = 10000;
            members.push_back(m);
            words.push_back(word);
        }
        // The words themselves, whole, glued to letters and cut short, so
        // literals occur inside others and at word boundaries or not.
        std::string text;
        for (int w = 0; w < 3000; ++w) {
            const std::string& word = words[rng() % size];
            text += rng() % 3 ? word : word.substr(0, word.size() / 2);
            text += " sabcd"[rng() % 6];
        }
        expectOwnSearches(members, text, "distinct literals " + std::to_string(size));
    }
}

// A literal that occurs more often than the lists of one pass can hold: past
// that point its patterns try every start again.
TEST(MultiFind, LiteralsBeyondTheListsRoomAsTheirOwnSearches) {
    std::vector<Member> members = {
        {"a", "g", 0, 10000, 1 << 16},  {"ab", "g", 1, 10000, 1 << 16}, {"\\bb", "g", 0, 10000, 50000},
        {"(a)b", "", 0, 10000, 4},      {"c", "g", 0, 10000, 1 << 16},  {"ba", "gi", 1, 10000, 1 << 16},
        {"c ab", "g", 0, 10000, 1 << 16}, {"\\bzz", "g", 0, 10000, 16},  // rarer ones keep some room
    };
    std::string text;
    for (int k = 0; k < 60000; ++k) text += k % 7 ? "ab " : "c ";
    text += "zz";
    expectOwnSearches(members, text, "frequent literals");
}

// Starts farther apart than a short step reaches, in a set as in the
// patterns' own searches.
TEST(MultiFind, FarApartStartsAsTheirOwnSearches) {
    std::vector<Member> members = {
        {"ab", "g", 0, 10000, 400}, {"\\bab", "g", 1, 10000, 400}, {"(?:ab|ba)c", "g", 0, 10000, 400},
        {"[ab]b", "", 0, 10000, 4},
    };
    std::string text;
    for (Zef32s gap : {0, 65533, 65534, 65535, 1, 70000, 2, 65536, 3, 131072})
        text += std::string(static_cast<size_t>(gap), 'x') + "ab bac";
    expectOwnSearches(members, text, "far apart");
}

// One object in several slots, next to one that holds no pattern and one whose
// groups take every capture record: each slot as the pattern's own search.
TEST(MultiFind, SharedObjectsAndFullCaptureAreasAsTheirOwnSearches) {
    std::string many;
    for (int k = 0; k < 999; ++k) many += "(a)";
    Compiled shared("\\bab", "g"), other("b", "g"), full(many.c_str(), "g"), alt("ab|ba", "g");
    std::vector<unsigned char> blank(sizeof(ZefRegExpState), 0);
    ZefRegExpState* objects[] = {shared.get(), other.get(), shared.get(), full.get(),
                                 reinterpret_cast<ZefRegExpState*>(blank.data()), alt.get(), shared.get()};
    constexpr int kN = 7;
    Set s(kN);
    for (int i = 0; i < kN; ++i) ASSERT_EQ(zef::impl::zefsRegExpMultiAdd(objects[i], i + 1, s.set()), zefStatusOk);
    std::string text;
    for (int k = 0; k < 4000; ++k) text += k % 3 ? "ab " : std::string(1000, 'a') + " ba";
    const Zef8u* t = reinterpret_cast<const Zef8u*>(text.data());
    const Zef32s n = static_cast<Zef32s>(text.size());
    constexpr Zef32s kRoom = 4096;
    std::vector<std::vector<ZefRegExpMatch>> got(kN, std::vector<ZefRegExpMatch>(kRoom));
    ZefRegExpMultiResult res[kN];
    for (int i = 0; i < kN; ++i) res[i] = {0, 0, kRoom, 99, got[i].data()};
    ASSERT_EQ(zef::impl::zefsRegExpMultiFind_8u(t, n, res, s.set()), zefStatusOk);
    for (int i = 0; i < kN; ++i) {
        std::vector<ZefRegExpMatch> want(kRoom);
        Zef32s count = kRoom;
        const ZefStatus st = zef::impl::zefsRegExpFind_8u(t, n, objects[i], want.data(), &count);
        ASSERT_EQ(res[i].valid, 1) << i;
        ASSERT_EQ(res[i].status, st) << i;
        ASSERT_EQ(res[i].numFind, count) << i;
        for (Zef32s k = 0; k < count; ++k) {
            ASSERT_EQ(got[i][k].start, want[k].start) << i << ":" << k;
            ASSERT_EQ(got[i][k].length, want[k].length) << i << ":" << k;
        }
    }
    EXPECT_EQ(res[4].status, zefStatusRegExpNotCompiled);
    EXPECT_GT(res[0].numFind, 100);
}

// On a thread whose stack has no room for the shared pass's frame, the set is
// searched pattern by pattern, with the same results.
TEST(MultiFind, SmallStackSearchesPatternByPattern) {
    struct Job {
        std::vector<Member> members;
        std::string text;
    } job;
    std::mt19937 rng(3);
    for (int i = 0; i < 12; ++i) job.members.push_back(memberOf(rng, kLed[rng() % std::size(kLed)]));
    job.text = subjectOf(rng, 2000);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        Job* j = static_cast<Job*>(p);
        expectOwnSearches(j->members, j->text, "256 KiB stack");
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A word boundary (or non-boundary) in front of a leading literal leaves off
// the places where the byte before rules it out: literals that begin with
// word and with non-word bytes, after word bytes, non-word bytes, UTF-8
// continuation bytes and at the subject's start, with and without the
// assertion in the same set; with few literals (the nibble filter) and with
// many (the automaton).
TEST(MultiFind, BoundaryBeforeALeadingLiteralAsTheirOwnSearches) {
    static const char* const kLiterals[] = {"ab", "-a", "a-", "_b", "9", " a"};
    static const char* const kPieces[] = {"ab", "-a", "a-", "_b", "9", " ", "x", "\xc3\xa9", "\n", "A", "-"};
    std::mt19937 rng(808);
    for (int fillers : {0, 40}) {
        std::vector<Member> members;
        for (const char* lit : kLiterals)
            for (const char* assertion : {"", "\\b", "\\B"})
                for (const char* options : {"g", "gi", ""}) {
                    Member m = memberOf(rng, std::string(assertion) + lit);
                    m.options = options;
                    m.limit = 10000;
                    m.room = 500;
                    members.push_back(m);
                }
        for (int k = 0; k < fillers; ++k) members.push_back(memberOf(rng, "\\bq" + std::to_string(k)));
        for (int round = 0; round < 6; ++round) {
            std::string text = kLiterals[round];  // one at the subject's start
            while (text.size() < 3000) text += kPieces[rng() % std::size(kPieces)];
            expectOwnSearches(members, text, "boundaries, fillers " + std::to_string(fillers));
        }
    }
}

// Patterns led by a group with alternatives or by a small class: each
// alternative's (or character's) literal gets a list of its own, and the
// pattern's matches must begin at one of them. Few literals (the nibble
// filter) and many (the automaton), every option mix, both formats, limits.
TEST(MultiFind, PatternsLedByAlternativesAndClassesAsTheirOwnSearches) {
    static const char* const kForked[] = {
        "(?:ab|ba)c",  "\\b(?:ab|c)\\b", "(a|b)\\1",         "[ab]c",        "x[ab]",      "[Aa]b|c",
        "(?:a|(?:b|c)a)b", "(?:(?i)ab|AB)", "\\B(?:a|-)b",  "(?:a|b)*c",    "[ab]+c",     "(?:\xc3\xa9|a)b",
        "(?:\\xa9|b)",  "(?:a|)b",         "(cat|dog)s?",     "[xy][ab]",     "(?:x|y)?ab", "(?=a)(?:a|b)",
    };
    static const char* const kPieces[] = {"a", "b", "c", "ab", "ba", "AB", "-", " ", "x", "y", "cat", "dogs",
                                          "\xc3\xa9", "\xa9", "\n"};
    std::mt19937 rng(1616);
    for (int fillers : {0, 40}) {
        for (int round = 0; round < 8; ++round) {
            std::vector<Member> members;
            for (const char* re : kForked) members.push_back(memberOf(rng, re));
            for (int k = 0; k < fillers; ++k) members.push_back(memberOf(rng, "z" + std::to_string(k) + "|q"));
            std::string text;
            while (text.size() < 2000) text += kPieces[rng() % std::size(kPieces)];
            expectOwnSearches(members, text, "forked leads, fillers " + std::to_string(fillers));
        }
    }
}

// A list of starts written block by block reads back as written: near and
// far steps (0xFFFF and beyond take the long form, which may no longer fit a
// block's last bytes), blocks at 4-byte boundaries that are not 8-byte ones,
// and reads that skip ahead, against the sorted offsets themselves.
TEST(MultiFind, StartListsReadBackAsWritten) {
    using zef::regexp::CandidateCursor;
    using zef::regexp::CandidateWriter;
    constexpr Zef32s kBlock = zef::regexp::kCandidateBlockBytes;
    std::mt19937 rng(27);
    const Zef32s kGaps[] = {1, 1, 2, 3, 100, 65534, 65535, 65536, 1 << 20};
    for (int round = 0; round < 200; ++round) {
        std::vector<Zef32s> offsets;
        Zef32s at = static_cast<Zef32s>(rng() % 3);
        const size_t n = 1 + rng() % 300;
        for (size_t k = 0; k < n; ++k) {
            offsets.push_back(at);
            at += kGaps[rng() % (round % 2 ? 9 : 5)];
        }
        std::vector<Zef8u> arena((n + 1) * kBlock + 4);
        Zef8u* room = arena.data() + (reinterpret_cast<std::uintptr_t>(arena.data()) % 8 == 0 ? 4 : 0);
        CandidateWriter w{nullptr, 0, -1};
        Zef8u* head = nullptr;
        Zef32s blocks = 0;
        for (Zef32s o : offsets) {
            if (zef::regexp::candidateFits(&w, o)) {
                zef::regexp::appendCandidate(&w, o);
                continue;
            }
            Zef8u* block = room + blocks++ * kBlock;
            if (head == nullptr) head = block;
            zef::regexp::startCandidateBlock(&w, block, o);
        }
        // Far fewer blocks than offsets when the steps are near.
        if (round % 2 == 0) {
            EXPECT_LE(blocks, static_cast<Zef32s>(n / 20 + 1)) << round;
        }
        CandidateCursor all = zef::regexp::candidateCursor(head);
        std::vector<Zef32s> read;
        for (Zef32s from = 0, got; (got = zef::regexp::nextCandidate(&all, from)) >= 0; from = got + 1)
            read.push_back(got);
        ASSERT_EQ(read, offsets) << round;
        CandidateCursor some = zef::regexp::candidateCursor(head);
        for (Zef32s from = 0; from <= offsets.back() + 1; from += 1 + static_cast<Zef32s>(rng() % 70000)) {
            const auto want = std::lower_bound(offsets.begin(), offsets.end(), from);
            ASSERT_EQ(zef::regexp::nextCandidate(&some, from), want == offsets.end() ? -1 : *want) << round;
        }
    }
    CandidateCursor none = zef::regexp::candidateCursor(nullptr);
    EXPECT_EQ(zef::regexp::nextCandidate(&none, 0), -1);
}

TEST(MultiFind, LeadingLiteralOfEachPattern) {
    struct Case {
        const char* re;
        const char* options;
        Zef32s format;
        const char* literals;  // one per top-level alternative, joined by '|'; null: none
        const char* folds;     // the case rule of each: 1 folds ASCII letters
        // What each asks of the byte before it (null: nothing, for each):
        // 1 a non-word byte or the subject start, 2 a word byte.
        const char* befores = nullptr;
    };
    const Case kCases[] = {
        {"abc", "", 1, "abc", "0"},
        {"\\bword s?\\b", "x", 1, "word", "0", "1"},  // x drops the blank; the optional s is left out
        {"\\btimes?\\b", "", 1, "time", "0", "1"},
        {"ab+c", "", 1, "ab", "0"},               // one b is always there
        {"ab*c", "", 1, "a", "0"},
        {"(?i)abc", "", 1, "abc", "1"},
        {"abc", "i", 1, "abc", "1"},
        {"ab(?i)cd", "", 1, "ab", "0"},           // the case setting changes inside
        {"(?=x)abc", "", 1, "abc", "0"},
        {"(?<!x)\\b\\Babc", "", 1, "abc", "0", "1"},  // the first boundary assertion counts
        {"\\Babc", "", 1, "abc", "0", "2"},
        {"\\b-x", "", 1, "-x", "0", "2"},        // a boundary before a non-word byte
        {"\\B-x", "", 1, "-x", "0", "1"},
        {"\\b?abc", "", 1, "abc", "0"},           // an optional assertion asks nothing
        {"\\b{2}abc", "", 1, "abc", "0"},         // nor, here, a repeated one
        {"(?i)\\bab", "", 1, "ab", "1", "1"},
        {"(?=\\b)ab", "", 1, "ab", "0"},          // inside a lookaround it is not read
        {"(\\b)ab", "", 1, nullptr, "0"},
        {"^abc", "", 1, nullptr, "0"},             // the anchor restricts the starts already
        {"\\Aabc", "", 1, nullptr, "0"},
        {"\\Gabc", "", 1, nullptr, "0"},
        {"abc|abd", "", 1, "abc|abd", "00"},       // one literal per alternative
        {"cat|(?i)dog", "", 1, "cat|dog", "01"},
        {"\\bcat\\b|\\bdog", "", 1, "cat|dog", "00", "11"},
        {"\\bcat|\\B_1|dog", "", 1, "cat|_1|dog", "000", "120"},
        {"^ab|cd", "", 1, "ab|cd", "00"},          // with a bar the anchor restricts nothing
        {"a|b*", "", 1, nullptr, ""},              // one alternative has none
        {"a|b|c|d|e|f|g|h|i", "", 1, nullptr, ""},  // more alternatives than lists
        {"x(a|b)", "", 1, "x", "0"},
        {"(abc)", "", 1, "abc", "0"},
        {"(foo)bar", "", 1, "foobar", "0"},       // through a group taken once
        {"((a)b)c", "", 1, "abc", "0"},
        {"(?:foo|x)bar", "", 1, "foo|xbar", "00"},  // one per alternative; the last reads on
        {"(cat|dog)s", "", 1, "cat|dogs", "00"},
        {"\\b(?:cat|(?i)dog)\\b", "", 1, "cat|dog", "01", "11"},
        {"(?:(?:a|b)c|d)e", "", 1, "a|bc|de", "000"},
        {"(?:a|b)(?:c|d)", "", 1, "a|b", "00"},    // only before the first byte
        {"(?:ab|c)|d", "", 1, "ab|c|d", "000"},
        {"(?:a|b|c|d|e|f|g|h|i)", "", 1, nullptr, ""},  // more than the lists
        {"(?:a|)b", "", 1, "a|b", "00"},           // an empty last alternative reads on
        {"(?:|a)b", "", 1, nullptr, ""},           // an empty one before a bar has none
        {"(?:a|b)?c", "", 1, nullptr, ""},
        {"(?:a|b)+c", "", 1, nullptr, ""},
        {"(?:a|\\xa9)", "", 1, nullptr, ""},
        {"[Tt]ime", "", 1, "Time|time", "00"},    // one per character of a small class
        {"x[ab]y", "", 1, "xay|xby", "00"},
        {"[Tt]+ime", "", 1, "T|t", "00"},
        {"[Tt]*ime", "", 1, nullptr, ""},
        {"[ab][cd]", "", 1, "ac|ad|bc|bd", "0000"},
        {"[ab][cd][e]", "", 1, "ace|ade|bce|bde", "0000"},
        {"[abc][de][fg]", "", 1, nullptr, ""},    // twelve are more than the lists
        {"[abcde]x", "", 1, nullptr, ""},
        {"[a-c]x", "", 1, nullptr, ""},
        {"[^a]x", "", 1, nullptr, ""},
        {"(?i)[ab]c", "", 1, nullptr, ""},        // folding may reach beyond ASCII in a class
        {"(?i)x[ab]", "", 1, "x", "1"},
        {"\\b[Tt]he", "", 1, "The|the", "00", "11"},
        {"a(?:b|c)", "", 1, "a", "0"},
        {"(foo)+bar", "", 1, nullptr, "0"},       // a repeated group is not read into
        {"(foo)?bar", "", 1, nullptr, "0"},
        {"(?i:ab)c", "", 1, "ab", "1"},           // the case setting ends with the group
        {"x(?i:ab)", "", 1, "x", "0"},
        {"(?i)x(?-i:ab)", "", 1, "x", "1"},
        {"(a)\\1", "", 1, "a", "0"},
        {"a?bc", "", 1, nullptr, "0"},
        {".*abc", "", 1, nullptr, "0"},
        {"", "", 1, nullptr, "0"},
        {"\\xa9b", "", 1, nullptr, "0"},           // a continuation byte never starts a UTF-8 scan
        {"\\xa9b", "", 0, "\xa9" "b", "0"},
        {"0123456789abcdefghij", "", 1, "0123456789abcdef", "0"},  // the first bytes are enough
    };
    for (const Case& c : kCases) {
        Compiled p(c.re, c.options);
        ASSERT_EQ(zef::impl::zefsRegExpSetFormat(c.format, p.get()), zefStatusOk);
        zef::regexp::LeadingLiteral lead[zef::regexp::kLeadingLiteralsMax];
        const Zef32s count = zef::regexp::leadingLiterals(p.get(), lead, zef::regexp::kLeadingLiteralsMax);
        ASSERT_EQ(count > 0, c.literals != nullptr) << c.re;
        if (count == 0) continue;
        std::string got, folds, befores;
        for (Zef32s k = 0; k < count; ++k) {
            if (k) got += '|';
            got.append(reinterpret_cast<const char*>(lead[k].bytes), static_cast<size_t>(lead[k].length));
            folds += static_cast<char>('0' + lead[k].fold);
            befores += static_cast<char>('0' + lead[k].before);
        }
        EXPECT_EQ(got, c.literals) << c.re;
        EXPECT_EQ(folds, c.folds) << c.re;
        EXPECT_EQ(befores, c.befores ? std::string(c.befores) : std::string(static_cast<size_t>(count), '0')) << c.re;
    }
}

}  // namespace
