// tests/strings/utf_test.cpp: zefsConvertUTF_8u16u and zefsConvertUTF_16u8u.
//
// Edge cases in tables, then every kernel tier (scalar steps, SSE2, AVX2 when
// the processor has it) and the public entries against the naive converter of
// tests/reference/utf_ref.cpp on random and corpus text with invalid input,
// piecewise conversion at every cut, and guard pages around the buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/utf_ref.h"
#include "strings/kernels/utf_kernels.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "support/tiers.h"
#include "zef_impl.h"
#include "zefch.h"

namespace {

using Bytes = std::vector<Zef8u>;
using Units = std::vector<Zef16u>;

// A converter under test: a kernel tier, the one-character steps alone, or
// the public entries.
struct Tier {
    const char* name;
    zef::utf::To16Kernel to16;
    zef::utf::To8Kernel to8;
};

// The public entries, as one more "tier", so they are compared the same way.
// An empty vector may hand out a null data(), which the entries rightly
// refuse even for length 0; empty buffers point at these instead.
const Zef8u kNone8 = 0;
const Zef16u kNone16 = 0;
Zef8u gSink8;
Zef16u gSink16;

zef::utf::Counts apiTo16(const Zef8u* s, Zef32s n, Zef16u* d, Zef32s cap, bool swap) {
    Zef32s sl = n, dl = cap;
    if (!s) s = &kNone8;
    if (!d) d = &gSink16;
    EXPECT_EQ(zefsConvertUTF_8u16u(s, &sl, d, &dl, swap ? 1 : 0), zefStatusOk);
    return {sl, dl};
}
zef::utf::Counts apiTo8(const Zef16u* s, Zef32s n, Zef8u* d, Zef32s cap, bool swap) {
    Zef32s sl = n, dl = cap;
    if (!s) s = &kNone16;
    if (!d) d = &gSink8;
    EXPECT_EQ(zefsConvertUTF_16u8u(s, &sl, d, &dl, swap ? -7 : 0), zefStatusOk);  // any nonzero value swaps
    return {sl, dl};
}

std::vector<Tier> tiers() {
    std::vector<Tier> t = {{"scalar", zef::scalar::utf8To16, zef::scalar::utf16To8}, {"api", apiTo16, apiTo8}};
    for (const zef::test::Tier& k : zef::test::runnableTiers()) t.push_back({k.name, k.utf->to16, k.utf->to8});
    return t;
}

Zef16u swapped(Zef16u u) { return static_cast<Zef16u>((u << 8) | (u >> 8)); }

// ---- Edge cases ------------------------------------------------------------

struct To16Case {
    Bytes src;
    Zef32s cap;
    Units units;     // in machine order; the swapped form is checked too
    Zef32s consumed;
    const char* why;
};

const To16Case kTo16Cases[] = {
    {{0x41}, 4, {0x0041}, 1, "ASCII: one byte, one unit"},
    {{}, 4, {}, 0, "empty source: 0 and 0"},
    {{0x41, 0x42}, 0, {}, 0, "no room: nothing"},
    {{0xC3, 0xA9}, 4, {0x00E9}, 2, "2-byte form"},
    {{0xE2, 0x82, 0xAC}, 4, {0x20AC}, 3, "3-byte form"},
    {{0xF0, 0x9F, 0x98, 0x80}, 4, {0xD83D, 0xDE00}, 4, "4-byte form becomes a surrogate pair"},
    {{0xF0, 0x9F, 0x98, 0x80}, 1, {}, 0, "a pair needs two units of room"},
    {{0x41, 0xF0, 0x9F, 0x98, 0x80}, 2, {0x0041}, 1, "stops before the pair, keeps what came before"},
    {{0xC0, 0x80}, 4, {0x00C0, 0x0080}, 2, "overlong: each byte alone"},
    {{0xE0, 0x80, 0xAF}, 4, {0x00E0, 0x0080, 0x00AF}, 3, "overlong 3-byte form"},
    {{0xF0, 0x8F, 0xBF, 0xBF}, 8, {0x00F0, 0x008F, 0x00BF, 0x00BF}, 4, "overlong 4-byte form"},
    {{0x80}, 4, {0x0080}, 1, "lone continuation byte"},
    {{0xFE, 0xFF}, 4, {0x00FE, 0x00FF}, 2, "FE and FF begin nothing"},
    {{0xED, 0xA0, 0x80}, 4, {0xD800}, 3, "an encoded surrogate converts to that unit"},
    {{0xF4, 0x8F, 0xBF, 0xBF}, 4, {0xDBFF, 0xDFFF}, 4, "U+10FFFF"},
    {{0xF4, 0x90, 0x80, 0x80}, 4, {0xD800, 0xDC00}, 4, "0x110000: low 20 bits of value - 0x10000"},
    {{0xF8, 0x88, 0x80, 0x80, 0x80}, 4, {0xD800 + ((0x200000 - 0x10000) >> 10 & 0x3FF), 0xDC00}, 5, "5-byte form"},
    {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 4, {0xD800 + ((0x7FFFFFFF - 0x10000) >> 10 & 0x3FF), 0xDFFF}, 6,
     "6-byte form, 0x7FFFFFFF"},
    {{0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, 8, {0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, 6, "overlong 6-byte form"},
    {{0xC3, 0x41}, 4, {0x00C3, 0x0041}, 2, "a lead byte followed by a non-continuation"},
    {{0xE2, 0x82, 0x41}, 4, {0x00E2, 0x0082, 0x0041}, 3, "bad third byte"},
    // Cut off by the end of the source.
    {{0x41, 0xE2, 0x82}, 4, {0x0041}, 1, "a sequence that could still be valid waits"},
    {{0xE2}, 4, {}, 0, "a lone lead byte waits"},
    {{0xF0, 0x9F, 0x98}, 4, {}, 0, "a 4-byte form missing its last byte waits"},
    {{0xFC, 0x84}, 4, {}, 0, "a 6-byte form that could still be shortest waits"},
    {{0xC0}, 4, {0x00C0}, 1, "C0 is overlong whatever follows"},
    {{0xC1}, 4, {0x00C1}, 1, "C1 is overlong whatever follows"},
    {{0xE0, 0x9F}, 4, {0x00E0, 0x009F}, 2, "E0 9F is overlong whatever follows"},
    {{0xE0, 0xA0}, 4, {}, 0, "E0 A0 could still be valid"},
    {{0xF0, 0x8F}, 4, {0x00F0, 0x008F}, 2, "F0 8F is overlong whatever follows"},
    {{0xFC, 0x83}, 4, {0x00FC, 0x0083}, 2, "FC 83 is overlong whatever follows"},
    {{0xE2, 0x41}, 4, {0x00E2, 0x0041}, 2, "cut off but already invalid: converts"},
};

TEST(ConvertUtf8To16, EdgeCases) {
    for (const Tier& tier : tiers())
        for (const To16Case& c : kTo16Cases)
            for (bool swap : {false, true}) {
                SCOPED_TRACE(std::string(tier.name) + ": " + c.why + (swap ? " (swapped)" : ""));
                Units out(c.cap + 4, 0x5A5A);
                const zef::utf::Counts got = tier.to16(c.src.data(), static_cast<Zef32s>(c.src.size()), out.data(), c.cap, swap);
                EXPECT_EQ(got.consumed, c.consumed);
                ASSERT_EQ(got.written, static_cast<Zef32s>(c.units.size()));
                for (std::size_t k = 0; k < c.units.size(); ++k)
                    EXPECT_EQ(out[k], swap ? swapped(c.units[k]) : c.units[k]) << "unit " << k;
                for (std::size_t k = c.units.size(); k < out.size(); ++k) EXPECT_EQ(out[k], 0x5A5A) << "past the end";
            }
}

struct To8Case {
    Units src;
    Zef32s cap;
    Bytes bytes;
    Zef32s consumed;
    const char* why;
};

const To8Case kTo8Cases[] = {
    {{0x0041}, 4, {0x41}, 1, "ASCII"},
    {{}, 4, {}, 0, "empty source"},
    {{0x00E9}, 4, {0xC3, 0xA9}, 1, "2-byte form"},
    {{0x20AC}, 4, {0xE2, 0x82, 0xAC}, 1, "3-byte form"},
    {{0x20AC}, 2, {}, 0, "3 bytes do not fit in 2: nothing written or consumed"},
    {{0x41, 0x20AC}, 3, {0x41}, 1, "stops before the character that does not fit"},
    {{0xD83D, 0xDE00}, 4, {0xF0, 0x9F, 0x98, 0x80}, 2, "a pair becomes one 4-byte form"},
    {{0xD83D, 0xDE00}, 3, {}, 0, "a pair needs 4 bytes of room"},
    {{0xD800}, 4, {0xED, 0xA0, 0x80}, 1, "a lone high surrogate at the end: its own 3-byte form"},
    {{0xD800, 0x0041}, 8, {0xED, 0xA0, 0x80, 0x41}, 2, "a high surrogate not followed by a low one"},
    {{0xDC00, 0xD800}, 8, {0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80}, 2, "a lone low surrogate, then a lone high one"},
    {{0xD800, 0xD800, 0xDC00}, 8, {0xED, 0xA0, 0x80, 0xF0, 0x90, 0x80, 0x80}, 3, "a second high surrogate pairs"},
    {{0xDBFF, 0xDFFF}, 4, {0xF4, 0x8F, 0xBF, 0xBF}, 2, "U+10FFFF"},
    {{0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF}, 16,
     {0x00, 0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}, 6, "range boundaries"},
};

TEST(ConvertUtf16To8, EdgeCases) {
    for (const Tier& tier : tiers())
        for (const To8Case& c : kTo8Cases)
            for (bool swap : {false, true}) {
                SCOPED_TRACE(std::string(tier.name) + ": " + c.why + (swap ? " (swapped)" : ""));
                Units src = c.src;
                if (swap)
                    for (Zef16u& u : src) u = swapped(u);
                Bytes out(c.cap + 4, 0x5A);
                const zef::utf::Counts got = tier.to8(src.data(), static_cast<Zef32s>(src.size()), out.data(), c.cap, swap);
                EXPECT_EQ(got.consumed, c.consumed);
                ASSERT_EQ(got.written, static_cast<Zef32s>(c.bytes.size()));
                EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin()));
                for (std::size_t k = c.bytes.size(); k < out.size(); ++k) EXPECT_EQ(out[k], 0x5A) << "past the end";
            }
}

TEST(ConvertUtf, BigEndianStoresUnitsByteSwapped) {
    const Zef8u a = 0x41;
    Zef16u u = 0;
    Zef32s sl = 1, dl = 1;
    ASSERT_EQ(zefsConvertUTF_8u16u(&a, &sl, &u, &dl, 1), zefStatusOk);
    EXPECT_EQ(u, 0x4100);
}

// ---- Argument checks ---------------------------------------------------------

TEST(ConvertUtf, ArgumentChecksWriteNothing) {
    Zef8u b[4] = {0x41, 0x42, 0x43, 0x44};
    Zef16u u[4] = {0x41, 0x42, 0x43, 0x44};
    struct Row {
        bool src, srcLen, dst, dstLen;  // which pointers are passed
        Zef32s sl, dl;
        ZefStatus want;
        const char* why;
    };
    const Row rows[] = {
        {false, true, true, true, 4, 4, zefStatusNullPointer, "null source"},
        {true, false, true, true, 4, 4, zefStatusNullPointer, "null source length"},
        {true, true, false, true, 4, 4, zefStatusNullPointer, "null destination"},
        {true, true, true, false, 4, 4, zefStatusNullPointer, "null destination length"},
        {false, true, true, true, -1, 4, zefStatusNullPointer, "a null pointer is reported before a negative length"},
        {true, true, true, true, -1, 4, zefStatusNegativeLength, "negative source length"},
        {true, true, true, true, 4, -1, zefStatusNegativeLength, "negative destination capacity"},
        {true, true, true, true, 0, 4, zefStatusOk, "a length of 0 is fine"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Zef32s sl = r.sl, dl = r.dl;
        Zef16u out16[4] = {7, 7, 7, 7};
        Zef8u out8[4] = {7, 7, 7, 7};
        EXPECT_EQ(zefsConvertUTF_8u16u(r.src ? b : nullptr, r.srcLen ? &sl : nullptr, r.dst ? out16 : nullptr,
                                       r.dstLen ? &dl : nullptr, 0),
                  r.want);
        if (r.want != zefStatusOk) {
            EXPECT_EQ(sl, r.sl);
            EXPECT_EQ(dl, r.dl);
        }
        sl = r.sl, dl = r.dl;
        EXPECT_EQ(zefsConvertUTF_16u8u(r.src ? u : nullptr, r.srcLen ? &sl : nullptr, r.dst ? out8 : nullptr,
                                       r.dstLen ? &dl : nullptr, 0),
                  r.want);
        if (r.want != zefStatusOk) {
            EXPECT_EQ(sl, r.sl);
            EXPECT_EQ(dl, r.dl);
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out16[k], 7);
            EXPECT_EQ(out8[k], 7);
        }
    }
}

TEST(ConvertUtf, ArgumentCheckTable) {
    using namespace zef::test::args;
    static const Zef8u s8[4] = {'a', 0xC3, 0xA9, 'b'};
    static const Zef16u s16[4] = {'a', 0xE9, 0xD83D, 0xDE00};
    const zef::test::ArgRow rows[] = {
        zef::test::argRow("zefsConvertUTF_8u16u", zef::impl::zefsConvertUTF_8u16u, In(s8), LenPtr(4), Out<Zef16u>(8), LenPtr(8),
               Val<Zef32s>(0)),
        zef::test::argRow("zefsConvertUTF_16u8u", zef::impl::zefsConvertUTF_16u8u, In(s16), LenPtr(4), Out<Zef8u>(8), LenPtr(8),
               Val<Zef32s>(1)),
    };
    for (const auto& r : rows) r.check();
}

// ---- Random and corpus text against the reference -----------------------------

// UTF-8-like text built from fragments that meet every path: ASCII runs long
// enough for the vector blocks, valid forms of every length, and the invalid
// shapes (overlong, bad continuation, stray continuation, FE/FF, 5/6-byte).
Bytes randomUtf8(std::mt19937& rng, std::size_t fragments) {
    static const std::vector<Bytes> kPieces = {
        {0xC3, 0xA9}, {0xD0, 0x96}, {0xE2, 0x82, 0xAC}, {0xE4, 0xB8, 0xAD}, {0xEF, 0xBF, 0xBF},
        {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, {0xED, 0xA0, 0x80}, {0xED, 0xBF, 0xBF},
        {0xC0, 0x80}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xF0, 0x80, 0x80, 0x80}, {0x80}, {0xBF},
        {0xFE}, {0xFF}, {0xC3}, {0xE2, 0x82}, {0xF0, 0x9F}, {0xF4, 0x90, 0x80, 0x80},
        {0xF8, 0x88, 0x80, 0x80, 0x80}, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, {0x00},
    };
    Bytes out;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kPieces.size()) + 8);
    for (std::size_t f = 0; f < fragments; ++f) {
        const int k = pick(rng);
        if (k < static_cast<int>(kPieces.size())) {
            out.insert(out.end(), kPieces[k].begin(), kPieces[k].end());
        } else {
            const int run = std::uniform_int_distribution<int>(0, k == static_cast<int>(kPieces.size()) ? 70 : 12)(rng);
            for (int r = 0; r < run; ++r) out.push_back(static_cast<Zef8u>('a' + (r % 26)));
        }
    }
    return out;
}

Units randomUtf16(std::mt19937& rng, std::size_t fragments) {
    Units out;
    std::uniform_int_distribution<int> pick(0, 9);
    for (std::size_t f = 0; f < fragments; ++f) {
        switch (pick(rng)) {
            case 0: out.push_back(0xD83D), out.push_back(0xDE00); break;     // a pair
            case 1: out.push_back(0xD800); break;                            // lone high
            case 2: out.push_back(0xDFFF); break;                            // lone low
            case 3: out.push_back(0x00E9); break;
            case 4: out.push_back(0x4E2D); break;
            case 5: out.push_back(0x0080); out.push_back(0x07FF); break;
            default: {
                const int run = std::uniform_int_distribution<int>(0, 70)(rng);
                for (int r = 0; r < run; ++r) out.push_back(static_cast<Zef16u>(r % 2 ? 0x7F : 'a' + r % 26));
            }
        }
    }
    return out;
}

void compareTo16(const Tier& tier, const Bytes& src, Zef32s cap, bool swap) {
    const zef::ref::Utf16Result want = zef::ref::utf8To16(src.data(), static_cast<int>(src.size()), cap, swap);
    Units out(static_cast<std::size_t>(cap) + 1, 0x5A5A);
    const zef::utf::Counts got = tier.to16(src.data(), static_cast<Zef32s>(src.size()), out.data(), cap, swap);
    ASSERT_EQ(got.consumed, want.consumed) << tier.name << " cap " << cap;
    ASSERT_EQ(got.written, static_cast<Zef32s>(want.units.size())) << tier.name << " cap " << cap;
    ASSERT_TRUE(std::equal(want.units.begin(), want.units.end(), out.begin())) << tier.name << " cap " << cap;
    for (std::size_t k = want.units.size(); k < out.size(); ++k)
        ASSERT_EQ(out[k], 0x5A5A) << tier.name << ": wrote past the units it reported";
}

void compareTo8(const Tier& tier, const Units& src, Zef32s cap, bool swap) {
    const zef::ref::Utf8Result want = zef::ref::utf16To8(src.data(), static_cast<int>(src.size()), cap, swap);
    Bytes out(static_cast<std::size_t>(cap) + 1, 0x5A);
    const zef::utf::Counts got = tier.to8(src.data(), static_cast<Zef32s>(src.size()), out.data(), cap, swap);
    ASSERT_EQ(got.consumed, want.consumed) << tier.name << " cap " << cap;
    ASSERT_EQ(got.written, static_cast<Zef32s>(want.bytes.size())) << tier.name << " cap " << cap;
    ASSERT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), out.begin())) << tier.name << " cap " << cap;
    for (std::size_t k = want.bytes.size(); k < out.size(); ++k)
        ASSERT_EQ(out[k], 0x5A) << tier.name << ": wrote past the bytes it reported";
}

// Every tier in both byte orders against the reference: s8 to UTF-16 with
// each room of caps8, s16 (given in machine order) to UTF-8 with each of caps16.
void compareEveryTier(const Bytes& s8, const Zef32s (&caps8)[2], const Units& s16, const Zef32s (&caps16)[2]) {
    for (const Tier& tier : tiers())
        for (bool swap : {false, true}) {
            for (Zef32s cap : caps8) compareTo16(tier, s8, cap, swap);
            Units s16in = s16;
            if (swap)
                for (Zef16u& u : s16in) u = swapped(u);
            for (Zef32s cap : caps16) compareTo8(tier, s16in, cap, swap);
        }
}

TEST(ConvertUtf, RandomTextMatchesReference) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        const Bytes s8 = randomUtf8(rng, 1 + round % 40);
        const Units s16 = randomUtf16(rng, 1 + round % 40);
        // Full room, and room that runs out somewhere inside.
        const Zef32s caps8[] = {static_cast<Zef32s>(s8.size()) * 2,
                                std::uniform_int_distribution<Zef32s>(0, static_cast<Zef32s>(s8.size()))(rng)};
        const Zef32s caps16[] = {static_cast<Zef32s>(s16.size()) * 4,
                                 std::uniform_int_distribution<Zef32s>(0, static_cast<Zef32s>(s16.size()) * 3)(rng)};
        compareEveryTier(s8, caps8, s16, caps16);
    }
}

// Long runs of one shape (so the vector tiers go 32 bytes or 16 units a step,
// and emoji a block of four forms after another), each broken once by
// something the blocks leave to the steps, converted with every room from
// far too little to enough: where a run stops, and what it leaves past the
// units it reports, is checked at every stopping point near its end.
TEST(ConvertUtf, LongRunsOfOneShapeAtEveryRoom) {
    const Bytes emoji = {0xF0, 0x9F, 0x98, 0x80}, cjk = {0xE4, 0xB8, 0xAD}, accent = {0xC3, 0xA9};
    const std::vector<Bytes> breaks = {{}, {'a'}, {0xFF}, {0xF0, 0x9F, 0x98}, {0xED, 0xA0, 0x80}, {0xC3}};
    std::vector<Bytes> texts;
    for (const Bytes* unit : {&emoji, &cjk, &accent})
        for (const Bytes& brk : breaks) {
            Bytes t;
            for (int k = 0; k < 40; ++k) t.insert(t.end(), unit->begin(), unit->end());
            t.insert(t.end(), brk.begin(), brk.end());
            for (int k = 0; k < 40; ++k) t.insert(t.end(), unit->begin(), unit->end());
            texts.push_back(t);
        }
    for (const Bytes& t : texts) {
        const zef::ref::Utf16Result all = zef::ref::utf8To16(t.data(), static_cast<int>(t.size()), 1 << 12, false);
        Units u(all.units.begin(), all.units.end());
        // The same units with a lone high surrogate in the middle.
        Units broken = u;
        broken.insert(broken.begin() + static_cast<std::ptrdiff_t>(broken.size() / 2), 0xD83D);
        const zef::ref::Utf8Result back = zef::ref::utf16To8(u.data(), static_cast<int>(u.size()), 1 << 12, false);
        for (Zef32s cap = 0; cap <= static_cast<Zef32s>(all.units.size()); cap += 1 + cap / 16)
            for (const Tier& tier : tiers()) compareTo16(tier, t, cap, false);
        for (Zef32s cap = 0; cap <= static_cast<Zef32s>(back.bytes.size()) + 3; cap += 1 + cap / 16)
            for (const Tier& tier : tiers()) {
                compareTo8(tier, u, cap, false);
                compareTo8(tier, broken, cap, false);
            }
    }
}

// Text of valid 1- to 3-byte characters (and units outside the surrogates)
// in random mixes, the shapes the vector tiers convert 16 bytes or 8 units
// at a time, with now and then something they must leave to the steps: a
// 4-byte form or pair, an invalid byte, an overlong E0 form, a lone
// surrogate. Every block boundary and every place a block can stop then
// falls somewhere inside a character in some round.
Bytes mostlyValidUtf8(std::mt19937& rng, std::size_t chars) {
    static const std::vector<Bytes> kOdd = {{0xF0, 0x9F, 0x98, 0x80}, {0x80}, {0xC0, 0x80}, {0xE0, 0x9F, 0xBF},
                                            {0xE2, 0x82}, {0xFE}, {0xC3, 0x41}};
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<Zef32u> any(0, 0xFFFF);
    Bytes out;
    for (std::size_t c = 0; c < chars; ++c) {
        const int k = kind(rng);
        if (k < 2) {
            const Bytes& odd = kOdd[any(rng) % kOdd.size()];
            out.insert(out.end(), odd.begin(), odd.end());
            continue;
        }
        Zef32u v = k < 40 ? any(rng) % 0x80 : k < 70 ? 0x80 + any(rng) % 0x780 : 0x800 + any(rng) % 0xF800;
        if (v < 0x80) {
            out.push_back(static_cast<Zef8u>(v));
        } else if (v < 0x800) {
            out.push_back(static_cast<Zef8u>(0xC0 | (v >> 6)));
            out.push_back(static_cast<Zef8u>(0x80 | (v & 0x3F)));
        } else {  // encoded surrogates included: they convert to their unit
            out.push_back(static_cast<Zef8u>(0xE0 | (v >> 12)));
            out.push_back(static_cast<Zef8u>(0x80 | ((v >> 6) & 0x3F)));
            out.push_back(static_cast<Zef8u>(0x80 | (v & 0x3F)));
        }
    }
    return out;
}

Units mostlyValidUtf16(std::mt19937& rng, std::size_t units) {
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<Zef32u> any(0, 0xFFFF);
    Units out;
    for (std::size_t c = 0; c < units; ++c) {
        const int k = kind(rng);
        if (k < 1) {
            out.push_back(0xD83D), out.push_back(0xDE00);
        } else if (k < 2) {
            out.push_back(static_cast<Zef16u>(0xD800 + any(rng) % 0x800));  // lone
        } else {
            Zef32u v = k < 40 ? any(rng) % 0x80 : k < 70 ? 0x80 + any(rng) % 0x780 : 0x800 + any(rng) % 0xF800;
            if (v >= 0xD800 && v < 0xE000) v -= 0x1000;
            out.push_back(static_cast<Zef16u>(v));
        }
    }
    return out;
}

TEST(ConvertUtf, MostlyValidTextMatchesReference) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 400; ++round) {
        Bytes s8 = mostlyValidUtf8(rng, 1 + round % 97);
        const Units s16 = mostlyValidUtf16(rng, 1 + round % 97);
        // The text may end inside a character; the room may be exactly what
        // the whole result needs, so that a store one past it shows.
        s8.resize(s8.size() - std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(2, s8.size() - 1))(rng));
        const Zef32s need16 = static_cast<Zef32s>(
            zef::ref::utf8To16(s8.data(), static_cast<int>(s8.size()), static_cast<int>(s8.size()), false).units.size());
        const Zef32s need8 = static_cast<Zef32s>(
            zef::ref::utf16To8(s16.data(), static_cast<int>(s16.size()), static_cast<int>(s16.size()) * 3, false).bytes.size());
        const Zef32s caps8[] = {need16, std::uniform_int_distribution<Zef32s>(0, need16)(rng)};
        const Zef32s caps16[] = {need8, std::uniform_int_distribution<Zef32s>(0, need8)(rng)};
        compareEveryTier(s8, caps8, s16, caps16);
    }
}

// Runs of one character length, where the vector tiers' blocks are full and
// their stores reach furthest: every source length (ending inside a
// character too) and every room up to what the whole text needs.
TEST(ConvertUtf, EveryLengthAndRoomOfUniformText) {
    const Units shapes[] = {
        Units(40, 0x4E2D),                      // 3 bytes each
        Units(40, 0x0416),                      // 2 bytes each
        {0xD83D, 0xDE00, 0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0xD83C, 0xDF0D, 0xD83D, 0xDE00, 0xD83D, 0xDE4F,
         0xD83D, 0xDE00, 0xD800, 0xDFFF, 0xDBFF, 0xDC00, 0xD83D, 0xDE00, 0xD83D, 0xDE00, 0xD83D, 0xDE00},  // pairs
        {0x0041, 0x4E2D, 0x4E2D, 0x00E9, 0x4E2D, 0x0042, 0x0416, 0x4E2D, 0x4E2D, 0x4E2D, 0x0043, 0x4E2D,
         0x00E9, 0x00E9, 0x4E2D, 0x4E2D, 0x0044, 0x4E2D, 0x4E2D, 0x0416, 0x4E2D, 0x4E2D, 0x0045, 0x4E2D},
    };
    for (const Units& units : shapes) {
        const zef::ref::Utf8Result whole =
            zef::ref::utf16To8(units.data(), static_cast<int>(units.size()), static_cast<int>(units.size()) * 3, false);
        for (const Tier& tier : tiers())
            for (std::size_t n = 0; n <= units.size(); ++n) {
                const Units u(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n));
                const Bytes b(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(whole.bytes.size(), 3 * n)));
                for (Zef32s cap = 0; cap <= static_cast<Zef32s>(3 * n); ++cap) {
                    compareTo8(tier, u, cap, false);
                    if (cap <= static_cast<Zef32s>(b.size())) compareTo16(tier, b, cap, false);
                }
            }
    }
    // 4-byte forms only, beyond U+10FFFF too (F4 90.., F5..F7), and the
    // same with a broken 5-byte form first, an overlong and a cut-off one
    // among them.
    Bytes forms;
    const Bytes kForms[] = {{0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x90, 0x80, 0x80}, {0xF7, 0xBF, 0xBF, 0xBF},
                            {0xF0, 0x90, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, {0xF5, 0x80, 0x80, 0x80}};
    for (int k = 0; k < 14; ++k) forms.insert(forms.end(), kForms[k % 6].begin(), kForms[k % 6].end());
    Bytes odd = forms;
    odd.insert(odd.begin() + 20, {0xF0, 0x8F, 0xBF, 0xBF});
    odd.insert(odd.begin() + 41, {0xF0, 0x9F, 0x98});
    odd.insert(odd.begin(), {0xFB, 0xBF, 0x80, 0x80});  // a 5-byte lead with three continuation bytes
    for (const Bytes& text : {forms, odd})
        for (const Tier& tier : tiers())
            for (std::size_t n = 0; n <= text.size(); ++n) {
                const Bytes b(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
                for (Zef32s cap = 0; cap <= static_cast<Zef32s>(n); ++cap)
                    for (bool swap : {false, true}) compareTo16(tier, b, cap, swap);
            }
}

// Texts long enough for the vector tiers' widest loops (32 bytes or 32
// units a step, with what their whole-vector stores need after them), in
// the mixes those loops tell apart, at every room from none to enough:
// where the room ends, the last wide step's stores past its result must
// have been overwritten by what came after, or lie past the room.
TEST(ConvertUtf, WideStepsAtEveryRoom) {
    std::mt19937 rng(29);
    const Zef16u kLatin[] = {'a', 'b', ' ', 0xE9, 'c', 0x10D, 'd', 'e', 'f', 0x2014};
    const Zef16u kCyrillic[] = {0x416, 0x430, ' ', 0x44F, 0x451};
    const Zef16u kCjk[] = {0x4E2D, 0x6587, 0x3002, 'a', 0xAC00};
    std::vector<Units> texts = {Units(120, 'q'), Units(120, 0x416), Units(120, 0x4E2D)};
    auto mixed = [&rng](const Zef16u* from, std::size_t kinds, std::size_t n) {
        Units u(n);
        for (Zef16u& x : u) x = from[std::uniform_int_distribution<std::size_t>(0, kinds - 1)(rng)];
        return u;
    };
    for (int round = 0; round < 3; ++round) {
        texts.push_back(mixed(kLatin, std::size(kLatin), 130));
        texts.push_back(mixed(kCyrillic, std::size(kCyrillic), 130));
        texts.push_back(mixed(kCjk, std::size(kCjk), 130));
    }
    // ASCII runs that end at every place in a 32-unit step, before accents.
    for (std::size_t run = 32; run < 64; ++run) {
        Units u(run, 'r');
        for (int k = 0; k < 40; ++k) u.push_back(k % 3 ? 0xE9 : 'x');
        texts.push_back(u);
    }
    // Steps of 2-byte forms and ASCII whose last store reaches past their
    // result, then 3-byte forms that cannot fill the room exactly: at some
    // room a byte of that store is left past what is reported.
    for (std::size_t lead : {0, 1, 7, 32}) {
        Units u(lead, 0x416);
        for (int k = 0; k < 2; ++k) {
            u.insert(u.end(), 24, 0x416);
            u.insert(u.end(), 7, 'a');
            u.push_back(0x416);
        }
        u.insert(u.end(), 20, 0x4E2D);
        texts.push_back(u);
    }
    // Each destination ends at an unmapped page, so a store past the room
    // faults; one inside it but past the result shows in the poison bytes.
    zef::test::GuardedBuffer guard(1 << 12);
    for (const Units& u : texts) {
        const zef::ref::Utf8Result all = zef::ref::utf16To8(u.data(), static_cast<int>(u.size()), 1 << 12, false);
        for (const Tier& tier : tiers())
            for (Zef32s cap = 0; cap <= static_cast<Zef32s>(all.bytes.size()); ++cap) {
                const zef::ref::Utf8Result want = zef::ref::utf16To8(u.data(), static_cast<int>(u.size()), cap, false);
                Zef8u* d = guard.tail<Zef8u>(static_cast<std::size_t>(cap));
                const zef::utf::Counts c = tier.to8(u.data(), static_cast<Zef32s>(u.size()), d, cap, false);
                ASSERT_EQ(c.consumed, want.consumed) << tier.name << " room " << cap;
                ASSERT_EQ(c.written, static_cast<Zef32s>(want.bytes.size())) << tier.name << " room " << cap;
                ASSERT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), d)) << tier.name << " room " << cap;
                ASSERT_TRUE(guard.untouchedOutside(d, want.bytes.size())) << tier.name << " wrote past its bytes, room " << cap;
                if (cap % 7 == 0) compareTo16(tier, all.bytes, cap, cap % 2 != 0);
            }
    }
}

// Every triple of bytes from each class the validation tells apart (the
// ends of every range: ASCII, continuation bytes and the parts of them E0
// allows, C0/C1, 2- and 3-byte leads, E0 and ED, F0 to FF) at each place
// in a vector block that a byte pair can sit (first bytes, both sides of
// the 128-bit lane boundary, last bytes), after ASCII and after a
// continuation byte. Each vector tier must give the one-character steps'
// result, counts included: the block's validation has to let through
// exactly the forms it can take, and must stop at the rest however they
// fall in the block.
TEST(ConvertUtf, EveryByteTripleAtEveryPlaceInABlock) {
    const Zef8u kClasses[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                              0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    const Bytes accent = {0xC3, 0xA9};
    std::vector<Tier> vector;
    for (const zef::test::Tier& k : zef::test::runnableTiers()) vector.push_back({k.name, k.utf->to16, k.utf->to8});
    Units want(256), got(256);
    for (int place : {0, 1, 2, 13, 14, 15, 16, 17, 29, 30, 31})
        for (bool afterCont : {false, true}) {
            // A block of 2-byte forms ends exactly 32 bytes in, so the next
            // block starts with `place` bytes of filler; the forms after
            // the triple keep the vector loop going past it.
            Bytes text;
            for (int k = 0; k < 16; ++k) text.insert(text.end(), accent.begin(), accent.end());
            if (afterCont) {
                if (place % 2) text.push_back('a');
                for (int k = 0; k < place / 2; ++k) text.insert(text.end(), accent.begin(), accent.end());
            } else {
                text.insert(text.end(), static_cast<std::size_t>(place), 'a');
            }
            const std::size_t at = text.size();
            text.insert(text.end(), 3, 0);
            for (int k = 0; k < 60; ++k) text.insert(text.end(), accent.begin(), accent.end());
            for (Zef8u x : kClasses)
                for (Zef8u y : kClasses)
                    for (Zef8u z : kClasses) {
                        text[at] = x, text[at + 1] = y, text[at + 2] = z;
                        const Zef32s n = static_cast<Zef32s>(text.size()), cap = static_cast<Zef32s>(want.size());
                        const zef::utf::Counts w = zef::scalar::utf8To16(text.data(), n, want.data(), cap, false);
                        for (const Tier& tier : vector) {
                            const zef::utf::Counts g = tier.to16(text.data(), n, got.data(), cap, false);
                            ASSERT_TRUE(g.consumed == w.consumed && g.written == w.written &&
                                        std::equal(want.begin(), want.begin() + w.written, got.begin()))
                                << tier.name << ": bytes " << std::hex << +x << " " << +y << " " << +z << std::dec
                                << " at " << place << (afterCont ? " after a continuation byte" : " after ASCII");
                        }
                    }
        }
}

// The benchmark corpus: ZEF_CORPUS (as for the benchmarks), else the shared folder.
std::string readShared(const char* name) {
    const char* dir = std::getenv("ZEF_CORPUS");
    std::ifstream in((dir ? std::string(dir) : std::string(ZEF_SHARED_DIR) + "/bench-corpus") + "/" + name,
                     std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    return s.str();
}

TEST(ConvertUtf, CorpusMatchesReferenceAndRoundTrips) {
    for (const char* name : {"english.txt", "latin.utf8.txt", "cyrillic.utf8.txt", "cjk.utf8.txt", "emoji.utf8.txt"}) {
        std::string text = readShared(name);
        if (text.empty()) {
            std::printf("corpus file %s not found, skipped\n", name);
            continue;
        }
        if (text.size() > 300000) text.resize(300000);
        SCOPED_TRACE(name);
        const Bytes s8(text.begin(), text.end());
        for (const Tier& tier : tiers())
            for (bool swap : {false, true}) {
                compareTo16(tier, s8, static_cast<Zef32s>(s8.size()), swap);
                // Back again: the same bytes (a cut-off last sequence stays unconverted).
                const zef::ref::Utf16Result mid = zef::ref::utf8To16(s8.data(), static_cast<int>(s8.size()),
                                                                     static_cast<int>(s8.size()), swap);
                compareTo8(tier, mid.units, static_cast<Zef32s>(s8.size()), swap);
                Bytes back(s8.size());
                const zef::utf::Counts c = tier.to8(mid.units.data(), static_cast<Zef32s>(mid.units.size()),
                                                    back.data(), static_cast<Zef32s>(back.size()), swap);
                ASSERT_EQ(c.written, mid.consumed);
                EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.written, s8.begin())) << tier.name;
            }
    }
}

// ---- Piecewise conversion ------------------------------------------------------

// Converts `src` in pieces: the first call sees `cut` bytes (units), later
// calls the rest; each call resumes where the previous one stopped. The
// joined output must equal one call over the whole text.
template <typename S, typename D, typename Fn>
std::pair<std::vector<D>, Zef32s> piecewise(const std::vector<S>& src, std::size_t cut, Fn convert) {
    std::vector<D> out(src.size() * 4 + 4);
    Zef32s at = 0, written = 0;
    std::size_t end = cut;
    for (int call = 0; call < 3; ++call) {
        Zef32s sl = static_cast<Zef32s>(end) - at, dl = static_cast<Zef32s>(out.size()) - written;
        EXPECT_EQ(convert(src.data() + at, &sl, out.data() + written, &dl), zefStatusOk);
        at += sl;
        written += dl;
        end = src.size();
    }
    out.resize(static_cast<std::size_t>(written));
    return {out, at};
}

TEST(ConvertUtf, PiecewiseEqualsOneCallAtEveryCut) {
    std::mt19937 rng(12345);
    Bytes text = {'h', 'e', 0xC3, 0xA9, ' ', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0xE2, 0x82, 'x',
                  0xC0, 0x80, 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0xED, 0xA0, 0x80, 0xE0, 0x9F, 0xBF};
    const Bytes more = randomUtf8(rng, 60);
    text.insert(text.end(), more.begin(), more.end());
    for (bool swap : {false, true}) {
        auto to16 = [swap](const Zef8u* s, Zef32s* sl, Zef16u* d, Zef32s* dl) {
            return zefsConvertUTF_8u16u(s, sl, d, dl, swap);
        };
        const auto whole = piecewise<Zef8u, Zef16u>(text, text.size(), to16);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const auto parts = piecewise<Zef8u, Zef16u>(text, cut, to16);
            ASSERT_EQ(parts.first, whole.first) << "cut at byte " << cut;
            ASSERT_EQ(parts.second, whole.second) << "cut at byte " << cut;
        }
    }
    // The other way, a pair is never cut by room: with too little room for a
    // character, a call stops before it and the next one, with room, goes on.
    const Units units = randomUtf16(rng, 60);
    for (Zef32s room = 0; room < 8; ++room) {
        Bytes out(units.size() * 3);
        Zef32s at = 0, written = 0;
        for (Zef32s cap = room; at < static_cast<Zef32s>(units.size()); cap = static_cast<Zef32s>(out.size()) - written) {
            Zef32s sl = static_cast<Zef32s>(units.size()) - at, dl = cap;
            ASSERT_EQ(zefsConvertUTF_16u8u(units.data() + at, &sl, out.data() + written, &dl, 0), zefStatusOk);
            at += sl;
            written += dl;
        }
        const zef::ref::Utf8Result want = zef::ref::utf16To8(units.data(), static_cast<int>(units.size()),
                                                             static_cast<int>(out.size()), false);
        out.resize(static_cast<std::size_t>(written));
        EXPECT_EQ(out, want.bytes) << "first room " << room;
    }
}

// ---- Misaligned buffers ----------------------------------------------------------

// Every source and destination offset 0 to 3 from a 16-byte boundary, so the
// UTF-16 side also sits at odd addresses (callers may pass any address; the
// units are then read and written bytewise, which the asan preset's
// alignment check holds the kernels to). The results are read back bytewise
// too and must match the reference exactly, counts included.
TEST(ConvertUtf, EverySourceAndDestinationOffset) {
    std::mt19937 rng(11);
    std::vector<Bytes> texts = {Bytes{}, Bytes(40, 'a'), Bytes{0xF0, 0x9F, 0x98, 0x80}, Bytes{0xE2, 0x82}};
    for (int round = 0; round < 6; ++round) texts.push_back(mostlyValidUtf8(rng, 90));
    for (int round = 0; round < 3; ++round) texts.push_back(randomUtf8(rng, 20));
    // 64-byte aligned scratch with room for any offset.
    alignas(64) static unsigned char src[4096], dst[4096];
    for (const Tier& tier : tiers())
        for (const Bytes& t : texts)
            for (bool swap : {false, true}) {
                const zef::ref::Utf16Result units = zef::ref::utf8To16(t.data(), static_cast<int>(t.size()), 1 << 12, swap);
                for (unsigned so = 0; so < 4; ++so)
                    for (unsigned dOff = 0; dOff < 4; ++dOff) {
                        // UTF-8 at src + so to UTF-16 at dst + dOff, with all the room and with less.
                        if (!t.empty()) std::memcpy(src + so, t.data(), t.size());
                        for (Zef32s cap : {static_cast<Zef32s>(units.units.size()), static_cast<Zef32s>(units.units.size() / 2)}) {
                            const zef::ref::Utf16Result want = zef::ref::utf8To16(t.data(), static_cast<int>(t.size()), cap, swap);
                            std::memset(dst, 0x5A, sizeof dst);
                            Zef16u* d = reinterpret_cast<Zef16u*>(dst + dOff);
                            const zef::utf::Counts c = tier.to16(src + so, static_cast<Zef32s>(t.size()), d, cap, swap);
                            ASSERT_EQ(c.consumed, want.consumed) << tier.name << " offsets " << so << "/" << dOff;
                            ASSERT_EQ(c.written, static_cast<Zef32s>(want.units.size())) << tier.name << " offsets " << so << "/" << dOff;
                            ASSERT_TRUE(want.units.empty() || std::memcmp(dst + dOff, want.units.data(), want.units.size() * 2) == 0)
                                << tier.name << " offsets " << so << "/" << dOff;
                            ASSERT_EQ(dst[dOff + want.units.size() * 2], 0x5A) << tier.name << " wrote past its units";
                        }
                        // The units back to UTF-8: UTF-16 at src + so, UTF-8 at dst + dOff.
                        if (!units.units.empty()) std::memcpy(src + so, units.units.data(), units.units.size() * 2);
                        const zef::ref::Utf8Result all =
                            zef::ref::utf16To8(units.units.data(), static_cast<int>(units.units.size()), 1 << 12, swap);
                        for (Zef32s cap : {static_cast<Zef32s>(all.bytes.size()), static_cast<Zef32s>(all.bytes.size() / 2)}) {
                            const zef::ref::Utf8Result want =
                                zef::ref::utf16To8(units.units.data(), static_cast<int>(units.units.size()), cap, swap);
                            std::memset(dst, 0x5A, sizeof dst);
                            const Zef16u* s16 = reinterpret_cast<const Zef16u*>(src + so);
                            const zef::utf::Counts c =
                                tier.to8(s16, static_cast<Zef32s>(units.units.size()), dst + dOff, cap, swap);
                            ASSERT_EQ(c.consumed, want.consumed) << tier.name << " offsets " << so << "/" << dOff;
                            ASSERT_EQ(c.written, static_cast<Zef32s>(want.bytes.size())) << tier.name << " offsets " << so << "/" << dOff;
                            ASSERT_TRUE(want.bytes.empty() || std::memcmp(dst + dOff, want.bytes.data(), want.bytes.size()) == 0)
                                << tier.name << " offsets " << so << "/" << dOff;
                            ASSERT_EQ(dst[dOff + want.bytes.size()], 0x5A) << tier.name << " wrote past its bytes";
                        }
                    }
            }
}

// ---- Guard pages ------------------------------------------------------------------

// Source against an unmapped page at either end, at every alignment; the
// destination ends at an unmapped page with exactly the room the reference
// needs (or less), so a read or write one unit too far faults.
TEST(ConvertUtf, KernelsStayInsideTheirBuffers) {
    zef::test::GuardedBuffer gs(1 << 14), gd(1 << 14);
    std::mt19937 rng(7);
    std::vector<Bytes> texts;
    for (int len = 0; len <= 80; ++len) {
        Bytes ascii(static_cast<std::size_t>(len), 'q');
        texts.push_back(ascii);
        Bytes mixed = randomUtf8(rng, 12);
        mixed.resize(std::min<std::size_t>(mixed.size(), static_cast<std::size_t>(len)));
        texts.push_back(mixed);
    }
    // Long enough for the widest vector steps, whose stores reach furthest
    // past their results.
    for (int round = 0; round < 8; ++round) texts.push_back(mostlyValidUtf8(rng, 60 + 25 * round));
    for (int ascii : {0, 9, 3}) {
        Bytes cjk;
        for (int k = 0; k < 150; ++k) {
            if (ascii && k % ascii == 0) cjk.push_back('z');
            cjk.insert(cjk.end(), {0xE4, 0xB8, 0xAD});
        }
        texts.push_back(cjk);
    }
    for (const Tier& tier : tiers())
        for (const Bytes& t : texts)
            for (zef::test::Edge edge : {zef::test::Edge::Tail, zef::test::Edge::Head})
                for (unsigned align = 0; align < 16; ++align) {
                    const zef::ref::Utf16Result want = zef::ref::utf8To16(t.data(), static_cast<int>(t.size()), 1 << 12, false);
                    const Zef8u* s = zef::test::place(gs, t, edge, align);
                    for (Zef32s cap : {static_cast<Zef32s>(want.units.size()), static_cast<Zef32s>(want.units.size() / 2)}) {
                        Zef16u* d = gd.tailAligned<Zef16u>(static_cast<std::size_t>(cap), align & 14);
                        const zef::utf::Counts c = tier.to16(s, static_cast<Zef32s>(t.size()), d, cap, false);
                        ASSERT_LE(c.written, cap);
                        ASSERT_TRUE(gd.untouchedOutside(d, static_cast<std::size_t>(c.written) * 2)) << tier.name;
                    }
                    // And back: the units just produced, placed against the guard.
                    const Units u(want.units.begin(), want.units.end());
                    const zef::ref::Utf8Result back = zef::ref::utf16To8(u.data(), static_cast<int>(u.size()), 1 << 12, false);
                    const Zef16u* su = zef::test::place(gs, u, edge, align & 14);
                    for (Zef32s cap : {static_cast<Zef32s>(back.bytes.size()), static_cast<Zef32s>(back.bytes.size() / 2)}) {
                        Zef8u* d = gd.tailAligned<Zef8u>(static_cast<std::size_t>(cap), align);
                        const zef::utf::Counts c = tier.to8(su, static_cast<Zef32s>(u.size()), d, cap, false);
                        ASSERT_LE(c.written, cap);
                        ASSERT_TRUE(gd.untouchedOutside(d, static_cast<std::size_t>(c.written))) << tier.name;
                    }
                }
}

}  // namespace
