// tests/regexp/stack_test.cpp: deep backtracking never overflows the C stack.
// The match limit counts nesting, and the largest limit lets a search nest far
// deeper than any stack allows; the engine bounds its depth by the running
// thread's real stack instead, failing the path silently as an exhausted
// budget does. Each search runs on a thread with a 256 KiB stack and on the
// main thread, with the limit at 2147483647, on 1 MiB subjects.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "support/regexp_harness.h"

namespace {

struct DeepCase {
    const char* pattern;
    std::string subject;
    bool mustMatch;  // whether some match must be found
};

std::vector<DeepCase> deepCases() {
    const size_t mib = 1 << 20;
    std::string ab;
    while (ab.size() < mib) ab += "ab";
    // A start position whose path dives deeper than the stack fails there, and
    // every shallower level is retried on the way back, so a search that keeps
    // failing costs depth x start positions: deep dives are kept to one start
    // (\\A) or to subjects a full stack can match in one go.
    return {
        {"(a)*", std::string(mib, 'a'), true},
        {"(?:a|b)*c", ab, false},                      // no c: the cut leaves nothing to try
        {"\\A(?:a|b)*c", ab + "c", false},             // nested once per character
        {"(?:a|b)*c", ab.substr(0, 4000) + "c", true},
        {"(?>a)*", std::string(mib, 'a'), true},       // atomic repetition recurses per iteration
        {"\\A(?>a)*b", std::string(mib, 'a') + "b", false},
        {"(?>a)*b", std::string(8000, 'a') + "b", true},
        {"(?>(a))*", std::string(mib, 'a'), true},
        {"(a*)*b", std::string(mib, 'a'), false},
        {"(a*)*b", std::string(mib, 'a') + "b", true},
        {"(?:(?=a)a)*", std::string(mib, 'a'), true},
        {"\\A(a)*?$", std::string(mib, 'a'), false},   // lazy iterations nest as well
        {"(?:[ab](?<=[ab]))+c", ab.substr(0, 4000) + "c", true},
    };
}

// Runs every case; returns a description of the first problem, or "".
std::string runDeep() {
    for (const DeepCase& c : deepCases()) {
        for (const char* options : {"", "g"}) {
            ZefRegExpState* p = nullptr;
            Zef32s offset = 0;
            if (zefsRegExpInitAlloc(c.pattern, options, &p, &offset) != zefStatusOk)
                return std::string("does not compile: ") + c.pattern;
            zefsRegExpSetMatchLimit(2147483647, p);
            ZefRegExpMatch m[4];
            Zef32s count = 4;
            const ZefStatus st = zefsRegExpFind_8u(reinterpret_cast<const Zef8u*>(c.subject.data()),
                                                   static_cast<Zef32s>(c.subject.size()), p, m, &count);
            zefsRegExpFree(p);
            if (st < 0) return std::string("status ") + std::to_string(st) + " for " + c.pattern;
            if (c.mustMatch && count == 0) return std::string("no match for ") + c.pattern;
        }
    }
    return "";
}

void* threadBody(void* out) {
    *static_cast<std::string*>(out) = runDeep();
    return nullptr;
}

TEST(MatchStack, SmallThreadStack) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    std::string problem = "not run";
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, threadBody, &problem), 0);
    ASSERT_EQ(pthread_join(t, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(problem, "");
}

TEST(MatchStack, MainThread) { EXPECT_EQ(runDeep(), ""); }

TEST(MatchStack, DefaultLimitKeepsItsMeaning) {
    // With the default limit the budget, not the stack, ends the repetition:
    // about two nested calls per iteration of a group.
    const std::string as(20000, 'a');
    const std::string r = zef::test::search("(a)*", "", zefRegExpFormatUtf8, as);
    const int len = std::stoi(r.substr(r.find('+') + 1));
    EXPECT_GT(len, 4900) << r;
    EXPECT_LT(len, 5001) << r;
}

}  // namespace
