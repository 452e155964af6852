// tests/strings/nibble_test.cpp: the nibble filter kernels of the multi-literal
// search (strings/kernels/nibble_kernels.h), every tier the processor runs,
// against the plain per-window look-up, at every length near the vector
// widths and every alignment, with an unmapped page right after the last byte.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "strings/kernels/cpu.h"
#include "strings/kernels/nibble_kernels.h"
#include "support/batches.h"
#include "support/guard.h"
#include "support/tiers.h"

namespace {

using zef::kernels::NibbleHit;
using zef::kernels::NibbleScan;
using zef::kernels::NibbleTables;

using Tier = zef::test::FamilyTier<zef::kernels::NibbleKernels>;
std::vector<Tier> runnableTiers() { return zef::test::runnableNibbleTiers(); }

// Every window from `from` on, looked up one by one.
std::vector<std::pair<Zef32s, Zef32u>> naive(const NibbleTables& t, const Zef8u* p, Zef32s n, Zef32s from) {
    std::vector<std::pair<Zef32s, Zef32u>> out;
    for (Zef32s i = from; i + t.width <= n; ++i) {
        Zef32u m = 0xFF;
        for (Zef32s j = 0; j < t.width; ++j) m &= t.lo[j][p[i + j] & 15] & t.hi[j][p[i + j] >> 4];
        if (m) out.push_back({i, m});
    }
    return out;
}

// All hits of a tier, taken `cap` at a time as a caller resumes.
std::vector<std::pair<Zef32s, Zef32u>> byTier(NibbleScan scan, const NibbleTables& t, const Zef8u* p, Zef32s n, Zef32s from, Zef32s cap) {
    return zef::test::hitsInBatches<zef::kernels::NibbleHit>(scan, t, p, n, from, cap);
}

// Tables sparse enough that windows pass now and then, dense enough that
// several pass within one vector.
NibbleTables randomTables(std::mt19937& rng, Zef32s width) {
    NibbleTables t{};
    t.width = width;
    for (Zef32s j = 0; j < width; ++j)
        for (int k = 0; k < 16; ++k) {
            t.lo[j][k] = static_cast<Zef8u>(rng() % 3 == 0 ? rng() & 0xFF : 0);
            t.hi[j][k] = static_cast<Zef8u>(rng() % 2 == 0 ? rng() & 0xFF : 0);
        }
    return t;
}

TEST(NibbleKernels, EveryTierFindsTheWindowsThePlainLookUpFinds) {
    std::mt19937 rng(2024);
    zef::test::GuardedBuffer guard(1 << 12);
    for (const Tier& tier : runnableTiers())
        for (Zef32s width = 1; width <= 3; ++width)
            for (int round = 0; round < 6; ++round) {
                const NibbleTables t = randomTables(rng, width);
                for (int n : {0, 1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 34, 35, 63, 64, 65, 66, 100, 257})
                    for (unsigned align = 0; align < 16; align += (n > 64 ? 5 : 1)) {
                        Zef8u* p = guard.tailAligned<Zef8u>(static_cast<size_t>(n), align);
                        for (int k = 0; k < n; ++k) p[k] = static_cast<Zef8u>(rng());
                        for (Zef32s from : {0, 1, 5}) {
                            if (from > n) continue;
                            const auto want = naive(t, p, n, from);
                            for (Zef32s cap : {1, 3, 64}) {
                                ASSERT_EQ(byTier(tier.k->scan, t, p, n, from, cap), want)
                                    << tier.name << " width " << width << " n " << n << " align " << align
                                    << " from " << from << " cap " << cap;
                            }
                        }
                    }
            }
}

TEST(NibbleKernels, AWindowThatCannotFitIsNeverReported) {
    // Every window passes, so only the length bounds what is reported.
    NibbleTables t{};
    t.width = 3;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 16; ++k) t.lo[j][k] = t.hi[j][k] = 0xFF;
    zef::test::GuardedBuffer guard(1 << 12);
    for (const Tier& tier : runnableTiers())
        for (int n : {0, 1, 2, 3, 4, 40}) {
            Zef8u* p = guard.tail<Zef8u>(static_cast<size_t>(n));
            const auto got = byTier(tier.k->scan, t, p, n, 0, 128);
            ASSERT_EQ(static_cast<Zef32s>(got.size()), n >= 3 ? n - 2 : 0) << tier.name << " n " << n;
        }
}

}  // namespace
