// tests/regexp/single_path_test.cpp: the single-path walk (single_path.h)
// answers every attempt exactly as the position matcher does.
//
// - Rules: a pattern kept out of the walk for each rule, one next to it
//   that enters, and why.
// - The walk against the matcher at every start of every subject, for
//   patterns next to each rule's edge (overlapping classes, lazy runs, runs
//   under i, UTF-8 wide items, back references after runs), both formats,
//   match limits from 0 up, with and without the per-search tables:
//   the answer, every capture and the note of the leading run agree.
// - Random patterns that have a single path, the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_generator.h"
#include "scan_support.h"
#include "regexp/engine.h"
#include "regexp/single_path.h"
#include "support/regexp_harness.h"

namespace {

using zef::regexp::MatchContext;
using zef::regexp::SinglePathRule;
using zef::test::bytesOf;
using zef::test::Compiled;

SinglePathRule ruleOf(const char* pattern, const char* options) {
    Compiled re(pattern, options);
    EXPECT_TRUE(re.ok) << pattern;
    if (!re.ok) return zef::regexp::kSinglePathMalformed;
    MatchContext c;
    const std::string subject(300, 'x');
    zef::regexp::initContext(&c, re.state, bytesOf(subject), true);
    zef::regexp::PathStep steps[zef::regexp::kPathSteps];
    return zef::regexp::singlePathShape(&c, steps).rule;
}

TEST(SinglePath, Rules) {
    using namespace zef::regexp;
    const struct {
        const char* pattern;
        const char* options;
        SinglePathRule rule;
        const char* why;
    } rows[] = {
        {"(\\b(\\w+)\\s+\\2\\b)", "", kSinglePathYes, "\\w+ before \\s, \\s+ before a reference to a word"},
        {"\\w+\\s", "", kSinglePathYes, "a word, then a space it cannot hold"},
        {"\"[^\"]*\"", "", kSinglePathYes, "the closing quote is what the run refuses"},
        {"[a-z]+ing", "", kSinglePathGivesBack, "i is a letter the run takes"},
        {"\\w+\\s*x", "", kSinglePathGivesBack, "the optional space lets x follow, a word byte"},
        {"\\w+$", "", kSinglePathYes, "the end of a line never comes before a word byte"},
        {"^.*$", "m", kSinglePathYes, "nor before what a dot takes"},
        {"^.*$", "ms", kSinglePathGivesBack, "under s the dot takes the line feed `$` holds before"},
        {"\\s+\\Z", "", kSinglePathGivesBack, "\\s takes a line feed, before which \\Z holds"},
        {"\\s+\\z", "", kSinglePathYes, "the end of the subject comes before no character"},
        {"\\w+\\b", "", kSinglePathGivesBack, "a word boundary may hold inside the run"},
        {"\\w+\\s*$", "", kSinglePathGivesBack, "the end may follow wherever the spaces are left out"},
        {"\\d{3}\\d", "", kSinglePathYes, "a fixed count leaves no choice"},
        {"\\d{2,4}\\d", "", kSinglePathGivesBack, "but a range does"},
        {".+\\n", "", kSinglePathYes, "the dot refuses a line feed"},
        {".+\\n", "s", kSinglePathGivesBack, "under s it takes one"},
        {"a+B", "i", kSinglePathYes, "under i a takes A, not B"},
        {"a+A", "i", kSinglePathGivesBack, "under i a takes A"},
        {"\\x{e9}+a", "", kSinglePathYes, "a wide character begins with a byte above 127, a does not"},
        {"[\\x{e9}b]+\\x{e9}", "", kSinglePathGivesBack, "both begin with the same lead byte"},
        {"a|b", "", kSinglePathAlternative, "a bar"},
        {"(a|b)c", "", kSinglePathAlternative, "a bar inside a group"},
        {"(?=a)\\w", "", kSinglePathConstruct, "a lookahead"},
        {"(?>a+)b", "", kSinglePathConstruct, "an atomic group"},
        {"(?i:a)b", "", kSinglePathConstruct, "a flag group"},
        {"a(?i)b", "", kSinglePathConstruct, "an option change"},
        {"\\X", "", kSinglePathConstruct, "a grapheme"},
        {"(ab)+", "", kSinglePathRepeatedGroup, "a repeated group"},
        {"(ab)?c", "", kSinglePathRepeatedGroup, "an optional group"},
        {"a+?b", "", kSinglePathLazy, "a lazy run"},
        {"(a)\\1+", "", kSinglePathRepeatedAssertion, "a repeated back reference"},
        {"\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d", "", kSinglePathLong,
         "more steps than the context holds"},
        {"\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w\\d\\w", "", kSinglePathYes,
         "as many steps as it holds"},
        {"((((((((((((a))))))))))))", "", kSinglePathLong, "as many groups as steps allow, and more"},
    };
    for (const auto& row : rows) EXPECT_EQ(ruleOf(row.pattern, row.options), row.rule) << row.pattern << ": " << row.why;
}

// One attempt at `p` rendered with its answer and the note of the leading run.
std::string attemptAt(MatchContext* c, ZefRegExpState* s, const std::string& subject, size_t p, Zef32s runToken) {
    const Zef8u* src = bytesOf(subject);
    const zef::regexp::Attempt a = {0, zef::regexp::nextBar(c, 0, c->tokenCount, 0), runToken, 0};
    const int r = zef::regexp::matchAtStart(src + p, src + subject.size(), c, a);
    std::string out = r == 0 ? zef::test::renderCaptureArea(s) : "none";
    if (c->runToken >= 0 && c->runEnd != nullptr)
        out += " run " + std::to_string(c->runStart - src) + ".." + std::to_string(c->runEnd - src);
    return out;
}

// Compares the walk with the matcher at every start of `subject`; returns
// the number of attempts the walk answered alone.
int compareAttempts(const char* pattern, const char* options, const std::string& subject, int* failures) {
    Compiled re(pattern, options);
    EXPECT_TRUE(re.ok) << pattern;
    if (!re.ok) return 0;
    int walked = 0;
    const Zef32s limits[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 10000};
    for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8})
        for (const Zef32s limit : limits)
            for (const bool tables : {false, true}) {
                zefsRegExpSetFormat(format, re.state);
                zefsRegExpSetMatchLimit(limit, re.state);
                // The leading run's token, when the pattern begins with a repeated item.
                Zef32s runToken = -1;
                if (re.state->tokenCount > 1 && zef::regexp::characterItemKind(zef::regexp::tokens(re.state)[0].kind))
                    runToken = 0;
                std::vector<std::string> wants;
                for (size_t p = 0; p <= subject.size(); ++p) {
                    MatchContext plain;
                    zef::regexp::initContext(&plain, re.state, bytesOf(subject), tables);
                    const std::string want = attemptAt(&plain, re.state, subject, p, runToken);
                    MatchContext c;
                    zef::regexp::initContext(&c, re.state, bytesOf(subject), tables);
                    zef::regexp::planSinglePath(&c);
                    const std::string got = attemptAt(&c, re.state, subject, p, runToken);
                    if (c.pathSteps > 0 && c.calls == 0) ++walked;
                    if (got != want && ++*failures <= 10)
                        ADD_FAILURE() << "/" << pattern << "/" << options << " format " << format << " limit "
                                      << limit << (tables ? " tables" : "") << " on \"" << subject << "\" at "
                                      << p << ": walk " << got << ", matcher " << want;
                    wants.push_back(want);
                }
                // One context for every start, as a search walks them, on
                // group records that begin set (a used object): what an
                // attempt leaves behind must not change the next answer.
                for (Zef32s k = 0; k < re.state->captureCount; ++k) re.state->captureArea[k] = {0, 0};
                MatchContext shared;
                zef::regexp::initContext(&shared, re.state, bytesOf(subject), tables);
                zef::regexp::planSinglePath(&shared);
                for (size_t p = 0; p <= subject.size(); ++p) {
                    const std::string got = attemptAt(&shared, re.state, subject, p, runToken);
                    if (got != wants[p] && ++*failures <= 10)
                        ADD_FAILURE() << "/" << pattern << "/" << options << " format " << format << " limit "
                                      << limit << (tables ? " tables" : "") << " on \"" << subject << "\" at "
                                      << p << " after the attempts before it: walk " << got << ", matcher "
                                      << wants[p];
                }
            }
    return walked;
}

TEST(SinglePath, WalkAnswersAsTheMatcher) {
    const struct {
        const char* pattern;
        const char* options;
        const char* subject;
    } rows[] = {
        // The repeated word: runs before a space and before a reference.
        {"(\\b(\\w+)\\s+\\2\\b)", "", "the the cat  cat catalog the theory a a_ a a"},
        {"(\\b(\\w+)\\s+\\2\\b)", "i", "The the CAT cat Kat kat x X"},
        // A capture that may be empty or unset before the reference: the
        // attempt goes to the matcher.
        {"(\\w*)\\s*\\1x", "", "ab abx  x ab  abx"},
        {"(\\d+)-\\s*\\1", "", "12-12 3- 3 45-  4"},
        {"(b)?a+\\1", "", "aab baab ba"},
        // A reference whose first byte the run may take: shorter runs count.
        {"(a)\\w+\\1", "", "aaa abca ab"},
        {"(a)a+\\1b", "", "aaab aab ab aaaab"},
        // Runs that cannot give back, near the edge.
        {"\\w+\\s\\w+x", "", "ab cdx ab cd x"},
        {"\"[^\"]*\"", "", "say \"hi\" and \"\" or \"open"},
        {"[a-z]+[0-9]+", "", "ab12 c3 4d x9y"},
        {"a+B", "i", "aaB AAb ab aAB"},
        {"\\x{e9}+a", "", "\xC3\xA9\xC3\xA9" "a \xC3\xA9x a \xC3" "a"},
        {"\\p{L}+\\d", "", "ab1 \xC3\xA9\xC3\xA9" "2 3 x\xC3"},
        {"[^\\d]+\\d{2}", "", "ab12 c3 \xC3\xA9" "45"},
        {".+\\n", "", "ab\ncd\n\nx"},
        {"\\d{3}-\\d{4}", "", "555-1234 55-12345 5555-123"},
        {"(a)(b)(\\w)\\s\\3", "", "abc c abd e abx x"},
        // A reference before its group is entered reads it unset, and a
        // group the reference does not name keeps what the attempt wrote.
        {"(a)\\2(b)", "", "ab aab a ab"},
        {"(\\w)(\\w)\\s\\1", "", "ab a cd d ef e"},
        {"x(\\d)\\1", "", "x11 x12 x1 x22"},
        // Groups entered just before a run and left just after one, nested.
        {"((\\w+)\\s+)\\2", "", "ab ab cd  cde x xx"},
        {"(((\\d+)))-\\3", "", "12-12 3-4 56-5"},
        {"\\ba\\w*\\s", "", "an apple a  b"},
        {"^\\w+:", "m", "key: value\nother:x\n:y"},
        {"x\\C+\\n", "", "xab\nx\n"},
        {"\\w{2,}\\.", "", "a. ab. abc.d"},
    };
    int failures = 0;
    int walked = 0;
    for (const auto& row : rows) walked += compareAttempts(row.pattern, row.options, row.subject, &failures);
    EXPECT_GT(walked, 1000);
}

TEST(SinglePath, RandomPatternsWithOnePath) {
    const unsigned seed = 20261230;
    zef::test::Generator gen(seed, true);
    static const char* kOptions[] = {"", "i", "m", "s"};
    int failures = 0, tried = 0;
    for (int round = 0; round < 20000 && failures < 10 && tried < 400; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 3)];
        Compiled re(pattern, options);
        if (!re.ok) continue;
        const std::string subject = gen.subject().substr(0, 40);
        MatchContext c;
        zef::regexp::initContext(&c, re.state, bytesOf(subject), true);
        zef::regexp::PathStep steps[zef::regexp::kPathSteps];
        if (zef::regexp::singlePathShape(&c, steps).rule != zef::regexp::kSinglePathYes) continue;
        ++tried;
        compareAttempts(pattern.c_str(), options, subject, &failures);
    }
    EXPECT_GT(tried, 100);
}

// Long texts, searched through the driver (which switches the walk on, and
// skips the inside of a word the walk's leading run took), find every
// match the bare scan finds, one after another.
TEST(SinglePath, LongSearchFindsWhatTheBareScanFinds) {
    const char* kWords[] = {"the ", "cat ", "sat ", "on ", "the ", "the ", "mat, ", "a ", "a\n", "x1 ", "\xC3\xA9t\xC3\xA9 ",
                            "\"q\" ", "_a_ ", "12-12 ", "ab\tab "};
    const char* kPatterns[] = {"(\\b(\\w+)\\s+\\2\\b)", "\\b(\\w+)\\s\\1", "\\b\\w+\\s+t", "\\b[a-z]+[ ,]",
                               "\"[^\"]*\"", "(\\d+)-\\1", "\\b\\w\\w+\\s\\w", "(?i)\\bTHE\\s+(\\w+)\\s"};
    zef::test::Generator gen(7);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < 300u + 700u * static_cast<size_t>(round)) text += kWords[gen.pick(0, 14)];
        for (const char* pattern : kPatterns) {
            Compiled re(pattern, "g");
            ASSERT_TRUE(re.ok) << pattern;
            for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8}) {
                zefsRegExpSetFormat(format, re.state);
                const Zef32s perMatch = re.state->captureCount > 1 ? re.state->captureCount - 1 : 1;
                std::vector<ZefRegExpMatch> m(4096);
                Zef32s count = 4096;
                ASSERT_EQ(zefsRegExpFind_8u(bytesOf(text), static_cast<Zef32s>(text.size()), re.state, m.data(),
                                            &count),
                          zefStatusOk);
                // The bare scan's matches, one after another (none is empty).
                std::vector<std::pair<Zef32s, Zef32s>> want;
                MatchContext c;
                zef::regexp::initContext(&c, re.state, bytesOf(text));
                const Zef8u* src = bytesOf(text);
                const Zef8u* end = src + text.size();
                const Zef8u* p = src;
                const Zef32s first = perMatch == 1 && re.state->captureCount == 1 ? 0 : 1;
                while (p <= end && zef::regexp::scan(p, end, end, &c, zef::regexp::zefScanAnywhere, 0) == 0) {
                    want.push_back({re.state->captureArea[first].offset, re.state->captureArea[first].length});
                    p = src + re.state->captureArea[0].offset + re.state->captureArea[0].length;
                }
                ASSERT_EQ(static_cast<size_t>(count), perMatch * want.size()) << pattern;
                for (size_t k = 0; k < want.size(); ++k) {
                    EXPECT_EQ(m[perMatch * k].start - src, want[k].first) << pattern << " match " << k;
                    EXPECT_EQ(m[perMatch * k].length, want[k].second) << pattern << " match " << k;
                }
                if (round == 5) {
                    EXPECT_GT(want.size(), 5u) << pattern;
                }
            }
        }
    }
}

}  // namespace
