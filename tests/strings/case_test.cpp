// tests/strings/case_test.cpp: zefsLowercase*, zefsUppercase* (Latin and full).
// Known conversions, the argument checks, the Latin kernel tiers and the full
// conversion against plain loops at every length and alignment on guard pages,
// and the in-place full forms writing only the units that change.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "reference/cmpcase_ref.h"
#include "strings/kernels/case_kernels.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "support/tiers.h"
#include "unicode/case_table.h"
#include "zefch.h"

namespace {

using zef::test::GuardedBuffer;

// n 16-bit units alike (memcmp may not be given the null data of an empty vector).
bool sameUnits(const Zef16u* a, const Zef16u* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n * 2) == 0; }

using Copy8 = ZefStatus (*)(const Zef8u*, Zef8u*, Zef32s);
using InPlace8 = ZefStatus (*)(Zef8u*, Zef32s);
using Copy16 = ZefStatus (*)(const Zef16u*, Zef16u*, Zef32s);
using InPlace16 = ZefStatus (*)(Zef16u*, Zef32s);

// The full mapping by the table's lookup rule, written out independently.
Zef16u refFull(Zef16u c, bool lower) {
    // Three-stage lookup: the top ten bits of the unit pick a stage1 entry, and the low six are
    // ORed into it to index stage2. The OR acts as an addition only while stage1 entries keep
    // their low six bits clear. For 0x01C5 that is stage1[7] and offset 5.
    const zef::ZefCaseMappingTable& t = zef::kCaseMappingTable;
    const Zef32s p = t.stage3[t.stage2[t.stage1[c >> 6] | (c & 63)]];
    // The signed distance sits above bit 21, so the shift must carry the sign: lowercasing 0x0130
    // to 0x0069 needs -199. One distance serves both directions, added for lower and subtracted
    // for upper, each under its own flag bit. 0x01C5 has both flags and distance 1, giving 0x01C6
    // and 0x01C4.
    const Zef32s d = p >> 22;
    if (lower) return (p & (1 << 21)) ? static_cast<Zef16u>(c + d) : c;
    return (p & (1 << 20)) ? static_cast<Zef16u>(c - d) : c;
}

// Pairs the copying and in-place entries of one conversion, so a test can run both on the same
// data and name the culprit when they differ.
struct Conv16 {
    const char* name;
    Copy16 copy;
    InPlace16 inPlace;
};

const Conv16 kLowerFull = {"zefsLowercase_16u", zefsLowercase_16u, zefsLowercase_16u_I};
const Conv16 kUpperFull = {"zefsUppercase_16u", zefsUppercase_16u, zefsUppercase_16u_I};
const Conv16 kLowerLatin16 = {"zefsLowercaseLatin_16u", zefsLowercaseLatin_16u, zefsLowercaseLatin_16u_I};
const Conv16 kUpperLatin16 = {"zefsUppercaseLatin_16u", zefsUppercaseLatin_16u, zefsUppercaseLatin_16u_I};

// One conversion with its input and the exact result. Both vectors must have the same length,
// because the output is sized from the input and then compared whole.
struct Known16 {
    const Conv16* conv;
    std::vector<Zef16u> in, out;
};

// The Latin rows mix letters with the direct neighbours of the range ('@' and '[', '`' and '{')
// and with accented letters, which the Latin forms leave alone while the full forms convert them:
// 0x00E0 stays in the first row and becomes 0x00C0 in the third.
const Known16 kKnown16[] = {
    {&kUpperLatin16, {0x00E0, 0x0101, 'a', 'z', '{', '`'}, {0x00E0, 0x0101, 'A', 'Z', '{', '`'}},
    {&kLowerLatin16, {'A', 'Z', '@', '[', 0xC0, 0x141}, {'a', 'z', '@', '[', 0xC0, 0x141}},
    {&kUpperFull, {0x00E0, 0x0101}, {0x00C0, 0x0100}},
    {&kLowerFull, {0x0130, 0x0049, 0x018E, 0x10A0, 0x212A, 0x01C5}, {0x0069, 0x0069, 0x0258, 0x10D0, 0x212A, 0x01C6}},
    {&kUpperFull,
     {0x0131, 0x017F, 0x00FF, 0x01C5, 0x03C2, 0x00B5, 0x10D0, 0x03D0},
     {0x0049, 0x0053, 0x0178, 0x01C4, 0x03C2, 0x00B5, 0x10D0, 0x0392}},
    // Surrogates, private use and U+FFFF pass through.
    {&kLowerFull, {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xF8FF, 0xFFFF}, {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xF8FF, 0xFFFF}},
    {&kUpperFull, {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xF8FF, 0xFFFF}, {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xF8FF, 0xFFFF}},
    // No context: a final sigma stays, a capital sigma always becomes U+03C3.
    {&kLowerFull, {0x03A3, 0x0391, 0x03A3}, {0x03C3, 0x03B1, 0x03C3}},
    // Full-width and circled letters, Roman numerals, Armenian, Greek extended.
    {&kLowerFull, {0xFF21, 0x24B6, 0x2160, 0x0531, 0x1FBC, 0x1F08}, {0xFF41, 0x24D0, 0x2170, 0x0561, 0x1FB3, 0x1F00}},
    {&kUpperFull, {0xFF41, 0x24D0, 0x2170, 0x0561, 0x1FB3, 0x1F00}, {0xFF21, 0x24B6, 0x2160, 0x0531, 0x1FBC, 0x1F08}},
};

TEST(Case, KnownConversions16) {
    for (const Known16& k : kKnown16) {
        const Zef32s n = static_cast<Zef32s>(k.in.size());
        // The output starts as 0x5555, a value no row expects, so a unit the conversion skips
        // shows up as a mismatch. The in-place run gets its own copy, since it overwrites its
        // input.
        std::vector<Zef16u> out(k.in.size(), 0x5555), io = k.in;
        EXPECT_EQ(k.conv->copy(k.in.data(), out.data(), n), zefStatusOk);
        EXPECT_EQ(out, k.out) << k.conv->name;
        EXPECT_EQ(k.conv->inPlace(io.data(), n), zefStatusOk);
        EXPECT_EQ(io, k.out) << k.conv->name << "_I";
    }
}

TEST(Case, KnownConversions8) {
    // Both ends of the capital range, then bytes just outside the letter ranges (0x40, 0x5B, 0x60,
    // 0x7B) and Latin-1 bytes from 0xC0 up, which must come through unchanged in both directions.
    const std::vector<Zef8u> in = {0x41, 0x5A, 0x61, 0x40, 0x5B, 0xC0, 0x60, 0x7B, 0xE0, 0xFF};
    std::vector<Zef8u> out(in.size()), io = in;
    const Zef32s n = static_cast<Zef32s>(in.size());
    ASSERT_EQ(zefsLowercaseLatin_8u(in.data(), out.data(), n), zefStatusOk);
    EXPECT_EQ(out, (std::vector<Zef8u>{0x61, 0x7A, 0x61, 0x40, 0x5B, 0xC0, 0x60, 0x7B, 0xE0, 0xFF}));
    ASSERT_EQ(zefsUppercaseLatin_8u_I(io.data(), n), zefStatusOk);
    EXPECT_EQ(io, (std::vector<Zef8u>{0x41, 0x5A, 0x41, 0x40, 0x5B, 0xC0, 0x60, 0x7B, 0xE0, 0xFF}));
}

// Argument checks: each pointer null in turn (also with a negative length),
// then the length negative; neither the destination nor the in-place buffer
// changes, also for length 0.
TEST(Case, ArgumentChecks) {
    using namespace zef::test::args;
    using zef::test::argRow;
    const Zef8u src8[2] = {'A', 'a'};
    const Zef16u src16[2] = {'A', 'a'};
    // Length 0 gets the same rows as length 2, so a null pointer has to be reported even when
    // there is nothing to convert.
    for (Zef32s len : {2, 0}) {
        // Each in-place buffer is filled with a letter its own conversion would change ('A' or
        // 0x0391 for lowercase, 'a' or 0x03B1 for uppercase). With a fill that maps to itself, a
        // write made before the arguments were checked would go unnoticed.
        const zef::test::ArgRow rows[] = {
            argRow("zefsLowercaseLatin_8u", zefsLowercaseLatin_8u, In(src8), Out<Zef8u>(2), Len(len)),
            argRow("zefsUppercaseLatin_8u", zefsUppercaseLatin_8u, In(src8), Out<Zef8u>(2), Len(len)),
            argRow("zefsLowercaseLatin_8u_I", zefsLowercaseLatin_8u_I, Buf<Zef8u>(2, 'A'), Len(len)),
            argRow("zefsUppercaseLatin_8u_I", zefsUppercaseLatin_8u_I, Buf<Zef8u>(2, 'a'), Len(len)),
            argRow("zefsLowercaseLatin_16u", zefsLowercaseLatin_16u, In(src16), Out<Zef16u>(2), Len(len)),
            argRow("zefsUppercaseLatin_16u", zefsUppercaseLatin_16u, In(src16), Out<Zef16u>(2), Len(len)),
            argRow("zefsLowercaseLatin_16u_I", zefsLowercaseLatin_16u_I, Buf<Zef16u>(2, 'A'), Len(len)),
            argRow("zefsUppercaseLatin_16u_I", zefsUppercaseLatin_16u_I, Buf<Zef16u>(2, 'a'), Len(len)),
            argRow("zefsLowercase_16u", zefsLowercase_16u, In(src16), Out<Zef16u>(2), Len(len)),
            argRow("zefsUppercase_16u", zefsUppercase_16u, In(src16), Out<Zef16u>(2), Len(len)),
            argRow("zefsLowercase_16u_I", zefsLowercase_16u_I, Buf<Zef16u>(2, 0x0391), Len(len)),
            argRow("zefsUppercase_16u_I", zefsUppercase_16u_I, Buf<Zef16u>(2, 0x03B1), Len(len)),
        };
        for (const auto& r : rows) r.check();
    }
}

// len 0 touches nothing: a destination in a read-only page survives.
TEST(Case, LengthZeroTouchesNothing) {
    const long page = sysconf(_SC_PAGESIZE);
    // The page is mapped without write permission, so a single store by one of the calls below
    // ends the test with a fault, even if it stores the value already there.
    void* m = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    Zef8u* p8 = static_cast<Zef8u*>(m);
    Zef16u* p16 = static_cast<Zef16u*>(m);
    EXPECT_EQ(zefsLowercaseLatin_8u(p8, p8 + 16, 0), zefStatusOk);
    EXPECT_EQ(zefsUppercaseLatin_8u_I(p8, 0), zefStatusOk);
    EXPECT_EQ(zefsLowercaseLatin_16u(p16, p16 + 8, 0), zefStatusOk);
    EXPECT_EQ(zefsUppercaseLatin_16u_I(p16, 0), zefStatusOk);
    EXPECT_EQ(zefsLowercase_16u(p16, p16 + 8, 0), zefStatusOk);
    EXPECT_EQ(zefsUppercase_16u_I(p16, 0), zefStatusOk);
    munmap(m, static_cast<std::size_t>(page));
}

using zef::test::runnableTiers;

// The range's edges and their images, Latin-1 letters, and 16-bit values whose
// low byte is a letter.
const Zef16u kLatinAlphabet[] = {'@', 'A', 'N', 'Z', '[', '`', 'a', 'n', 'z', '{', 0xC0, 0xE0, 0xFF, 0x141, 0x161, 0x8041, 0xFF61};

// One Latin conversion as the kernels take it: the first letter of the source range and the amount
// to add, modulo the unit's width. Going up, -32 is written as 0xFFE0 or 224: 0x61 + 0xFFE0 =
// 0x10041 and 0x61 + 224 = 0x141, which truncate to 0x0041 and 0x41.
struct Direction {
    Zef16u lo, add16;
    Zef8u add8;
};
const Direction kDirections[] = {{0x41, 32, 32}, {0x61, 0xFFE0, 224}};

TEST(Case, LatinEveryTierLengthAndAlignment) {
    // A fixed seed gives the same strings on each run, so a failure reported by length and
    // alignment can be reproduced.
    std::mt19937 rng(1);
    GuardedBuffer gs(1024), gd(1024);
    const zef::test::Edge edges[] = {zef::test::Edge::Tail, zef::test::Edge::Head};
    for (std::size_t n = 0; n <= 130; ++n) {
        std::vector<Zef16u> w(n);
        for (auto& c : w) c = kLatinAlphabet[rng() % std::size(kLatinAlphabet)];
        // Narrowing keeps the low byte, so 0x0141 and 0x8041 become 'A' and 0x0161 and 0xFF61
        // become 'a'. The byte kernels must convert these, while the 16-bit kernels must leave the
        // original units alone.
        const std::vector<Zef8u> b(w.begin(), w.end());
        for (const Direction& dir : kDirections) {
            std::vector<Zef8u> want8(n);
            std::vector<Zef16u> want16(n);
            for (std::size_t i = 0; i < n; ++i) {
                want8[i] = static_cast<Zef8u>(zef::ref::latin(b[i], dir.lo, dir.add8, 256));
                want16[i] = static_cast<Zef16u>(zef::ref::latin(w[i], dir.lo, dir.add16, 65536));
            }
            // Kernels are called through each tier's own table instead of the public entries, so
            // slower tiers are exercised too and not just the one the library would choose here.
            for (const zef::test::Tier& tier : runnableTiers())
                for (auto edge : edges)
                    for (unsigned alS = 0; alS < 16; ++alS) {
                        // In place.
                        Zef8u* p8 = zef::test::place(gd, b, edge, alS);
                        // Source and destination are the same pointer, so a kernel must not read a
                        // unit again after storing its result. The string is placed afresh for
                        // each alignment because the previous call converted it.
                        tier.caseMapping->latin_8u(p8, p8, n, static_cast<Zef8u>(dir.lo), dir.add8);
                        ASSERT_TRUE(std::equal(want8.begin(), want8.end(), p8)) << tier.name << " 8u_I n=" << n << " al=" << alS;
                        ASSERT_TRUE(gd.untouchedOutside(p8, n));
                        Zef16u* p16 = zef::test::place(gd, w, edge, alS);
                        tier.caseMapping->latin_16u(p16, p16, n, dir.lo, dir.add16);
                        ASSERT_TRUE(sameUnits(want16.data(), p16, n)) << tier.name << " 16u_I n=" << n << " al=" << alS;
                        // The extent is in bytes, hence n * 2 for 16-bit units; passing n would
                        // report the second half of the result as a stray write.
                        ASSERT_TRUE(gd.untouchedOutside(p16, n * 2));
                        // Copying, every destination alignment.
                        for (unsigned alD = 0; alD < 16; ++alD) {
                            const Zef8u* s8 = zef::test::place(gs, b, edge, alS);
                            // The destination uses the same edge as the source but its own
                            // alignment, so the 16 by 16 pairs include those where the two are
                            // misaligned relative to each other.
                            Zef8u* d8 = edge == zef::test::Edge::Tail ? gd.tailAligned<Zef8u>(n, alD)
                                                                      : gd.headAligned<Zef8u>(n, alD);
                            tier.caseMapping->latin_8u(s8, d8, n, static_cast<Zef8u>(dir.lo), dir.add8);
                            ASSERT_TRUE(std::equal(want8.begin(), want8.end(), d8))
                                << tier.name << " 8u n=" << n << " al=" << alS << "/" << alD;
                            ASSERT_TRUE(gd.untouchedOutside(d8, n));
                            const Zef16u* s16 = zef::test::place(gs, w, edge, alS);
                            Zef16u* d16 = edge == zef::test::Edge::Tail ? gd.tailAligned<Zef16u>(n, alD)
                                                                        : gd.headAligned<Zef16u>(n, alD);
                            tier.caseMapping->latin_16u(s16, d16, n, dir.lo, dir.add16);
                            ASSERT_TRUE(sameUnits(want16.data(), d16, n))
                                << tier.name << " 16u n=" << n << " al=" << alS << "/" << alD;
                            ASSERT_TRUE(gd.untouchedOutside(d16, n * 2));
                        }
                    }
        }
    }
}

// The Latin entries agree with the tiers (whichever the processor runs), in
// place and copying.
TEST(Case, LatinEntriesMatchReference) {
    std::mt19937 rng(2);
    // Lengths on either side of 16 and 64 make the entries handle whole blocks as well as
    // leftovers; 1000 adds a long run.
    for (std::size_t n : {1, 15, 16, 17, 64, 65, 1000}) {
        std::vector<Zef16u> w(n);
        for (auto& c : w) c = kLatinAlphabet[rng() % std::size(kLatinAlphabet)];
        const std::vector<Zef8u> b(w.begin(), w.end());
        const Zef32s len = static_cast<Zef32s>(n);
        std::vector<Zef8u> o8(n), io8 = b;
        std::vector<Zef16u> o16(n), io16 = w;
        zefsLowercaseLatin_8u(b.data(), o8.data(), len);
        zefsLowercaseLatin_8u_I(io8.data(), len);
        zefsUppercaseLatin_16u(w.data(), o16.data(), len);
        zefsUppercaseLatin_16u_I(io16.data(), len);
        for (std::size_t i = 0; i < n; ++i) {
            // The in-place result is compared with the copying one, which has just been checked
            // against the reference, so both are covered. The -32 used for uppercase is the same
            // step as 0xFFE0 in kDirections, taken modulo 65536.
            ASSERT_EQ(o8[i], zef::ref::latin(b[i], 0x41, 32, 256));
            ASSERT_EQ(io8[i], o8[i]);
            ASSERT_EQ(o16[i], zef::ref::latin(w[i], 0x61, -32, 65536));
            ASSERT_EQ(io16[i], o16[i]);
        }
    }
}

// Every code unit, with the string starting at each of 8 offsets so that each
// unit meets the vector blocks in every position, copying and in place.
TEST(Case, FullEveryCodeUnit) {
    for (bool lower : {true, false}) {
        const Conv16& conv = lower ? kLowerFull : kUpperFull;
        for (unsigned shift = 0; shift < 8; ++shift) {
            // The extra units at the front move the whole sequence: unit c sits at index c +
            // shift. With shift 3 the string begins 0xFFFD, 0xFFFE, 0xFFFF, then 0 at index 3, and
            // still ends with 0xFFFF, so no code unit is lost. The subtraction wraps below zero
            // and the cast keeps the low 16 bits.
            std::vector<Zef16u> in(65536 + shift), out(in.size()), io;
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<Zef16u>(i - shift);
            io = in;
            const Zef32s n = static_cast<Zef32s>(in.size());
            ASSERT_EQ(conv.copy(in.data(), out.data(), n), zefStatusOk);
            ASSERT_EQ(conv.inPlace(io.data(), n), zefStatusOk);
            for (std::size_t i = 0; i < in.size(); ++i) {
                ASSERT_EQ(out[i], refFull(in[i], lower)) << conv.name << " U+" << std::hex << in[i];
                ASSERT_EQ(io[i], out[i]) << conv.name << "_I U+" << std::hex << in[i];
            }
        }
    }
}

// Strings made of runs from the vector paths' classes and their borders
// (ASCII, Latin-1 with U+00FF, the unmapped span and its edges, mapped
// scripts), at every alignment of source and destination on guard pages.
TEST(Case, FullMixedRunsEveryAlignment) {
    // The third and fourth rows hold units from both sides of the same borders: 0x2500 next to
    // 0x24FF, and 0xFF20 next to 0xFF21. In the second, 0xD7 and 0xF7 lie among letters yet have
    // no case, and 0xFF uppercases to 0x0178, outside Latin-1.
    const std::vector<std::vector<Zef16u>> classes = {
        {'A', 'z', '0', ' ', 0x7F},
        {0xC0, 0xD7, 0xDE, 0xDF, 0xE0, 0xF7, 0xFE, 0xFF, 0xB5, 0x80},
        {0x4E00, 0x2500, 0xFEFF, 0xFF0C, 0xFF20, 0xAC00, 0xD800, 0xDFFF},
        {0x24FF, 0x24B6, 0x24D0, 0xFF00, 0xFF21, 0xFF41, 0x0100, 0x0178},
        {0x0410, 0x0430, 0x0401, 0x0451, 0x0391, 0x03C3, 0x10A0, 0x1E00, 0x1F08, 0x2160},
    };
    std::mt19937 rng(4);
    GuardedBuffer gs(1024), gd(1024);
    for (int round = 0; round < 40; ++round) {
        const std::size_t n = rng() % 130;
        std::vector<Zef16u> w;
        while (w.size() < n) {
            const auto& cls = classes[rng() % classes.size()];
            // Runs are 0 to 11 units long, so classes change at irregular places within a block. A
            // run of 0 merely draws another class, and the second condition cuts the last run so
            // the string has exactly n units.
            for (std::size_t run = rng() % 12; run && w.size() < n; --run) w.push_back(cls[rng() % cls.size()]);
        }
        for (bool lower : {true, false}) {
            const Conv16& conv = lower ? kLowerFull : kUpperFull;
            std::vector<Zef16u> want(n);
            // The expected string comes from the table walk in refFull, one unit at a time, so it
            // does not depend on how the conversion splits the text into blocks.
            for (std::size_t i = 0; i < n; ++i) want[i] = refFull(w[i], lower);
            for (unsigned alS = 0; alS < 16; ++alS) {
                Zef16u* io = zef::test::place(gd, w, zef::test::Edge::Tail, alS);
                ASSERT_EQ(conv.inPlace(io, static_cast<Zef32s>(n)), zefStatusOk);
                ASSERT_TRUE(sameUnits(io, want.data(), n)) << conv.name << "_I n=" << n << " al=" << alS;
                ASSERT_TRUE(gd.untouchedOutside(io, n * 2));
                for (unsigned alD = 0; alD < 16; ++alD) {
                    // Source and destination sit at opposite edges here, unlike the tier test,
                    // where both use the same one.
                    const Zef16u* s = zef::test::place(gs, w, zef::test::Edge::Head, alS);
                    Zef16u* d = gd.tailAligned<Zef16u>(n, alD);
                    ASSERT_EQ(conv.copy(s, d, static_cast<Zef32s>(n)), zefStatusOk);
                    ASSERT_TRUE(sameUnits(d, want.data(), n)) << conv.name << " n=" << n << " al=" << alS << "/" << alD;
                    ASSERT_TRUE(gd.untouchedOutside(d, n * 2));
                }
            }
        }
    }
}

// The in-place full forms write only the units that change: text that has
// nothing to convert may lie in read-only memory, and a page with a few
// convertible units sees exactly those written.
TEST(Case, FullInPlaceWritesOnlyChangedUnits) {
    const long page = sysconf(_SC_PAGESIZE);
    // Two bytes per unit, so n units fill the page exactly; for a 4096-byte page that is 2048.
    const std::size_t n = static_cast<std::size_t>(page) / 2;
    void* m = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    Zef16u* p = static_cast<Zef16u*>(m);
    // Small letters from several scripts, caseless units and a lone surrogate: none has a
    // lowercase mapping to apply, so lowercasing must not store at all. Writing back an identical
    // unit would already fault once the page is read-only.
    const Zef16u text[] = {'a', 'b', ' ', '1', 0x4E00, 0x00E9, 0x0430, 0x03C3, 0xFF41, 0xD800};
    for (std::size_t i = 0; i < n; ++i) p[i] = text[i % std::size(text)];
    ASSERT_EQ(mprotect(m, static_cast<std::size_t>(page), PROT_READ), 0);
    EXPECT_EQ(zefsLowercase_16u_I(p, static_cast<Zef32s>(n)), zefStatusOk);  // already lowercase
    // Same text in uppercase, no small letters: uppercase has nothing to do.
    ASSERT_EQ(mprotect(m, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE), 0);
    // The reference does this conversion while the page is writable, so the library's uppercase
    // form is first called on text already in its final state, such as 0x00C9 and 0x0410 in place
    // of 0x00E9 and 0x0430.
    for (std::size_t i = 0; i < n; ++i) p[i] = refFull(p[i], false);
    ASSERT_EQ(mprotect(m, static_cast<std::size_t>(page), PROT_READ), 0);
    EXPECT_EQ(zefsUppercase_16u_I(p, static_cast<Zef32s>(n)), zefStatusOk);
    munmap(m, static_cast<std::size_t>(page));
}

}  // namespace
