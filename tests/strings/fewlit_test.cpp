// tests/strings/fewlit_test.cpp: the few-literal search (strings/kernels/
// fewlit_kernels.h), every tier the processor runs, against the plain search
// of every literal at every position: at lengths around each tier's vector
// width, at every alignment, with an unmapped page right after the last byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "strings/kernels/fewlit_kernels.h"
#include "support/guard.h"
#include "support/tiers.h"

namespace {

using zef::kernels::FewLiterals;
using Tier = zef::test::FamilyTier<zef::kernels::FewKernels>;

struct Lit {
    std::string bytes;
    bool fold;
};

Zef8u upper(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }

// The first position from `from` on where some literal lies whole, and the
// lowest such literal: each literal compared at each position.
std::pair<Zef32s, Zef32s> naive(const std::vector<Lit>& lits, const Zef8u* p, Zef32s n, Zef32s from) {
    for (Zef32s i = from; i < n; ++i)
        for (size_t k = 0; k < lits.size(); ++k) {
            const std::string& l = lits[k].bytes;
            if (n - i < static_cast<Zef32s>(l.size())) continue;
            bool same = true;
            for (size_t j = 0; j < l.size() && same; ++j) {
                const Zef8u a = p[i + static_cast<Zef32s>(j)], b = static_cast<Zef8u>(l[j]);
                same = lits[k].fold ? upper(a) == upper(b) : a == b;
            }
            if (same) return {i, static_cast<Zef32s>(k)};
        }
    return {-1, -1};
}

struct Built {
    std::vector<const Zef8u*> bytes;
    std::vector<Zef32s> length;
    std::vector<Zef8u> fold;
    FewLiterals f;
};

bool build(const std::vector<Lit>& lits, Built* b) {
    for (const Lit& l : lits) {
        b->bytes.push_back(reinterpret_cast<const Zef8u*>(l.bytes.data()));
        b->length.push_back(static_cast<Zef32s>(l.bytes.size()));
        b->fold.push_back(l.fold ? 1 : 0);
    }
    return zef::kernels::buildFewLiterals(b->bytes.data(), b->length.data(), b->fold.data(),
                                          static_cast<Zef32s>(lits.size()), &b->f);
}

std::pair<Zef32s, Zef32s> byTier(const Tier& tier, const FewLiterals& f, const Zef8u* p, Zef32s n, Zef32s from) {
    Zef32s literal = -1;
    const Zef32s at = tier.k->first(&f, p, n, from, &literal);
    return {at, at < 0 ? -1 : literal};
}

// Literals over a small alphabet, so that they occur often, partial
// occurrences more often still, and several share leading bytes and buckets.
std::vector<Lit> randomLiterals(std::mt19937& rng, int count, const std::string& alphabet, int shortest) {
    std::vector<Lit> lits;
    for (int k = 0; k < count; ++k) {
        Lit l{"", rng() % 3 == 0};
        const int len = shortest + static_cast<int>(rng() % 5);
        for (int j = 0; j < len; ++j) l.bytes += alphabet[rng() % alphabet.size()];
        lits.push_back(l);
    }
    return lits;
}

TEST(FewLiterals, EveryTierFindsWhatThePlainSearchFinds) {
    std::mt19937 rng(77);
    zef::test::GuardedBuffer guard(1 << 12);
    // Letters of both cases (folding), a byte above 0x80 whose high nibble is
    // that of a letter plus 8, and one never in a literal.
    const std::string alphabet = "abAB\xe1\xc1z";
    for (int count : {1, 2, 3, 5, 8, 9, 16, 31, 32})
        for (int shortest : {1, 2, 3, 4})
            for (int round = 0; round < 3; ++round) {
                const std::vector<Lit> lits = randomLiterals(rng, count, alphabet.substr(0, 6), shortest);
                Built b;
                ASSERT_TRUE(build(lits, &b));
                for (int n : {0, 1, 2, 3, 5, 15, 16, 17, 18, 31, 32, 33, 34, 35, 63, 64, 65, 66, 67, 127, 128,
                              129, 130, 131, 200}) {
                    for (unsigned align = 0; align < 16; align += (n > 70 ? 7 : 1)) {
                        Zef8u* p = guard.tailAligned<Zef8u>(static_cast<size_t>(n), align);
                        // Mostly the byte no literal holds, so hits are far
                        // apart and land in every lane.
                        for (int k = 0; k < n; ++k)
                            p[k] = static_cast<Zef8u>(rng() % 8 == 0 ? alphabet[rng() % alphabet.size()] : 'z');
                        for (Zef32s from : {0, 1, 7, 33, 64}) {
                            if (from > n) continue;
                            const auto want = naive(lits, p, n, from);
                            for (const Tier& tier : zef::test::runnableFewTiers())
                                ASSERT_EQ(byTier(tier, b.f, p, n, from), want)
                                    << tier.name << " count " << count << " shortest " << shortest << " n " << n
                                    << " align " << align << " from " << from;
                        }
                    }
                }
            }
}

TEST(FewLiterals, ALiteralIsFoundAtEveryPlaceUpToTheLastByte) {
    // One literal of each length, each put at every position of a text that
    // holds none of its bytes, right up to the guard page: every lane of
    // every vector, the overlapped last vector and the one-by-one tail.
    zef::test::GuardedBuffer guard(1 << 12);
    const std::vector<Lit> lits = {{"Holmes", false}, {"Wa", false}, {"Lestrade", false}, {"x", false}};
    for (size_t which = 0; which < lits.size(); ++which) {
        const std::vector<Lit> one = {lits[which], {"Qq9", false}};
        Built b;
        ASSERT_TRUE(build(one, &b));
        const std::string& l = lits[which].bytes;
        for (int n : {8, 40, 70, 150}) {
            for (int at = 0; at + static_cast<int>(l.size()) <= n; ++at) {
                Zef8u* p = guard.tail<Zef8u>(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k) p[k] = '.';
                for (size_t j = 0; j < l.size(); ++j) p[at + static_cast<int>(j)] = static_cast<Zef8u>(l[j]);
                for (const Tier& tier : zef::test::runnableFewTiers()) {
                    ASSERT_EQ(byTier(tier, b.f, p, n, 0), std::make_pair(at, Zef32s{0}))
                        << tier.name << " " << l << " n " << n << " at " << at;
                    ASSERT_EQ(byTier(tier, b.f, p, n, at + 1).first, -1) << tier.name << " n " << n << " at " << at;
                }
            }
        }
    }
}

TEST(FewLiterals, AtOnePlaceTheLowestLiteralWinsAndFoldingFollowsEachLiteral) {
    const std::string text = "...the THE Theatre holmes";
    const Zef8u* p = reinterpret_cast<const Zef8u*>(text.data());
    const Zef32s n = static_cast<Zef32s>(text.size());
    struct Case {
        std::vector<Lit> lits;
        std::pair<Zef32s, Zef32s> want;
    };
    const Case cases[] = {
        {{{"Theatre", false}, {"the", false}}, {3, 1}},
        {{{"the", true}, {"The", false}}, {3, 0}},
        {{{"THEATRE", true}, {"the ", true}}, {3, 1}},
        {{{"Thea", false}, {"THE", false}}, {7, 1}},
        {{{"HOLMES", false}, {"Holmes", false}}, {-1, -1}},
        {{{"HOLMES", true}, {"Holmes", false}}, {19, 0}},
        {{{"Theatre", true}, {"THEATRE", true}}, {11, 0}},
    };
    for (const Case& c : cases) {
        Built b;
        ASSERT_TRUE(build(c.lits, &b));
        for (const Tier& tier : zef::test::runnableFewTiers())
            EXPECT_EQ(byTier(tier, b.f, p, n, 0), c.want) << tier.name << " " << c.lits[0].bytes;
    }
}

TEST(FewLiterals, TheTablesTakeOneToThirtyTwoNonEmptyLiterals) {
    Built none;
    EXPECT_FALSE(build({}, &none));
    std::vector<Lit> many(33, Lit{"ab", false});
    Built tooMany;
    EXPECT_FALSE(build(many, &tooMany));
    many.pop_back();
    Built most;
    EXPECT_TRUE(build(many, &most));
    Built empty;
    EXPECT_FALSE(build({{"ab", false}, {"", false}}, &empty));
}

}  // namespace
