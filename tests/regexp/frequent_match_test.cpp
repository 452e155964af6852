// tests/regexp/frequent_match_test.cpp: searches that find a short match
// every few bytes (every line, every quoted string) give the bare scan's
// matches.
//
// - Global searches through the public entry (empty lines, CRLF, a last
//   line without a line feed, unclosed quotes, UTF-8 and broken UTF-8, both
//   formats, options m, s, i, match limits from 0 up) equal match after
//   match of the bare scan, the retry after an empty match included, for
//   patterns the search walks as one path and for patterns led by `^` that
//   the matcher tries (the line-start walk passes over the places where no
//   line starts); and a single search from many offsets equals the bare
//   scan's first match.
// - The line and quote patterns are known to be walked, so the comparison
//   is not vacuous, and a match limit too small for the matcher's nesting
//   keeps the search on the matcher.
// - A repetition of an item that fails on one ASCII byte runs sixteen bytes
//   at a time on short subjects too: its run equals the run the item's
//   table gives (as on long subjects), for items whose token tells that
//   byte and for near ones it does not (folding, a negated member, more
//   members).
// - On short subjects \w, \d and \s, and a plain byte, run by their bytes:
//   their runs, counts bounded or not, equal those of the same set written
//   as a class of several members, which the matcher asks byte by byte.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "pattern_generator.h"
#include "scan_support.h"
#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/start.h"
#include "support/regexp_harness.h"

namespace {

using zef::regexp::MatchContext;
using zef::regexp::StartPlan;
using zef::test::bareGlobal;
using zef::test::bareScan;
using zef::test::bytesOf;
using zef::test::Compiled;
using zef::test::globalSearch;

// Whether the driver's plan for this subject walks the pattern's one path.
bool walked(ZefRegExpState* s, const std::string& subject) {
    MatchContext c;
    zef::regexp::initContext(&c, s, bytesOf(subject), true);
    StartPlan plan;
    zef::regexp::planStarts(&plan, &c, s, bytesOf(subject) + subject.size(), nullptr);
    return c.pathSteps > 0;
}

// Lines of text with empty lines, CRLF endings, quotes (some unclosed),
// two-byte characters and broken UTF-8, over the length where the plan
// works out its tables.
std::string lineText(unsigned seed, bool finalFeed) {
    static const char* kPieces[] = {"\n",  "\n",   "\r\n", "abc",  " ",      "\"",       "\"q\"",
                                    "x@y.", "12",  "\xC3\xA9", "\xC3", "\xA9\xA9", "\"\xC3\xA9\"", "ab_c"};
    zef::test::Generator gen(seed);
    std::string s;
    while (s.size() < 700) s += kPieces[gen.pick(0, 13)];
    if (finalFeed) s += "\n";
    else s += "end";
    return s;
}

struct SearchCase {
    const char* pattern;
    const char* options;  // without g
};

const SearchCase kSearchCases[] = {
    {"^.*$", "m"},        {"^.*$", "mi"},       {"^.+$", "m"},        {"^[^\\r\\n]*\\r$", "m"},
    {"\"[^\"]*\"", ""},   {"\"[^\"]+\"", "i"},  {"\\w+@\\w+\\.", ""}, {".*\\z", ""},
    {"^.*\\Z", "m"},      {"[^\\n]*$", ""},     {"a{3}", ""},         {"\\d{1,2}b", ""},
    {"\\bab\\B", ""},     {"^\\r?$", "m"},      {"[^\"]{2,5}\"", ""}, {"c\\r*$", "m"},
    {"\\d+,?\\.", ""},
};

// Led by `^` under m but not walked as one path: the matcher is tried at
// each line start.
const SearchCase kLineCases[] = {
    {"^\\w*", "m"}, {"^(?:a|\\w)+", "m"}, {"^", "m"}, {"^\\r?", "m"}, {"^.*", "m"}, {"^.*$", "ms"},
};

TEST(FrequentMatch, GlobalSearchesGiveTheBareScansMatches) {
    std::vector<SearchCase> cases(std::begin(kSearchCases), std::end(kSearchCases));
    cases.insert(cases.end(), std::begin(kLineCases), std::end(kLineCases));
    for (const SearchCase& k : cases) {
        const std::string options = std::string("g") + k.options;
        Compiled re(k.pattern, options.c_str());
        ASSERT_TRUE(re.ok) << k.pattern;
        for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8}) {
            zefsRegExpSetFormat(format, re.state);
            for (unsigned seed = 1; seed <= 6; ++seed) {
                const std::string text = lineText(seed, seed % 2 == 0);
                for (const Zef32s limit : {0, 1, 2, 3, 4, 5, 6, 10000}) {
                    zefsRegExpSetMatchLimit(limit, re.state);
                    EXPECT_EQ(globalSearch(re.state, text), bareGlobal(re.state, text))
                        << k.pattern << " /" << options << " format " << format << " seed " << seed << " limit "
                        << limit;
                }
            }
        }
    }
}

TEST(FrequentMatch, SingleSearchesGiveTheBareScansFirstMatch) {
    for (const SearchCase& k : kSearchCases) {
        Compiled re(k.pattern, k.options);
        ASSERT_TRUE(re.ok) << k.pattern;
        for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8}) {
            zefsRegExpSetFormat(format, re.state);
            const std::string text = lineText(format * 7 + 3, format == zefRegExpFormatUtf8);
            for (const Zef32s limit : {3, 5, 10000}) {
                zefsRegExpSetMatchLimit(limit, re.state);
                for (size_t from = 0; from + 300 < text.size(); from += 7) {
                    const std::string subject = text.substr(from);
                    ZefRegExpMatch m[2];
                    Zef32s count = 2;
                    const ZefStatus st = zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()),
                                                           re.state, m, &count);
                    const std::string got = st == zefStatusOk && count == 1
                                                ? std::to_string(m[0].start - bytesOf(subject)) + "+" +
                                                      std::to_string(m[0].length)
                                                : st == zefStatusOk && count == 0 ? "none" : "status";
                    const std::string bare = bareScan(re.state, subject, 0);
                    std::string want = "none";
                    if (bare != "none") {
                        MatchContext c;
                        zef::regexp::initContext(&c, re.state, bytesOf(subject));
                        zef::regexp::scan(bytesOf(subject), bytesOf(subject) + subject.size(),
                                          bytesOf(subject) + subject.size(), &c, zef::regexp::zefScanAnywhere, 0);
                        want = std::to_string(c.captures[0].offset) + "+" + std::to_string(c.captures[0].length);
                    }
                    EXPECT_EQ(got, want) << k.pattern << " /" << k.options << " format " << format << " limit "
                                         << limit << " from " << from;
                }
            }
        }
    }
}

TEST(FrequentMatch, LinesAndQuotesAreWalkedWhereTheLimitAllows) {
    const std::string text = lineText(1, true);
    static const SearchCase kWalked[] = {{"^.*$", "m"}, {"^.+$", "m"}, {"\"[^\"]*\"", ""}, {"\\w+@\\w+\\.", ""}};
    for (const SearchCase& k : kWalked) {
        const std::string options = std::string("g") + k.options;
        Compiled re(k.pattern, options.c_str());
        ASSERT_TRUE(re.ok) << k.pattern;
        EXPECT_TRUE(walked(re.state, text)) << k.pattern << " /" << options;
        // A limit under the matcher's nesting on the match path: the
        // matcher's own answer (which may cut paths short) is the search's.
        zefsRegExpSetMatchLimit(2, re.state);
        EXPECT_FALSE(walked(re.state, text)) << k.pattern << " /" << options;
    }
}

// The match of `s` at the subject's start with the items' ASCII tables
// worked out, as on long subjects, however short the subject is.
Zef32s withTables(ZefRegExpState* s, const std::string& subject) {
    MatchContext c;
    zef::regexp::initContext(&c, s, bytesOf(subject), true);
    const Zef8u* p = bytesOf(subject);
    const Zef8u* end = p + subject.size();
    if (zef::regexp::scan(p, p, end, &c, zef::regexp::zefScanStartOnly, c.tokenCount) != 0) return -1;
    return c.captures[0].length;
}

TEST(FrequentMatch, ShortRunsOfAnItemThatFailsOnOneByteTakeWhatTheItemTakes) {
    static const char* kItems[][2] = {
        {".", ""},    {".", "s"},    {".", "i"},     {"[^\"]", ""}, {"[^\"]", "i"}, {"[^a]", ""}, {"[^a]", "i"},
        {"[^A]", "i"}, {"[^\\n]", "s"}, {"[^[:^alpha:]]", ""}, {"[^ab]", ""}, {"[^\\x{e9}]", ""}, {"[^\\d]", ""},
    };
    static const char* kPieces[] = {"a", "A", "\"", "\n", "\r", "x", "\xC3\xA9", "\xC3", "\xA9", "\xFF", "0", " "};
    zef::test::Generator gen(5);
    for (const auto& item : kItems) {
        const std::string pattern = std::string(item[0]) + "*";
        Compiled re(pattern, item[1]);
        ASSERT_TRUE(re.ok) << pattern;
        for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8}) {
            zefsRegExpSetFormat(format, re.state);
            for (int round = 0; round < 200; ++round) {
                std::string subject;
                const int pieces = gen.pick(0, 40);
                for (int k = 0; k < pieces; ++k) subject += kPieces[gen.pick(0, 11)];
                ZefRegExpMatch m[1];
                Zef32s count = 1;
                ASSERT_EQ(zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), re.state, m, &count),
                          zefStatusOk);
                ASSERT_EQ(count, 1);
                EXPECT_EQ(m[0].start, bytesOf(subject)) << pattern << " /" << item[1];
                EXPECT_EQ(m[0].length, withTables(re.state, subject))
                    << pattern << " /" << item[1] << " format " << format << " on \"" << subject << "\"";
            }
        }
    }
}

// The first match of `pattern` (with `options`) in `subject`, as
// (offset, length), or (-1, -1).
std::pair<Zef32s, Zef32s> firstMatch(const std::string& pattern, const char* options, Zef32s format,
                                     const std::string& subject) {
    Compiled re(pattern, options);
    if (!re.ok) return {-2, -2};
    zefsRegExpSetFormat(format, re.state);
    ZefRegExpMatch m[1];
    Zef32s count = 1;
    if (zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), re.state, m, &count) != zefStatusOk)
        return {-3, -3};
    if (count == 0) return {-1, -1};
    return {static_cast<Zef32s>(m[0].start - bytesOf(subject)), m[0].length};
}

TEST(FrequentMatch, ShortRunsOfAnEscapeTakeWhatTheSameClassTakes) {
    // Each item next to the same set as a class the matcher asks byte by
    // byte, repeated in ways that bound the count or not, and with a
    // continuation that makes the run give back.
    static const char* kItems[][2] = {
        {"\\w", "[0-9A-Z_a-z]"}, {"\\d", "[0-9]"}, {"\\s", "[\\t\\n\\f\\r ]"}, {"a", "[aa]"},
        {"\\W", "[^0-9A-Z_a-z]"}, {"\\D", "[^0-9]"},
    };
    static const char* kRepeats[] = {"*", "+", "{2,5}", "{0,3}x", "+a", "+?", "*0"};
    static const char* kPieces[] = {"a", "A", "_", "0", "9", " ", "\t", "\v", "\f", "\r", "\n",
                                    "x", "-", "\xC3\xA9", "\xC3", "\xFF", "aa", "00"};
    constexpr int kPieceCount = static_cast<int>(std::size(kPieces));
    zef::test::Generator gen(11);
    for (const auto& item : kItems)
        for (const char* repeat : kRepeats)
            for (const char* options : {"", "i"})
                for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8})
                    for (int round = 0; round < 60; ++round) {
                        std::string subject;
                        const int pieces = gen.pick(0, 30);
                        for (int k = 0; k < pieces; ++k) subject += kPieces[gen.pick(0, kPieceCount - 1)];
                        const std::string a = std::string(item[0]) + repeat, b = std::string(item[1]) + repeat;
                        const auto want = firstMatch(b, options, format, subject);
                        ASSERT_GE(want.first, -1) << b;
                        EXPECT_EQ(firstMatch(a, options, format, subject), want)
                            << a << " /" << options << " format " << format << " on \"" << subject << "\"";
                    }
}

}  // namespace
