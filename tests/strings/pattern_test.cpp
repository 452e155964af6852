// tests/strings/pattern_test.cpp: the regular-expression engine's byte scans
// (strings/kernels/pattern_kernels.h) against naive loops.
//
// Subjects of every length up to a few vectors, at every alignment, placed
// both against the trailing guard page (a read past the end faults) and
// against the leading one (a read before the start faults: the word-start
// scan must take the byte before from its flag). Bytes come from a small
// alphabet that mixes both cases of a few letters, digits, "_", punctuation
// and bytes above 127, so that folded and unfolded hits, word edges and stop
// bytes fall everywhere in a block.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "strings/ascii.h"
#include "strings/kernels/pattern_kernels.h"
#include "strings/kernels/word_run.h"
#include "support/guard.h"
#include "support/tiers.h"

namespace {

using zef::test::Edge;
using zef::test::GuardedBuffer;

constexpr Zef8u kAlphabet[] = {'a', 'A', 'b', 'B', 'z', 'Z', '0', '9', '_', ' ',
                               '.', '@', '[', '`', '{', 0x80, 0xC1, 0xE1, 0xFF};

std::vector<Zef8u> randomBytes(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::vector<Zef8u> v(n);
    for (auto& b : v) b = kAlphabet[pick(rng)];
    return v;
}

bool foldedEqual(Zef8u a, Zef8u b) {
    return a == b || (zef::ascii::isLetter(a) && zef::ascii::toLower(a) == zef::ascii::toLower(b));
}

std::size_t findFoldedRef(const Zef8u* p, std::size_t n, const Zef8u* lit, std::size_t k) {
    for (std::size_t i = 0; i + k <= n; ++i) {
        std::size_t j = 0;
        while (j < k && foldedEqual(p[i + j], lit[j])) ++j;
        if (j == k) return i;
    }
    return n;
}

std::size_t wordStartRef(const Zef8u* p, std::size_t n, bool wordBefore, const Zef8u* set) {
    for (std::size_t i = 0; i < n; ++i) {
        const bool before = i == 0 ? wordBefore : zef::ascii::isWordByte(p[i - 1]);
        if (zef::ascii::isWordByte(p[i]) && !before && set[p[i]]) return i;
    }
    return n;
}

std::size_t stopOrHighRef(const Zef8u* p, std::size_t n, Zef8u stop) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == stop || p[i] >= 0x80) return i;
    return n;
}

std::size_t wordRunRef(const Zef8u* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && zef::ascii::isWordByte(p[i])) ++i;
    return i;
}

// Every length up to 70 and a few longer ones, at every alignment, at both
// guards; `check` gets the placed subject.
template <typename Check>
void sweep(unsigned seed, Check check) {
    std::mt19937 rng(seed);
    GuardedBuffer g(4096);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 70; ++n) sizes.push_back(n);
    for (std::size_t n : {127, 128, 129, 255, 256, 1000}) sizes.push_back(n);
    for (const std::size_t n : sizes)
        for (unsigned align = 0; align < 16; ++align)
            for (const Edge edge : {Edge::Tail, Edge::Head}) {
                const std::vector<Zef8u> bytes = randomBytes(rng, n);
                const Zef8u* p = zef::test::place(g, bytes, edge, align);
                check(rng, p, n);
            }
}

// Every tier the processor runs: the AVX2 one tests the literal's first and
// last bytes 32 starts at a time (long literals put the last byte's vector
// far from the first) and leaves the last starts to SSE2.
TEST(PatternKernels, FoldedLiteral) {
    const unsigned seed = 20261226;
    sweep(seed, [&](std::mt19937& rng, const Zef8u* p, std::size_t n) {
        for (std::size_t k : {2, 3, 5, 17, 40}) {
            if (k > n + 1) continue;
            // A literal copied from the subject with its letters' case
            // flipped at random (so it is found), and one made up (so it
            // mostly is not); the copy's last byte may lie just past the end.
            std::vector<Zef8u> lit = randomBytes(rng, k);
            if (n >= k) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, n - k)(rng);
                for (std::size_t j = 0; j < k; ++j) {
                    lit[j] = p[at + j];
                    if (zef::ascii::isLetter(lit[j]) && (rng() & 1)) lit[j] ^= 0x20;
                }
            }
            for (int round = 0; round < 2; ++round) {
                const std::size_t want = findFoldedRef(p, n, lit.data(), k);
                for (const zef::test::Tier& t : zef::test::runnableTiers())
                    EXPECT_EQ(t.pattern->findFolded_8u(p, n, lit.data(), k), want)
                        << t.name << " seed " << seed << " n " << n << " k " << k;
                lit = randomBytes(rng, k);
            }
        }
    });
}

TEST(PatternKernels, WordStart) {
    const unsigned seed = 20261227;
    sweep(seed, [&](std::mt19937& rng, const Zef8u* p, std::size_t n) {
        // Every word byte, then a random part of them.
        Zef8u set[256] = {};
        for (unsigned b = 0; b < 256; ++b) set[b] = zef::ascii::isWordByte(b) ? 1 : 0;
        for (int round = 0; round < 2; ++round) {
            for (const bool before : {false, true})
                EXPECT_EQ(zef::sse2::wordStart_8u(p, n, before, set), wordStartRef(p, n, before, set))
                    << "seed " << seed << " n " << n << " before " << before << " round " << round;
            for (unsigned b = 0; b < 256; ++b) set[b] = zef::ascii::isWordByte(b) && (rng() % 4 == 0) ? 1 : 0;
        }
    });
}

TEST(PatternKernels, StopOrHigh) {
    const unsigned seed = 20261228;
    sweep(seed, [&](std::mt19937& rng, const Zef8u* p, std::size_t n) {
        const Zef8u stops[] = {'"', 'a', 0x80, static_cast<Zef8u>(rng() % 128)};
        for (const Zef8u stop : stops) {
            EXPECT_EQ(zef::sse2::stopOrHigh_8u(p, n, stop), stopOrHighRef(p, n, stop))
                << "seed " << seed << " n " << n << " stop " << int(stop);
        }
    });
    // Long ASCII runs ending in the stop byte, at every place in a block.
    GuardedBuffer g(4096);
    for (std::size_t n = 0; n <= 70; ++n)
        for (unsigned align = 0; align < 16; ++align) {
            std::vector<Zef8u> bytes(n, 'x');
            if (n > 0) bytes[n - 1] = '"';
            const Zef8u* p = zef::test::place(g, bytes, Edge::Tail, align);
            EXPECT_EQ(zef::sse2::stopOrHigh_8u(p, n, '"'), n == 0 ? 0 : n - 1) << "n " << n;
            EXPECT_EQ(zef::sse2::stopOrHigh_8u(p, n, 'y'), n) << "n " << n;
        }
}

TEST(PatternKernels, WordRun) {
    const unsigned seed = 20261229;
    sweep(seed, [&](std::mt19937&, const Zef8u* p, std::size_t n) {
        EXPECT_EQ(zef::sse2::wordRun(p, n), wordRunRef(p, n)) << "seed " << seed << " n " << n;
    });
    // Long words ending at every place in a block, in each byte next to a
    // range of word bytes, and in a byte above 127.
    GuardedBuffer g(4096);
    const Zef8u kEnds[] = {'/', ':', '@', '[', '^', '`', '{', ' ', 0x80, 0xFF};
    for (std::size_t n = 0; n <= 70; ++n)
        for (unsigned align = 0; align < 16; ++align)
            for (const Zef8u stop : kEnds) {
                std::vector<Zef8u> bytes(n);
                for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<Zef8u>("azAZ09_q"[k % 8]);
                if (n > 0) bytes[n - 1] = stop;
                const Zef8u* p = zef::test::place(g, bytes, Edge::Tail, align);
                EXPECT_EQ(zef::sse2::wordRun(p, n), n == 0 ? 0 : n - 1) << "n " << n << " stop " << int(stop);
            }
}

// Entries of 4 and 8 bytes from a set of three values, so that hits fall at
// every place in a 16-byte block, at every 4-byte offset from a line (the
// vector part needs 16-byte alignment, which 8-byte entries at an odd
// 4-byte offset never reach), against both guards.
template <typename T>
void lowestEqualSweep(unsigned seed, std::size_t (*kernel)(const void*, std::size_t, T)) {
    std::mt19937 rng(seed);
    GuardedBuffer g(4096);
    // 0, a value whose 32-bit halves are 0 but for the top one, and all ones.
    const T top = static_cast<T>(T{1} << (sizeof(T) * 8 - 1)), ones = static_cast<T>(~T{0});
    const T pick[] = {0, top, ones};
    for (std::size_t n = 0; n <= 40; ++n)
        for (unsigned align = 0; align < 16; align += 4)
            for (const Edge edge : {Edge::Tail, Edge::Head}) {
                std::vector<Zef8u> bytes(n * sizeof(T));
                std::vector<T> values(n);
                for (std::size_t i = 0; i < n; ++i) {
                    values[i] = pick[rng() % 3];
                    std::memcpy(bytes.data() + i * sizeof(T), &values[i], sizeof(T));
                }
                const Zef8u* p = zef::test::place(g, bytes, edge, align);
                for (const T key : {T{0}, top, ones, T{1}}) {
                    std::size_t want = n;
                    for (std::size_t i = 0; i < n && want == n; ++i)
                        if (values[i] == key) want = i;
                    EXPECT_EQ(kernel(p, n, key), want) << "seed " << seed << " n " << n << " align " << align;
                }
            }
}

TEST(PatternKernels, LowestEqualEntry) {
    lowestEqualSweep<Zef32u>(20261229, zef::sse2::lowestEqual_32);
    lowestEqualSweep<unsigned long long>(20261230, zef::sse2::lowestEqual_64);
}

}  // namespace
