// tests/regexp/search_test.cpp: zefsRegExpFind_8u and the search driver:
// argument checks, single and global search, the empty-match retry, truncation,
// the match-limit status, the literal prefilters and the caller's flag, and the
// state of the object's captureArea after a search.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/guard.h"
#include "support/regexp_harness.h"
#include "regexp/literal.h"
#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/search.h"
#include "regexp/start.h"

namespace {

using Case = zef::test::SearchCase;
using zef::test::Pattern;
using zef::test::render;
using zef::test::runCases;
using zef::test::search;

constexpr Zef32s U = zefRegExpFormatUtf8;
constexpr Zef32s B = zefRegExpFormatByte;

const Zef8u* bytes(const std::string& s) { return reinterpret_cast<const Zef8u*>(s.data()); }

TEST(RegExpFind, ArgumentChecks) {
    Pattern p("a", "");
    ASSERT_TRUE(p.state);
    const std::string s = "a";
    ZefRegExpMatch m[2] = {{nullptr, 77}, {nullptr, 77}};
    Zef32s count = 2;
    EXPECT_EQ(zefsRegExpFind_8u(nullptr, 0, p.state, m, &count), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), 1, nullptr, m, &count), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), 1, p.state, nullptr, &count), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), 1, p.state, m, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpFind_8u(nullptr, -1, p.state, m, &count), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), -1, p.state, m, &count), zefStatusNegativeLength);
    count = 0;
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), 1, p.state, m, &count), zefStatusBadSize);
    EXPECT_EQ(count, 0);
    count = -3;
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), -1, p.state, m, &count), zefStatusNegativeLength);
    EXPECT_EQ(count, -3);
    EXPECT_EQ(m[0].length, 77) << "a failed check writes nothing";

    // An object whose compilation failed is refused.
    std::vector<unsigned char> memory(40052 + 20 * 8);
    ZefRegExpState* bad = reinterpret_cast<ZefRegExpState*>(memory.data());
    Zef32s offset = 0;
    ASSERT_NE(zefsRegExpInit("a(b", nullptr, bad, &offset), zefStatusOk);
    count = 2;
    EXPECT_EQ(zefsRegExpFind_8u(bytes(s), 1, bad, m, &count), zefStatusRegExpNotCompiled);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m[0].length, 77);
}

// Runs a search with the given capacity and renders it.
std::string find(const char* pattern, const char* options, const std::string& subject, Zef32s capacity,
                 Zef32s format = U) {
    return search(pattern, options, format, subject, capacity);
}

TEST(RegExpFind, SingleSearchRecords) {
    EXPECT_EQ(find("(a)(b)?", "", "ac", 3), "0+1 0+1 -");
    EXPECT_EQ(find("(a)(b)?", "", "ac", 1), "0+1 !12") << "a smaller array is truncation";
    EXPECT_EQ(find("(a)(b)?", "", "ac", 20), "0+1 0+1 -") << "the count is capped at the capture count";
    EXPECT_EQ(find("x", "", "abc", 5), "none");
    EXPECT_EQ(find("", "", "", 5), "0+0") << "an empty subject is searched";
    EXPECT_EQ(find("a*", "", "", 5), "0+0");
    EXPECT_EQ(find("^", "", "", 5), "0+0");
}

const Case kGlobalCases[] = {
    {"a", "g", U, "aaa", "0+1 1+1 2+1", "every match"},
    {"(a)", "g", U, "aa", "0+1 1+1", "with groups, each match gives its groups only"},
    {"(a)(b)?", "g", U, "aab", "0+1 - 1+1 2+1", "unset groups are reported"},
    {"\\d*", "g", U, "ab", "0+0 1+0 2+0", "empty matches, one at the end"},
    {"\\d*", "g", U, "a1", "0+0 1+1 2+0", "an empty match, then a match at the next position"},
    {"a*?", "g", U, "ab", "0+0 0+1 1+0 2+0", "an empty match retried for one byte at the same place"},
    {"x*", "g", B, "\xC3\xA9", "0+0 1+0 2+0", "after an empty match the byte format moves one byte"},
    {"", "g", U, "ab", "0+0 1+0 2+0", "the empty pattern"},
    {"cat|dog", "g", U, "dog cat dog", "0+3 4+3 8+3", "a literal alternation in global mode runs the engine"},
    {"b", "g", U, "abcabc", "1+1 4+1", "the leading literal moves only the first start"},
    {"a|", "g", U, "ab", "0+1 1+0 2+0", "an empty alternative"},
    {"|a", "g", U, "ab", "0+0 0+1 1+0 2+0", "an empty first alternative is not repeated by the retry"},
    {"^a", "gm", U, "a\na", "0+1 2+1", "line starts in global mode"},
    {"x*|.", "g", U, "\xC3\xA9" "a", "0+0 0+2 2+0 2+1 3+0", "the retry after an empty match takes one character"},
    {"x*|ab", "g", U, "ab", "0+0 1+0 2+0", "... and no more"},
    // Former bugs. The retry judged its assertions by a one-byte subject, and
    // stepped one byte even in UTF-8 format, so empty matches fell inside
    // characters. PCRE2 agrees with every row here (global_pcre2_test).
    {"x*", "g", U, "\xC3\xA9", "0+0 2+0", "UTF-8: an empty match steps over the whole character"},
    {"x*|\xC3\xA9", "g", U, "\xC3\xA9", "0+0 0+2 2+0", "UTF-8: the retry takes the whole character"},
    {"x*", "g", U, "\xC3\xA9\xC3", "0+0 2+0 3+0", "an invalid byte is one character"},
    {"x*|a$", "g", U, "ab", "0+0 1+0 2+0", "the retry's $ sees the rest of the subject"},
    {"x*|a$", "g", U, "a", "0+0 0+1 1+0", "... and holds at its real end"},
    {"x*|a\\b", "g", U, "ab", "0+0 1+0 2+0", "word boundaries see the next byte"},
    {"x*|a\\b", "g", U, "a b", "0+0 0+1 1+0 2+0 3+0", "... a non-word byte there"},
    {"x*|a(?=b)", "g", U, "ab", "0+0 0+1 1+0 2+0", "lookaheads see past the character"},
    {"x*|a(?!b)", "g", U, "ab", "0+0 1+0 2+0", "... negative ones too"},
    {"x*|(?<=a)b", "g", U, "ab", "0+0 1+0 1+1 2+0", "a lookbehind's body may end at the match start"},
    {"x*|(?<!a)b", "g", U, "ab", "0+0 1+0 2+0", "... so a negative one does not hold by mistake"},
    {"x*|(?>a?)b", "g", U, "b", "0+0 0+1 1+0", "an atomic body that matches empty"},
};

// Byte format keeps one-byte steps, and its retry takes one byte: PCRE2
// without UTF would take the whole two-byte literal here.
const Case kByteRetryCases[] = {
    {"x*|\xC3\xA9", "g", B, "\xC3\xA9", "0+0 1+0 2+0", "the retry takes one byte"},
    {"x*|a$", "g", B, "ab", "0+0 1+0 2+0", "the retry's anchors see the whole subject"},
    // The retry reads whole characters, as every search does: cutting the
    // subject after the byte made U+0301 (CC 81) read as the letter CC.
    {"\\pL*", "g", B, "ae\xCC\x81", "0+2 2+0 3+0 4+0", "U+0301 is no letter, not even in the retry"},
    {"x*|[^a]", "g", B, "\xC3\xA9", "0+0 1+0 1+1 2+0", "a class takes the whole character, more than a byte"},
};

TEST(RegExpFind, GlobalByteFormatRetry) { runCases(kByteRetryCases, std::size(kByteRetryCases)); }

TEST(RegExpFind, GlobalSearch) { runCases(kGlobalCases, std::size(kGlobalCases)); }

TEST(RegExpFind, GlobalTruncation) {
    EXPECT_EQ(find("a", "g", "aaa", 2), "0+1 1+1") << "a full array ends the search, not truncation";
    EXPECT_EQ(find("(a)(b)", "g", "ab", 1), "0+1 !12") << "the first match did not fit";
    EXPECT_EQ(find("(a)(b)", "g", "abab", 3), "0+1 1+1 2+1 !12") << "the last match did not fit";
    EXPECT_EQ(find("(a)(b)", "g", "abab", 4), "0+1 1+1 2+1 3+1");
}

TEST(RegExpFind, MatchLimitStatus) {
    // Only a negative limit makes the budget negative; the setter refuses one,
    // so write it into the object as a damaged caller would.
    for (const char* options : {"", "g"}) {
        Pattern p("a", options);
        ASSERT_TRUE(p.state);
        p.state->matchLimit = -1;
        const std::string s = "xa";
        ZefRegExpMatch m[3];
        Zef32s count = 3;
        EXPECT_EQ(zefsRegExpFind_8u(bytes(s), 2, p.state, m, &count), options[0] ? zefStatusOk : zefStatusRegExpMatchLimit)
            << options;
        if (!options[0]) EXPECT_EQ(count, 1) << "lowered to the capture count";
        else EXPECT_EQ(count, 0);
    }
    // A limit of 0 is no error: nothing matches.
    EXPECT_EQ(search("a", "", U, "a", 3, 0), "none");
}

TEST(RegExpFind, LastLiteralCut) {
    EXPECT_EQ(find("a.*z", "", "abz abc", 5), "0+3") << "no start after the last z";
    EXPECT_EQ(find("a.*Z", "i", "abz abc", 5), "0+3") << "case-insensitive cut";
    EXPECT_EQ(find("a$\\n", "", "a\nb", 5), "none") << "$ sees the text after the literal";
    EXPECT_EQ(find("x(?=yz)y", "", "xyz", 5), "0+2") << "a lookahead sees it too";
    EXPECT_EQ(find("a+b", "g", "aab ab a", 5), "0+3 4+2");
    EXPECT_EQ(find("[ab]+c", "", "ababab", 5), "none") << "the literal is absent";
}

TEST(RegExpFind, LiteralAlternationPrefilter) {
    EXPECT_EQ(find("cat|dog", "", "hotdog catalogue", 5), "3+3");
    EXPECT_EQ(find("dog|do", "", "xdo dog", 5), "1+2") << "the earliest position wins";
    EXPECT_EQ(find("do|dog", "", "xdog", 5), "1+2") << "on a tie, the earlier alternative";
    EXPECT_EQ(find("CAT|dog", "i", "a Cat", 5), "2+3") << "with ignore-case";
    EXPECT_EQ(find("cat|dog", "", "bird", 5), "none");
    EXPECT_EQ(find("\\xA9|x", "", "\xC3\xA9\xA9", 5), "2+1") << "not inside a UTF-8 character";
    EXPECT_EQ(find("\\xA9|x", "", "\xC3\xA9x", 5), "2+1") << "another literal after one inside a character";
    EXPECT_EQ(find("\\xA9|x", "", "\xC3\xA9x", 5, B), "1+1") << "byte format";
    // A lookaround with a minimum of 0 is removed, its group keeps a slot.
    EXPECT_EQ(find("(?=(a))*b|c", "", "xc", 5), "1+1 -") << "groups that never take part are unset";
    EXPECT_EQ(find("(?=(a))*b|c", "", "xc", 1), "1+1 !12") << "and count towards truncation";
}

TEST(RegExpFind, LeadingLiteralPrefilter) {
    EXPECT_EQ(find("ab+", "", "xxabb", 5), "2+3");
    EXPECT_EQ(find("Ab+", "i", "xxaBB", 5), "2+3");
    EXPECT_EQ(find("\\xA9", "", "\xC3\xA9\xA9", 5), "2+1") << "not inside a UTF-8 character";
    EXPECT_EQ(find("\\xA9", "", "\xC3\xA9\xA9", 5, B), "1+1") << "byte format";
    EXPECT_EQ(find("(?<=x)ab", "", "xxab", 5), "2+2") << "lookbehind sees the text before the literal";
}

// Every match of `p` as the bare scan finds them (every position tried from
// the end of the last match), at most `capacity` of them, rendered as a
// search's records; for a single search the first match only.
std::string bareMatches(ZefRegExpState* p, const std::string& subject, Zef32s capacity, bool global) {
    const Zef8u* src = bytes(subject);
    const Zef8u* end = src + subject.size();
    std::vector<ZefRegExpMatch> found;
    const Zef8u* at = src;
    while (static_cast<Zef32s>(found.size()) < capacity) {
        zef::regexp::MatchContext c;
        zef::regexp::initContext(&c, p, src);
        if (zef::regexp::scan(at, end, end, &c, zef::regexp::zefScanAnywhere, 0) != 0) break;
        found.push_back({src + c.captures[0].offset, c.captures[0].length});
        if (!global) break;
        at = src + c.captures[0].offset + c.captures[0].length;
    }
    return render(src, found.data(), static_cast<Zef32s>(found.size()), zefStatusOk);
}

TEST(RegExpFind, StringPatternsGiveTheBareScansMatches) {
    // A pattern that is one string is answered from the substring search
    // alone: the same matches as trying every position, in both formats,
    // under every match limit, with ASCII folding, and where the string's
    // first byte can sit inside a UTF-8 character (never a start there).
    static const char* kPatterns[][2] = {
        {"the", ""},          {"tHE", "i"},          {"th", ""},         {"\\xA9t", ""},
        {"\\xA9\\xA9", "i"},  {"\\xC3\\xA9", ""},    {"e t", "i"},       {"\\x80\\x80\\x80", ""},
    };
    static const char* kPieces[] = {"the ", "The ", "THE", "tHe", "t", "h", "e", " ", "x",
                                    "\xC3\xA9", "\xC3\xA9t", "\xA9t", "\xE2\x80\x80", "\xC3", "\xA9\xA9"};
    std::mt19937 rng(20261226);
    int failures = 0;
    for (int round = 0; round < 400 && failures < 10; ++round) {
        std::string subject;
        const size_t length = round % 4 == 0 ? rng() % 40 : 256 + rng() % 400;
        while (subject.size() < length) subject += kPieces[rng() % std::size(kPieces)];
        const auto& pc = kPatterns[round % std::size(kPatterns)];
        for (const bool global : {true, false}) {
            for (const Zef32s format : {U, B}) {
                for (const Zef32s limit : {0, 1, 2, 3, 100000}) {
                    Pattern p(pc[0], (std::string(global ? "g" : "") + pc[1]).c_str());
                    ASSERT_TRUE(p.state) << pc[0];
                    zefsRegExpSetFormat(format, p.state);
                    zefsRegExpSetMatchLimit(limit, p.state);
                    for (const Zef32s capacity : {1, 3, 4096}) {
                        std::vector<ZefRegExpMatch> m(static_cast<size_t>(capacity));
                        Zef32s count = capacity;
                        const ZefStatus st = zefsRegExpFind_8u(bytes(subject), static_cast<Zef32s>(subject.size()),
                                                               p.state, m.data(), &count);
                        const std::string got = render(bytes(subject), m.data(), count, st);
                        // The object's record holds the last match found, when no
                        // attempt failed after it: a global search of a long subject
                        // tries nowhere but at the string, unless its first byte may
                        // lie inside a character.
                        const bool lastTried = !global || (subject.size() >= 256 && pc[0][0] != '\\');
                        if (count > 0 && lastTried) {
                            const ZefRegExpMatch& last = m[static_cast<size_t>(count - 1)];
                            EXPECT_EQ(p.state->captureArea[0].offset, static_cast<Zef32s>(last.start - bytes(subject)));
                            EXPECT_EQ(p.state->captureArea[0].length, last.length);
                        }
                        // (The bare scan uses the same record.)
                        const std::string want = bareMatches(p.state, subject, capacity, global);
                        if (got != want) {
                            ++failures;
                            ADD_FAILURE() << "/" << pc[0] << "/" << pc[1] << (global ? " g" : "") << " format "
                                          << format << " limit " << limit << " capacity " << capacity << " on "
                                          << subject.size() << " bytes: search " << got << ", bare scan " << want;
                        }
                    }
                }
            }
        }
    }
}

TEST(RegExpFind, FormatDecidesStartPositions) {
    EXPECT_EQ(find(".", "", "\xC3\xA9", 5, U), "0+2");
    EXPECT_EQ(find(".", "", "\xC3\xA9", 5, B), "0+2") << "'.' reads UTF-8 in both formats";
    EXPECT_EQ(find(".", "g", "\xC3\xA9", 5, B), "0+2");
    EXPECT_EQ(find("[\\x80-\\xBF]", "", "\xC3\xA9", 5, B), "1+1") << "byte format starts at every byte";
}

TEST(RegExpFind, CaptureAreaAfterSearch) {
    Pattern p("(a)|(b)(c)?", "");
    ASSERT_TRUE(p.state);
    const std::string s = "xbd";
    ZefRegExpMatch m[4];
    Zef32s count = 4;
    ASSERT_EQ(zefsRegExpFind_8u(bytes(s), 3, p.state, m, &count), zefStatusOk);
    ASSERT_EQ(count, 4);
    const zef::regexp::CaptureRecord* cap = p.state->captureArea;
    EXPECT_EQ(cap[0].offset, 1);
    EXPECT_EQ(cap[0].length, 1);
    EXPECT_EQ(cap[1].offset, -1);
    EXPECT_EQ(cap[1].length, -1);
    EXPECT_EQ(cap[2].offset, 1);
    EXPECT_EQ(cap[2].length, 1);
    EXPECT_EQ(cap[3].offset, -1);
    EXPECT_EQ(cap[3].length, -1);

    // After a global search the area holds the last match found.
    Pattern g("(\\d)(x)?", "g");
    ASSERT_TRUE(g.state);
    const std::string t = "1x2";
    count = 4;
    ASSERT_EQ(zefsRegExpFind_8u(bytes(t), 3, g.state, m, &count), zefStatusOk);
    EXPECT_EQ(render(bytes(t), m, count, 0), "0+1 1+1 2+1 -");
    EXPECT_EQ(g.state->captureArea[0].offset, 2);
    EXPECT_EQ(g.state->captureArea[1].offset, 2);
    EXPECT_EQ(g.state->captureArea[2].length, -1);
}

TEST(SearchDriver, CallerFlagKeepsRecordZero) {
    Pattern p("(a)(b)?", "g");
    ASSERT_TRUE(p.state);
    const std::string s = "aab";
    ZefRegExpMatch m[8];
    Zef32s count = 8;
    ASSERT_EQ(zef::regexp::searchDriver(bytes(s), 3, p.state, m, &count, 1), zefStatusOk);
    EXPECT_EQ(render(bytes(s), m, count, 0), "0+1 0+1 - 1+2 1+1 2+1");
    count = 8;
    ASSERT_EQ(zef::regexp::searchDriver(bytes(s), 3, p.state, m, &count, 0), zefStatusOk);
    EXPECT_EQ(render(bytes(s), m, count, 0), "0+1 - 1+1 2+1");
    count = 4;
    EXPECT_EQ(zef::regexp::searchDriver(bytes(s), 3, p.state, m, &count, 1), zefStatusRegExpTruncated);
    EXPECT_EQ(render(bytes(s), m, count, 0), "0+1 0+1 - 1+2");
}

TEST(RegExpFind, ReadsOnlyTheSubject) {
    // The subject sits against unreadable pages on both sides: no routine may
    // look past its end (cut-off sequences, anchors, look-arounds) or before
    // its start (word boundaries, lookbehind, line starts).
    const char* patterns[] = {"a\\b", "\\ba", "a$", "^a", "\\X", "\\D", "a*", "(?=ab)", "\\x{e9}",
                              "\\p{L}", "[^x]", "(a)\\1", "a\\Z", "(?<=a)", "(?<!\\x{e9})", "ab|ac", ".*x",
                              "\\C+", "\\X*", "(?m)^$", "[\\x{e9}-\\x{ff}]+", "\\W+?",
                              "\\ba\\xC3", "a\\xE2\\x82", "\\xA9", "\\b \\xC3"};
    // The long ones are searched with the scan's start filter as well.
    const std::string subjects[] = {"a", "\xC3", "\xE2\x82", "e\xCC", "aa", "\xC3\xA9", "", "a\n",
                                    "a" + std::string(40, ' ') + "\xC3", "\xA9" + std::string(40, 'b') + "a\xE2\x82"};
    zef::test::GuardedBuffer guard(4096);
    for (const char* pattern : patterns) {
        Pattern p(pattern, "g");
        ASSERT_TRUE(p.state) << pattern;
        for (const std::string& subject : subjects)
            for (int side = 0; side < 2; ++side) {
                Zef8u* at = side ? guard.tail<Zef8u>(subject.size()) : guard.head<Zef8u>(subject.size());
                std::memcpy(at, subject.data(), subject.size());
                ZefRegExpMatch m[16];
                Zef32s count = 16;
                const ZefStatus st = zefsRegExpFind_8u(at, static_cast<Zef32s>(subject.size()), p.state, m, &count);
                EXPECT_GE(st, 0) << pattern;
            }
    }
}

TEST(LiteralSearch, AgainstNaiveLoops) {
    // Small alphabets with both cases and the bytes next to the letters, so
    // that folded and unfolded occurrences overlap.
    const char alphabet[] = "aAbB@[`{";
    unsigned seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    auto upper = [](unsigned char b) { return (b >= 'a' && b <= 'z') ? b - 32 : b; };
    for (int round = 0; round < 3000; ++round) {
        std::string src(next() % 24, ' '), lit(1 + next() % 3, ' ');
        for (char& c : src) c = alphabet[next() % 8];
        for (char& c : lit) c = alphabet[next() % 8];
        const bool fold = next() % 2;
        auto at = [&](size_t q) {
            for (size_t k = 0; k < lit.size(); ++k)
                if (fold ? upper(src[q + k]) != upper(lit[k]) : src[q + k] != lit[k]) return false;
            return true;
        };
        Zef32s first = -1, last = -1;
        for (size_t q = 0; q + lit.size() <= src.size(); ++q)
            if (at(q)) {
                if (first < 0) first = static_cast<Zef32s>(q);
                last = static_cast<Zef32s>(q);
            }
        const Zef32s n = static_cast<Zef32s>(src.size()), m = static_cast<Zef32s>(lit.size());
        EXPECT_EQ(zef::regexp::findLiteral(bytes(src), n, bytes(lit), m, fold), first) << src << " " << lit << fold;
        EXPECT_EQ(zef::regexp::findLiteralRev(bytes(src), n, bytes(lit), m, fold), last) << src << " " << lit << fold;
    }
}

}  // namespace
