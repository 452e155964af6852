// tests/regexp/scan_filter_test.cpp: what the engine works out per search for
// long subjects only saves work. Random patterns are scanned over random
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

#include "pattern_generator.h"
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
