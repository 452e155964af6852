// tests/regexp/automaton_test.cpp: the automaton under the search (nfa.h,
// dfa.h, start.h) never changes a result.
//
// - Widening: wherever the engine matches from a position, the automaton
//   admits a match from there (forwards) and a start at or before it
//   (backwards from that match's end), for random patterns of every
//   construct.
// - The start walk finds what the bare scan finds, from every position.
// - Work: patterns whose backtracking blows up, on subjects they do not
//   match, call the matcher not at all; the search answers at once.
// - The automaton's memory: what the free group records held before, and
//   too little room for it, change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/match_work.h"
#include "pattern_generator.h"
#include "scan_support.h"
#include "regexp/dfa.h"
#include "regexp/engine.h"
#include "regexp/nfa.h"
#include "regexp/object.h"
#include "regexp/start.h"
#include "support/regexp_harness.h"

namespace {

using zef::regexp::MatchContext;
using zef::regexp::StartPlan;
using zef::test::bareScan;
using zef::test::bytesOf;
using zef::test::characterStart;
using zef::test::Compiled;
using zef::test::Planned;

// The bare scan is the oracle, and on nested repetition it is exponential:
// subjects stay short and the match limit stays where the paths are few
// (fuzz/match_work.h).
constexpr double kMaxPaths = 3e5;

std::string shortSubject(zef::test::Generator& gen) {
    std::string s = gen.subject();
    return s.substr(0, static_cast<size_t>(gen.pick(0, 24)));
}

Zef32s limitFor(const std::string& subject) {
    return zef::fuzz::maxLimit(static_cast<Zef32s>(subject.size()), kMaxPaths);
}

// The start plan's walk from p, with the automaton whatever the plan chose.
// Returns "" when the automaton could not be built.
std::string plannedScan(ZefRegExpState* s, const std::string& subject, size_t from) {
    Planned run(s, subject);
    StartPlan& plan = run.plan;
    if (plan.lastStart != nullptr && !zef::regexp::buildAutomaton(&plan)) return "";
    const Zef8u* p = bytesOf(subject) + from;
    if (p < plan.first) p = plan.first;
    if (zef::regexp::findFrom(&plan, p) != 0) return "none";
    return zef::test::renderCaptureArea(s);
}

TEST(Automaton, AdmitsEveryMatchOfTheEngine) {
    const unsigned seed = 20261226;
    zef::test::Generator gen(seed, true);
    static const char* kOptions[] = {"", "i", "m", "s", "mi"};
    int failures = 0, built = 0;
    for (int round = 0; round < 3000 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 4)];
        Compiled re(pattern, options);
        if (!re.ok) continue;
        ZefRegExpState* s = re.state;
        const std::string subject = shortSubject(gen);
        const Zef8u* src = bytesOf(subject);
        const Zef8u* end = src + subject.size();
        Planned run(s, subject);
        MatchContext& c = run.c;
        StartPlan& plan = run.plan;
        if (!zef::regexp::buildAutomaton(&plan) || !zef::regexp::buildReversed(&plan)) continue;
        ++built;
        for (size_t p = 0; p <= subject.size(); ++p) {
            c.budget = limitFor(subject);
            if (zef::regexp::scan(src + p, src + p, end, &c, zef::regexp::zefScanStartOnly, 0) != 0) continue;
            const Zef8u* matchEnd = src + s->captureArea[0].offset + s->captureArea[0].length;
            const Zef8u* e = nullptr;
            const Zef8u* q = nullptr;
            const auto forward = zef::regexp::dfaForward(&plan.automaton->ahead, src, src + p, src + p, end, &e);
            // Backwards from where the forward walk ended, as the start walk
            // goes (a trailing lookahead's text lies past the engine's end).
            const auto back = forward == zef::regexp::kDfaFound
                                  ? zef::regexp::dfaReverse(&plan.automaton->back, src, src, e, end, &q)
                                  : zef::regexp::kDfaNone;
            if (forward == zef::regexp::kDfaGaveUp || back == zef::regexp::kDfaGaveUp) continue;
            if (forward != zef::regexp::kDfaFound || back != zef::regexp::kDfaFound || q > src + p) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options
                              << " on \"" << subject << "\": the engine matches at " << p << " up to "
                              << (matchEnd - src) << ", forwards " << forward << ", backwards " << back;
                break;
            }
        }
    }
    EXPECT_GT(built, 1000);  // the room suffices for ordinary patterns
}

TEST(Automaton, StartWalkFindsWhatTheBareScanFinds) {
    const unsigned seed = 20261227;
    zef::test::Generator gen(seed, true);
    static const char* kOptions[] = {"", "i", "m", "s"};
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 3)];
        Compiled re(pattern, options);
        if (!re.ok) continue;
        const std::string subject = shortSubject(gen);
        const int limits[] = {limitFor(subject), 6, 2, 0};
        zefsRegExpSetMatchLimit(limits[gen.pick(0, 3)], re.state);
        const Zef32s format = gen.pick(0, 1) ? zefRegExpFormatUtf8 : zefRegExpFormatByte;
        zefsRegExpSetFormat(format, re.state);
        for (size_t from = 0; from <= subject.size(); ++from) {
            if (format == zefRegExpFormatUtf8 && !characterStart(subject, from)) continue;
            const std::string got = plannedScan(re.state, subject, from);
            if (got.empty()) break;
            const std::string want = bareScan(re.state, subject, from);
            if (want != got) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options
                              << " format " << format << " limit " << re.state->matchLimit << " on \"" << subject
                              << "\" from " << from << ": bare scan " << want << ", start walk " << got;
                break;
            }
        }
    }
}

// The matcher tried where a forward walk began runs with a cap on its
// calls: for every cap, it answers as the attempt without one or gives up,
// and once it gave up the next attempt answers as in a fresh search (the
// budget is back, the failure memo holds nothing the cap caused).
TEST(Automaton, CappedAttemptIsTheAttemptOrNothing) {
    const unsigned seed = 20261229;
    zef::test::Generator gen(seed, true);
    static const char* kOptions[] = {"", "i", "m", "s"};
    const Zef32u kCaps[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 400, 5000};
    int failures = 0, gaveUp = 0, answered = 0;
    for (int round = 0; round < 1500 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 3)];
        Compiled re(pattern, options);
        if (!re.ok) continue;
        const std::string subject = shortSubject(gen);
        const int limits[] = {limitFor(subject), 6, 2, 0};
        zefsRegExpSetMatchLimit(limits[gen.pick(0, 3)], re.state);
        const Zef8u* src = bytesOf(subject);
        const Zef8u* end = src + subject.size();
        const bool memo = gen.pick(0, 1) == 1;
        for (size_t p = 0; p <= subject.size() && failures < 10; ++p) {
            MatchContext plain;
            zef::regexp::initContext(&plain, re.state, src);
            const auto attempt = zef::regexp::attemptFor(&plain, 0, -1);
            const std::string want = zef::regexp::matchAtStart(src + p, end, &plain, attempt) == 0
                                         ? zef::test::renderCaptureArea(re.state)
                                         : "none";
            for (const Zef32u cap : kCaps) {
                MatchContext c;
                zef::regexp::initContext(&c, re.state, src);
                if (memo) {
                    zef::regexp::prepareMemo(&c, static_cast<Zef32s>(subject.size()));
                    zef::regexp::memoSwitchOn(&c.memo);
                }
                const Zef32s budget = c.budget;
                const int r = zef::regexp::matchAtStartCapped(src + p, end, &c, attempt, cap);
                std::string got;
                if (r == zef::regexp::kAttemptGaveUp) {
                    ++gaveUp;
                    EXPECT_EQ(c.budget, budget);
                    got = zef::regexp::matchAtStart(src + p, end, &c, attempt) == 0
                              ? zef::test::renderCaptureArea(re.state)
                              : "none";
                } else {
                    ++answered;
                    got = r == 0 ? zef::test::renderCaptureArea(re.state) : "none";
                }
                if (got != want) {
                    ++failures;
                    ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options
                                  << " limit " << re.state->matchLimit << (memo ? " memo" : "") << " on \""
                                  << subject << "\" at " << p << " cap " << cap << (r == 2 ? " (gave up)" : "")
                                  << ": " << got << ", without a cap " << want;
                    break;
                }
            }
        }
    }
    EXPECT_GT(gaveUp, 1000);
    EXPECT_GT(answered, 1000);
}

// Patterns whose backtracking is exponential on a subject they do not match.
struct HopelessCase {
    const char* pattern;
    const char* options;
    std::string subject;
};

// None ends with a literal, which would let the search stop before the
// engine: the automaton is what answers.
const HopelessCase kHopeless[] = {
    {"(a|a)*[bc]", "", std::string(28, 'a') + "!"},
    {"^(\\w+\\s?)+$", "", std::string(28, 'a') + "!"},
    {"(a+)+[bc]", "", std::string(40, 'a')},
    {"(?:a*)*\\d", "", std::string(40, 'a')},
    {"(\\w|\\w\\w)*[xy]", "i", std::string(40, 'w') + "."},
    {"(x+x+)+[yz]", "", std::string(40, 'x')},
    {"(a|aa)+$", "m", std::string(40, 'a') + "b"},
    {"^(a+|b+)*[cd]", "g", std::string(20, 'a') + std::string(20, 'b') + "-c"},
    // The bytes the match must consume are there, but not where they help.
    {"(a|a)*[bc]\\d", "", "b!" + std::string(28, 'a') + "!"},
    {"(x+x+)+[yz]", "", "y" + std::string(40, 'x')},
};

TEST(Automaton, HopelessPatternsCallTheMatcherNever) {
    for (const HopelessCase& h : kHopeless) {
        Compiled re(h.pattern, h.options);
        ASSERT_TRUE(re.ok) << h.pattern;
        for (const int repeat : {1, 100}) {
            std::string subject;
            for (int k = 0; k < repeat; ++k) subject += h.subject + " ";
            const Zef8u* src = bytesOf(subject);
            Planned run(re.state, subject);
            EXPECT_EQ(zef::regexp::findFrom(&run.plan, run.plan.first), 1) << h.pattern;
            // Where the subject lacks every byte of a set the match must
            // consume, the plan knows before any automaton; a short subject
            // may be answered by the matcher's first few calls.
            if (subject.size() >= 256) {
                EXPECT_TRUE(run.plan.automaton != nullptr || run.plan.lastStart == nullptr) << h.pattern;
            }
            // A short subject tries the matcher first, with a few calls a
            // byte, and the automaton's walk tries it where a match could
            // begin, with as many: a few calls a byte in all, before the
            // automaton rules every start out.
            const Zef32u most = subject.size() < 256 ? 4 * static_cast<Zef32u>(subject.size()) + 64 : 0;
            EXPECT_LE(run.c.calls, most) << h.pattern << " on " << subject.size() << " bytes";
            // And through the public entry, which would not return for years
            // without the automaton.
            ZefRegExpMatch m[4];
            Zef32s count = 4;
            EXPECT_EQ(zefsRegExpFind_8u(src, static_cast<Zef32s>(subject.size()), re.state, m, &count), zefStatusOk);
            EXPECT_EQ(count, 0) << h.pattern;
        }
    }
}

// A short subject of a pattern that could blow up tries the matcher before
// the automaton, with a call a byte and a few for the whole search: most
// such searches end there. Where the calls run out the automaton takes
// over from the start that was cut short, and the object remembers it:
// its next short searches build the automaton at once, until now and then
// one tries the matcher again.
TEST(Automaton, ShortSubjectsTryTheMatcherFirst) {
    struct TryCase {
        const char* pattern;
        const char* options;
        std::string subject;
        bool ranOut;
    };
    const TryCase kTries[] = {
        {"(x+x+)+y", "", std::string(99, 'x') + "y", false},
        {"(x+x+)+y", "g", "xxy-xxxy" + std::string(40, 'x') + "y", false},
        {"(a|a)*[bc]", "", std::string(10, 'a') + "c", false},
        {"^(a+|b+)*[cd]", "m", "ab\nabab" + std::string(30, 'b') + "c", false},
        // The bare scan, the oracle, is exponential on these: short runs.
        {"(\\w+\\s?)+$", "", std::string(14, 'w') + " w!", true},
        {"(a|aa)+$", "", std::string(20, 'a') + "b", true},
        // Without a ! the group's first alternative is passed over.
        {"(?:(\\w+\\s?)+!|[\\w\\s]+)$", "", "aaa aaa aaa", false},
        {"(?:(\\w+\\s?)+!|[\\w\\s]+)$", "", "!aaa aaa aaa", true},
    };
    for (const TryCase& t : kTries) {
        Compiled re(t.pattern, t.options);
        ASSERT_TRUE(re.ok) << t.pattern;
        const std::string want = bareScan(re.state, t.subject, 0);
        std::vector<int> tried;
        for (int search = 0; search < 12; ++search) {
            Planned run(re.state, t.subject);
            const bool took = run.plan.shortTry;
            const int r = zef::regexp::findFrom(&run.plan, run.plan.first);
            EXPECT_EQ(r == 0 ? zef::test::renderCaptureArea(re.state) : "none", want) << t.pattern << " search " << search;
            tried.push_back(took ? 1 : 0);
            if (search == 0) {
                // Within two calls a byte and a few, or the automaton.
                EXPECT_TRUE(took) << t.pattern;
                if (!t.ranOut) {
                    EXPECT_LE(run.c.calls, t.subject.size() + 16) << t.pattern;
                }
                EXPECT_EQ(run.plan.automaton != nullptr, t.ranOut) << t.pattern;
            }
        }
        int tries = 0;
        for (const int k : tried) tries += k;
        // Searches that keep running out try the matcher less and less
        // often (of twelve, the 1st and the 9th; then 32 searches later);
        // the others every time.
        if (t.ranOut) {
            EXPECT_EQ(tried[0] + tried[8], 2) << t.pattern;
            EXPECT_EQ(tries, 2) << t.pattern;
        } else {
            EXPECT_EQ(tries, 12) << t.pattern;
        }
    }
}

// A lookahead that ends the pattern is read by the automaton as text that
// must follow: on a long text the matcher runs at few more places than there
// are matches, and finds what the bare scan finds.
TEST(Automaton, TrailingLookaheadNarrowsTheStarts) {
    std::string text;
    const char* kWords[] = {"singer ", "bringing. ", "kingly ", "a ", "ingot\n"};
    zef::test::Generator gen(3);
    while (text.size() < 4000) text += kWords[gen.pick(0, 4)];
    for (const char* pattern : {"\\b\\w+(?=ing\\b)", "[a-z](?=in)|\\d(?=x)"}) {
        Compiled re(pattern, "");
        ASSERT_TRUE(re.ok);
        Planned run(re.state, text);
        ASSERT_NE(run.plan.automaton, nullptr) << pattern;
        size_t from = 0;
        int matches = 0;
        while (from <= text.size()) {
            const Zef8u* p = bytesOf(text) + from;
            const int r = zef::regexp::findFrom(&run.plan, p < run.plan.first ? run.plan.first : p);
            const std::string got = r == 0 ? zef::test::renderCaptureArea(re.state) : "none";
            ASSERT_EQ(got, bareScan(re.state, text, from)) << pattern << " from " << from;
            if (r != 0) break;
            ++matches;
            from = static_cast<size_t>(re.state->captureArea[0].offset + re.state->captureArea[0].length) + 1;
        }
        EXPECT_GT(matches, 20) << pattern;
        EXPECT_LE(run.plan.attempts, 2 * matches + 2) << pattern;
    }
}

// Where such a pattern does match, the matcher runs only from the start the
// automaton proves leftmost, and the result is the engine's.
TEST(Automaton, MatchingPatternsThatCouldBlowUp) {
    const zef::test::SearchCase cases[] = {
        {"(a|a)*[bc]", "", zefRegExpFormatUtf8, std::string(28, 'a') + "!aab", "29+3 30+1", "after the hopeless run"},
        {"^(\\w+\\s?)+$", "m", zefRegExpFormatUtf8, std::string(28, 'a') + "!\nab cd", "30+5 33+2",
         "the next line matches; the group reports its last iteration"},
        {"(a+)+b", "g", zefRegExpFormatUtf8, std::string(30, 'a') + "-aab-ab", "31+2 35+1",
         "global, groups only: each match from its leftmost start"},
        {"(x+x+)+y", "", zefRegExpFormatByte, std::string(30, 'x') + "\xC3\xA9xxy", "32+3 32+2",
         "byte format"},
        {"(?:\\w+\\s?)+\\.", "", zefRegExpFormatUtf8, "ab cd" + std::string(30, ' ') + "ef.", "35+3", "words then a dot"},
    };
    zef::test::runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Which patterns get the automaton at every length (exponential risk) and
// which only on long subjects.
TEST(Automaton, BacktrackRiskOfPatterns) {
    using zef::regexp::BacktrackRisk;
    const struct {
        const char* pattern;
        BacktrackRisk risk;
        const char* why;
    } rows[] = {
        {"abc", zef::regexp::kRiskLinear, "no repetition"},
        {"\\w+ing", zef::regexp::kRiskLinear, "one repetition"},
        {"(abc)+", zef::regexp::kRiskLinear, "a repeated group of plain items"},
        {"a?b?", zef::regexp::kRiskLinear, "optional items repeat at most once"},
        {"\\w+@\\w+", zef::regexp::kRiskPolynomial, "two repetitions"},
        {"(a|b)*c", zef::regexp::kRiskExponential, "alternatives under a repeat"},
        {"(a+)+", zef::regexp::kRiskExponential, "a repeat under a repeat"},
        {"(?:(?:ab)?c)*", zef::regexp::kRiskExponential, "a group under a repeat"},
        {"(?:(a)\\1)*", zef::regexp::kRiskExponential, "a back reference under a repeat"},
        {"(?:\\d{1,3}\\.){3}", zef::regexp::kRiskPolynomial, "a group repeated only a few times"},
        {"(?:\\d+\\.){8,}", zef::regexp::kRiskExponential, "but eight times is many"},
    };
    for (const auto& row : rows) {
        Compiled re(row.pattern, "");
        ASSERT_TRUE(re.ok) << row.pattern;
        const std::string subject = "x";
        Planned run(re.state, subject);
        EXPECT_EQ(zef::regexp::backtrackRisk(&run.c), row.risk) << row.pattern << ": " << row.why;
    }
}

// The free group records may hold anything before a search; the automaton
// is built afresh and never reads them.
TEST(Automaton, DirtyRecordsChangeNothing) {
    const char* patterns[] = {"(a|b)*c", "(\\w+\\s)+x", "(?:a+)+$", "(ab|a)*?b"};
    const std::string subject = "aabababab abab c x" + std::string(300, 'a') + "bc";
    for (const char* pattern : patterns) {
        Compiled re(pattern, "g");
        ASSERT_TRUE(re.ok);
        std::vector<ZefRegExpMatch> clean(64), dirty(64);
        Zef32s cleanCount = 64, dirtyCount = 64;
        const Zef32s len = static_cast<Zef32s>(subject.size());
        ASSERT_EQ(zefsRegExpFind_8u(bytesOf(subject), len, re.state, clean.data(), &cleanCount), zefStatusOk);
        for (const int fill : {0x00, 0xFF, 0x5A}) {
            std::memset(re.state->groupArea, fill, sizeof(re.state->groupArea));
            dirtyCount = 64;
            ASSERT_EQ(zefsRegExpFind_8u(bytesOf(subject), len, re.state, dirty.data(), &dirtyCount), zefStatusOk);
            ASSERT_EQ(dirtyCount, cleanCount) << pattern;
            for (Zef32s k = 0; k < cleanCount; ++k) {
                EXPECT_EQ(dirty[k].start, clean[k].start) << pattern;
                EXPECT_EQ(dirty[k].length, clean[k].length) << pattern;
            }
        }
    }
}

// The forward automaton is kept for the next search of the same object; a
// pattern compiled again into the same memory, or a copy of the object,
// must not find the one kept before, or must find it whole.
TEST(Automaton, KeptAutomatonFollowsThePattern) {
    const std::string subject = "xaab ab abb " + std::string(40, 'a') + "!";
    const Zef8u* src = bytesOf(subject);
    const Zef32s len = static_cast<Zef32s>(subject.size());
    std::vector<unsigned char> memory(1 << 16, 0);
    auto* s = reinterpret_cast<ZefRegExpState*>(memory.data());
    auto find = [&](ZefRegExpState* state) {
        ZefRegExpMatch m[8];
        Zef32s count = 8;
        EXPECT_EQ(zefsRegExpFind_8u(src, len, state, m, &count), zefStatusOk);
        return count == 0 ? std::string("none") : zef::test::render(src, m, count, zefStatusOk);
    };
    Zef32s offset = 0;
    // Same length, same group identifiers, different bytes.
    const char* patterns[] = {"(a|a)*[bc]", "(b|a)*[bc]", "(a|b)*[!c]", "(a|a)*[bc]"};
    std::string expected;
    for (const char* pattern : patterns) {
        ASSERT_EQ(zefsRegExpInit(pattern, "", s, &offset), zefStatusOk);
        expected = bareScan(s, subject, 0);
        for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(find(s), expected) << pattern;
    }
    std::vector<unsigned char> copy(memory.begin() + 4, memory.end());
    copy.insert(copy.begin(), 4, 0);
    std::memcpy(copy.data() + 4, memory.data(), memory.size() - 4);
    EXPECT_EQ(find(reinterpret_cast<ZefRegExpState*>(copy.data() + 4)), expected) << "a copy four bytes on";
}

// A pattern with groups up to identifier 990 leaves too little room: the
// search runs without the automaton and still finds its match.
TEST(Automaton, TooLittleRoomSearchesWithout) {
    // Groups the compiler keeps: captures.
    std::string kept = "(a|a)*b";
    for (int k = 0; k < 990; ++k) kept += "(x?)";
    Compiled re(kept, "");
    ASSERT_TRUE(re.ok);
    const std::string subject = "aaab";
    Planned run(re.state, subject);
    EXPECT_FALSE(zef::regexp::buildAutomaton(&run.plan));
    EXPECT_EQ(zef::regexp::findFrom(&run.plan, run.plan.first), 0);
    EXPECT_EQ(re.state->captureArea[0].offset, 0);
    EXPECT_EQ(re.state->captureArea[0].length, 4);
}

}  // namespace

// An option change inside a repeated group holds in the group's next
// iteration: the automaton must admit what the engine matches there.
TEST(Automaton, OptionsCarryIntoTheNextIteration) {
    const char* const cases[][2] = {
        {"(?:a(?i)b)+c", "abABaBc"},
        {"(a(?s).)+x", "a\nab\na\nx"},
        {"(?:x|(?i)y)+z", "xYyXz"},
        {"(?:(?m)a$\\n?)+b", "a\na\nb"},
    };
    for (const auto& c : cases) {
        Compiled re(c[0], "");
        ASSERT_TRUE(re.ok) << c[0];
        const std::string subject = c[1];
        const std::string got = plannedScan(re.state, subject, 0);
        if (got.empty()) continue;  // no room for the automaton
        EXPECT_EQ(got, bareScan(re.state, subject, 0)) << c[0];
        EXPECT_NE(got, "none") << c[0];
    }
}
