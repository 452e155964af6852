// tests/regexp/pattern_test.cpp: the pattern object's lifecycle operations:
// sizing, the argument checks of Init and the setters, the header after a
// compilation, and what a failed compilation leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "regexp/dump.h"
#include "regexp/object.h"
#include "zefch.h"

namespace {

// Memory of exactly the size the library reports for `pattern`, filled with
// a byte the compiler never writes by itself.
std::vector<unsigned char> objectFor(const char* pattern, unsigned char fill = 0xA5) {
    // Starts at zero so that a failed sizing call gives an empty block instead of one of random
    // length. The check is an EXPECT because gtest's ASSERT macros return without a value and
    // can't be used in a function that returns one.
    Zef32s size = 0;
    EXPECT_EQ(zefsRegExpGetSize(pattern, &size), zefStatusOk);
    return std::vector<unsigned char>(static_cast<size_t>(size), fill);
}

// Views the block in place, so the pointer holds only while the vector lives and isn't
// reallocated.
ZefRegExpState* asState(std::vector<unsigned char>& mem) { return reinterpret_cast<ZefRegExpState*>(mem.data()); }

// The expected sizes are a fixed 40052 bytes plus 20 for each pattern byte: ten digits add 200,
// three parentheses add 60.
TEST(RegExpGetSize, DependsOnThePatternLengthOnly) {
    struct Case { const char* pattern; Zef32s size; };
    const Case cases[] = {
        {"", 40052},
        {"0123456789", 40052 + 200},
        {"(((", 40052 + 60},  // invalid patterns are sized too
    };
    for (const Case& c : cases) {
        // Reset for each case to a value no sizing can give, so a call that returns Ok without
        // writing the size is caught.
        Zef32s size = -1;
        EXPECT_EQ(zefsRegExpGetSize(c.pattern, &size), zefStatusOk) << c.pattern;
        EXPECT_EQ(size, c.size) << c.pattern;
    }
    Zef32s size = 7;
    EXPECT_EQ(zefsRegExpGetSize(nullptr, &size), zefStatusNullPointer);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(zefsRegExpGetSize("a", nullptr), zefStatusNullPointer);
}

TEST(RegExpGetSize, RefusesPatternsWhoseSizeWouldNotFit) {
    // 40052 + 20 x 107372179 is the largest size a Zef32s holds.
    std::string pattern(107372179, 'a');
    Zef32s size = 7;
    EXPECT_EQ(zefsRegExpGetSize(pattern.c_str(), &size), zefStatusOk);
    // This leaves 15 bytes below 2147483647, fewer than the 20 that one more character needs, so
    // the next append must tip the size over.
    EXPECT_EQ(size, 2147483632);
    pattern += 'a';
    size = 7;
    EXPECT_EQ(zefsRegExpGetSize(pattern.c_str(), &size), zefStatusBadSize);
    EXPECT_EQ(size, 7);
    // The block has room for the empty pattern only. Init has to refuse the long pattern by its
    // length before writing any tokens, or it would run far past the vector.
    auto mem = objectFor("");
    Zef32s offset = 5;
    EXPECT_EQ(zefsRegExpInit(pattern.c_str(), nullptr, asState(mem), &offset), zefStatusBadSize);
    EXPECT_EQ(offset, 5);
    EXPECT_NE(asState(mem)->magic, zefRegExpMagic);
}

TEST(RegExpInit, ChecksPointersInArgumentOrder) {
    auto mem = objectFor("a");
    Zef32s offset = 123;
    // The calls below also pass "Q", which is not one of the option letters g, i, m, s and x.
    // Getting NullPointer back shows that the pointers are checked before the options are read.
    EXPECT_EQ(zefsRegExpInit(nullptr, nullptr, nullptr, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpInit(nullptr, "Q", asState(mem), &offset), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpInit("a", "Q", nullptr, &offset), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpInit("a", "Q", asState(mem), nullptr), zefStatusNullPointer);
    EXPECT_EQ(offset, 123);
    for (unsigned char b : mem) ASSERT_EQ(b, 0xA5) << "a rejected call wrote the object";
}

TEST(RegExpInit, ReadsTheOptionLetters) {
    struct Case { const char* options; ZefStatus status; Zef32s flags; };
    // Each letter sets one bit, so all five give 31, and a repeated letter such as "ii" changes
    // nothing further.
    const Case cases[] = {
        {nullptr, zefStatusOk, 0},
        {"", zefStatusOk, 0},
        {"gimsx", zefStatusOk, 31},
        {"ii", zefStatusOk, zefRegExpIgnoreCase},
        {"xs", zefStatusOk, zefRegExpExtended | zefRegExpDotAll},
        {"m", zefStatusOk, zefRegExpMultiline},
        {"I", zefStatusRegExpBadOption, 0},
        {"ig ", zefStatusRegExpBadOption, 0},
        {"u", zefStatusRegExpBadOption, 0},
    };
    for (const Case& c : cases) {
        // A new block for each case, so a magic left by an earlier success can't hide a failure.
        auto mem = objectFor("a");
        Zef32s offset = 99;
        EXPECT_EQ(zefsRegExpInit("a", c.options, asState(mem), &offset), c.status) << (c.options ? c.options : "null");
        if (c.status == zefStatusOk) {
            EXPECT_EQ(asState(mem)->flags, c.flags);
            EXPECT_EQ(offset, 99) << "success leaves the error offset alone";
        } else {
            // The offset is reset to 0 wherever the bad letter stands: "ig " fails at its third
            // character and still reports 0.
            EXPECT_EQ(offset, 0);
            EXPECT_NE(asState(mem)->magic, zefRegExpMagic);
        }
    }
}

TEST(RegExpInit, SetsTheHeaderWhateverTheMemoryHeld) {
    for (unsigned char fill : {0x00, 0xFF, 0x5A}) {
        auto mem = objectFor("(a)(b)c", fill);
        Zef32s offset = 0;
        ASSERT_EQ(zefsRegExpInit("(a)(b)c", "g", asState(mem), &offset), zefStatusOk);
        const ZefRegExpState* s = asState(mem);
        EXPECT_EQ(s->magic, zefRegExpMagic);
        EXPECT_EQ(s->flags, zefRegExpGlobal);
        // The whole match counts as a capture, so two groups give 3.
        EXPECT_EQ(s->captureCount, 3);
        EXPECT_EQ(s->matchLimit, 10000);
        EXPECT_EQ(s->format, zefRegExpFormatUtf8);
        // A group takes an opening and an end token around its content: three tokens for (a),
        // three for (b) and one for c.
        EXPECT_EQ(s->tokenCount, 7);
    }
}

TEST(RegExpInit, FailureLeavesNoCompiledPattern) {
    // Compile a good pattern first, so a stale magic would show.
    auto mem = objectFor("(abc");
    Zef32s offset = 0;
    ASSERT_EQ(zefsRegExpInit("abc", nullptr, asState(mem), &offset), zefStatusOk);
    ASSERT_EQ(asState(mem)->magic, zefRegExpMagic);
    EXPECT_EQ(zefsRegExpInit("(abc", nullptr, asState(mem), &offset), zefStatusRegExpBadGroup);
    // The missing parenthesis is noticed only at the end of the pattern, so the offset equals its
    // length.
    EXPECT_EQ(offset, 4);
    EXPECT_NE(asState(mem)->magic, zefRegExpMagic);

    // Compiled again before each failing call. The previous failure already left the object
    // without its magic, so the next check would otherwise pass whatever Init did.
    ASSERT_EQ(zefsRegExpInit("abc", nullptr, asState(mem), &offset), zefStatusOk);
    EXPECT_EQ(zefsRegExpInit("a{2,1}", nullptr, asState(mem), &offset), zefStatusRegExpBadQuantifier);
    EXPECT_NE(asState(mem)->magic, zefRegExpMagic) << "a second-pass error too";

    ASSERT_EQ(zefsRegExpInit("abc", nullptr, asState(mem), &offset), zefStatusOk);
    EXPECT_EQ(zefsRegExpInit("abc", "q", asState(mem), &offset), zefStatusRegExpBadOption);
    EXPECT_NE(asState(mem)->magic, zefRegExpMagic) << "a bad option letter too";
}

TEST(RegExpInit, ObjectKeepsNothingOfThePatternBuffer) {
    char pattern[] = "ab|cd+e";
    auto mem = objectFor(pattern);
    Zef32s offset = 0;
    ASSERT_EQ(zefsRegExpInit(pattern, nullptr, asState(mem), &offset), zefStatusOk);
    const std::string before = zef::regexp::dump(asState(mem));
    // Overwrites every character but keeps the terminating zero.
    std::memset(pattern, 'z', sizeof pattern - 1);
    EXPECT_EQ(zef::regexp::dump(asState(mem)), before);
    // And a copy of the block works as well as the original.
    std::vector<unsigned char> copy(mem);
    // The copy lies at another address, so equal dumps mean that what dump reads is not tied to
    // where the block was compiled.
    EXPECT_EQ(zef::regexp::dump(asState(copy)), before);
}

TEST(RegExpInit, RecompilesShorterPatternsInTheSameMemory) {
    auto mem = objectFor("(a)(b)(c)xyz");
    Zef32s offset = 0;
    ASSERT_EQ(zefsRegExpInit("(a)(b)(c)xyz", nullptr, asState(mem), &offset), zefStatusOk);
    // Both settings are moved off their defaults so that the checks at the end can show Init
    // restoring them.
    ASSERT_EQ(zefsRegExpSetMatchLimit(5, asState(mem)), zefStatusOk);
    ASSERT_EQ(zefsRegExpSetFormat(zefRegExpFormatByte, asState(mem)), zefStatusOk);
    ASSERT_EQ(zefsRegExpInit("q+", nullptr, asState(mem), &offset), zefStatusOk);
    // Nothing of the longer pattern may show through: its three groups are gone from the capture
    // count and only two tokens remain.
    EXPECT_EQ(zef::regexp::dump(asState(mem)), "captures=1 last=0 prefilter=1 flags=0\n0 Char 'q'\n1 Repeat 1..inf\n");
    EXPECT_EQ(asState(mem)->matchLimit, 10000);
    EXPECT_EQ(asState(mem)->format, zefRegExpFormatUtf8);
}

TEST(RegExpSetMatchLimit, StoresAnyNonNegativeLimit) {
    // No pattern is compiled here; the setter works on a block that still holds the fill bytes.
    auto mem = objectFor("");
    for (Zef32s limit : {0, 1, 10000, 2147483647}) {
        EXPECT_EQ(zefsRegExpSetMatchLimit(limit, asState(mem)), zefStatusOk);
        EXPECT_EQ(asState(mem)->matchLimit, limit);
    }
    EXPECT_EQ(zefsRegExpSetMatchLimit(-1, asState(mem)), zefStatusNegativeLength);
    // The smallest Zef32s is written as a subtraction because 2147483648 doesn't fit an int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(zefsRegExpSetMatchLimit(-2147483647 - 1, asState(mem)), zefStatusNegativeLength);
    EXPECT_EQ(asState(mem)->matchLimit, 2147483647);
    // Both arguments are bad, and the null pointer is the one reported.
    EXPECT_EQ(zefsRegExpSetMatchLimit(-1, nullptr), zefStatusNullPointer);
}

TEST(RegExpSetFormat, AcceptsByteAndUtf8Only) {
    auto mem = objectFor("");
    EXPECT_EQ(zefsRegExpSetFormat(zefRegExpFormatByte, asState(mem)), zefStatusOk);
    // Compared with plain numbers here and below, which pins the stored values of the two formats
    // and not just their names.
    EXPECT_EQ(asState(mem)->format, 0);
    for (Zef32s bad : {2, -1, 255}) {
        EXPECT_EQ(zefsRegExpSetFormat(bad, asState(mem)), zefStatusOutOfRange) << bad;
        // A refused value must leave the byte format set above in place.
        EXPECT_EQ(asState(mem)->format, 0);
    }
    EXPECT_EQ(zefsRegExpSetFormat(zefRegExpFormatUtf8, asState(mem)), zefStatusOk);
    EXPECT_EQ(asState(mem)->format, 1);
    // As with the match limit, the null object is reported ahead of the bad value.
    EXPECT_EQ(zefsRegExpSetFormat(7, nullptr), zefStatusNullPointer);
}

}  // namespace
