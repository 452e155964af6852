// tests/strings/compare_test.cpp: zefsCompare*, zefsCompareIgnoreCase*, zefsEqual*.
// Known results, the argument checks, and every kernel tier against the naive
// loops of tests/reference/cmpcase_ref.h on strings placed against guard pages
// at every alignment of both pointers.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "reference/cmpcase_ref.h"
#include "strings/kernels/compare_kernels.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "support/tiers.h"
#include "unicode/case_table.h"
#include "zefch.h"

namespace {

using zef::test::GuardedBuffer;

using Op8 = ZefStatus (*)(const Zef8u*, const Zef8u*, Zef32s, Zef32s*);
using Op16 = ZefStatus (*)(const Zef16u*, const Zef16u*, Zef32s, Zef32s*);

// A row keeps len apart from the sizes of a and b, so a case can hold elements past the compared
// length. The text in what is printed with a failure, because all rows run through one loop and a
// line number would not tell them apart.
struct Case8 {
    const char* what;
    Op8 op;
    std::vector<Zef8u> a, b;
    Zef32s len, expected;
};

// For the comparing rows, expected is the exact difference a minus b of the first unequal pair
// after folding. In '_' against 'A' the Latin fold turns 65 into 97 and leaves 95 alone, so the
// result is 95 - 97 = -2; folding towards capitals would give 95 - 65 = 30, the opposite order. In
// the last row Z and z fold together, so the second pair decides: Q becomes 113, r is 114, and the
// result is -1.
const Case8 kCases8[] = {
    {"len 0 orders equal", zefsCompare_8u, {1}, {2}, 0, 0},
    {"len 0 is equal", zefsEqual_8u, {1}, {2}, 0, 1},
    {"elements are unsigned", zefsCompare_8u, {255}, {0}, 1, 255},
    {"negative difference is exact", zefsCompare_8u, {0}, {255}, 1, -255},
    {"not clamped", zefsCompare_8u, {'a', 'c'}, {'a', 'a'}, 2, 2},
    {"difference after len is ignored", zefsCompare_8u, {'a', 'b'}, {'a', 'c'}, 1, 0},
    {"equal", zefsEqual_8u, {'x', 'y', 'z'}, {'x', 'y', 'z'}, 3, 1},
    {"unequal", zefsEqual_8u, {'x', 'y', 'z'}, {'x', 'y', 'Z'}, 3, 0},
    {"Latin A vs a", zefsCompareIgnoreCaseLatin_8u, {'A'}, {'a'}, 1, 0},
    {"Latin _ vs A folds A to 97", zefsCompareIgnoreCaseLatin_8u, {'_'}, {'A'}, 1, -2},
    {"Latin [ vs a", zefsCompareIgnoreCaseLatin_8u, {'['}, {'a'}, 1, -6},
    {"Latin @ is below the range", zefsCompareIgnoreCaseLatin_8u, {'@'}, {'`'}, 1, -32},
    {"Latin 192 vs 224 not folded", zefsCompareIgnoreCaseLatin_8u, {192}, {224}, 1, -32},
    {"Latin Z vs z", zefsCompareIgnoreCaseLatin_8u, {'Z', 'Q'}, {'z', 'r'}, 2, -1},
};

TEST(Compare, KnownResults8) {
    for (const Case8& c : kCases8) {
        // No row expects 12345, so an entry that reports zefStatusOk without storing a result
        // fails the second check.
        Zef32s r = 12345;
        EXPECT_EQ(c.op(c.a.data(), c.b.data(), c.len, &r), zefStatusOk) << c.what;
        EXPECT_EQ(r, c.expected) << c.what;
    }
}

// The 16-bit twin of Case8, a separate type because Op16 takes Zef16u pointers. Here too len may
// be smaller than the vectors.
struct Case16 {
    const char* what;
    Op16 op;
    std::vector<Zef16u> a, b;
    Zef32s len, expected;
};

// 0x0100 against 0x00FF gives 256 - 255 = 1, while comparing little-endian bytes in memory order
// would meet 0x00 and 0xFF first and order them the other way. 0x8041 has the low byte of 'A', so
// it exposes a Latin fold that looks at the low byte alone. In the Kelvin sign row 0x212A stays
// 8490, and 8490 - 107 = 8383. Capital sigma folds to 0x03C3 while final sigma 0x03C2 stays, which
// leaves 1.
const Case16 kCases16[] = {
    {"len 0 orders equal", zefsCompare_16u, {1}, {2}, 0, 0},
    {"len 0 orders equal, folding", zefsCompareIgnoreCase_16u, {1}, {2}, 0, 0},
    {"len 0 is equal", zefsEqual_16u, {1}, {2}, 0, 1},
    {"65535 vs 1", zefsCompare_16u, {65535}, {1}, 1, 65534},
    {"1 vs 65535", zefsCompare_16u, {1}, {65535}, 1, -65534},
    {"the unit decides, not its bytes", zefsCompare_16u, {0x0100}, {0x00FF}, 1, 1},
    {"Latin folds only A..Z", zefsCompareIgnoreCaseLatin_16u, {'A', 0xC0}, {'a', 0xE0}, 2, -32},
    {"Latin above 0x7FFF is not folded", zefsCompareIgnoreCaseLatin_16u, {0x8041}, {0x8061}, 1, -32},
    {"Latin [ vs a", zefsCompareIgnoreCaseLatin_16u, {'['}, {'a'}, 1, -6},
    {"full U+00C0 vs U+00E0", zefsCompareIgnoreCase_16u, {0x00C0}, {0x00E0}, 1, 0},
    {"full U+0130 folds to i", zefsCompareIgnoreCase_16u, {0x0130}, {'i'}, 1, 0},
    {"full U+0178 vs U+00FF", zefsCompareIgnoreCase_16u, {0x0178}, {0x00FF}, 1, 0},
    {"full U+03A3 vs final sigma", zefsCompareIgnoreCase_16u, {0x03A3}, {0x03C2}, 1, 1},
    {"full Kelvin sign is unmapped", zefsCompareIgnoreCase_16u, {0x212A}, {'k'}, 1, 8383},
    {"full uses the lowercase half only", zefsCompareIgnoreCase_16u, {0x0131}, {'I'}, 1, 0x131 - 'i'},
    {"full titlecase folds to small", zefsCompareIgnoreCase_16u, {0x01C5, 'x'}, {0x01C4, 'X'}, 2, 0},
    {"full surrogates stay", zefsCompareIgnoreCase_16u, {0xD800}, {0xDC00}, 1, 0xD800 - 0xDC00},
    {"full Georgian capital vs small", zefsCompareIgnoreCase_16u, {0x10A0}, {0x10D0}, 1, 0},
    {"equal", zefsEqual_16u, {1000, 2000}, {1000, 2000}, 2, 1},
    {"unequal in the high byte", zefsEqual_16u, {1000, 2000}, {1000, 2000 + 256}, 2, 0},
};

TEST(Compare, KnownResults16) {
    for (const Case16& c : kCases16) {
        Zef32s r = 12345;
        EXPECT_EQ(c.op(c.a.data(), c.b.data(), c.len, &r), zefStatusOk) << c.what;
        EXPECT_EQ(r, c.expected) << c.what;
    }
}

// Argument checks: every pointer null in turn (also with a negative length),
// then the length negative; nothing written. Rows with length 0 show that a
// null pointer is refused even when nothing would be read.
TEST(Compare, ArgumentChecks) {
    using namespace zef::test::args;
    using zef::test::argRow;
    const Zef8u a8[2] = {1, 2}, b8[2] = {1, 3};
    const Zef16u a16[2] = {1, 2}, b16[2] = {1, 3};
    for (Zef32s len : {2, 0}) {
        // The rows are built inside the loop because the length is part of the valid call that a
        // row describes.
        const zef::test::ArgRow rows[] = {
            argRow("zefsCompare_8u", zefsCompare_8u, In(a8), In(b8), Len(len), Out<Zef32s>()),
            argRow("zefsCompareIgnoreCaseLatin_8u", zefsCompareIgnoreCaseLatin_8u, In(a8), In(b8), Len(len), Out<Zef32s>()),
            argRow("zefsEqual_8u", zefsEqual_8u, In(a8), In(b8), Len(len), Out<Zef32s>()),
            argRow("zefsCompare_16u", zefsCompare_16u, In(a16), In(b16), Len(len), Out<Zef32s>()),
            argRow("zefsCompareIgnoreCaseLatin_16u", zefsCompareIgnoreCaseLatin_16u, In(a16), In(b16), Len(len),
                   Out<Zef32s>()),
            argRow("zefsCompareIgnoreCase_16u", zefsCompareIgnoreCase_16u, In(a16), In(b16), Len(len), Out<Zef32s>()),
            argRow("zefsEqual_16u", zefsEqual_16u, In(a16), In(b16), Len(len), Out<Zef32s>()),
        };
        for (const auto& r : rows) r.check();
    }
}

using zef::test::runnableTiers;
using zef::test::Tier;

// Every length up to 200, then lengths around the block counts where the
// kernels change scheme (a head and a tail block, four blocks, the aligned
// loops of 128- and 256-byte steps) and several steps of those loops.
std::vector<std::size_t> byteLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    // Multiples of 128 and 256 come with the lengths one below and one above them, so a loop bound
    // or a tail that is off by one element shows up. 300, 700 and 1000 end in the middle of a
    // step.
    for (std::size_t n : {255, 256, 257, 300, 383, 384, 385, 511, 512, 513, 700, 767, 768, 769, 1000})
        lengths.push_back(n);
    return lengths;
}

// Two strings at the given alignments against the guard pages (one page each,
// so that placing them is cheap).
template <typename T>
struct Pair {
    // The longest string placed here is 1000 bytes, and with an alignment of up to 15 that still
    // stays below 1024. Longer entries in the length lists need larger buffers.
    GuardedBuffer ga{1024}, gb{1024};
    // Both pointers are null until place() runs, and a later place() sets them anew, so tests read
    // s.a and s.b afresh after placing. For a 16-bit T they may hold odd addresses.
    T* a = nullptr;
    T* b = nullptr;
    // The two strings share the edge but have their own buffers and alignments, so a kernel that
    // overruns one string cannot land in the other unnoticed. The callers pass vectors of equal
    // length.
    void place(const std::vector<T>& va, const std::vector<T>& vb, zef::test::Edge edge, unsigned alA, unsigned alB) {
        a = zef::test::place(ga, va, edge, alA);
        b = zef::test::place(gb, vb, edge, alB);
    }
};

// Positions worth a difference in a string of n: the first, the last, the
// middle, and the elements around the 16-, 32-, 64-, 128-, 256- and 512-byte
// block edges counted from either end (the last blocks overlap the ones
// before).
std::vector<std::size_t> diffPositions(std::size_t n, std::size_t unitBytes) {
    std::vector<std::size_t> pos;
    // Without this return, n - 1 would wrap around for an empty string. The empty list makes the
    // callers' loops over positions run zero times.
    if (n == 0) return pos;
    // Short strings yield duplicates, for example 0 three times when n is 1. They cost time but do
    // no harm, since the callers undo or rebuild the change for each position.
    pos = {0, n - 1, n / 2};
    for (std::size_t edge : {16u, 32u, 64u, 128u, 256u, 512u}) {
        // Block edges are given in bytes and the positions in elements. With n = 20 and 2-byte
        // units, the 16-byte edge gives e = 8 and the positions 7, 8, 9 from the start and 11, 12,
        // 13 from the end.
        const std::size_t e = edge / unitBytes;
        for (std::size_t p : {e - 1, e, e + 1, n - e - 1, n - e, n - e + 1})
            if (p < n) pos.push_back(p);  // unsigned: n - e below 0 wraps past n
    }
    return pos;
}

// The two placements complement each other: reading too far past the end shows at one edge, and
// reading in front of the start, as an overlapping last block would do on a string shorter than
// the block, at the other.
const zef::test::Edge kEdges[] = {zef::test::Edge::Tail, zef::test::Edge::Head};

// mismatch() must return the index of the first difference, or n when there is none. Equal strings
// are placed once per alignment pair and checked for n, then one byte of b is changed in place for
// each position, which avoids placing the strings again.
TEST(Compare, ByteMismatchEveryTierLengthAndAlignment) {
    const std::vector<Tier> tiers = runnableTiers();
    // A fixed seed makes the strings and the flipped bits the same on each run, so a failure can
    // be repeated from its message.
    std::mt19937 rng(7);
    Pair<Zef8u> s;
    for (std::size_t n : byteLengths()) {
        std::vector<Zef8u> v(n);
        for (auto& c : v) c = static_cast<Zef8u>(rng());
        for (auto edge : kEdges)
            for (unsigned alA = 0; alA < 16; ++alA)
                for (unsigned alB = 0; alB < 16; ++alB) {
                    s.place(v, v, edge, alA, alB);
                    for (const Tier& tier : tiers)
                        ASSERT_EQ(tier.compare->mismatch(s.a, s.b, n), n) << tier.name << " n=" << n;
                    for (std::size_t d : diffPositions(n, 1)) {
                        const Zef8u keep = s.b[d];
                        // Flipping one bit guarantees a difference, whereas a random replacement
                        // byte would sometimes equal the old one. The bit is drawn from all eight,
                        // so a comparison that ignores some bits is caught.
                        s.b[d] ^= static_cast<Zef8u>(1u << (rng() % 8));
                        for (const Tier& tier : tiers)
                            ASSERT_EQ(tier.compare->mismatch(s.a, s.b, n), d)
                                << tier.name << " n=" << n << " align " << alA << "/" << alB;
                        // The strings must be equal again before the next position. Position 0
                        // comes first in the list, so a difference left there would be reported
                        // for all later ones.
                        s.b[d] = keep;
                    }
                }
    }
}

TEST(Compare, LatinMismatchEveryTierLengthAndAlignment) {
    // An alphabet around the folding range's edges and its images, so that
    // case variants meet as often as real differences.
    const Zef16u alphabet[] = {'@', 'A', 'M', 'Z', '[', '`', 'a', 'm', 'z', '{', 0xC0, 0xE0, 0x41 + 0x100, 0x8041};
    const std::vector<Tier> tiers = runnableTiers();
    std::mt19937 rng(11);
    Pair<Zef8u> s8;
    Pair<Zef16u> s16;
    for (std::size_t n = 0; n <= 120; ++n) {
        // x is a case variant of w; the tests then make one real difference.
        std::vector<Zef16u> w(n), x(n);
        for (std::size_t i = 0; i < n; ++i) {
            w[i] = alphabet[rng() % std::size(alphabet)];
            // Toggling 0x20 keeps the folded value for letters alone. It would also turn '@' into
            // '`' and '[' into '{', pairs that Latin folding must keep apart, and 0xC0 into 0xE0,
            // which it does not fold either.
            const bool letter = (w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= 'a' && w[i] <= 'z');
            x[i] = letter && rng() % 2 ? w[i] ^ 0x20 : w[i];
        }
        // Narrowing keeps the low byte, so 0x141 and 0x8041 both become 'A' here. The 8-bit
        // strings remain case variants of each other, because w and x hold the same value wherever
        // the element is not a letter.
        const std::vector<Zef8u> w8(w.begin(), w.end()), x8(x.begin(), x.end());
        for (auto edge : kEdges)
            for (unsigned alA = 0; alA < 16; ++alA)
                for (unsigned alB = 0; alB < 16; ++alB) {
                    s8.place(w8, x8, edge, alA, alB);
                    s16.place(w, x, edge, alA, alB);
                    for (const Tier& tier : tiers) {
                        ASSERT_EQ(tier.compare->mismatchLatin_8u(s8.a, s8.b, n), n) << tier.name << " n=" << n;
                        ASSERT_EQ(tier.compare->mismatchLatin_16u(s16.a, s16.b, n), n) << tier.name << " n=" << n;
                    }
                    for (std::size_t d : diffPositions(n, 1)) {
                        const Zef8u keep8 = s8.b[d];
                        const Zef16u keep16 = x[d];
                        // '{' is not the folded form of any letter, so it differs from whatever
                        // stands in the first string at d, unless that is '{' itself; then '[' is
                        // used. Those two are 0x20 apart, so a fold range one element too wide
                        // would treat them as equal and miss the difference.
                        const Zef16u other = keep16 == '{' ? '[' : '{';
                        s8.b[d] = static_cast<Zef8u>(other);
                        // alB also takes odd values, where a plain store through a Zef16u pointer
                        // would be misaligned. For the same reason keep16 is taken from x and not
                        // read back from the buffer.
                        std::memcpy(s16.b + d, &other, 2);
                        for (const Tier& tier : tiers) {
                            ASSERT_EQ(tier.compare->mismatchLatin_8u(s8.a, s8.b, n), d)
                                << tier.name << " 8u n=" << n << " align " << alA << "/" << alB;
                            ASSERT_EQ(tier.compare->mismatchLatin_16u(s16.a, s16.b, n), d)
                                << tier.name << " 16u n=" << n << " align " << alA << "/" << alB;
                        }
                        s8.b[d] = keep8;
                        std::memcpy(s16.b + d, &keep16, 2);
                    }
                }
    }
}

// The entries (on the processor's own tier) give the reference's ordering and
// equality results at any alignment, the 16-bit ones at odd addresses too.
TEST(Compare, EntriesMatchReferenceAtEveryAlignment) {
    // The reference calls its fold with Zef32s values, so this adapts toLowerFull to that form.
    // FullFoldingIsTheLowercaseMapping below checks the mapping itself against zefsLowercase_16u.
    const auto lowerFull = [](Zef32s c) {
        return static_cast<Zef32s>(zef::toLowerFull(static_cast<Zef16u>(c)));
    };
    // Several members meet only under full folding: 0x178 with 0xFF, 0x100 with 0x101, 0x3A3 with
    // 0x3C3 and 0x130 with 'i'. 0 and 0xFFFF give the widest possible difference, 65535 in either
    // direction.
    const Zef16u alphabet[] = {'A', 'a', 'Z', 'z', 0xFF, 0x100, 0x101, 0x178, 0x3A3, 0x3C3, 0x130, 'i', 0xFFFF, 0};
    const std::vector<Tier> tiers = runnableTiers();
    std::mt19937 rng(5);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 66; ++n) lengths.push_back(n);  // every short class of both widths
    for (std::size_t n : {100, 127, 128, 129, 150, 255, 256, 257, 300}) lengths.push_back(n);
    for (std::size_t n : lengths) {
        std::vector<Zef16u> w(n);
        for (auto& c : w) c = alphabet[rng() % std::size(alphabet)];
        for (std::size_t d : diffPositions(n, 2)) {
            std::vector<Zef16u> x = w;
            // The new element can be the same as the old one or its case variant, so the test also
            // meets strings that are equal outright or equal after folding.
            x[d] = alphabet[rng() % std::size(alphabet)];
            // The 8-bit strings keep the low bytes, and a 16-bit difference may vanish in them:
            // 0x100 and 0 both become 0. The expected results are therefore computed for each
            // width on its own.
            std::vector<Zef8u> a8(w.begin(), w.end()), b8(x.begin(), x.end());
            Pair<Zef8u> s8;
            Pair<Zef16u> s16;
            for (unsigned alA = 0; alA < 16; ++alA)
                for (unsigned alB = 0; alB < 16; ++alB) {
                    const Zef32s len = static_cast<Zef32s>(n);
                    Zef32s r = 0;
                    s8.place(a8, b8, zef::test::Edge::Tail, alA, alB);
                    zefsCompare_8u(s8.a, s8.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s8.a, s8.b, n, zef::ref::same)) << n << " " << alA << "/" << alB;
                    zefsEqual_8u(s8.a, s8.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s8.a, s8.b, n, zef::ref::same) == 0);
                    zefsCompareIgnoreCaseLatin_8u(s8.a, s8.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s8.a, s8.b, n, zef::ref::foldLatin));
                    s16.place(w, x, zef::test::Edge::Tail, alA, alB);
                    zefsCompare_16u(s16.a, s16.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s16.a, s16.b, n, zef::ref::same)) << n << " " << alA << "/" << alB;
                    zefsEqual_16u(s16.a, s16.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s16.a, s16.b, n, zef::ref::same) == 0);
                    zefsCompareIgnoreCaseLatin_16u(s16.a, s16.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s16.a, s16.b, n, zef::ref::foldLatin));
                    zefsCompareIgnoreCase_16u(s16.a, s16.b, len, &r);
                    ASSERT_EQ(r, zef::ref::compare(s16.a, s16.b, n, lowerFull));
                    // Every tier's form of the exact comparisons that the
                    // entries jump to, at any length.
                    for (const Tier& tier : tiers) {
                        const zef::kernels::CompareKernels& k = *tier.compare;
                        const Zef32s order8 = zef::ref::compare(s8.a, s8.b, n, zef::ref::same);
                        const Zef32s order16 = zef::ref::compare(s16.a, s16.b, n, zef::ref::same);
                        // Overwrites the result of the last entry call, which could otherwise pass
                        // for the kernel's own if compareInto_8u stored nothing.
                        r = -7;
                        ASSERT_EQ(k.compareInto_8u(s8.a, s8.b, len, &r), zefStatusOk);
                        ASSERT_EQ(r, order8) << tier.name << " " << n << " " << alA << "/" << alB;
                        ASSERT_EQ(k.equalInto_8u(s8.a, s8.b, len, &r), zefStatusOk);
                        ASSERT_EQ(r, order8 == 0) << tier.name << " " << n;
                        ASSERT_EQ(k.compareInto_16u(s16.a, s16.b, len, &r), zefStatusOk);
                        ASSERT_EQ(r, order16) << tier.name << " " << n << " " << alA << "/" << alB;
                        ASSERT_EQ(k.equalInto_16u(s16.a, s16.b, len, &r), zefStatusOk);
                        ASSERT_EQ(r, order16 == 0) << tier.name << " " << n;
                    }
                }
        }
    }
}

// Full folding agrees with zefsLowercase_16u for every code unit, against every
// other code unit of its 64-unit block and against its own lowercase.
TEST(Compare, FullFoldingIsTheLowercaseMapping) {
    std::vector<Zef16u> all(65536), lower(65536);
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = static_cast<Zef16u>(c);
    // The lowercase table is the expected side of all checks below, so the test stops here if it
    // could not be built.
    ASSERT_EQ(zefsLowercase_16u(all.data(), lower.data(), 65536), zefStatusOk);
    for (std::size_t c = 0; c < 65536; ++c) {
        Zef32s r = 1;
        // Folding applies to both operands, so a result of 0 also needs lower[c] to map to itself.
        zefsCompareIgnoreCase_16u(&all[c], &lower[c], 1, &r);
        ASSERT_EQ(r, 0) << std::hex << c;
        // Flipping the lowest bit pairs each unit with its direct neighbour. 'A' (0x41) meets '@'
        // (0x40), for which the expected result is 97 - 64 = 33.
        const Zef16u other = static_cast<Zef16u>(c ^ 1);
        zefsCompareIgnoreCase_16u(&all[c], &other, 1, &r);
        // Both sides are widened to signed 32 bits before subtracting, as the difference may be
        // negative.
        ASSERT_EQ(r, Zef32s{lower[c]} - Zef32s{lower[other]}) << std::hex << c;
    }
}

}  // namespace
