// tests/regexp/sequence_test.cpp: the direct attempt at plain sequences
// (sequence.h) finds what the matcher finds.
//
// - Which patterns take it: a table with a pattern kept out by each rule,
//   and patterns that take it.
// - Global searches through the public entry (empty lines, CRLF, a last
//   line without a line feed, unclosed quotes, UTF-8 and broken UTF-8, both
//   formats, options m, s, i, match limits from 0 up) equal match after
//   match of the bare scan, the retry after an empty match included (also
//   for patterns led by `^` that the matcher tries); and a single search
//   from many offsets equals the bare scan's first match.
// - The cases above are known to take the direct attempt, so the comparison
//   is not vacuous, and a match limit too small for the matcher's nesting
//   keeps the search on the matcher.
// - A repetition of an item that fails on one ASCII byte runs sixteen bytes
//   at a time on short subjects too: its run equals the item taken
//   character by character, for items whose token tells that byte and for
//   near ones it does not (folding, a negated member, more members).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "pattern_generator.h"
#include "scan_support.h"
#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/sequence.h"
#include "regexp/start.h"
#include "support/regexp_harness.h"

namespace {

using zef::regexp::MatchContext;
using zef::regexp::StartPlan;
using zef::test::bareScan;
using zef::test::bytesOf;
using zef::test::Compiled;

bool takesSequence(const char* pattern, const char* options) {
    Compiled re(pattern, options);
    EXPECT_TRUE(re.ok) << pattern;
    if (!re.ok) return false;
    const std::string subject = "x";
    MatchContext c;
    zef::regexp::initContext(&c, re.state, bytesOf(subject));
    return zef::regexp::plainSequence(&c);
}

struct RuleCase {
    const char* pattern;
    const char* options;
    bool plain;
    const char* why;
};

TEST(Sequence, WhichPatternsAreSequencesThatGiveNothingBack) {
    static const RuleCase kCases[] = {
        {"^.*$", "m", true, "a dot never takes the line feed `$` needs"},
        {"\"[^\"]*\"", "", true, "the run stops at the quote that follows"},
        {"\\w+@\\w+\\.", "", true, "each run is followed by what it cannot take"},
        {"x.*\\z", "", true, "the end of the subject holds after no given-back character"},
        {"^.+\\Z", "", true, "\\Z after an item that never takes a line feed"},
        {"a{3}", "", true, "a fixed count has nothing to give back"},
        {"\\bfoo\\b", "", true, "anchors and a string, no repetition"},
        {"[0-9]+x", "i", true, "x or X, never a digit"},
        {"a+", "", false, "the end of the pattern accepts any shorter run"},
        {"a*a", "", false, "what follows shares the run's bytes"},
        {"[a-z]+X", "i", false, "under i the X is also an x"},
        {"^.*$", "ms", false, "under s the dot takes the line feed"},
        {"\\w+\\b", "", false, "a word boundary may hold inside the run"},
        {"a+b?c", "", true, "neither b nor c is an a"},
        {"a+b?a", "", false, "b taken zero times lets the a face the run"},
        {"a+b?$", "", false, "the rest may begin with the end of a line"},
        {"a+?b", "", false, "a lazy repetition"},
        {"(a)b", "", false, "a group (and its capture)"},
        {"(?:ab)+", "", false, "a group"},
        {"a|b", "", false, "an alternative"},
        {"(a)\\1", "", false, "a back reference"},
        {"a(?=b)", "", false, "a lookaround"},
        {"a(?i)b", "", false, "a change of flags"},
        {"\\X+a", "", false, "a grapheme"},
    };
    for (const RuleCase& k : kCases)
        EXPECT_EQ(takesSequence(k.pattern, k.options), k.plain) << k.pattern << " /" << k.options << ": " << k.why;
}

// Every match of a global search by the bare scan, each from where the last
// ended, with the retry after an empty match the driver makes; as the
// harness renders the public entry's records.
std::string bareGlobal(ZefRegExpState* s, const std::string& subject) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    MatchContext c;
    zef::regexp::initContext(&c, s, src);
    std::vector<ZefRegExpMatch> all;
    auto take = [&]() {
        const auto r = c.captures[0];
        all.push_back(ZefRegExpMatch{src + r.offset, r.length});
    };
    const Zef8u* p = src;
    while (p <= end) {
        if (zef::regexp::scan(p, end, end, &c, zef::regexp::zefScanAnywhere, 0) != 0) break;
        take();
        const Zef8u* at = src + c.captures[0].offset;
        if (c.captures[0].length > 0) {
            p = at + c.captures[0].length;
            continue;
        }
        if (at == end) break;
        const Zef32s step = c.format == zefRegExpFormatUtf8 ? zef::regexp::utf8Length(at, static_cast<Zef32s>(end - at)) : 1;
        c.rejectEmpty = 1;
        c.retryEnd = at + step;
        if (zef::regexp::scan(at, at, end, &c, zef::regexp::zefScanStartOnly, 0) == 0) take();
        c.rejectEmpty = 0;
        c.retryEnd = nullptr;
        p = at + step;
    }
    return zef::test::render(src, all.data(), static_cast<Zef32s>(all.size()), zefStatusOk);
}

std::string globalSearch(ZefRegExpState* s, const std::string& subject) {
    std::vector<ZefRegExpMatch> m(subject.size() * 2 + 4);
    Zef32s count = static_cast<Zef32s>(m.size());
    const ZefStatus st = zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), s, m.data(), &count);
    return zef::test::render(bytesOf(subject), m.data(), count, st);
}

// Whether the driver's plan for this subject takes the direct attempt.
bool planned(ZefRegExpState* s, const std::string& subject) {
    MatchContext c;
    zef::regexp::initContext(&c, s, bytesOf(subject), true);
    StartPlan plan;
    zef::regexp::planStarts(&plan, &c, s, bytesOf(subject) + subject.size(), nullptr);
    return plan.sequence;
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

// Led by `^` under m but no plain sequences: the scan's line-start walk,
// which passes over the places where no line starts, serves them too.
const SearchCase kLineCases[] = {
    {"^\\w*", "m"}, {"^(?:a|\\w)+", "m"}, {"^", "m"}, {"^\\r?", "m"}, {"^.*", "m"}, {"^.*$", "ms"},
};

TEST(Sequence, GlobalSearchesGiveTheBareScansMatches) {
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

TEST(Sequence, SingleSearchesGiveTheBareScansFirstMatch) {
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

TEST(Sequence, TheCasesTakeTheDirectAttemptWhereTheLimitAllows) {
    const std::string text = lineText(1, true);
    for (const SearchCase& k : kSearchCases) {
        const std::string options = std::string("g") + k.options;
        Compiled re(k.pattern, options.c_str());
        ASSERT_TRUE(re.ok) << k.pattern;
        EXPECT_TRUE(planned(re.state, text)) << k.pattern << " /" << options;
        // A limit under the matcher's nesting on the match path: the
        // matcher's own answer (which may cut paths short) is the search's.
        zefsRegExpSetMatchLimit(2, re.state);
        EXPECT_FALSE(planned(re.state, text)) << k.pattern << " /" << options;
        // On a short subject the search is the matcher's as it always was.
        zefsRegExpSetMatchLimit(10000, re.state);
        EXPECT_FALSE(planned(re.state, text.substr(0, 64))) << k.pattern << " /" << options;
    }
}

// The run of the pattern's item from the subject's start, taken one
// character at a time with the item's own test (a leading `.*` may get an
// implicit line-start anchor before it).
Zef32s itemByItem(ZefRegExpState* s, const std::string& subject) {
    MatchContext c;
    zef::regexp::initContext(&c, s, bytesOf(subject));
    Zef32s item = 0;
    while (item < c.tokenCount && !zef::regexp::characterItemKind(c.tokens[item].kind)) ++item;
    const Zef8u* p = bytesOf(subject);
    const Zef8u* end = p + subject.size();
    const Zef8u* q = p;
    while (q < end) {
        const Zef32s k = zef::regexp::itemLengthAt(&c, item, q, static_cast<Zef32s>(end - q));
        if (k < 0) break;
        q += k;
    }
    return static_cast<Zef32s>(q - p);
}

TEST(Sequence, ShortRunsOfAnItemThatFailsOnOneByteTakeWhatTheItemTakes) {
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
                EXPECT_EQ(m[0].length, itemByItem(re.state, subject))
                    << pattern << " /" << item[1] << " format " << format << " on \"" << subject << "\"";
            }
        }
    }
}

}  // namespace
