// tests/strings/trim_test.cpp: zefsTrimC*, zefsTrimCAny*, zefsTrimStartCAny*
// and zefsTrimEndCAny*.
//
// Random strings with runs of set members at both ends, against the guard
// pages, are trimmed with random sets of every size the kernels tell apart
// and compared with a plain membership test (reference/edit_ref.h). The
// argument checks run from a table; a failed call leaves every output as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reference/edit_ref.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "support/tiers.h"
#include "zefch.h"

namespace {

using zef::test::Edge;
using zef::test::GuardedBuffer;

template <typename T>
struct Ops;

template <>
struct Ops<Zef8u> {
    static constexpr auto trimC = zefsTrimC_8u;
    static constexpr auto trimCI = zefsTrimC_8u_I;
    static constexpr auto any = zefsTrimCAny_8u;
    static constexpr auto start = zefsTrimStartCAny_8u;
    static constexpr auto end = zefsTrimEndCAny_8u;
};

template <>
struct Ops<Zef16u> {
    static constexpr auto trimC = zefsTrimC_16u;
    static constexpr auto trimCI = zefsTrimC_16u_I;
    static constexpr auto any = zefsTrimCAny_16u;
    static constexpr auto start = zefsTrimStartCAny_16u;
    static constexpr auto end = zefsTrimEndCAny_16u;
};

template <typename T>
std::vector<T> units(const std::string& s) {
    return zef::ref::unitsOf<T>(s, 0x22);
}

template <typename T>
class Trimming : public ::testing::Test {};
using Widths = ::testing::Types<Zef8u, Zef16u>;
TYPED_TEST_SUITE(Trimming, Widths);

TYPED_TEST(Trimming, OneUnitCases) {
    using T = TypeParam;
    struct Case {
        const char* src;
        char unit;
        const char* want;
    };
    const Case cases[] = {
        {"xxabcxx", 'x', "abc"},
        {"xxxx", 'x', ""},
        {"abc", 'x', "abc"},
        {"", 'x', ""},
        {"xaxbx", 'x', "axb"},  // inner units stay
        {"x", 'x', ""},
        {"xxxxxxxxxxxxxxxxxxxxab", 'x', "ab"},  // a run longer than a block
        {"abxxxxxxxxxxxxxxxxxxxxx", 'x', "ab"},
    };
    for (const Case& c : cases) {
        const std::vector<T> src = units<T>(c.src), want = units<T>(c.want);
        const T u = units<T>(std::string(1, c.unit))[0];
        std::vector<T> dst(src.size() + 1, T(0x7E));
        Zef32s len = -5;
        ASSERT_EQ(Ops<T>::trimC(src.data(), Zef32s(src.size()), u, dst.data(), &len), zefStatusOk);
        EXPECT_EQ(len, Zef32s(want.size())) << c.src;
        EXPECT_EQ(std::vector<T>(dst.begin(), dst.begin() + Zef32s(want.size())), want) << c.src;
        for (std::size_t k = want.size(); k < dst.size(); ++k) EXPECT_EQ(dst[k], T(0x7E)) << c.src << ": wrote past the result";

        std::vector<T> buf = src;
        buf.push_back(T(0x7E));
        len = Zef32s(src.size());
        ASSERT_EQ(Ops<T>::trimCI(buf.data(), &len, u), zefStatusOk);
        EXPECT_EQ(len, Zef32s(want.size()));
        EXPECT_EQ(std::vector<T>(buf.begin(), buf.begin() + len), want) << c.src << " in place";

        // The copying form given its source as destination works as in place.
        std::vector<T> same = src;
        same.push_back(T(0x7E));
        ASSERT_EQ(Ops<T>::trimC(same.data(), Zef32s(src.size()), u, same.data(), &len), zefStatusOk);
        EXPECT_EQ(len, Zef32s(want.size()));
        EXPECT_EQ(std::vector<T>(same.begin(), same.begin() + len), want) << c.src << " pDst == pSrc";
    }
}

TYPED_TEST(Trimming, SetCases) {
    using T = TypeParam;
    struct Case {
        const char* src;
        const char* set;
        const char* both;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {" \tab\t ", " \t", "ab", "ab\t ", " \tab"},
        {" \tab\t ", "", " \tab\t ", " \tab\t ", " \tab\t "},  // an empty set trims nothing
        {"--a-", "-", "a", "a-", "--a"},
        {"----", "-", "", "", ""},
        {"", "-", "", "", ""},
        {"abcabc", "cba", "", "", ""},
        {"abXba", "aabbab", "X", "Xba", "abX"},  // repeated members
    };
    for (const Case& c : cases) {
        const std::vector<T> src = units<T>(c.src), set = units<T>(c.set);
        const std::pair<decltype(Ops<T>::any), const char*> forms[] = {
            {Ops<T>::any, c.both}, {Ops<T>::start, c.start}, {Ops<T>::end, c.end}};
        for (auto [op, wantText] : forms) {
            const std::vector<T> want = units<T>(wantText);
            std::vector<T> dst(src.size() + 1, T(0x7E));
            Zef32s len = -5;
            ASSERT_EQ(op(src.data(), Zef32s(src.size()), set.data(), Zef32s(set.size()), dst.data(), &len), zefStatusOk);
            EXPECT_EQ(len, Zef32s(want.size())) << c.src << " / " << c.set;
            EXPECT_EQ(std::vector<T>(dst.begin(), dst.begin() + Zef32s(want.size())), want) << c.src << " / " << c.set;
            for (std::size_t k = want.size(); k < dst.size(); ++k) EXPECT_EQ(dst[k], T(0x7E)) << c.src << ": wrote past the result";
        }
    }
}

// Units drawn from a small alphabet, so that members and non-members mix;
// in the 16-bit alphabet some units differ from others only in the high byte.
template <typename T>
std::vector<T> alphabet() {
    std::vector<T> a;
    for (unsigned i = 0; i < 200; ++i) a.push_back(static_cast<T>(sizeof(T) == 1 ? 20 + i : ((i % 3) << 8) | (32 + i / 3 * 5)));
    return a;
}

template <typename T>
std::vector<T> randomSet(std::mt19937& rng, const std::vector<T>& alpha, std::size_t size) {
    std::vector<T> set;
    set.reserve(size + 1);
    for (std::size_t i = 0; i < size; ++i) set.push_back(alpha[rng() % alpha.size()]);  // repeats allowed
    return set;
}

// A run of members, a middle of anything, a run of members; each run 0 to
// 40 units so that runs end inside, at and past a 16-byte block.
template <typename T>
std::vector<T> randomText(std::mt19937& rng, const std::vector<T>& alpha, const std::vector<T>& set) {
    std::vector<T> s;
    const std::size_t lead = rng() % 41, mid = rng() % 30, trail = rng() % 41;
    s.reserve(lead + mid + trail + 1);
    for (std::size_t i = 0; i < lead; ++i) s.push_back(set[rng() % set.size()]);
    for (std::size_t i = 0; i < mid; ++i) s.push_back(alpha[rng() % alpha.size()]);
    for (std::size_t i = 0; i < trail; ++i) s.push_back(set[rng() % set.size()]);
    return s;
}

TYPED_TEST(Trimming, EverySetSizeMatchesAPlainMembershipTest) {
    using T = TypeParam;
    const unsigned seed = 20261222u + sizeof(T);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<T> alpha = alphabet<T>();
    GuardedBuffer gs(4096), gd(4096);
    // The sizes on both sides of every switch between membership tests.
    for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 12u, 13u, 16u, 17u, 50u, 51u, 56u, 57u, 131u, 132u, 135u, 136u, 180u})
        for (int round = 0; round < 60; ++round) {
            const std::vector<T> set = randomSet(rng, alpha, size);
            const std::vector<T> src = randomText(rng, alpha, set);
            const Edge edge = round % 2 ? Edge::Tail : Edge::Head;
            T* s = zef::test::place(gs, src, edge, unsigned(round * sizeof(T)) % 16);
            const struct {
                decltype(Ops<T>::any) op;
                bool atStart, atEnd;
            } forms[] = {{Ops<T>::any, true, true}, {Ops<T>::start, true, false}, {Ops<T>::end, false, true}};
            for (const auto& f : forms) {
                const std::vector<T> want = zef::ref::trimmed(src, set, f.atStart, f.atEnd);
                T* d = gd.tail<T>(want.size());  // the result ends at the guard
                Zef32s len = -5;
                ASSERT_EQ(f.op(s, Zef32s(src.size()), set.data(), Zef32s(set.size()), d, &len), zefStatusOk);
                ASSERT_EQ(len, Zef32s(want.size())) << "set size " << size << " round " << round;
                ASSERT_EQ(std::vector<T>(d, d + want.size()), want) << "set size " << size << " round " << round;
                ASSERT_TRUE(gd.untouchedOutside(d, want.size() * sizeof(T)));
            }
        }
}

// The entries run the one table the processor gets; the tables of the other
// tiers it can run take the same 8-bit set scans here, on both sides of the
// large-set switch and of the vector widths.
TEST(TrimTables, EveryRunnableTierMatchesAPlainMembershipTest) {
    std::mt19937 rng(20261226u);
    const std::vector<Zef8u> alpha = alphabet<Zef8u>();
    GuardedBuffer gs(4096);
    for (std::size_t size : {4u, 16u, 17u, 40u, 131u})
        for (int round = 0; round < 200; ++round) {
            const std::vector<Zef8u> set = randomSet(rng, alpha, size);
            const std::vector<Zef8u> src = randomText(rng, alpha, set);
            const Zef8u* p = zef::test::place(gs, src, round % 2 ? Edge::Tail : Edge::Head, unsigned(round) % 16);
            const std::size_t lead = src.size() - zef::ref::trimmed(src, set, true, false).size();
            const std::size_t trail = src.size() - zef::ref::trimmed(src, set, false, true).size();
            for (const auto& t : zef::test::runnableTrimTiers()) {
                ASSERT_EQ(t.k->leadingMembers_8u(p, src.size(), set.data(), set.size()), lead)
                    << t.name << " set size " << size << " round " << round;
                ASSERT_EQ(t.k->trailingMembers_8u(p, src.size(), set.data(), set.size()), trail)
                    << t.name << " set size " << size << " round " << round;
            }
        }
}

TYPED_TEST(Trimming, OneUnitRunsOfEveryLengthAgainstTheGuards) {
    using T = TypeParam;
    const T x = units<T>("x")[0];
    GuardedBuffer gs(4096);
    for (std::size_t lead = 0; lead <= 40; ++lead)
        for (std::size_t mid : {0u, 1u, 5u, 17u})
            for (std::size_t trail = 0; trail <= 40; trail += 1 + trail / 8) {
                std::vector<T> src(lead, x);
                for (std::size_t i = 0; i < mid; ++i) src.push_back(i % 2 ? x : units<T>("a")[0]);
                if (mid) src.back() = units<T>("b")[0];
                src.insert(src.end(), trail, x);
                src.reserve(src.size() + 1);
                const std::vector<T> want = zef::ref::trimmed(src, std::vector<T>{x}, true, true);
                for (Edge edge : {Edge::Head, Edge::Tail}) {
                    T* s = zef::test::place(gs, src, edge, unsigned(lead * sizeof(T)) % 16);
                    std::vector<T> dst(want.size() + 1, T(0x7E));
                    Zef32s len = -5;
                    ASSERT_EQ(Ops<T>::trimC(s, Zef32s(src.size()), x, dst.data(), &len), zefStatusOk);
                    ASSERT_EQ(std::vector<T>(dst.begin(), dst.begin() + len), want) << lead << "/" << mid << "/" << trail;
                    ASSERT_EQ(dst[want.size()], T(0x7E));
                    len = Zef32s(src.size());
                    ASSERT_EQ(Ops<T>::trimCI(s, &len, x), zefStatusOk);
                    ASSERT_EQ(std::vector<T>(s, s + len), want) << "in place " << lead << "/" << mid << "/" << trail;
                }
            }
}

// Argument checks: every bad call argcheck.h derives from a valid one (each
// pointer null in turn, also with the lengths negative, each length negative
// in turn; nothing written), and beside them the one the table cannot derive:
// a null set is refused even when setLen is 0.
TYPED_TEST(Trimming, ArgumentChecks) {
    using T = TypeParam;
    using namespace zef::test::args;
    using zef::test::argRow;
    const std::vector<T> src = units<T>(" ab "), set = units<T>(" ");
    const T u = set[0];
    const zef::test::ArgRow rows[] = {
        argRow("trimC", Ops<T>::trimC, In(src.data()), Len(4), Val<T>(u), Out<T>(8), Out<Zef32s>()),
        argRow("trimC_I", Ops<T>::trimCI, Buf<T>(4, u), LenPtr(4), Val<T>(u)),
        argRow("trimCAny", Ops<T>::any, In(src.data()), Len(4), In(set.data()), Len(1), Out<T>(8), Out<Zef32s>()),
        argRow("trimStartCAny", Ops<T>::start, In(src.data()), Len(4), In(set.data()), Len(1), Out<T>(8),
               Out<Zef32s>()),
        argRow("trimEndCAny", Ops<T>::end, In(src.data()), Len(4), In(set.data()), Len(1), Out<T>(8), Out<Zef32s>()),
    };
    for (const auto& r : rows) r.check();

    std::vector<T> dst(8, T(0x7E));
    Zef32s dstLen = 99;
    const std::pair<const char*, decltype(Ops<T>::any)> setForms[] = {
        {"trimCAny", Ops<T>::any}, {"trimStartCAny", Ops<T>::start}, {"trimEndCAny", Ops<T>::end}};
    for (const auto& form : setForms) {
        EXPECT_EQ(form.second(src.data(), 4, nullptr, 0, dst.data(), &dstLen), zefStatusNullPointer) << form.first;
        EXPECT_EQ(dst, std::vector<T>(8, T(0x7E))) << form.first << ": wrote the destination";
        EXPECT_EQ(dstLen, 99) << form.first << ": wrote the length";
    }
}

}  // namespace
