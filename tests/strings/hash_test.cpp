// tests/strings/hash_test.cpp: zefsHash_*, zefsHashSJ2_*, zefsHashMSCS_*. Known
// values, the argument checks, the order of writes, and every tier of the
// multiply-by-31 kernel against the plain recurrences of
// tests/reference/cmpcase_ref.h at every length and alignment.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/cmpcase_ref.h"
#include "strings/kernels/hash_kernels.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "support/tiers.h"
#include "zefch.h"

namespace {

using Hash8 = ZefStatus (*)(const Zef8u*, Zef32s, Zef32u*);
using Hash16 = ZefStatus (*)(const Zef16u*, Zef32s, Zef32u*);

struct Family {
    const char* name;
    Hash8 op8;
    Hash16 op16;
};

const Family kFamilies[] = {
    {"Hash", zefsHash_8u32u, zefsHash_16u32u},
    {"HashSJ2", zefsHashSJ2_8u32u, zefsHashSJ2_16u32u},
    {"HashMSCS", zefsHashMSCS_8u32u, zefsHashMSCS_16u32u},
};

struct Known {
    std::string text;  // may hold zero bytes
    Zef32u hash, sj2, mscs;
};

TEST(Hash, KnownValues) {
    const Known known[] = {
        {"", 0, 0, 5381},
        {"abc", 291, 96354, 193409669},
        // A 0 element ends only the multiply-by-33 hash.
        {std::string("ab\0c", 4), 739, 2984004, ((5381u * 33) ^ 'a') * 33 ^ 'b'},
        {std::string("\0abc", 4), 291, 96354, 5381},
    };
    for (const Known& k : known) {
        const std::vector<Zef8u> b(k.text.begin(), k.text.end());
        const std::vector<Zef16u> w(k.text.begin(), k.text.end());
        const Zef32u want[3] = {k.hash, k.sj2, k.mscs};
        for (int f = 0; f < 3; ++f) {
            Zef32u h8 = 1, h16 = 1;
            EXPECT_EQ(kFamilies[f].op8(b.data() ? b.data() : reinterpret_cast<const Zef8u*>(""),
                                       static_cast<Zef32s>(b.size()), &h8), zefStatusOk);
            EXPECT_EQ(kFamilies[f].op16(w.data() ? w.data() : reinterpret_cast<const Zef16u*>(u""),
                                        static_cast<Zef32s>(w.size()), &h16), zefStatusOk);
            EXPECT_EQ(h8, want[f]) << kFamilies[f].name << " 8u of " << k.text.size() << " elements";
            EXPECT_EQ(h16, want[f]) << kFamilies[f].name << " 16u of " << k.text.size() << " elements";
        }
    }
}

// Forty "a": the recurrences modulo 2^32, never saturated.
TEST(Hash, FortyElementsWrap) {
    const std::vector<Zef8u> a(40, 'a');
    Zef32u h = 0, sj2 = 0, mscs = 0;
    zefsHash_8u32u(a.data(), 40, &h);
    zefsHashSJ2_8u32u(a.data(), 40, &sj2);
    zefsHashMSCS_8u32u(a.data(), 40, &mscs);
    // Of the shift-xor hash only the last 32 elements survive the shifts.
    Zef32u expectH = 0;
    for (int i = 0; i < 32; ++i) expectH ^= 0x61u << i;
    EXPECT_EQ(h, expectH);
    std::uint64_t s = 0, m = 5381;
    for (int i = 0; i < 40; ++i) {
        s = (s * 31 + 'a') & 0xFFFFFFFFu;
        m = ((m * 33) & 0xFFFFFFFFu) ^ 'a';
    }
    EXPECT_EQ(sj2, s);
    EXPECT_EQ(mscs, m);
}

// Argument checks: each pointer null in turn (also with a negative length),
// then the length negative; the result stays unwritten, also for length 0.
TEST(Hash, ArgumentChecks) {
    using namespace zef::test::args;
    using zef::test::argRow;
    const Zef8u b[1] = {1};
    const Zef16u w[1] = {1};
    for (Zef32s len : {1, 0}) {
        const zef::test::ArgRow rows[] = {
            argRow("zefsHash_8u32u", zefsHash_8u32u, In(b), Len(len), Out<Zef32u>()),
            argRow("zefsHash_16u32u", zefsHash_16u32u, In(w), Len(len), Out<Zef32u>()),
            argRow("zefsHashSJ2_8u32u", zefsHashSJ2_8u32u, In(b), Len(len), Out<Zef32u>()),
            argRow("zefsHashSJ2_16u32u", zefsHashSJ2_16u32u, In(w), Len(len), Out<Zef32u>()),
            argRow("zefsHashMSCS_8u32u", zefsHashMSCS_8u32u, In(b), Len(len), Out<Zef32u>()),
            argRow("zefsHashMSCS_16u32u", zefsHashMSCS_16u32u, In(w), Len(len), Out<Zef32u>()),
        };
        for (const auto& r : rows) r.check();
    }
}

// The multiply-by-31 hash writes 0 to its result before reading the string;
// the other two write once, at the end. A string that lies inside the result
// shows the difference.
TEST(Hash, OnlySJ2WritesZeroFirst) {
    for (const Family& f : kFamilies) {
        const bool zeroFirst = f.op8 == zefsHashSJ2_8u32u;
        Zef32u h = 0x01010101u;
        ASSERT_EQ(f.op8(reinterpret_cast<const Zef8u*>(&h), 4, &h), zefStatusOk);
        const Zef8u ones[4] = {1, 1, 1, 1}, zeros[4] = {0, 0, 0, 0};
        Zef32u want = 0;
        f.op8(zeroFirst ? zeros : ones, 4, &want);
        EXPECT_EQ(h, want) << f.name << " 8u";

        h = 0x00020002u;
        ASSERT_EQ(f.op16(reinterpret_cast<const Zef16u*>(&h), 2, &h), zefStatusOk);
        const Zef16u twos[2] = {2, 2}, none[2] = {0, 0};
        f.op16(zeroFirst ? none : twos, 2, &want);
        EXPECT_EQ(h, want) << f.name << " 16u";
    }
}

using zef::test::runnableTiers;
using zef::test::Tier;

// Lengths past several 32-element blocks, every alignment, both guard edges,
// values over the whole element range (zeros included).
TEST(Hash, EveryTierLengthAndAlignment) {
    std::mt19937 rng(3);
    zef::test::GuardedBuffer g(1024);
    const std::vector<Tier> tiers = runnableTiers();
    for (std::size_t n = 0; n <= 300; ++n) {
        std::vector<Zef8u> b(n);
        std::vector<Zef16u> w(n);
        for (std::size_t i = 0; i < n; ++i) {
            b[i] = static_cast<Zef8u>(rng() % 4 == 0 ? 0 : rng());
            w[i] = static_cast<Zef16u>(rng() % 4 == 0 ? 0 : rng());
        }
        for (auto edge : {zef::test::Edge::Tail, zef::test::Edge::Head})
            for (unsigned al = 0; al < 16; ++al) {
                const Zef8u* p8 = zef::test::place(g, b, edge, al);
                for (const Tier& t : tiers)
                    ASSERT_EQ(t.hash->sj2_8u(p8, n), zef::ref::hashTimes31(p8, n)) << t.name << " n=" << n << " al=" << al;
                Zef32u h = 0;
                const Zef32s len = static_cast<Zef32s>(n);
                zefsHash_8u32u(p8, len, &h);
                ASSERT_EQ(h, zef::ref::hashShiftXor(p8, n)) << n;
                zefsHashMSCS_8u32u(p8, len, &h);
                ASSERT_EQ(h, zef::ref::hashTimes33(p8, n)) << n;
                zefsHashSJ2_8u32u(p8, len, &h);
                ASSERT_EQ(h, zef::ref::hashTimes31(p8, n)) << n;

                const Zef16u* p16 = zef::test::place(g, w, edge, al);
                for (const Tier& t : tiers)
                    ASSERT_EQ(t.hash->sj2_16u(p16, n), zef::ref::hashTimes31(p16, n)) << t.name << " n=" << n << " al=" << al;
                zefsHash_16u32u(p16, len, &h);
                ASSERT_EQ(h, zef::ref::hashShiftXor(p16, n)) << n;
                zefsHashMSCS_16u32u(p16, len, &h);
                ASSERT_EQ(h, zef::ref::hashTimes33(p16, n)) << n;
                zefsHashSJ2_16u32u(p16, len, &h);
                ASSERT_EQ(h, zef::ref::hashTimes31(p16, n)) << n;
            }
    }
}

// 8-bit and 16-bit strings of the same values hash alike; a zero-free long
// string runs the multiply-by-33 hash to its end.
TEST(Hash, WidthsAgreeOnLongStrings) {
    std::mt19937 rng(9);
    std::vector<Zef8u> b(5000);
    for (auto& c : b) c = static_cast<Zef8u>(1 + rng() % 255);
    const std::vector<Zef16u> w(b.begin(), b.end());
    for (const Family& f : kFamilies) {
        Zef32u h8 = 0, h16 = 1;
        f.op8(b.data(), 5000, &h8);
        f.op16(w.data(), 5000, &h16);
        EXPECT_EQ(h8, h16) << f.name;
    }
    Zef32u h = 0;
    zefsHashMSCS_8u32u(b.data(), 5000, &h);
    EXPECT_EQ(h, zef::ref::hashTimes33(b.data(), 5000));
}

}  // namespace
