// tests/regexp/regular_subset_test.cpp: the regular-subset classifier
// (regular_subset.h): for each rule a pattern it keeps out, and patterns
// close to them that enter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regexp/object.h"
#include "regexp/regular_subset.h"

namespace {

using zef::regexp::SubsetRule;

SubsetRule classify(const std::string& pattern) {
    Zef32s size = 0, offset = 0;
    EXPECT_EQ(zefsRegExpGetSize(pattern.c_str(), &size), zefStatusOk) << pattern;
    std::vector<unsigned char> memory(static_cast<size_t>(size), 0);
    auto* s = reinterpret_cast<ZefRegExpState*>(memory.data());
    EXPECT_EQ(zefsRegExpInit(pattern.c_str(), "", s, &offset), zefStatusOk) << pattern;
    return zef::regexp::regularSubset(zef::regexp::tokens(s), s->tokenCount);
}

struct Case {
    const char* pattern;
    SubsetRule rule;
};

TEST(RegularSubset, EachRuleKeepsItsConstructOut) {
    using namespace zef::regexp;
    const Case cases[] = {
        {"(a)\\1", kSubsetBackref},
        {"(a)b\\1*", kSubsetBackref},
        {"a(?=b)", kSubsetLookaround},
        {"a(?!b)", kSubsetLookaround},
        {"(?<=a)b", kSubsetLookaround},
        {"(?<!a)b", kSubsetLookaround},
        {"(?:x(?=y))+", kSubsetLookaround},
        {"(?>a+)b", kSubsetAtomic},
        {"(a)?(?(1)b|c)", kSubsetConditional},
        {"(a*)*b", kSubsetEmptyBody},
        {"(?:a|)+x", kSubsetEmptyBody},
        {"(?:a?b?)*c", kSubsetEmptyBody},
        {"(?:(?:ab)?)+c", kSubsetEmptyBody},
        {"(?:x|^)+y", kSubsetEmptyBody},
        {"(?:ab){2,}", kSubsetCountedGroup},
        {"(?:ab){0,3}c", kSubsetCountedGroup},
        {"(a|b){3}", kSubsetCountedGroup},
        {"(a+)+b", kSubsetNarrowedCount},
        {"(?:\\d+)*x", kSubsetNarrowedCount},
        {"(?:a(?i)b)+", kSubsetFlagsInRepeat},
        {"(?:a|(?i)b)*c", kSubsetFlagsInRepeat},
    };
    for (const Case& c : cases) EXPECT_EQ(classify(c.pattern), c.rule) << c.pattern;
}

TEST(RegularSubset, NeighboursOfTheRulesEnter) {
    const char* regular[] = {
        "",
        "abc",
        "(a|a)*[bc]",
        "^(\\w+\\s?)+$",
        "(x+x+)+y",
        "a{2,5}b",            // a counted item is matched in one call
        "(a*)",               // a group taken once may match empty
        "(?:a*)?b",           // and so may one taken at most once
        "(a){0}b",            // passed over
        "(ab)+",              // a minimum of one
        "(?:a|b)+?c",         // lazy
        "(?i:ab)+c",          // a flag group restores its options at each end
        "x(?i)y|z",           // an option change outside repetition
        "(?:(?:ab)+c)*d",     // nesting
        "\\bfoo\\b|^bar$",    // anchors
        "(?:\\w+\\s)+\\d",
        "[^x]+y.\\C",
        "(?:(a)|b)+",         // a capture in a repeated body
        "(?:(?:a(?i))b)+",    // a nested group ends its own option change
    };
    for (const char* p : regular) EXPECT_EQ(classify(p), zef::regexp::kSubsetRegular) << p;
}

// Malformed token arrays are never trusted: a body that runs past the end,
// an end token without its opener, a kind the engine does not know.
TEST(RegularSubset, MalformedTokensAreKeptOut) {
    using namespace zef::regexp;
    ZefRegExpToken open[] = {{zefTokCapture, 1, 5, 1, 0}, {zefTokChar, 'a', 0, 0, 0}};
    EXPECT_EQ(regularSubset(open, 2), kSubsetMalformed);
    ZefRegExpToken end[] = {{zefTokChar, 'a', 0, 0, 0}, {zefTokGroupEnd, 1, 0, 0, 0}};
    EXPECT_EQ(regularSubset(end, 2), kSubsetMalformed);
    ZefRegExpToken unknown[] = {{zefTokBase + 40, 0, 0, 0, 0}};
    EXPECT_EQ(regularSubset(unknown, 1), kSubsetMalformed);
    ZefRegExpToken klass[] = {{zefTokClass, 0, 3, 0, 0}, {zefTokChar, 'a', 0, 0, 0}};
    EXPECT_EQ(regularSubset(klass, 2), kSubsetMalformed);
    ZefRegExpToken crossed[] = {{zefTokGroup, 1, 2, 0, 0}, {zefTokGroup, 2, 1, 0, 0},
                                {zefTokChar, 'a', 0, 0, 0}, {zefTokGroupEnd, 1, 0, 0, 0},
                                {zefTokGroupEnd, 2, 0, 0, 0}};
    EXPECT_EQ(regularSubset(crossed, 5), kSubsetMalformed);
}

}  // namespace
