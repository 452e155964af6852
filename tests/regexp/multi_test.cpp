// tests/regexp/multi_test.cpp: multi-pattern sets (zefsRegExpMultiGetSize,
// Init, InitAlloc, Free, Add, Delete, Modify, Find_8u).
//
// This program supplies its own zefMalloc/zefFree, which the library calls
// instead of the core library's, to count allocations and to make one fail.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "regexp/multi.h"
#include "frame/memory.h"
#include "regexp/object.h"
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

}  // namespace
