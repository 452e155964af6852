// tests/regexp/replace_pcre2_test.cpp: global replacement against PCRE2's
// pcre2_substitute with PCRE2_SUBSTITUTE_GLOBAL, on patterns that mean the
// same in both languages, templates written in each one's syntax, and seeded
// random subjects over a small alphabet (so matches touch, overlap and go
// empty). The text must agree byte for byte, whether made in one call or in
// pieces continued from *pSrcLen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "regexp/object.h"
#include "support/regexp_harness.h"
#include "zef_impl.h"

namespace {

struct Job {
    const char* pattern;
    const char* zefTemplate;
    const char* pcre2Template;
};

// No anchors or lookbehinds: those see the subject's start, which a piece
// continued from *pSrcLen moves.
const Job kJobs[] = {
    {"a", "<$&>", "<$0>"},
    {"a+", "[$&]", "[$0]"},
    {"(a)(b)?", "$2$1", "$2$1"},
    {"(a|ab)(c|bcd)(d*)", "$3-$2-$1", "$3-$2-$1"},
    {"b*", "-", "-"},
    {"x?", "($&)", "($0)"},
    {"(?:a|)", "!", "!"},
    {"c+?", "<$&$&>", "<$0$0>"},
    {"(b)(x)?(c)?", "$3$2$1$9", "$3$2$1"},     // a group the pattern lacks gives nothing
    {"[bc]{2}", "\\$1", "$$1"},
    {"(?i)A(B)", "$1\\\\", "$1\\"},  // an escaped backslash; PCRE2 takes its one literally
    {"(a)|(b)", "[$1|$2]", "[$1|$2]"},
    {"", "^", "^"},
};

// `utf`: the pattern and subject are UTF-8 (PCRE2_UTF), as zefCH's default
// format reads them.
std::string pcre2Replace(const Job& job, const std::string& subject, bool utf = false) {
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(job.pattern), PCRE2_ZERO_TERMINATED,
                                   utf ? PCRE2_UTF : 0, &err, &off, nullptr);
    EXPECT_NE(re, nullptr) << job.pattern;
    if (!re) return "";
    std::vector<PCRE2_UCHAR> out(16 * subject.size() + 64);
    PCRE2_SIZE outLen = out.size();
    const int rc = pcre2_substitute(re, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                    PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_UNSET_EMPTY, nullptr, nullptr,
                                    reinterpret_cast<PCRE2_SPTR>(job.pcre2Template), PCRE2_ZERO_TERMINATED,
                                    out.data(), &outLen);
    pcre2_code_free(re);
    EXPECT_GE(rc, 0) << job.pattern;
    return rc < 0 ? "" : std::string(reinterpret_cast<char*>(out.data()), outLen);
}

// The whole subject through zefsRegExpReplace_8u, in pieces of at most what a
// dstCap-byte destination and recordCap records take.
std::string zefReplace(ZefRegExpState* re, ZefRegExpReplaceState* st, const std::string& subject, Zef32s dstCap,
                       Zef32s recordCap) {
    std::string got;
    size_t done = 0;
    Zef32s cap = dstCap;
    while (done < subject.size()) {
        std::vector<Zef8u> dst(static_cast<size_t>(cap));
        std::vector<ZefRegExpMatch> recs(static_cast<size_t>(recordCap));
        Zef32s n = static_cast<Zef32s>(subject.size() - done), d = cap, k = recordCap;
        const ZefStatus s = zef::impl::zefsRegExpReplace_8u(reinterpret_cast<const Zef8u*>(subject.data()) + done, &n,
                                                            dst.data(), &d, recs.data(), &k, re, st);
        if (s < 0) return "status " + std::to_string(s);
        got.append(reinterpret_cast<char*>(dst.data()), static_cast<size_t>(d));
        if (n == 0) {
            cap *= 2;  // the next piece is wider than the destination
            continue;
        }
        cap = dstCap;
        done += static_cast<size_t>(n);
    }
    return got;
}

TEST(ReplaceAgainstPcre2, GlobalReplacementGivesTheSameText) {
    std::mt19937 rng(44077);
    for (const Job& job : kJobs) {
        zef::test::Pattern re(job.pattern, "g");
        Zef32s size = 0;
        ASSERT_EQ(zef::impl::zefsRegExpReplaceGetSize(job.zefTemplate, &size), zefStatusOk);
        std::vector<unsigned char> mem(static_cast<size_t>(size));
        auto* st = reinterpret_cast<ZefRegExpReplaceState*>(mem.data());
        ASSERT_EQ(zef::impl::zefsRegExpReplaceInit(job.zefTemplate, st), zefStatusOk) << job.zefTemplate;
        const Zef32s perMatch = re.get()->captureCount;
        for (int round = 0; round < 80; ++round) {
            std::string subject(1 + rng() % 40, 'a');
            for (char& c : subject) c = "aabbcdxAB"[rng() % 9];
            const std::string want = pcre2Replace(job, subject);
            const Zef32s roomy = static_cast<Zef32s>(want.size()) + 1;
            EXPECT_EQ(zefReplace(re.get(), st, subject, roomy, 4 * static_cast<Zef32s>(subject.size()) * perMatch + 8),
                      want) << job.pattern << " on " << subject << " in one call";
            const Zef32s small = 4 + static_cast<Zef32s>(rng() % 12);
            const Zef32s records = perMatch * (1 + static_cast<Zef32s>(rng() % 4));
            EXPECT_EQ(zefReplace(re.get(), st, subject, small, records), want)
                << job.pattern << " on " << subject << " with " << small << " bytes and " << records << " records";
        }
    }
}

// Empty matches in UTF-8 text: the step over a whole character, and the
// retry at an empty match's place judging its assertions by the whole
// subject. PCRE2's retry may take more than one character; on these
// patterns a non-empty match at that place is one character at most.
TEST(ReplaceAgainstPcre2, EmptyMatchesInUtf8Text) {
    const Job jobs[] = {
        {"x*", "-", "-"},
        {"x*|\xC3\xA9", "<$&>", "<$0>"},
        {"x*|a$", "<$&>", "<$0>"},
        {"x*|a(?=b)", "<$&>", "<$0>"},
        {"x*|a\\b", "<$&>", "<$0>"},         // \b and lookbehinds see the subject start,
        {"x*|(?<=a)b", "<$&>", "<$0>"},      // which a continued piece moves: one call only
    };
    const char* const subjects[] = {"ab", "a b", "\xC3\xA9", "a\xC3\xA9" "b", "\xC3\xA9\xC3\xA9", "ba\xC3\xA9" "ab"};
    for (size_t j = 0; j < std::size(jobs); ++j) {
        const Job& job = jobs[j];
        zef::test::Pattern re(job.pattern, "g");
        Zef32s size = 0;
        ASSERT_EQ(zef::impl::zefsRegExpReplaceGetSize(job.zefTemplate, &size), zefStatusOk);
        std::vector<unsigned char> mem(static_cast<size_t>(size));
        auto* st = reinterpret_cast<ZefRegExpReplaceState*>(mem.data());
        ASSERT_EQ(zef::impl::zefsRegExpReplaceInit(job.zefTemplate, st), zefStatusOk);
        const Zef32s perMatch = re.get()->captureCount;
        for (const char* text : subjects) {
            const std::string subject = text;
            const std::string want = pcre2Replace(job, subject, true);
            EXPECT_EQ(zefReplace(re.get(), st, subject, static_cast<Zef32s>(want.size()) + 1, 64 * perMatch), want)
                << job.pattern << " on " << subject << " in one call";
            if (j >= 4) continue;
            // Arrays of one match too: a call whose array fills up with an
            // empty match at its start must still find what follows it.
            for (Zef32s small : {3, 4, 5})
                for (Zef32s records : {1, 2, 3, 8})
                    EXPECT_EQ(zefReplace(re.get(), st, subject, small, records * perMatch), want)
                        << job.pattern << " on " << subject << " with " << small << " bytes and " << records
                        << " records";
        }
    }
}

}  // namespace
