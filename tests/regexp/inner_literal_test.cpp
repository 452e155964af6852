// tests/regexp/inner_literal_test.cpp: the literal inside a pattern that the
// start plan searches for first (inner_literal.h) never changes a result.
//
// - Which patterns take the step, and with which literal: a table of
//   patterns in and out of the rule.
// - Searches with the step, from every position, single and global, in both
//   formats and under small match limits, find what the bare scan finds, on
//   texts full of near misses: the literal's pieces, the prefix's bytes
//   before it and after it, occurrences at the subject's start and end and
//   overlapping ones, two-byte characters.
// - The guard: where the automaton's walks from each occurrence would read
//   the rest of the subject again and again, the step switches itself off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_generator.h"
#include "regexp/engine.h"
#include "regexp/inner_literal.h"
#include "regexp/object.h"
#include "regexp/start.h"
#include "scan_support.h"
#include "support/regexp_harness.h"

namespace {

using zef::test::bareScan;
using zef::test::bytesOf;
using zef::test::Compiled;
using zef::test::Planned;

// A long subject that holds each literal below once (where the last
// literal is missing, the plan knows at once that nothing matches), and
// the bytes of classes a match must consume (where they are missing, the
// plan knows it too).
std::string filler() { return std::string(300, ' ') + "://@=abc:x@xKx:\xC3\xA9 1-."; }

std::string innerOf(ZefRegExpState* s, const std::string& subject) {
    Planned run(s, subject, subject.size() >= 256);
    if (!run.plan.inner.on) return "";
    return std::string(reinterpret_cast<const char*>(run.plan.inner.bytes),
                       static_cast<size_t>(run.plan.inner.length));
}

TEST(InnerLiteral, WhichPatternsTakeTheStep) {
    const struct {
        const char* pattern;
        const char* options;
        Zef32s format;
        const char* literal;  // "" when the step is not taken
        const char* why;
    } rows[] = {
        {"[a-z][a-z0-9+.-]*://[^\\s\"<>]+", "", zefRegExpFormatByte, "://", "a scheme, then the rare separator"},
        {"[\\w.+-]+@[\\w-]+\\.[\\w.-]+", "", zefRegExpFormatUtf8, "@", "the '.' after it is in the prefix's bytes"},
        {"\\b\\w+=\\d+", "", zefRegExpFormatByte, "=", "a word boundary before the prefix"},
        {"\\d+-\\d+abc", "", zefRegExpFormatByte, "abc", "the longest literal that qualifies"},
        {"[a-z]*:x", "", zefRegExpFormatByte, ":x", "a prefix that may be empty"},
        {"[a-z]{2,3}@x", "", zefRegExpFormatByte, "@x", "a bounded prefix"},
        {"[b-z]+K", "", zefRegExpFormatByte, "K", "K is not in [b-z]"},
        {"[b-z]+K", "i", zefRegExpFormatByte, "", "under i, k is"},
        {"[0-9]+(?i)x:", "", zefRegExpFormatByte, "x:", "folded after (?i), and 0-9 hold neither case"},
        {"[A-Z]+(?i)x:", "", zefRegExpFormatByte, "", "folded, X is in the prefix"},
        {"[^\\s:]+://", "", zefRegExpFormatUtf8, "://", "a negated class: every byte above 127 in the prefix"},
        {"\\d+\xC3\xA9", "", zefRegExpFormatUtf8, "", "a literal that begins above 127 in UTF-8 format"},
        {"\\d+\xC3\xA9", "", zefRegExpFormatByte, "\xC3\xA9", "in byte format it may"},
        {"[a-z]+\xC3\xA9", "", zefRegExpFormatByte, "", "a class may take any byte above 127"},
        {"[a-z]+ing", "", zefRegExpFormatByte, "", "i is in the prefix's bytes"},
        {"[^x]+y", "", zefRegExpFormatByte, "", "y is in the prefix's bytes"},
        {"\\b\\w+ing\\b", "", zefRegExpFormatByte, "", "i is a word byte"},
        {"\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b", "", zefRegExpFormatByte, "", "a group first"},
        {"\"[^\"]*\"", "", zefRegExpFormatByte, "", "the literal that begins every match is the filter's"},
        {"\\b\\w+(?=ing\\b)", "", zefRegExpFormatByte, "", "no literal at the top level"},
        {".+@", "", zefRegExpFormatByte, "", "the dot takes @"},
        {"[a-z]+:x|y", "", zefRegExpFormatByte, "", "a top-level alternation"},
        {"[a-z]+:?x", "", zefRegExpFormatByte, "", "':' may be absent, and x is in the prefix's bytes"},
        {"[a-z]+(?::)?", "", zefRegExpFormatByte, "", "an optional group, no literal"},
        {"(?<=x)[a-z]+:", "", zefRegExpFormatByte, "", "a lookbehind in the prefix"},
        {"([a-z]+):x", "", zefRegExpFormatByte, "", "a group in the prefix"},
        {"\\X+:", "", zefRegExpFormatUtf8, "", "a grapheme in the prefix"},
        {"::[a-z]+", "", zefRegExpFormatByte, "", "a leading literal: the start filter's"},
        {"^[a-z]+:", "m", zefRegExpFormatByte, "", "a leading anchor"},
        {"\\w+\\1:", "", zefRegExpFormatByte, "", "a back reference (an error here, or no step)"},
    };
    for (const auto& row : rows) {
        Compiled re(row.pattern, row.options);
        if (!re.ok) {
            EXPECT_STREQ(row.literal, "") << row.pattern;
            continue;
        }
        zefsRegExpSetFormat(row.format, re.state);
        EXPECT_EQ(innerOf(re.state, filler()), row.literal) << row.pattern << ": " << row.why;
    }
    // Short subjects never pay for the analysis.
    Compiled re("[a-z]+://", "");
    ASSERT_TRUE(re.ok);
    EXPECT_EQ(innerOf(re.state, "abc://"), "");
}

// Compares the plan's search from many positions, and the global search,
// with the bare scan. Returns whether the step was on.
bool compareWithBareScan(const std::string& pattern, const char* options, Zef32s format, Zef32s limit,
                         const std::string& subject) {
    Compiled re(pattern, options);
    if (!re.ok) return false;
    zefsRegExpSetFormat(format, re.state);
    zefsRegExpSetMatchLimit(limit, re.state);
    bool on = false;
    {
        Planned run(re.state, subject, subject.size() >= 256);
        on = run.plan.inner.on;
    }
    for (size_t from = 0; from <= subject.size(); from += 1 + from % 19) {
        if (format == zefRegExpFormatUtf8 && !zef::test::characterStart(subject, from)) continue;
        Planned run(re.state, subject, subject.size() >= 256);
        const Zef8u* p = bytesOf(subject) + from;
        if (run.plan.lastStart == nullptr) {
            EXPECT_EQ("none", bareScan(re.state, subject, from)) << pattern;
            continue;
        }
        const int r = zef::regexp::findFrom(&run.plan, p < run.plan.first ? run.plan.first : p);
        const std::string got = r == 0 ? zef::test::renderCaptureArea(re.state) : "none";
        EXPECT_EQ(got, bareScan(re.state, subject, from))
            << "/" << pattern << "/" << options << " format " << format << " limit " << limit << " from " << from
            << " on \"" << subject << "\"";
        if (got != bareScan(re.state, subject, from)) return on;
    }
    // A global search reports the groups alone where there are any; the
    // bare scan's rendering is of record 0.
    if (re.state->captureCount > 1) return on;
    Compiled global(pattern, (std::string(options) + "g").c_str());
    zefsRegExpSetFormat(format, global.state);
    zefsRegExpSetMatchLimit(limit, global.state);
    EXPECT_EQ(zef::test::globalSearch(global.state, subject), zef::test::bareGlobal(re.state, subject))
        << "/" << pattern << "/g" << options << " format " << format << " limit " << limit << " on \"" << subject
        << "\"";
    return on;
}

// Texts of near misses for the literals of the patterns below.
std::string nearMisses(zef::test::Generator& gen, size_t bytes) {
    static const char* kPieces[] = {
        ":",    "//",  ":/",  "://", ":::/", "::://", "@",   "@@",   "a@b.c", "x.y",  "http", "ab",   "K",  "k",
        "=",    "==1", "12",  "-",   ".",    " ",     "\n",  "\t",   "\"",    "<",    "abc",  "abab", "x:", ":x",
        "X:",   "_",   "é",   "\xC3", "\xA9", "\xFF", "z",   "Zq",   "9-9ab", "é://", "a://b", "-@-", "aBc"};
    const int n = static_cast<int>(sizeof(kPieces) / sizeof(kPieces[0]));
    std::string s;
    while (s.size() < bytes) s += kPieces[gen.pick(0, n - 1)];
    return s;
}

struct InRule {
    const char* pattern;
    const char* options;
};

const InRule kInRule[] = {
    {"[a-z][a-z0-9+.-]*://[^\\s\"<>]+", ""},
    {"[\\w.+-]+@[\\w-]+\\.[\\w.-]+", ""},
    {"\\b\\w+=\\d+", ""},
    {"\\B\\w+=\\d*", ""},
    {"\\d+-\\d+abc", ""},
    {"[a-z]*:x", ""},
    {"[a-z]*:x", "i"},
    {"[a-z]{2,3}@\\w", ""},
    {"[b-z]+K\\w*", ""},
    {"[0-9]+(?i)x:", ""},
    {"[^\\s:]+://\\S*", ""},
    {"[^\\s:]+://\\S*", "s"},
    {".+?://", ""},
    {"[a-z]+\xC3\xA9", ""},
    {"\\w*\\s*@", "m"},
    {"\\w+?@\\w+?", ""},
    {"a*://.*", ""},
    {"x[a-z]*://\\w*", ""},
    {"\\d{1,4}[a-z]*@\\w", ""},
    {"\\b[A-Z]\\w*=\\d", ""},
    {"a*://[^x]*x", ""},
};

TEST(InnerLiteral, SameMatchesAsTheBareScan) {
    zef::test::Generator gen(20261226);
    int on = 0;
    for (const InRule& row : kInRule) {
        for (int round = 0; round < 4; ++round) {
            std::string subject = nearMisses(gen, static_cast<size_t>(gen.pick(256, 700)));
            // Occurrences at the very start and end too.
            if (round == 1) subject = "://@=x:abc" + subject + "ab://@x:=1abc";
            if (round == 2) subject = "a://b@c.d=1" + subject + "://";
            for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8})
                for (const Zef32s limit : {10000, 6, 2})
                    if (compareWithBareScan(row.pattern, row.options, format, limit, subject)) ++on;
            if (HasFailure()) return;
        }
    }
    // Most rows take the step (a literal above 127 in UTF-8 format does not).
    EXPECT_GT(on, 150);
}

// Random prefixes of simple items before a literal, and anything after it.
TEST(InnerLiteral, RandomPrefixesAgreeWithTheBareScan) {
    zef::test::Generator gen(7);
    static const char* kItems[] = {"[a-z]", "\\w", "\\d", "[^:@]", ".", "x", "\\s", "[\\w.-]", "\xC3\xA9",
                                   "\\S", "[^a]", "[A-Z]", "\\b", "\\B", "k", "[=:]", "\\W", "ab"};
    static const char* kRepeats[] = {"", "", "+", "*", "?", "{1,3}", "{2}", "+?", "*?", "{0,2}"};
    static const char* kLiterals[] = {":", "://", "@", "=", "ab", "K", "x:", "\xC3\xA9", "-@"};
    static const char* kTails[] = {"", "\\w+", "[^\\s]*", "\\d", "(?=a)", "(\\w)\\1", "$", "\\b", ".*?x", "|b"};
    static const char* kOptions[] = {"", "i", "m", "s"};
    int on = 0;
    for (int round = 0; round < 400; ++round) {
        std::string pattern;
        for (int k = gen.pick(1, 3); k > 0; --k) pattern += std::string(kItems[gen.pick(0, 17)]) + kRepeats[gen.pick(0, 9)];
        pattern += kLiterals[gen.pick(0, 8)];
        pattern += kTails[gen.pick(0, 9)];
        const std::string subject = nearMisses(gen, static_cast<size_t>(gen.pick(256, 400)));
        const Zef32s format = gen.pick(0, 1) ? zefRegExpFormatUtf8 : zefRegExpFormatByte;
        const Zef32s limits[] = {10000, 8, 3};
        if (compareWithBareScan(pattern, kOptions[gen.pick(0, 3)], format, limits[gen.pick(0, 2)], subject)) ++on;
        if (HasFailure()) return;
    }
    EXPECT_GT(on, 100);
}

// Each occurrence of "://" starts a walk that reads to the end of the
// subject and finds no match there: the step switches itself off instead of reading the
// subject once per occurrence.
TEST(InnerLiteral, WalksThatReadFarSwitchTheStepOff) {
    for (const char* pattern : {"[a-z]*://[^x]*x\\d", "[a-z]*://[^\\n]*\\d{9}"}) {
        Compiled re(pattern, "");
        ASSERT_TRUE(re.ok);
        std::string subject;
        for (int k = 0; k < 3000; ++k) subject += "://";
        // A digit at the end, where it helps no match: without one the plan
        // would know that nothing matches before any walk.
        subject += "x\n1";
        Planned run(re.state, subject, subject.size() >= 256);
        ASSERT_TRUE(run.plan.inner.on) << pattern;
        ASSERT_NE(run.plan.automaton, nullptr) << pattern;
        const int r = zef::regexp::findFrom(&run.plan, run.plan.first);
        EXPECT_EQ(r == 0 ? zef::test::renderCaptureArea(re.state) : "none", bareScan(re.state, subject, 0));
        EXPECT_FALSE(run.plan.inner.on) << pattern;
        EXPECT_LE(run.plan.inner.walked, run.plan.inner.walkLimit + 2 * subject.size()) << pattern;
    }
}

// Where the literal is everywhere, a step per occurrence costs more than
// the walk over every byte: the step gives way after a few dozen.
TEST(InnerLiteral, FrequentLiteralsSwitchTheStepOff) {
    Compiled re("[a-z]+=\\d+", "g");
    ASSERT_TRUE(re.ok);
    std::string subject;
    for (int k = 0; k < 400; ++k) subject += "ab=1 ";
    Planned run(re.state, subject, subject.size() >= 256);
    ASSERT_TRUE(run.plan.inner.on);
    const Zef8u* p = run.plan.first;
    int matches = 0;
    while (zef::regexp::findFrom(&run.plan, p) == 0) {
        ++matches;
        p = bytesOf(subject) + re.state->captureArea[0].offset + re.state->captureArea[0].length;
    }
    EXPECT_EQ(matches, 400);
    EXPECT_FALSE(run.plan.inner.on);
}

}  // namespace
