// bench/regexp/adversarial_bench.cpp: patterns whose backtracking can blow up
// (nested and overlapping repetition), with and without a match, on subjects
// of 100 B to 1 MiB, zefCH next to the PCRE2 JIT in one run. The figure to
// read is time per byte (bytes_per_second): flat from 1 KiB to 1 MiB is a
// linear search.
// peers: pcre2
//
//   Adversarial/<case>/<bytes>/zefCH      zefsRegExpFind_8u, one single search
//   Adversarial/<case>/<bytes>/pcre2jit   pcre2_match after pcre2_jit_compile,
//                                         its default match and depth limits
//
// Every run records whether it matched ("matched" 1, 0; -1 for an error such
// as PCRE2's match limit) and fails when zefCH and the PCRE2 JIT disagree on
// a run where neither reported an error.
//
// A "lines" case gives the same bytes as 40-byte lines searched one by one,
// as a grep does: the automaton must protect short subjects as well.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/pattern.h"
#include "zefch.h"

#ifdef ZEF_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace {

struct Case {
    const char* name;
    const char* pattern;
    const char* unit;  // the subject repeats this
    const char* tail;  // and ends with this
    bool lines;        // searched as 40-byte lines
    int largest;       // the largest size run (see kAltStarMatch)
};

// (a|a)*[bc] with a match at the end of a long run of a: the engine's
// greedy group nests two calls per iteration and hits the match limit near
// 3000 iterations, so from most starts the match is out of reach. The
// failure memo makes each start linear, but every start up to about 3000
// bytes before the b is tried and fails after about 3000 iterations: the
// search costs the subject length times the limit. Run only where that
// stays small.
constexpr int kAltStarMatch = 1024;

const Case kCases[] = {
    {"alt_star_nomatch", "(a|a)*[bc]", "a", "!", false, 1 << 20},
    {"alt_star_match", "(a|a)*[bc]", "a", "b", false, kAltStarMatch},
    {"words_anchored_nomatch", "^(\\w+\\s?)+$", "a", "!", false, 1 << 20},
    {"plus_plus_nomatch", "(a+)+[bc]", "a", "", false, 1 << 20},
    {"plus_plus_match", "(x+x+)+y", "x", "y", false, 1 << 20},
    {"star_star_nomatch", "(?:a*)*\\d", "a", "", false, 1 << 20},
    {"overlap_nomatch", "\\w*\\w*\\w*[=;]", "ab", "", false, 1 << 20},
    {"overlap_match", "\\w+\\s\\w+$", "ab ", "x", false, 1 << 20},
    // A match where the first alternative backtracks through every choice
    // before the second one matches: the failure memo's case.
    {"alt_star_or_match", "(?:a|a)*c|a*b", "a", "b", false, 1 << 20},
    {"words_or_match", "(?:(\\w+\\s?)+!|[\\w\\s]+)$", "aaa ", "aaa", false, 1 << 20},
    {"alt_star_lines", "(a|a)*[bc]", "a", "", true, 1 << 20},
    {"words_lines", "^(\\w+\\s?)+$", "aaa", "", true, 1 << 20},
};
constexpr int kCaseCount = static_cast<int>(sizeof(kCases) / sizeof(kCases[0]));
const int kSizes[] = {100, 1024, 16384, 1 << 20};

std::string subjectOf(const Case& c, int bytes) {
    std::string s;
    const std::string unit = c.unit, tail = c.tail;
    while (s.size() + unit.size() + tail.size() <= static_cast<size_t>(bytes)) s += unit;
    if (c.lines) {
        // Lines of 39 bytes and a line feed, each ending in a byte that
        // stops the match.
        for (size_t k = 39; k < s.size(); k += 40) s[k] = '\n';
        for (size_t k = 38; k < s.size(); k += 40) s[k] = '!';
    }
    return s + tail;
}

std::vector<std::string> linesOf(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// The outcome of each run, -2 before it is known.
int& outcome(int which, int size, int engine) {
    static int seen[kCaseCount][4][2];
    static bool init = false;
    if (!init) {
        for (auto& a : seen)
            for (auto& b : a) b[0] = b[1] = -2;
        init = true;
    }
    return seen[which][size][engine];
}

void finish(benchmark::State& state, int which, int size, int engine, int matched, size_t bytes) {
    state.counters["matched"] = matched;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    outcome(which, size, engine) = matched;
    const int other = outcome(which, size, 1 - engine);
    if (matched >= 0 && other >= 0 && other != matched) state.SkipWithError("zefCH and the PCRE2 JIT disagree");
}

void BM_zef(benchmark::State& state, int which, int size) {
    const Case& c = kCases[which];
    const std::string subject = subjectOf(c, kSizes[size]);
    const std::vector<std::string> pieces = c.lines ? linesOf(subject) : std::vector<std::string>{subject};
    zef::bench::Pattern p(c.pattern, "");
    ZefRegExpState* const re = p.get();
    if (re == nullptr) {
        state.SkipWithError("does not compile");
        return;
    }
    ZefRegExpMatch m[4];
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const std::string& piece : pieces) {
            Zef32s count = 4;
            const ZefStatus st = zefsRegExpFind_8u(reinterpret_cast<const Zef8u*>(piece.data()),
                                                   static_cast<Zef32s>(piece.size()), re, m, &count);
            if (st < 0) matched = -1;
            else if (count > 0 && matched == 0) matched = 1;
        }
        benchmark::DoNotOptimize(matched);
    }
    finish(state, which, size, 0, matched, subject.size());
}

#ifdef ZEF_HAVE_PCRE2
void BM_pcre2jit(benchmark::State& state, int which, int size) {
    const Case& c = kCases[which];
    const std::string subject = subjectOf(c, kSizes[size]);
    const std::vector<std::string> pieces = c.lines ? linesOf(subject) : std::vector<std::string>{subject};
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.pattern), PCRE2_ZERO_TERMINATED, 0, &error,
                                     &errorOffset, nullptr);
    if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("does not compile");
        if (code) pcre2_code_free(code);
        return;
    }
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const std::string& piece : pieces) {
            const int rc =
                pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(piece.data()), piece.size(), 0, 0, data, nullptr);
            if (rc >= 0 && matched == 0) matched = 1;
            else if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) matched = -1;
        }
        benchmark::DoNotOptimize(matched);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    finish(state, which, size, 1, matched, subject.size());
}
#endif

int registerAll() {
    for (int i = 0; i < kCaseCount; ++i)
        for (int s = 0; s < 4; ++s) {
            if (kSizes[s] > kCases[i].largest) continue;
            const std::string base =
                std::string("Adversarial/") + kCases[i].name + "/" + std::to_string(kSizes[s]) + "/";
            benchmark::RegisterBenchmark((base + "zefCH").c_str(), BM_zef, i, s);
#ifdef ZEF_HAVE_PCRE2
            benchmark::RegisterBenchmark((base + "pcre2jit").c_str(), BM_pcre2jit, i, s);
#endif
        }
    return 0;
}
[[maybe_unused]] const int registered = registerAll();

}  // namespace
