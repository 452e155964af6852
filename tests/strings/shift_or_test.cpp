// tests/strings/shift_or_test.cpp: the shift-or filter of the multi-literal search
// (strings/kernels/shift_or_kernels.h), every tier the processor runs: against a
// plain evaluation of the tables at every start, and every occurrence of
// every literal reported with its bucket, at every length near the block
// size and every alignment, with an unmapped page right after the last byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "strings/kernels/shift_or_kernels.h"
#include "support/batches.h"
#include "support/guard.h"
#include "support/tiers.h"

namespace {

using zef::kernels::ShiftOrHit;
using zef::kernels::ShiftOrScan;
using zef::kernels::ShiftOrTables;
using zef::kernels::kShiftOrSpan;

using Tier = zef::test::FamilyTier<zef::kernels::ShiftOrKernels>;
using Hits = std::vector<std::pair<Zef32s, Zef32u>>;

// The buckets left open at each start from `from` on, offset by offset, as
// the tables define them: a byte outside the subject reads as zero.
Hits naive(const ShiftOrTables& t, const Zef8u* p, Zef32s n, Zef32s from) {
    Hits out;
    auto at = [&](Zef32s i) -> Zef8u { return i >= 0 && i < n ? p[i] : 0; };
    for (Zef32s s = from; s <= n - t.shortest; ++s) {
        Zef32u ruled = at(s - 1) < 0x80 ? t.before[at(s - 1)] : t.beforeHigh;
        ruled |= t.ruled[0][at(s) & 127];
        for (Zef32s k = 1; k < kShiftOrSpan; ++k)
            ruled |= t.ruled[k][((static_cast<Zef32u>(at(s + k - 1)) << 2) ^ at(s + k)) & 127];
        if (ruled != 0xFF) out.push_back({s, ~ruled & 0xFF});
    }
    return out;
}

// All hits of a tier, taken `cap` at a time as a caller resumes.
Hits byTier(ShiftOrScan scan, const ShiftOrTables& t, const Zef8u* p, Zef32s n, Zef32s from, Zef32s cap) {
    return zef::test::hitsInBatches<zef::kernels::ShiftOrHit>(scan, t, p, n, from, cap);
}

struct Literals {
    std::vector<std::string> words;
    std::vector<const Zef8u*> bytes;
    std::vector<Zef32s> length;
    std::vector<Zef8u> fold, before, bucket;
    ShiftOrTables tables;
};

void build(Literals* l) {
    const Zef32s n = static_cast<Zef32s>(l->words.size());
    l->bytes.clear();
    l->length.clear();
    for (const std::string& w : l->words) {
        l->bytes.push_back(reinterpret_cast<const Zef8u*>(w.data()));
        l->length.push_back(static_cast<Zef32s>(w.size()));
    }
    l->bucket.assign(static_cast<size_t>(n), 0);
    zef::kernels::assignShiftOrBuckets(l->length.data(), l->before.data(), n, l->bucket.data());
    zef::kernels::buildShiftOrTables(l->bytes.data(), l->length.data(), l->fold.data(), l->before.data(), l->bucket.data(), n,
                                 &l->tables);
}

Literals randomLiterals(std::mt19937& rng, const std::string& alpha, Zef32s count, Zef32s longest) {
    Literals l;
    for (Zef32s i = 0; i < count; ++i) {
        const size_t len = 1 + rng() % static_cast<unsigned>(longest);
        std::string w;
        for (size_t k = 0; k < len; ++k) w += alpha[rng() % alpha.size()];
        l.words.push_back(w);
        l.fold.push_back(static_cast<Zef8u>(rng() % 2));
        l.before.push_back(static_cast<Zef8u>(rng() % 3));
    }
    build(&l);
    return l;
}

TEST(ShiftOrKernels, EveryTierFindsTheStartsThePlainEvaluationFinds) {
    std::mt19937 rng(2026);
    zef::test::GuardedBuffer guard(1 << 12);
    const std::string alpha = "abcdefghAB-_ \x80";
    for (const Tier& tier : zef::test::runnableShiftOrTiers())
        for (Zef32s count : {1, 5, 40, 200})
            for (int round = 0; round < 3; ++round) {
                const Literals l = randomLiterals(rng, alpha, count, round == 0 ? 3 : 12);
                for (int n : {0, 1, 2, 7, 8, 9, 10, 15, 16, 17, 31, 63, 64, 65, 70, 71, 72, 127, 128, 135, 136, 200, 257})
                    for (unsigned align = 0; align < 16; align += (n > 32 ? 5 : 1)) {
                        Zef8u* p = guard.tailAligned<Zef8u>(static_cast<size_t>(n), align);
                        for (int k = 0; k < n; ++k) p[k] = static_cast<Zef8u>(alpha[rng() % alpha.size()]);
                        for (Zef32s from : {0, 1, 7, 9}) {
                            if (from > n) continue;
                            const Hits want = naive(l.tables, p, n, from);
                            for (Zef32s cap : {1, 3, 256})
                                ASSERT_EQ(byTier(tier.k->scan, l.tables, p, n, from, cap), want)
                                    << tier.name << " literals " << count << " n " << n << " align " << align
                                    << " from " << from << " cap " << cap;
                        }
                    }
            }
}

Zef8u up(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }
bool wordByte(Zef8u b) { return (b >= '0' && b <= '9') || (up(b) >= 'A' && up(b) <= 'Z') || b == '_'; }

// The filter may let through starts that hold no literal, but never rules
// out one that does: each occurrence's start (where the byte before is what
// the literal asks, a word byte or not) is reported with its bucket.
TEST(ShiftOrKernels, EveryOccurrenceOfEveryLiteralPasses) {
    std::mt19937 rng(7);
    zef::test::GuardedBuffer guard(1 << 14);
    const std::string alphabets[] = {"ab", "aAbB-", "etaoinshrdlu THE", "xyz\x80\xff", "a b_\xe1"};
    for (const Tier& tier : zef::test::runnableShiftOrTiers())
        for (const std::string& alpha : alphabets)
            for (Zef32s count : {1, 2, 9, 33, 100, 256}) {
                const Literals l = randomLiterals(rng, alpha, count, 1 + static_cast<Zef32s>(rng() % 11));
                for (int n : {1, 8, 9, 17, 40, 3000}) {
                    const unsigned align = rng() % 16;
                    Zef8u* p = guard.tailAligned<Zef8u>(static_cast<size_t>(n), align);
                    for (int k = 0; k < n; ++k) p[k] = static_cast<Zef8u>(alpha[rng() % alpha.size()]);
                    const Hits got = byTier(tier.k->scan, l.tables, p, n, 0, 256);
                    size_t h = 0;
                    for (Zef32s s = 0; s < n; ++s) {
                        while (h < got.size() && got[h].first < s) ++h;
                        for (Zef32s i = 0; i < count; ++i) {
                            const std::string& w = l.words[static_cast<size_t>(i)];
                            if (n - s < static_cast<Zef32s>(w.size())) continue;
                            bool same = true;
                            for (size_t k = 0; k < w.size() && same; ++k) {
                                const Zef8u a = p[s + static_cast<Zef32s>(k)], b = static_cast<Zef8u>(w[k]);
                                same = l.fold[static_cast<size_t>(i)] ? up(a) == up(b) : a == b;
                            }
                            if (!same) continue;
                            const bool word = s > 0 && wordByte(p[s - 1]);
                            const Zef8u ask = l.before[static_cast<size_t>(i)];
                            if ((ask == 1 && word) || (ask == 2 && !word)) continue;
                            ASSERT_TRUE(h < got.size() && got[h].first == s &&
                                        (got[h].second >> l.bucket[static_cast<size_t>(i)] & 1))
                                << tier.name << " literal '" << w << "' at " << s << " of " << n;
                        }
                    }
                }
            }
}

// Literals of like length share buckets; every bucket is used once there
// are enough literals, and each literal's bucket is one of the eight.
TEST(ShiftOrKernels, BucketsFollowTheLengths) {
    std::vector<Zef32s> length;
    for (Zef32s i = 0; i < 96; ++i) length.push_back(3 + i % 6);
    std::vector<Zef8u> bucket(length.size(), 0xFF), before(length.size(), 0);
    zef::kernels::assignShiftOrBuckets(length.data(), before.data(), static_cast<Zef32s>(length.size()), bucket.data());
    bool used[8] = {};
    Zef32s shortestOf[8], longestOf[8];
    for (int b = 0; b < 8; ++b) shortestOf[b] = 100, longestOf[b] = 0;
    for (size_t i = 0; i < length.size(); ++i) {
        ASSERT_LT(bucket[i], 8);
        used[bucket[i]] = true;
        shortestOf[bucket[i]] = std::min(shortestOf[bucket[i]], length[i]);
        longestOf[bucket[i]] = std::max(longestOf[bucket[i]], length[i]);
    }
    for (int b = 0; b < 8; ++b) EXPECT_TRUE(used[b]) << b;
    // Buckets hold runs of lengths: none spans another's range strictly inside.
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            if (a == b) continue;
            EXPECT_FALSE(shortestOf[a] < shortestOf[b] && longestOf[b] < longestOf[a]) << a << " " << b;
        }
}

}  // namespace
