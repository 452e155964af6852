// tests/strings/primitives_test.cpp: the copy, move and zero-fill primitives
// (strings/primitives.h) and the kernels of every tier behind them.
//
// Every kernel runs against buffers that end at, or start right after, an
// unmapped page, for every length up to well beyond four vectors and every
// alignment of source and destination modulo 32, and is compared with the
// plain byte loop; poison around the destination shows stray stores. The move
// runs for every overlap in both directions. The streaming paths are reached
// with small thresholds so that the test stays fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "reference/edit_ref.h"
#include "strings/kernels/primitives_kernels.h"
#include "strings/primitives.h"
#include "support/guard.h"
#include "support/tiers.h"

namespace {

using zef::kernels::ByteKernels;
using zef::kernels::kNeverStream;
using zef::test::GuardedBuffer;

using zef::test::runnableTiers;
using zef::test::Tier;

// A guarded area whose bounds are known, so that stray stores can be looked
// for without placing (and so re-poisoning) again.
class Arena {
public:
    explicit Arena(std::size_t bytes) : g_(bytes) {
        lo_ = g_.head<Zef8u>(0);
        hi_ = lo_ + g_.capacity();
    }

    // n bytes at `align` modulo 32: right after the leading guard, or with the
    // end within 31 bytes of the trailing guard.
    Zef8u* place(std::size_t n, unsigned align, bool atTail) {
        if (!atTail) return g_.head<Zef8u>(n) + (align & 31u);
        std::uintptr_t p = reinterpret_cast<std::uintptr_t>(g_.tail<Zef8u>(0)) - n;
        while ((p & 31u) != (align & 31u)) --p;
        return reinterpret_cast<Zef8u*>(p);
    }

    // True when the bytes up to `margin` on either side of [p, p + n) still
    // hold the poison.
    bool cleanAround(const Zef8u* p, std::size_t n, std::size_t margin = 160) const {
        for (const Zef8u* q = p > lo_ + margin ? p - margin : lo_; q < p; ++q)
            if (*q != GuardedBuffer::kPoison) return false;
        const Zef8u* end = p + n;
        for (const Zef8u* q = end; q < hi_ && q < end + margin; ++q)
            if (*q != GuardedBuffer::kPoison) return false;
        return true;
    }

private:
    GuardedBuffer g_;
    Zef8u* lo_;
    Zef8u* hi_;
};

// Never the poison byte, and no period a wrong offset could hide behind.
void fillPattern(Zef8u* p, std::size_t n, unsigned seed) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<Zef8u>(((i * 131u + (i >> 8) * 17u + seed * 7u) % 251u) | 0x40u);
}

std::vector<std::size_t> testLengths() {
    std::vector<std::size_t> n;
    for (std::size_t i = 1; i <= 140; ++i) n.push_back(i);
    for (std::size_t i : {191u, 192u, 193u, 255u, 256u, 257u, 384u, 511u, 512u, 513u, 1000u, 1024u, 1025u, 2047u}) n.push_back(i);
    return n;
}

// Every alignment modulo 32 for the lengths that use the short paths and the
// first loop steps, a spread of them beyond.
std::vector<unsigned> alignmentsFor(std::size_t n) {
    if (n <= 72) {
        std::vector<unsigned> all;
        for (unsigned a = 0; a < 32; ++a) all.push_back(a);
        return all;
    }
    return {0, 1, 3, 8, 15, 16, 17, 31};
}

TEST(CopyKernel, MatchesTheByteLoopAtEveryLengthAndAlignment) {
    Arena src(4096), dst(4096);
    for (const Tier& t : runnableTiers())
        for (std::size_t n : testLengths())
            for (unsigned sa : alignmentsFor(n))
                for (unsigned da : alignmentsFor(n)) {
                    const bool srcAtTail = (sa + da + n) % 2 == 0;
                    Zef8u* s = src.place(n, sa, srcAtTail);
                    Zef8u* d = dst.place(n, da, !srcAtTail);
                    fillPattern(s, n, sa * 32 + da);
                    const std::vector<Zef8u> want(s, s + n);
                    t.bytes->copy(s, d, n, kNeverStream);
                    ASSERT_EQ(std::memcmp(d, want.data(), n), 0) << t.name << " n=" << n << " sa=" << sa << " da=" << da;
                    ASSERT_EQ(std::memcmp(s, want.data(), n), 0) << t.name << " source changed, n=" << n;
                    ASSERT_TRUE(dst.cleanAround(d, n)) << t.name << " stray store, n=" << n << " sa=" << sa << " da=" << da;
                }
}

// The copy runs downwards when the destination lies a little above the source
// modulo 4 KiB; both directions, at distances on either side of the switch.
TEST(CopyKernel, EitherDirectionByPageOffset) {
    Arena a(4 * 4096);
    for (const Tier& t : runnableTiers())
        for (std::size_t n : {257u, 1000u, 2047u, 3001u})
            for (std::size_t gap : {0u, 1u, 31u, 32u, 100u, 1040u, 2046u, 2047u, 2048u, 2049u, 4000u, 4095u, 4096u})
                for (bool srcFirst : {true, false}) {
                    const std::size_t span = 2 * n + gap;
                    Zef8u* region = a.place(span, static_cast<unsigned>(gap), srcFirst);
                    Zef8u* s = srcFirst ? region : region + n + gap;
                    Zef8u* d = srcFirst ? region + n + gap : region;
                    fillPattern(s, n, static_cast<unsigned>(gap));
                    const std::vector<Zef8u> want(s, s + n);
                    t.bytes->copy(s, d, n, kNeverStream);
                    ASSERT_EQ(std::memcmp(d, want.data(), n), 0) << t.name << " n=" << n << " gap=" << gap << " srcFirst=" << srcFirst;
                    ASSERT_EQ(std::memcmp(s, want.data(), n), 0) << t.name << " source changed";
                    ASSERT_TRUE(a.cleanAround(region, span)) << t.name << " n=" << n << " gap=" << gap;
                }
}

TEST(CopyKernel, SameAddressLeavesTheBytes) {
    Arena a(4096);
    for (const Tier& t : runnableTiers())
        for (std::size_t n : testLengths()) {
            Zef8u* p = a.place(n, static_cast<unsigned>(n % 32), n % 2 == 0);
            fillPattern(p, n, 3);
            const std::vector<Zef8u> want(p, p + n);
            t.bytes->copy(p, p, n, kNeverStream);
            ASSERT_EQ(std::memcmp(p, want.data(), n), 0) << t.name << " n=" << n;
            ASSERT_TRUE(a.cleanAround(p, n)) << t.name << " n=" << n;
        }
}

TEST(MoveKernel, MatchesTheByteLoopForEveryOverlap) {
    Arena a(3 * 4096);
    for (const Tier& t : runnableTiers())
        for (std::size_t n : testLengths()) {
            if (n > 600) continue;
            const std::size_t span = 2 * n + 6;  // both areas, for every distance up to n + 3
            const std::vector<unsigned> bases = n <= 40 ? alignmentsFor(0) : std::vector<unsigned>{0, 5, 16, 27};
            for (unsigned base : bases) {
                Zef8u* region = a.place(span, base, (n + base) % 2 == 0);
                for (long delta = -static_cast<long>(n + 3); delta <= static_cast<long>(n + 3); ++delta) {
                    const std::size_t from = delta < 0 ? static_cast<std::size_t>(-delta) : 0;
                    const std::size_t to = from + static_cast<std::size_t>(delta);
                    fillPattern(region, span, static_cast<unsigned>(delta + 1000));
                    const std::vector<Zef8u> want = zef::ref::moved(std::vector<Zef8u>(region, region + span), from, to, n);
                    t.bytes->move(region + from, region + to, n);
                    ASSERT_EQ(std::memcmp(region, want.data(), span), 0)
                        << t.name << " n=" << n << " delta=" << delta << " base=" << base;
                    ASSERT_TRUE(a.cleanAround(region, span)) << t.name << " n=" << n << " delta=" << delta;
                }
            }
        }
}

TEST(ZeroKernel, ClearsExactlyTheAreaAtEveryLengthAndAlignment) {
    Arena a(4096);
    for (const Tier& t : runnableTiers())
        for (std::size_t n : testLengths())
            for (unsigned da : alignmentsFor(n))
                for (bool atTail : {false, true}) {
                    Zef8u* d = a.place(n, da, atTail);
                    t.bytes->zero(d, n, kNeverStream);
                    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(d[i], 0) << t.name << " n=" << n << " at " << i;
                    ASSERT_TRUE(a.cleanAround(d, n)) << t.name << " stray store, n=" << n << " da=" << da;
                }
}

// Above 256 KiB: the whole 256 KiB chunks, the part below one chunk, the fence
// and the unaligned end, with and without non-temporal stores.
TEST(CopyKernel, LargeCopiesStreamedOrNot) {
    const std::size_t n = 256 * 1024 + 100000 + 37;
    Arena src(n + 64), dst(n + 64);
    for (const Tier& t : runnableTiers())
        for (std::size_t streamAt : {std::size_t(0), kNeverStream})
            for (auto [sa, da] : {std::pair{0u, 0u}, {3u, 0u}, {0u, 5u}, {17u, 9u}}) {
                Zef8u* s = src.place(n, sa, true);
                Zef8u* d = dst.place(n, da, false);
                fillPattern(s, n, sa + da);
                t.bytes->copy(s, d, n, streamAt);
                ASSERT_EQ(std::memcmp(s, d, n), 0) << t.name << " streamAt=" << streamAt << " sa=" << sa << " da=" << da;
                ASSERT_TRUE(dst.cleanAround(d, n)) << t.name;
            }
}

TEST(ZeroKernel, LargeFillsStreamedOrNot) {
    const std::size_t n = 600 * 1024 + 3;
    Arena a(n + 64);
    const std::vector<Zef8u> zeros(n, 0);
    for (const Tier& t : runnableTiers())
        for (std::size_t streamAt : {std::size_t(0), kNeverStream})
            for (unsigned da : {0u, 7u, 16u}) {
                Zef8u* d = a.place(n, da, da % 2 == 0);
                fillPattern(d, n, da);
                t.bytes->zero(d, n, streamAt);
                ASSERT_EQ(std::memcmp(d, zeros.data(), n), 0) << t.name << " streamAt=" << streamAt << " da=" << da;
                ASSERT_TRUE(a.cleanAround(d, n)) << t.name;
            }
}

TEST(MoveKernel, LargeMovesInBothDirections) {
    const std::size_t n = 300 * 1024 + 11;
    const std::size_t span = 2 * n + 2;
    Arena a(span + 64);
    for (const Tier& t : runnableTiers())
        for (long delta : {1L, -1L, 4099L, -4099L, static_cast<long>(n / 2), -static_cast<long>(n / 2),
                           static_cast<long>(n + 1), -static_cast<long>(n + 1)}) {
            Zef8u* region = a.place(span, 0, true);
            const std::size_t from = delta < 0 ? static_cast<std::size_t>(-delta) : 0;
            const std::size_t to = from + static_cast<std::size_t>(delta);
            fillPattern(region, span, 9);
            const std::vector<Zef8u> want = zef::ref::moved(std::vector<Zef8u>(region, region + span), from, to, n);
            t.bytes->move(region + from, region + to, n);
            ASSERT_EQ(std::memcmp(region, want.data(), span), 0) << t.name << " delta=" << delta;
        }
}

// The entries: argument checks, code-unit counts, and the tier and the
// thresholds the library chose for this processor.
TEST(Primitives, RejectNullPointersAndLengthsBelowOne) {
    Zef8u a[8], b[8];
    Zef16u w[4], x[4];
    std::memset(a, 1, sizeof a);
    std::memset(b, 2, sizeof b);
    std::memset(w, 3, sizeof w);
    std::memset(x, 4, sizeof x);
    struct Case {
        const char* what;
        ZefStatus got;
        ZefStatus want;
    };
    const Case cases[] = {
        {"copy_8u null source", zef::copy_8u(nullptr, b, 4), zefStatusNullPointer},
        {"copy_8u null destination", zef::copy_8u(a, nullptr, 4), zefStatusNullPointer},
        {"copy_8u null and negative", zef::copy_8u(nullptr, b, -1), zefStatusNullPointer},
        {"copy_8u length 0", zef::copy_8u(a, b, 0), zefStatusBadSize},
        {"copy_8u negative length", zef::copy_8u(a, b, -5), zefStatusBadSize},
        {"copy_16u null source", zef::copy_16u(nullptr, x, 2), zefStatusNullPointer},
        {"copy_16u null destination", zef::copy_16u(w, nullptr, 2), zefStatusNullPointer},
        {"copy_16u length 0", zef::copy_16u(w, x, 0), zefStatusBadSize},
        {"move_8u null source", zef::move_8u(nullptr, b, 4), zefStatusNullPointer},
        {"move_8u null destination", zef::move_8u(a, nullptr, 4), zefStatusNullPointer},
        {"move_8u negative length", zef::move_8u(a, b, -1), zefStatusBadSize},
        {"move_16u null source", zef::move_16u(nullptr, x, 2), zefStatusNullPointer},
        {"move_16u null destination", zef::move_16u(w, nullptr, 2), zefStatusNullPointer},
        {"move_16u length 0", zef::move_16u(w, x, 0), zefStatusBadSize},
        {"zeroFill_8u null", zef::zeroFill_8u(nullptr, 4), zefStatusNullPointer},
        {"zeroFill_8u length 0", zef::zeroFill_8u(b, 0), zefStatusBadSize},
        {"zeroFill_8u negative length", zef::zeroFill_8u(b, -8), zefStatusBadSize},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    for (Zef8u v : b) EXPECT_EQ(v, 2) << "a failed call wrote";
    for (Zef16u v : x) EXPECT_EQ(v, 0x0404) << "a failed call wrote";
}

TEST(Primitives, SixteenBitFormsCountCodeUnits) {
    const Zef16u src[5] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    Zef16u dst[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(zef::copy_16u(src, dst, 3), zefStatusOk);
    EXPECT_EQ(std::vector<Zef16u>(dst, dst + 5), (std::vector<Zef16u>{0x1111, 0x2222, 0x3333, 0, 0}));

    Zef16u buf[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(zef::move_16u(buf, buf + 1, 5), zefStatusOk);  // up by one unit, overlapping
    EXPECT_EQ(std::vector<Zef16u>(buf, buf + 6), (std::vector<Zef16u>{1, 1, 2, 3, 4, 5}));
    ASSERT_EQ(zef::move_16u(buf + 2, buf, 4), zefStatusOk);  // down by two units
    EXPECT_EQ(std::vector<Zef16u>(buf, buf + 6), (std::vector<Zef16u>{2, 3, 4, 5, 4, 5}));
}

TEST(Primitives, EntriesGiveThePlainResultWithTheChosenTier) {
    // Long enough to stream wherever the largest cache is below 8 MiB.
    const Zef32s n = (4 << 20) + 13;
    std::vector<Zef8u> src(static_cast<std::size_t>(n) + 16), dst(src.size(), 0xEE);
    fillPattern(src.data(), src.size(), 1);
    ASSERT_EQ(zef::copy_8u(src.data() + 1, dst.data() + 3, n), zefStatusOk);
    EXPECT_EQ(std::memcmp(src.data() + 1, dst.data() + 3, static_cast<std::size_t>(n)), 0);
    EXPECT_EQ(dst[2], 0xEE);
    EXPECT_EQ(dst[static_cast<std::size_t>(n) + 3], 0xEE);

    ASSERT_EQ(zef::move_8u(dst.data() + 3, dst.data(), n), zefStatusOk);
    EXPECT_EQ(std::memcmp(src.data() + 1, dst.data(), static_cast<std::size_t>(n)), 0);

    ASSERT_EQ(zef::zeroFill_8u(dst.data() + 1, n), zefStatusOk);
    EXPECT_EQ(dst[0], src[1]);
    EXPECT_EQ(std::count(dst.begin() + 1, dst.begin() + 1 + n, Zef8u{0}), n);
    EXPECT_NE(dst[static_cast<std::size_t>(n) + 1], 0);
}

}  // namespace
