// tests/regexp/bounds_test.cpp: match bounds from the automaton alone
// (bounds.h) are the engine's.
//
// - Which builds are exact: a table of patterns, each kept out by one
//   widening, and the patterns that stay exact.
// - Random patterns of the regular subset over long subjects, both formats,
//   options i, m, s, budgets from tiny to the default: the bounds (and the
//   groups, from the matcher at the found start) equal what the bare scan
//   finds, from many start positions.
// - Global searches through the public entry equal match after match of the
//   bare scan.
// - Work: a search answered by the bounds calls the matcher not at all, or
//   once per match when the pattern has groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pattern_generator.h"
#include "scan_support.h"
#include "regexp/bounds.h"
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


// Whether the forward automaton with the pattern's priorities is exact.
bool exactBuild(const char* pattern, const char* options) {
    Compiled re(pattern, options);
    EXPECT_TRUE(re.ok) << pattern;
    if (!re.ok) return false;
    const std::string subject = "x";
    MatchContext c;
    zef::regexp::initContext(&c, re.state, bytesOf(subject));
    std::vector<Zef8u> room(16384);
    zef::regexp::Nfa nfa;
    zef::regexp::NfaItemMemo memo{};
    const Zef32s used =
        zef::regexp::buildNfa(&c, false, false, 256, room.data(), static_cast<Zef32s>(room.size()), &nfa, &memo);
    EXPECT_GT(used, 0) << pattern;
    return used > 0 && nfa.exact;
}

struct ExactCase {
    const char* pattern;
    const char* options;
    bool exact;
    const char* why;
};

const ExactCase kExactCases[] = {
    {"[a-z]+ing", "", true, "ASCII items only"},
    {"\\b\\w+ing\\b", "", true, "\\w takes no character above 127, \\b is a neighbour test"},
    {"[\\w.+-]+@[\\w-]+\\.[\\w.-]+", "", true, "ASCII classes"},
    {"[a-z][a-z0-9+.-]*://[^\\s\"<>]+", "", true, "a greedy run of every wide character ends the pattern"},
    {"\"[^\"]*\"", "", true, "a run of every wide character before an ASCII literal"},
    {"\"[^\"]*?\"", "", true, "lazy, before an ASCII literal"},
    {"^.*$", "m", true, "`$` under multiline holds before a line feed or the end only"},
    {"x.*\\bq", "", true, "`\\b` holds only next to an ASCII byte"},
    {"a|b[^x]+c|d", "", true, "alternatives"},
    {"^.*$", "", false, "`$` without multiline: only before the final line feed"},
    {"a\\Z", "", false, "`\\Z` likewise"},
    {"a.b", "", false, "one `.` takes a whole character"},
    {"[^\"]{2,}\"", "", false, "at least two characters, not two bytes"},
    {"a[^\"]*?", "", false, "a lazy run at the end stops inside a character"},
    {"[^\"]*\\B", "", false, "`\\B` holds inside a character"},
    {"[^\"]*[^a]", "", false, "the next item may begin inside a character"},
    {"\\p{L}+x", "", false, "a category judges the code point"},
    {"[a-z]+x", "i", false, "case folding takes the Kelvin sign for k"},
    {"\\w+(?=ing)", "", false, "a lookaround"},
    {"(\\w+) \\1", "", false, "a back reference"},
    {"(?>a+)b", "", false, "an atomic group"},
    {"x{300}", "", false, "a counted repeat above the copies kept"},
    {"\\X", "", false, "a grapheme"},
};

TEST(Bounds, WhichBuildsAreExact) {
    for (const ExactCase& e : kExactCases)
        EXPECT_EQ(exactBuild(e.pattern, e.options), e.exact) << "/" << e.pattern << "/" << e.options << ": " << e.why;
}

// The start plan's walk from `from` with the bounds wherever they are
// exact, whatever the subject's length. *used tells whether they were.
std::string boundsScan(ZefRegExpState* s, const std::string& subject, size_t from, bool* used,
                       Zef32u* calls = nullptr) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    MatchContext c;
    StartPlan plan;
    zef::regexp::initContext(&c, s, src);
    zef::regexp::planStarts(&plan, &c, s, end, nullptr);
    *used = false;
    if (plan.lastStart != nullptr && zef::regexp::buildAutomaton(&plan, true)) {
        plan.bounds = plan.automaton->forward.exact && plan.mode == zef::regexp::zefScanAnywhere &&
                      zef::regexp::boundsMayBeExact(&plan, plan.first, end);
        plan.startWalk = true;
        *used = plan.bounds;
    }
    const Zef8u* p = src + from;
    if (p < plan.first) p = plan.first;
    const int r = zef::regexp::findFrom(&plan, p);
    if (calls) *calls = c.calls;
    if (r != 0) return "none";
    return zef::test::renderCaptureArea(s);
}

std::string longSubject(zef::test::Generator& gen, size_t atLeast) {
    std::string s;
    while (s.size() < atLeast) s += gen.subject();
    return s;
}

TEST(Bounds, RandomPatternsGiveTheBareScansMatches) {
    const unsigned seed = 20261226;
    zef::test::Generator gen(seed);
    static const char* kOptions[] = {"", "i", "m", "s", "im", "ms"};
    int failures = 0, used = 0;
    for (int round = 0; round < 1500 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const char* options = kOptions[gen.pick(0, 5)];
        Compiled re(pattern, options);
        if (!re.ok) continue;
        const std::string subject = longSubject(gen, static_cast<size_t>(gen.pick(1, 400)));
        // Budgets that cut paths short must keep the bounds out.
        const int limits[] = {10000, 10000, 40, 6, 1};
        zefsRegExpSetMatchLimit(limits[gen.pick(0, 4)], re.state);
        const Zef32s format = gen.pick(0, 1) ? zefRegExpFormatUtf8 : zefRegExpFormatByte;
        zefsRegExpSetFormat(format, re.state);
        bool usedHere = false;
        for (int k = 0; k < 8; ++k) {
            const size_t from = k == 0 ? 0 : static_cast<size_t>(gen.pick(0, static_cast<int>(subject.size())));
            if (format == zefRegExpFormatUtf8 && !characterStart(subject, from)) continue;
            bool bounded = false;
            const std::string got = boundsScan(re.state, subject, from, &bounded);
            usedHere = usedHere || bounded;
            const std::string want = bareScan(re.state, subject, from);
            if (want != got) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/" << options
                              << " format " << format << " limit " << re.state->matchLimit << " from " << from
                              << (bounded ? " (bounds)" : "") << " on \"" << subject << "\": bare scan " << want
                              << ", plan " << got;
                break;
            }
        }
        used += usedHere ? 1 : 0;
    }
    EXPECT_GT(used, 90);  // the comparison reaches the bounds often
}

// Every match of a global search through the public entry, rendered.
std::string globalSearch(ZefRegExpState* s, const std::string& subject) {
    std::vector<ZefRegExpMatch> m(4096);
    Zef32s count = static_cast<Zef32s>(m.size());
    const ZefStatus st = zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), s, m.data(), &count);
    return zef::test::render(bytesOf(subject), m.data(), count, st);
}

// The same from the bare scan, for patterns that cannot match empty: each
// match from the end of the last one, the groups only when there are groups.
std::string bareGlobal(ZefRegExpState* s, const std::string& subject) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    std::vector<ZefRegExpMatch> all;
    const Zef8u* p = src;
    for (;;) {
        MatchContext c;
        zef::regexp::initContext(&c, s, src);
        if (zef::regexp::scan(p, end, end, &c, zef::regexp::zefScanAnywhere, 0) != 0) break;
        for (Zef32s k = s->captureCount > 1 ? 1 : 0; k < s->captureCount; ++k) {
            const auto r = c.captures[k];
            all.push_back(r.length < 0 ? ZefRegExpMatch{nullptr, -1} : ZefRegExpMatch{src + r.offset, r.length});
        }
        p = src + c.captures[0].offset + c.captures[0].length;
    }
    return zef::test::render(src, all.data(), static_cast<Zef32s>(all.size()), zefStatusOk);
}

TEST(Bounds, GlobalSearchesGiveTheBareScansMatches) {
    static const char* kPatterns[][2] = {
        {"[a-z]+ing", "g"},
        {"\\b\\w+ing\\b", "g"},
        {"([a-z]+)(ing)\\b", "g"},
        {"[\\w.+-]+@[\\w-]+\\.[\\w.-]+", "g"},
        {"[a-z][a-z0-9+.-]*://[^\\s\"<>]+", "g"},
        {"[A-Z]\\w*|\\d+", "gi"},
        {"\\w+?n", "g"},
        {"(?:ab|a)c|x+", "g"},
    };
    std::string text;
    const char* kWords[] = {"sing ", "bringing ", "a@b.cd ", "http://x.y/z\xC3\xA9 ", "Ring\n", "abc ", "ac, ",
                            "xx ", "12 ", "\xC3\xA9ting ", "kingly ", "x.y@z-w.org\n"};
    zef::test::Generator gen(7);
    while (text.size() < 3000) text += kWords[gen.pick(0, 11)];
    for (const auto& pc : kPatterns) {
        Compiled re(pc[0], pc[1]);
        ASSERT_TRUE(re.ok) << pc[0];
        for (const Zef32s format : {zefRegExpFormatByte, zefRegExpFormatUtf8}) {
            zefsRegExpSetFormat(format, re.state);
            EXPECT_EQ(globalSearch(re.state, text), bareGlobal(re.state, text)) << pc[0] << " format " << format;
        }
    }
}

TEST(Bounds, WhatTheRecordsHeldChangesNothing) {
    // The automaton kept in the free group records is checked before use: a
    // copy of the object, and records overwritten with other bytes (or with
    // an automaton of the other kind), give the same matches.
    std::string text;
    for (int k = 0; k < 100; ++k) text += k % 3 ? "sing a song " : "ringing\n";
    Compiled re("\\b\\w+ing\\b", "g");
    ASSERT_TRUE(re.ok);
    const std::string want = bareGlobal(re.state, text);
    EXPECT_EQ(globalSearch(re.state, text), want);
    std::vector<unsigned char> copy = re.memory;
    EXPECT_EQ(globalSearch(reinterpret_cast<ZefRegExpState*>(copy.data()), text), want);
    zef::test::Generator gen(11);
    for (int round = 0; round < 20; ++round) {
        unsigned char* area = reinterpret_cast<unsigned char*>(re.state->groupArea);
        const size_t from = static_cast<size_t>(gen.pick(0, 4096)), n = static_cast<size_t>(gen.pick(1, 64));
        for (size_t k = from; k < from + n && k < sizeof(re.state->groupArea); ++k)
            area[k] = static_cast<unsigned char>(gen.pick(0, 255));
        EXPECT_EQ(globalSearch(re.state, text), want) << round;
    }
    // The start walk's automaton (shortest first) in the same records, then
    // the bounds again.
    bool used = false;
    const std::string first = boundsScan(re.state, text, 0, &used);
    EXPECT_TRUE(used);
    StartPlan plan;
    MatchContext c;
    zef::regexp::initContext(&c, re.state, bytesOf(text));
    zef::regexp::planStarts(&plan, &c, re.state, bytesOf(text) + text.size(), nullptr);
    ASSERT_TRUE(zef::regexp::buildAutomaton(&plan, false));
    EXPECT_EQ(boundsScan(re.state, text, 0, &used), first);
    EXPECT_TRUE(used);
    // The reversed automaton kept from the last search, altered so that its
    // states stay sound but its byte sets take every byte (a word would reach
    // back to the last match), is built again, not used.
    EXPECT_EQ(globalSearch(re.state, text), want);
    for (int round = 0; round < 2; ++round) {
        MatchContext again;
        StartPlan replan;
        zef::regexp::initContext(&again, re.state, bytesOf(text));
        zef::regexp::planStarts(&replan, &again, re.state, bytesOf(text) + text.size(), nullptr);
        ASSERT_TRUE(replan.bounds);
        ASSERT_TRUE(zef::regexp::buildReversed(&replan));
        zef::regexp::Nfa& r = replan.automaton->reversed;
        ASSERT_GT(r.setCount, 0);
        std::memset(r.sets, 0xFF, static_cast<size_t>(r.setCount) * 32);
        EXPECT_EQ(globalSearch(re.state, text), want) << round;
    }
}

// The walk states a search keeps in the free group records (the forward
// cache, or the backward one), as the next search finds them.
struct KeptWalk {
    Zef8u* head;  // the record in front of the cache
    Zef8u* heap;  // the states
    Zef32s used;
    Zef32s bytes;
};

KeptWalk keptWalk(ZefRegExpState* s, const std::string& subject, bool backward) {
    const Zef8u* src = bytesOf(subject);
    MatchContext c;
    StartPlan plan;
    zef::regexp::initContext(&c, s, src);
    zef::regexp::planStarts(&plan, &c, s, src + subject.size(), nullptr);
    KeptWalk w{nullptr, nullptr, 0, 0};
    if (!zef::regexp::buildAutomaton(&plan, true)) return w;
    if (backward && !zef::regexp::buildReversed(&plan)) return w;
    const zef::regexp::Dfa& d = backward ? plan.automaton->back : plan.automaton->ahead;
    EXPECT_TRUE(d.resumed) << "the states of the last search are kept";
    return {static_cast<Zef8u*>(d.keptHead), d.heap, d.heapUsed, d.heapBytes};
}

// Words of a kept cache that read as a transition to a state (an offset in
// the part in use, in 8-byte steps), or as one that notes something.
bool looksLikeTarget(Zef32s w, Zef32s used) { return w >= 0 && w < used && w % 8 == 0; }

void forEachWord(const KeptWalk& w, void (*change)(Zef32s* word, Zef32s used)) {
    for (Zef32s at = 0; at + 4 <= w.used; at += 4) {
        Zef32s v;
        std::memcpy(&v, w.heap + at, sizeof v);
        change(&v, w.used);
        std::memcpy(w.heap + at, &v, sizeof v);
    }
}

TEST(Bounds, TamperedKeptStatesChangeNothing) {
    // The states a search keeps are taken up by the next search only where
    // they check out. Each change below would change the matches if it were
    // trusted: transitions sent to other states, every transition noted as
    // reaching a match (or none), the cache of another pattern in their
    // place. Long subjects take the bounds at once; short lines once the
    // matcher has been dear on enough of them.
    std::string text;
    for (int k = 0; k < 60; ++k) text += k % 3 ? "sing a song for the king " : "ringing bells, bring things\n";
    std::vector<std::string> lines;
    for (size_t at = 0; at + 40 <= text.size(); at += 40) lines.push_back(text.substr(at, 40));
    const std::string longLine = text;

    using Change = void (*)(Zef32s*, Zef32s);
    struct Tamper {
        const char* what;
        Change change;
    };
    const Tamper kTampers[] = {
        {"transitions sent to the next state in the cache",
         [](Zef32s* v, Zef32s used) {
             if (looksLikeTarget(*v, used)) *v = (*v + 8) % used;
         }},
        {"every transition noted as reaching a match",
         [](Zef32s* v, Zef32s used) {
             if (looksLikeTarget(*v, used)) *v = -2 - ((*v << 2) | 1);
             else if (*v < -1 && *v > -2 - 4 * used) *v = -2 - ((-2 - *v) | 1);
         }},
        {"no transition noted as reaching a match",
         [](Zef32s* v, Zef32s used) {
             if (*v < -1 && *v > -2 - 4 * used) *v = -2 - ((-2 - *v) & ~1);
         }},
        {"one byte of every word flipped", [](Zef32s* v, Zef32s) { *v ^= 0x40; }},
    };

    for (const bool global : {true, false}) {
        Compiled re("\\b\\w+ing\\b", global ? "g" : "");
        Compiled other("\\b\\w+ong\\b", global ? "g" : "");
        ASSERT_TRUE(re.ok && other.ok);
        auto search = [&](ZefRegExpState* s, const std::string& subject) {
            if (global) return globalSearch(s, subject);
            ZefRegExpMatch m[2];
            Zef32s count = 2;
            const ZefStatus st = zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), s, m, &count);
            return zef::test::render(bytesOf(subject), m, count, st);
        };
        auto bare = [&](ZefRegExpState* s, const std::string& subject) {
            if (global) return bareGlobal(s, subject);
            const std::string r = bareScan(s, subject, 0);
            return r;
        };
        auto single = [&](ZefRegExpState* s, const std::string& subject) {
            // One search's first match, in the bare scan's rendering.
            ZefRegExpMatch m[2];
            Zef32s count = 2;
            zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), s, m, &count);
            return count == 0 ? std::string("none") : zef::test::renderCaptureArea(s);
        };
        for (const std::string* subject : {&longLine, static_cast<const std::string*>(&lines[1])}) {
            const bool shortLine = subject != &longLine;
            // Warm both objects: a short line needs the matcher to have been
            // dear on earlier short lines before it takes the automaton.
            for (int round = 0; round < (shortLine ? 3 : 1); ++round)
                for (const std::string& l : shortLine ? lines : std::vector<std::string>{longLine}) {
                    search(re.state, l);
                    search(other.state, l);
                }
            const std::string want = global ? bare(re.state, *subject) : bareScan(re.state, *subject, 0);
            auto got = [&]() { return global ? search(re.state, *subject) : single(re.state, *subject); };
            ASSERT_EQ(got(), want);
            for (const bool backward : {false, true}) {
                for (const Tamper& t : kTampers) {
                    got();  // the states this subject needs are in the cache
                    const KeptWalk w = keptWalk(re.state, *subject, backward);
                    ASSERT_NE(w.heap, nullptr) << (shortLine ? "short" : "long");
                    ASSERT_GT(w.used, 0);
                    forEachWord(w, t.change);
                    EXPECT_EQ(got(), want) << t.what << (backward ? ", backward" : ", forward")
                                           << (shortLine ? ", short line" : ", long line")
                                           << (global ? ", global" : "");
                    EXPECT_EQ(got(), want) << t.what << ", the search after";
                }
                // The cache of another pattern of the same shape, record and
                // all, at the same place.
                got();
                search(other.state, *subject);
                const KeptWalk mine = keptWalk(re.state, *subject, backward);
                const KeptWalk theirs = keptWalk(other.state, *subject, backward);
                ASSERT_NE(mine.heap, nullptr);
                ASSERT_NE(theirs.heap, nullptr);
                ASSERT_EQ(mine.head - re.memory.data(), theirs.head - other.memory.data());
                std::memcpy(mine.head, theirs.head, static_cast<size_t>(theirs.heap + theirs.bytes - theirs.head));
                EXPECT_EQ(got(), want) << "another pattern's cache" << (backward ? ", backward" : ", forward");
            }
            // Every record of another pattern's object.
            std::memcpy(re.state->groupArea, other.state->groupArea, sizeof(re.state->groupArea));
            EXPECT_EQ(got(), want) << "another pattern's records";
        }
    }
}

TEST(Bounds, MatcherCallsStayLinear) {
    // Without groups the bounds answer alone; with groups the matcher runs
    // once at each match's start.
    std::string subject;
    for (int k = 0; k < 200; ++k) subject += "ab cd ";
    subject += "ab x";
    struct WorkCase {
        const char* pattern;
        Zef32u most;
    };
    const WorkCase kCases[] = {
        {"\\w+\\s\\w+x", 0},
        {"(\\w+)\\s(\\w+)x", 64},
        {"[a-z]+ [a-z]+ [a-z]+x", 0},
    };
    for (const WorkCase& w : kCases) {
        Compiled re(w.pattern, "");
        ASSERT_TRUE(re.ok);
        bool used = false;
        Zef32u calls = 0;
        boundsScan(re.state, subject, 0, &used, &calls);
        EXPECT_TRUE(used) << w.pattern;
        EXPECT_LE(calls, w.most) << w.pattern;
    }
}

}  // namespace
