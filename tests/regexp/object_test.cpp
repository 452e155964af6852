// tests/regexp/object_test.cpp: the pattern object's layout and the token
// numbering that the engine relies on in range and pair tests.
#include <gtest/gtest.h>

#include <cstddef>

#include "regexp/object.h"

namespace {

// groupArea spans 32032 - 32 = 32000 bytes, and 8000 remain from captureArea to the end.
// objectSize(0) is 20 bytes above the struct's size, and ten more units add 200.
TEST(RegExpObject, LayoutMatchesTheCompiledFormat) {
    EXPECT_EQ(offsetof(ZefRegExpState, magic), 0u);
    EXPECT_EQ(offsetof(ZefRegExpState, prefilter), 28u);
    EXPECT_EQ(offsetof(ZefRegExpState, groupArea), 32u);
    EXPECT_EQ(offsetof(ZefRegExpState, captureArea), 32032u);
    EXPECT_EQ(sizeof(ZefRegExpState), 40032u);
    EXPECT_EQ(zef::regexp::objectSize(0), 40052);
    EXPECT_EQ(zef::regexp::objectSize(10), 40252);
}

// Bytes are read from the lowest address up, so 'r' must be the constant's low byte, which holds
// only on a little-endian machine.
TEST(RegExpObject, MagicSpellsTheTagInMemory) {
    const Zef32u magic = zefRegExpMagic;
    const auto* b = reinterpret_cast<const unsigned char*>(&magic);
    EXPECT_EQ(b[0], 'r');
    EXPECT_EQ(b[1], 'g');
    EXPECT_EQ(b[2], 'E');
    EXPECT_EQ(b[3], 'x');
}

TEST(RegExpTokens, KindPairsDifferInOneBit) {
    // An XOR of 1 means the two kinds share every higher bit, so masking the lowest bit matches
    // both.
    EXPECT_EQ(zefTokChar ^ zefTokString, 1u);
    EXPECT_EQ(zefTokLazyRepeat ^ zefTokRepeat, 1u);
    EXPECT_EQ(zefTokLookbehind ^ zefTokNegLookbehind, 1u);
    EXPECT_EQ(zefTokCapture ^ zefTokGroup, 1u);
    EXPECT_EQ(zefTokChar ^ zefTokClassEscape, 4u);
    EXPECT_EQ(zefTokGrapheme - zefTokBase, zefTokKindCount - 1);
    for (Zef32u k = zefTokBase; k < zefTokBase + zefTokKindCount; ++k) {
        EXPECT_EQ(zef::regexp::isGroupOpen(k), k >= zefTokLookbehind && k <= zefTokAtomic) << k;
        EXPECT_EQ(zef::regexp::isLookaround(k), k >= zefTokLookbehind && k <= zefTokNegLookahead) << k;
    }
    // The loop starts at zefTokBase, so the value just below needs its own check.
    EXPECT_FALSE(zef::regexp::isGroupOpen(zefTokBase - 1));
}

}  // namespace
