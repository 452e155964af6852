// tests/regexp/scan_filter_test.cpp: what the engine works out per search for
// long subjects only saves work. So do the bytes every match must consume
// (requiredBytes): their table, searches at their edges and random searches
// through the start plan, against the bare scan. Random patterns are scanned over random
// subjects twice, once as for a short subject (every start position tried,
// every item matched token by token) and once with everything a long subject
// gets: the scan's start filter (analyseStarts), the leading run (after a failed
// attempt the scan goes on at the end of the run of a leading repeated item),
// the ASCII tables of repeated items and the bytes the rest after a
// repetition can begin with. Both must give the same answer, match and
// captures, in both formats and with budgets small enough to cut paths short.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/match_work.h"
#include "pattern_generator.h"
#include "scan_support.h"
#include "support/regexp_harness.h"
#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/start.h"

namespace {

using zef::regexp::MatchContext;
using zef::test::Generator;

// Scans the whole subject from its start; returns the rendered captures of
// the match, or "none".
std::string scanAll(ZefRegExpState* s, const std::string& subject, bool filter) {
    const Zef8u* p = reinterpret_cast<const Zef8u*>(subject.data());
    const Zef8u* end = p + subject.size();
    MatchContext c;
    // Everything a long subject gets: the start filter, the leading run,
    // the ASCII tables of repeated items and the continuation sets.
    zef::regexp::initContext(&c, s, p, filter);
    zef::regexp::ScanStarts starts;
    if (filter) zef::regexp::analyseStarts(&c, &starts);
    if (zef::regexp::scan(p, end, end, &c, zef::regexp::zefScanAnywhere, 0, filter ? &starts : nullptr) != 0)
        return "none";
    return zef::test::renderCaptureArea(s);
}

TEST(ScanFilter, SameMatchAsTryingEveryPosition) {
    const unsigned seed = 20261223;
    Generator gen(seed);
    static const char* kOptions[] = {"", "i", "m", "s"};
    int failures = 0;
    for (int round = 0; round < 6000 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 3)];
        Zef32s size = 0, offset = 0;
        if (zefsRegExpGetSize(pattern.c_str(), &size) != zefStatusOk) continue;
        std::vector<unsigned char> memory(static_cast<size_t>(size));
        ZefRegExpState* s = reinterpret_cast<ZefRegExpState*>(memory.data());
        if (zefsRegExpInit(pattern.c_str(), options, s, &offset) != zefStatusOk) continue;
        const int limits[] = {10000, 6, 2};
        zefsRegExpSetMatchLimit(limits[gen.pick(0, 2)], s);
        zefsRegExpSetFormat(gen.pick(0, 1) ? zefRegExpFormatUtf8 : zefRegExpFormatByte, s);
        for (int k = 0; k < 6; ++k) {
            const std::string subject = gen.subject();
            const std::string want = scanAll(s, subject, false);
            const std::string got = scanAll(s, subject, true);
            if (want != got) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options
                              << " format " << s->format << " limit " << s->matchLimit << " on \"" << subject
                              << "\": every position " << want << ", filtered " << got;
            }
        }
    }
}

// Searches through the public entry where the filter applies (long subjects),
// with results worked out by hand.
const zef::test::SearchCase kCases[] = {
    {"\\bab", "g", zefRegExpFormatUtf8, "xab ab_ab " + std::string(40, ' ') + "ab", "4+2 50+2",
     "a word boundary before a word byte needs a non-word byte (or nothing) before"},
    {"\\b-", "g", zefRegExpFormatUtf8, "- a- " + std::string(40, ' ') + "b-", "3+1 46+1",
     "before a non-word byte, a word byte"},
    {"prince", "gi", zefRegExpFormatUtf8, std::string(40, '.') + "PRINCE Prince prInce", "40+6 47+6 54+6",
     "a leading literal under ignore-case"},
    {"\\xA9", "g", zefRegExpFormatUtf8, std::string(40, '.') + "\xC3\xA9\xA9", "42+1",
     "a byte inside a character is no start in UTF-8 format"},
    {"\\xA9", "g", zefRegExpFormatByte, std::string(40, '.') + "\xC3\xA9\xA9", "41+1 42+1", "but in byte format"},
    {"(?i)x|y", "g", zefRegExpFormatUtf8, std::string(40, '.') + "XyY", "40+1 41+1 42+1",
     "an inline option reaches the alternatives after it"},
    {"(?:a|\\b)c", "g", zefRegExpFormatUtf8, std::string(40, ' ') + "c ac bc", "40+1 42+2",
     "an optional boundary does not constrain the byte before"},
    {"(?:\\ba)?b", "g", zefRegExpFormatUtf8, std::string(40, ' ') + "ab xb", "40+2 44+1",
     "a boundary inside an optional group does not constrain the byte before"},
    {"[ab]c*d", "g", zefRegExpFormatUtf8, std::string(40, ' ') + "acbd", "42+2",
     "after a failed attempt the run's end is tried: the first item may match there"},
    {".\\xC3*b", "", zefRegExpFormatUtf8, std::string(40, ' ') + "a\xC3\xA9" "b", "41+3",
     "a run of bytes that ends inside a character does not move the start there"},
    {".\\xC3*b", "", zefRegExpFormatByte, std::string(40, ' ') + "a\xC3\xA9" "b", "41+3",
     "in byte format every byte is a start, and the two-byte character comes first"},
    {"\\xE2*\\xAC", "", zefRegExpFormatUtf8, std::string(40, ' ') + "\xE2\xE2\x82\xAC", "none",
     "nor does a run of single bytes: no start inside a character"},
    {"\\b\\w+ing\\b", "g", zefRegExpFormatUtf8,
     std::string(15, 'x') + " doing" + std::string(11, ' ') + "singing " + std::string(13, 'y') + "_going thing",
     "16+5 32+7 40+19 60+5", "word starts found sixteen bytes at a time, at and across the block edges"},
    {"\\b\\w+ing\\b", "g", zefRegExpFormatUtf8, "x" + std::string(16, ' ') + "doing" + std::string(16, ' ') + "sing",
     "17+5 38+4", "a word that begins a block of the search (the scan resumes after x, then after doing)"},
    {"(\\w+)ing", "g", zefRegExpFormatUtf8, std::string(40, ' ') + "xyzzy doing singing", "46+2 52+4",
     "a group around the leading run: after a failed word the scan goes on at its end"},
    {"(\\w+)ing\\1", "g", zefRegExpFormatUtf8, std::string(40, ' ') + "abcdingcd", "42+2",
     "not when a back reference looks at the group: \\w+ inside the first word must be tried"},
    {"^ab", "gm", zefRegExpFormatUtf8, std::string(40, 'x') + "\nab\nxab\n\xC3\xA9\nab", "41+2 51+2",
     "line starts are found by the next line feed"},
};

// `rendered` with every offset moved by `by` ("-" and "none" stay).
std::string shifted(const std::string& rendered, int by) {
    if (rendered == "none") return rendered;
    std::string out, item;
    for (size_t k = 0; k <= rendered.size(); ++k) {
        if (k < rendered.size() && rendered[k] != ' ') {
            item += rendered[k];
            continue;
        }
        if (!out.empty()) out += ' ';
        const size_t plus = item.find('+');
        out += plus == std::string::npos ? item : std::to_string(std::stoi(item.substr(0, plus)) + by) + item.substr(plus);
        item.clear();
    }
    return out;
}

TEST(ScanFilter, HandWorkedSearches) {
    // As they stand (short subjects: no tables), and behind 304 more of the
    // subject's first byte, long enough for the tables and a multiple of
    // sixteen, so that the word-start search meets the same block edges.
    zef::test::runCases(kCases, std::size(kCases));
    for (const auto& c : kCases) {
        const std::string subject = std::string(304, c.subject[0]) + c.subject;
        EXPECT_EQ(zef::test::search(c.pattern, c.options, c.format, subject), shifted(c.expected, 304))
            << "/" << c.pattern << "/ behind 304 bytes: " << c.why;
    }
}

}  // namespace

TEST(ScanFilter, LeadingLiteralAroundTheNearSearch) {
    // From the end of a match the start filter looks for the literal a match
    // begins with in the next stretch of the subject first, then in the rest:
    // the next occurrence on either side of that stretch's end, and one cut by
    // it, is found. (The first match the leading-literal prefilter finds.)
    for (const size_t gap : {0u, 1u, 200u, 252u, 253u, 254u, 255u, 256u, 257u, 300u, 1500u}) {
        std::string subject(2000, 'x');
        subject.replace(0, 4, "abc1");
        subject.replace(4 + gap, 4, "abc2");
        subject.replace(1990, 4, "abc3");
        EXPECT_EQ(zef::test::search("abc\\d", "g", zefRegExpFormatByte, subject),
                  "0+4 " + std::to_string(4 + gap) + "+4 1990+4")
            << gap;
    }
}

namespace {

// The required bytes of a whole pattern's first top-level alternative, as a
// string of bytes ("" for none).
std::string requiredOf(const char* pattern, const char* options, bool thorough) {
    zef::test::Compiled re(pattern, options);
    EXPECT_TRUE(re.ok) << pattern;
    if (!re.ok) return "?";
    MatchContext c;
    const Zef8u none = 0;
    zef::regexp::initContext(&c, re.state, &none);
    const Zef32s bar = zef::regexp::nextBar(&c, 0, c.tokenCount, 0);
    const zef::regexp::RequiredBytes r =
        zef::regexp::requiredBytes(&c, 0, bar < 0 ? c.tokenCount : bar, c.headerFlags, thorough);
    std::string out;
    for (Zef32s j = 0; j < r.sets; ++j) {
        if (j > 0) out += ' ';
        out.append(reinterpret_cast<const char*>(r.list[j]), static_cast<size_t>(r.count[j]));
    }
    return out;
}

struct RequiredCase {
    const char* pattern;
    const char* options;
    const char* quick;     // without the thorough tests
    const char* thorough;  // with them
    const char* why;
};

const RequiredCase kRequired[] = {
    {"(a|a)*[bc]", "", "bc", "bc", "a plain class after an optional group"},
    {"a?b+", "", "b", "b", "an optional item adds nothing, a repeated one with minimum 1 does"},
    {"(?:ab|c)+d?", "", "ac", "ac", "a group gives the union of its alternatives' bytes"},
    {"(?:ab|\\w)+x", "", "x", "x", "an alternative with too many bytes leaves its group out"},
    {"(?:ab|c)*", "", "", "", "an optional group adds nothing"},
    {"x", "i", "Xx", "Xx", "under ignore-case both cases"},
    {"x(?i)yz", "", "x Yy", "x Yy", "smallest first; the option reaches what follows"},
    {"(?i:y)x", "", "x Yy", "x Yy", "and ends with its group"},
    {"(?<=q)[ab]", "", "ab", "ab", "a lookbehind reads before the start: its bytes are no part of the match"},
    {"(?=q)\\w", "", "", "", "nor are a lookahead's"},
    {"(?!q)[ab]c?", "", "ab", "ab", "a negative lookahead is passed over"},
    {"(a)\\1", "", "a", "a", "a back reference adds nothing but ends nothing"},
    {"(?(1)a|b)c", "", "c", "c", "a conditional adds nothing"},
    {"(?>a+)b", "", "a b", "a b", "an atomic group's body is matched; of equal sizes the first comes first"},
    {"\\d+-?", "", "0123456789", "0123456789", "a class escape"},
    {"[a-c]x?", "", "abc", "abc", "an ASCII range"},
    {"[a-c]x?", "i", "", "", "not under ignore-case: [a-z] matches the Kelvin sign"},
    {"[^a]+", "", "", "", "a negated class has too many bytes"},
    {"[\\x{e9}]", "", "", "", "a class of a wide character matches its UTF-8 form"},
    {"\\xA9+", "", "\xA9", "\xA9", "a byte above 127 stands for itself"},
    {"\xC3\xA9+", "", "\xC3 \xA9", "\xC3 \xA9", "a character's bytes are items of their own"},
    {"xyz|q", "", "x", "x", "a string gives its first byte"},
    {"[ab]c[ab]d[ab]e[ab]", "", "c d e", "c d e", "at most three sets, the smallest"},
    {"\\p{Nd}", "", "", "", "a property needs the thorough test and then has too many bytes"},
    {"(?s).", "", "", "", "a dot"},
};

TEST(RequiredBytes, WhatEachPatternRequires) {
    for (const RequiredCase& r : kRequired) {
        EXPECT_EQ(requiredOf(r.pattern, r.options, false), r.quick) << "/" << r.pattern << "/" << r.options << ": "
                                                                    << r.why;
        EXPECT_EQ(requiredOf(r.pattern, r.options, true), r.thorough) << "/" << r.pattern << "/" << r.options
                                                                      << " thorough: " << r.why;
    }
}

// Searches at the cut's edges, short (where only nested repetition takes
// it) and behind 300 bytes (where repetitions that may overlap take it too).
// Each also agrees with the bare scan, which is exponential on these: the
// runs stay short.
const zef::test::SearchCase kRequiredSearches[] = {
    {"(a|a)*[bc]", "", zefRegExpFormatUtf8, std::string(12, 'a') + "!", "none", "no b or c: nothing to try"},
    {"(a|a)*[bc]", "", zefRegExpFormatUtf8, std::string(12, 'a') + "c", "0+13 11+1",
     "the set's member as the last byte"},
    {"(a|a)*[bc]", "g", zefRegExpFormatUtf8, "b" + std::string(12, 'a'), "-",
     "as the first byte, with nothing after it"},
    {"(a|a)*[bc]", "i", zefRegExpFormatUtf8, std::string(12, 'A') + "C", "0+13 11+1", "under ignore-case"},
    {"(a|a)*[bc]", "", zefRegExpFormatUtf8, std::string(12, 'a') + "C", "none", "but not without it"},
    {"(\\xC3|\\xA9)+[\\xA9]", "", zefRegExpFormatUtf8, "\xC3\xA9\xC3\xA9", "0+4 2+1",
     "in UTF-8 format the set's byte may lie inside a character"},
    {"(\\xC3|\\xA9)+[\\xA9]", "", zefRegExpFormatByte, "\xC3\xA9\xC3\xA9", "0+4 2+1", "and in byte format"},
    {"((?:a|a)*)$\\n?[bc]", "m", zefRegExpFormatUtf8, std::string(10, 'a') + "\nb", "0+12 0+10",
     "multiline: the line feed is matched, the b is the set"},
    {"(a|a)*[bc]", "m", zefRegExpFormatUtf8, std::string(10, 'a') + "\n" + std::string(10, 'a'), "none",
     "a line feed is no member"},
    {"(?s)a(a|.)*[bc]", "", zefRegExpFormatUtf8, "a\na\nb", "0+5 3+1", "dot-all: the dot takes line feeds"},
    {"a(a|.)*[bc]", "", zefRegExpFormatUtf8, "a\na\nb", "none", "without it not"},
    {"(?<=b)(a|a)*x", "", zefRegExpFormatUtf8, "b" + std::string(12, 'a') + "x", "1+13 12+1",
     "a lookbehind's byte lies before the match and is not required"},
    {"(?<=[bc])(a|a)*[ax]", "", zefRegExpFormatUtf8, "b" + std::string(12, 'a'), "1+12 11+1",
     "nor does it stop a match whose own bytes are there"},
    {"(?:a|a)*c|a*b", "", zefRegExpFormatUtf8, std::string(12, 'a') + "b", "0+13",
     "an alternative without its byte is not tried; the other matches"},
    {"(?:a|a)*c|(a|a)*b", "g", zefRegExpFormatUtf8, std::string(3, 'a') + "bac", "2+1 -",
     "both alternatives live (a global search gives the groups only)"},
    {"(?:(\\w+\\s?)+!|[\\w\\s]+)$", "", zefRegExpFormatUtf8, "aaa aaa aaa", "0+11 -",
     "a group alternative without its byte, inside the top level"},
    {"((x)|a)*[bc]", "", zefRegExpFormatUtf8, "aaac", "0+4 2+1 -",
     "in a repeated group: its capture stays unset"},
    {"((x)|a)*[bc]", "", zefRegExpFormatUtf8, "axac", "0+4 2+1 1+1", "but not where the byte is there"},
    {"q(?<=(?:zq|yq))(a|a)*", "", zefRegExpFormatUtf8, "zqaa", "1+3 3+1",
     "a lookbehind's alternatives read before the first start, which the leading literal moved"},
    {"(?i:(?:X|b)+)(a|a)*c", "", zefRegExpFormatUtf8, "xaac", "0+4 2+1", "a flag group's options reach its alternatives"},
};

TEST(RequiredBytes, SearchesAtTheEdges) {
    for (const zef::test::SearchCase& c : kRequiredSearches) {
        for (const size_t pad : {size_t{0}, size_t{300}}) {
            // Padded with bytes no match can take (nor a lookbehind see).
            const std::string subject = std::string(pad, '=') + c.subject;
            const std::string got = zef::test::search(c.pattern, c.options, c.format, subject);
            EXPECT_EQ(got, shifted(c.expected, static_cast<int>(pad)))
                << "/" << c.pattern << "/" << c.options << " behind " << pad << ": " << c.why;
            zef::test::Compiled re(c.pattern, c.options);
            ASSERT_TRUE(re.ok) << c.pattern;
            zefsRegExpSetFormat(c.format, re.state);
            const std::string bare = zef::test::bareScan(re.state, subject, 0);
            // A single search renders every record, as the bare scan does.
            if (std::string(c.options).find('g') == std::string::npos) {
                EXPECT_EQ(got, bare) << "/" << c.pattern << "/ behind " << pad << ": the bare scan";
            }
        }
    }
}

// A matcher that is never asked: a search whose set is absent costs one
// search for the set.
TEST(RequiredBytes, AbsentBytesCallTheMatcherNever) {
    for (const char* pattern : {"(a|a)*[bc]", "(a+)+[bc]", "(?:a|a)*c|(?:a|a)*b", "(x+x+)+[yz]\\d*"}) {
        zef::test::Compiled re(pattern, "");
        ASSERT_TRUE(re.ok) << pattern;
        for (const size_t n : {size_t{40}, size_t{5000}}) {
            const std::string subject(n, pattern[1] == 'x' ? 'x' : 'a');
            const Zef8u* src = zef::test::bytesOf(subject);
            MatchContext c;
            zef::regexp::StartPlan plan;
            zef::regexp::initContext(&c, re.state, src, n >= 256);
            zef::regexp::planStarts(&plan, &c, re.state, src + n, nullptr);
            EXPECT_EQ(plan.lastStart, nullptr) << pattern << " on " << n << " bytes";
            EXPECT_EQ(c.calls, 0u) << pattern;
        }
    }
}

// Random patterns with nested repetition on short subjects, and without on
// long ones, from which a byte the patterns use is taken out now and then:
// the plan's search finds what the bare scan finds.
TEST(RequiredBytes, RandomSearchesGiveTheBareScansMatches) {
    const unsigned seed = 20261226;
    int failures = 0, cut = 0;
    for (const bool nested : {true, false}) {
        Generator gen(seed + (nested ? 1 : 0), nested);
        static const char* kOptions[] = {"", "i", "m", "s"};
        for (int round = 0; round < 3000 && failures < 10; ++round) {
            const std::string pattern = gen.pattern();
            const char* options = kOptions[gen.pick(0, 3)];
            zef::test::Compiled re(pattern, options);
            if (!re.ok) continue;
            zefsRegExpSetFormat(gen.pick(0, 1) ? zefRegExpFormatUtf8 : zefRegExpFormatByte, re.state);
            std::string subject = gen.subject();
            if (nested) {
                subject = subject.substr(0, static_cast<size_t>(gen.pick(0, 24)));
            } else {
                while (subject.size() < 300) subject += gen.subject();
            }
            static const char kTaken[] = {'a', 'b', '-', '1', '\n', 'A'};
            if (gen.pick(0, 1)) {
                const char gone = kTaken[gen.pick(0, 5)];
                std::string kept;
                for (const char ch : subject)
                    if (ch != gone) kept += ch;
                subject = kept;
            }
            zefsRegExpSetMatchLimit(
                nested ? zef::fuzz::maxLimit(static_cast<Zef32s>(subject.size()), 3e5) : 10000, re.state);
            const std::string want = zef::test::bareScan(re.state, subject, 0);
            const Zef8u* src = zef::test::bytesOf(subject);
            MatchContext c;
            zef::regexp::StartPlan plan;
            zef::regexp::initContext(&c, re.state, src, subject.size() >= 256);
            zef::regexp::planStarts(&plan, &c, re.state, src + subject.size(), nullptr);
            if (plan.lastStart == nullptr || plan.dead != 0) ++cut;
            const bool found = plan.lastStart != nullptr && zef::regexp::findFrom(&plan, plan.first) == 0;
            const std::string got = found ? zef::test::renderCaptureArea(re.state) : "none";
            if (got != want) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options
                              << " format " << re.state->format << " on \"" << subject << "\": plan " << got
                              << ", bare scan " << want;
            }
        }
    }
    EXPECT_GT(cut, 100);
}

}  // namespace
