// bench/regexp/regexp_search_bench.cpp: global search, every match of a dozen
// realistic patterns over 6 MiB of english.txt (the text repeated), zefCH next
// to PCRE2 (interpreter and JIT) and RE2 in one run.
// peers: pcre2 re2
//
//   Search/<pattern>/zefCH        zefsRegExpFind_8u with g, 4096 records per
//                                 call, continued until the text is done
//   Search/<pattern>/pcre2        pcre2_match in the usual global loop
//   Search/<pattern>/pcre2jit     the same after pcre2_jit_compile
//   Search/<pattern>/re2          RE2::Match from each match end (RE2 has no
//                                 back references or lookahead: not run there)
//
//   Lines64/<pattern>/zefCH       the first 1 MiB of the text cut into lines of
//   Lines64/<pattern>/pcre2jit    64 bytes, each searched once without g (as a
//                                 grep does line by line): what a search of a
//                                 short subject costs, set-up included
//
// Every run counts the matches ("matches" counter) and fails the benchmark
// when the count differs from the PCRE2 interpreter's, so the engines are
// known to do the same work.
//
// Continuing a zefCH search: a global search writes up to the capacity of the
// record array; the next call starts at the start of the last match found and
// drops that match, found again, so that anchors and word boundaries at the
// restart see the same match they saw before (a call restarted at the end of a
// match would take that place for the start of the subject). A global search
// of a pattern with groups reports the groups only, so the back-reference
// pattern carries a group around the whole of it to tell where matches start.
//
// Run with ZEF_CORPUS=../shared/bench-corpus when the build tree does not
// sit beside the corpus.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/pattern.h"
#include "zefch.h"

#ifdef ZEF_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif
#ifdef ZEF_HAVE_RE2
#include <re2/re2.h>
#endif

namespace {

constexpr size_t kTextBytes = 6u << 20;
constexpr Zef32s kRecords = 4096;

const std::string& text() {
    static const std::string t = zef::bench::corpusPrefix("english.txt", kTextBytes);
    return t;
}

const Zef8u* u8(const std::string& s) { return reinterpret_cast<const Zef8u*>(s.data()); }

enum : unsigned { kCaseless = 1, kMultiline = 2, kNoRe2 = 4 };

struct Case {
    const char* name;
    const char* pattern;
    unsigned options;
    Zef32s recordsPerMatch;  // records a global zefCH search writes per match
};

const Case kCases[] = {
    {"literal", "the", 0, 1},
    {"alternation", "Pierre|Natasha|Andrew", 0, 1},
    {"caseless", "prince", kCaseless, 1},
    {"email", "[\\w.+-]+@[\\w-]+\\.[\\w.-]+", 0, 1},
    {"uri", "[a-z][a-z0-9+.-]*://[^\\s\"<>]+", 0, 1},
    {"ipv4", "\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b", 0, 1},
    {"word_ing", "\\b\\w+ing\\b", 0, 1},
    {"lower_ing", "[a-z]+ing", 0, 1},
    {"quoted", "\"[^\"]*\"", 0, 1},
    {"backref", "(\\b(\\w+)\\s+\\2\\b)", kNoRe2, 2},
    {"lookahead", "\\b\\w+(?=ing\\b)", kNoRe2, 1},
    {"lines", "^.*$", kMultiline, 1},
};
constexpr int kCaseCount = static_cast<int>(sizeof(kCases) / sizeof(kCases[0]));

// The case's options as zefCH spells them, with g or without.
std::string zefOptions(const Case& c, bool global) {
    std::string options = global ? "g" : "";
    if (c.options & kCaseless) options += "i";
    if (c.options & kMultiline) options += "m";
    return options;
}

// A compiled zefCH pattern in its own memory, or null when it does not compile.
struct ZefPattern : zef::bench::Pattern {
    explicit ZefPattern(const Case& c, bool global = true) : Pattern(c.pattern, zefOptions(c, global).c_str()) {}
};

// Every match of `p` in `t`, or -1 on an error status.
long zefCount(const std::string& t, ZefRegExpState* p, Zef32s perMatch, std::vector<ZefRegExpMatch>& records) {
    const Zef32s capacity = static_cast<Zef32s>(records.size()) / perMatch * perMatch;
    long found = 0;
    size_t at = 0;
    bool again = false;  // the first match of this call was the last of the previous one
    for (;;) {
        Zef32s count = capacity;
        const ZefStatus st = zefsRegExpFind_8u(u8(t) + at, static_cast<Zef32s>(t.size() - at), p, records.data(), &count);
        if (st != zefStatusOk) return -1;
        found += count / perMatch - (again && count > 0 ? 1 : 0);
        if (count < capacity) return found;
        const ZefRegExpMatch& last = records[static_cast<size_t>(count - perMatch)];
        at = static_cast<size_t>(last.start - u8(t));
        again = true;
    }
}

// The PCRE2 interpreter's count of each case, the reference the other runs
// are checked against (-1 before it is known or without PCRE2).
std::map<int, long>& referenceCounts() {
    static std::map<int, long> m;
    return m;
}

long pcre2Count(const std::string& t, int which, bool jit);

long reference(int which) {
    auto& m = referenceCounts();
    auto it = m.find(which);
    if (it != m.end()) return it->second;
#ifdef ZEF_HAVE_PCRE2
    const long n = pcre2Count(text(), which, false);
#else
    const long n = -1;
#endif
    m[which] = n;
    return n;
}

void finish(benchmark::State& state, int which, long found) {
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
    const long want = reference(which);
    if (found < 0) {
        state.SkipWithError("search failed");
    } else if (want >= 0 && found != want) {
        static char message[128];
        std::snprintf(message, sizeof message, "%ld matches, PCRE2 interpreter finds %ld", found, want);
        state.SkipWithError(message);
    }
}

void BM_zef(benchmark::State& state, int which) {
    const Case& c = kCases[which];
    ZefPattern p(c);
    if (!p.get()) {
        state.SkipWithError("does not compile");
        return;
    }
    std::vector<ZefRegExpMatch> records(static_cast<size_t>(kRecords));
    const std::string& t = text();
    long found = 0;
    for (auto _ : state) {
        found = zefCount(t, p.get(), c.recordsPerMatch, records);
        benchmark::DoNotOptimize(found);
    }
    finish(state, which, found);
}

#ifdef ZEF_HAVE_PCRE2
struct Pcre2Pattern {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    Pcre2Pattern(const Case& c, bool jit) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        uint32_t options = 0;
        if (c.options & kCaseless) options |= PCRE2_CASELESS;
        if (c.options & kMultiline) options |= PCRE2_MULTILINE;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.pattern), PCRE2_ZERO_TERMINATED, options, &error, &offset,
                             nullptr);
        if (!code) return;
        if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
            pcre2_code_free(code);
            code = nullptr;
            return;
        }
        data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    ~Pcre2Pattern() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

// The global loop every PCRE2 caller writes: go on from the end of each match;
// after an empty one, first look for a non-empty match at the same place.
long pcre2CountWith(const std::string& t, const Pcre2Pattern& p) {
    const PCRE2_SPTR s = reinterpret_cast<PCRE2_SPTR>(t.data());
    const PCRE2_SIZE n = t.size();
    PCRE2_SIZE offset = 0;
    uint32_t options = 0;
    long found = 0;
    for (;;) {
        const int rc = pcre2_match(p.code, s, n, offset, options, p.data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0 || offset >= n) return found;
            ++offset;  // no non-empty match at an empty match's place: step on
            options = 0;
            continue;
        }
        if (rc < 0) return -1;
        ++found;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(p.data);
        offset = ov[1];
        options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
}

long pcre2Count(const std::string& t, int which, bool jit) {
    Pcre2Pattern p(kCases[which], jit);
    return p.code ? pcre2CountWith(t, p) : -1;
}

void BM_pcre2(benchmark::State& state, int which, bool jit) {
    Pcre2Pattern p(kCases[which], jit);
    if (!p.code) {
        state.SkipWithError("does not compile");
        return;
    }
    const std::string& t = text();
    long found = 0;
    for (auto _ : state) {
        found = pcre2CountWith(t, p);
        benchmark::DoNotOptimize(found);
    }
    finish(state, which, found);
}
#endif

#ifdef ZEF_HAVE_RE2
void BM_re2(benchmark::State& state, int which) {
    const Case& c = kCases[which];
    RE2::Options o;
    o.set_log_errors(false);
    o.set_case_sensitive((c.options & kCaseless) == 0);
    const std::string source = (c.options & kMultiline) ? std::string("(?m)") + c.pattern : std::string(c.pattern);
    RE2 re(source, o);
    if (!re.ok()) {
        state.SkipWithError("does not compile");
        return;
    }
    const std::string& t = text();
    const re2::StringPiece whole(t);
    long found = 0;
    for (auto _ : state) {
        found = 0;
        size_t pos = 0;
        re2::StringPiece m;
        while (pos <= t.size() && re.Match(whole, pos, t.size(), RE2::UNANCHORED, &m, 1)) {
            ++found;
            const size_t start = static_cast<size_t>(m.data() - t.data());
            pos = start + m.size() + (m.empty() ? 1 : 0);
        }
        benchmark::DoNotOptimize(found);
    }
    finish(state, which, found);
}
#endif

// ---- Short subjects ---------------------------------------------------------------

constexpr size_t kLineBytes = 64;
constexpr size_t kLinesText = 1u << 20;

const std::vector<std::string>& lines64() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        const std::string& t = text();
        for (size_t at = 0; at + kLineBytes <= kLinesText && at + kLineBytes <= t.size(); at += kLineBytes)
            out.push_back(t.substr(at, kLineBytes));
        return out;
    }();
    return lines;
}

void finishLines(benchmark::State& state, long found) {
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines64().size() * kLineBytes));
    if (found < 0) state.SkipWithError("search failed");
}

void BM_zefLines(benchmark::State& state, int which) {
    const Case& c = kCases[which];
    // The same options without g: one search per line.
    ZefPattern p(c, false);
    if (!p.get()) {
        state.SkipWithError("does not compile");
        return;
    }
    ZefRegExpMatch m[4];
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& line : lines64()) {
            Zef32s count = 4;
            const ZefStatus st = zefsRegExpFind_8u(u8(line), static_cast<Zef32s>(line.size()), p.get(), m, &count);
            if (st < 0) {
                found = -1;
                break;
            }
            found += count > 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    finishLines(state, found);
}

#ifdef ZEF_HAVE_PCRE2
void BM_pcre2Lines(benchmark::State& state, int which) {
    Pcre2Pattern p(kCases[which], true);
    if (!p.code) {
        state.SkipWithError("does not compile");
        return;
    }
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& line : lines64()) {
            const int rc = pcre2_match(p.code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, p.data,
                                       nullptr);
            found += rc >= 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    finishLines(state, found);
}
#endif

int registerAll() {
    for (int i = 0; i < kCaseCount; ++i) {
        const std::string base = std::string("Search/") + kCases[i].name + "/";
        benchmark::RegisterBenchmark((base + "zefCH").c_str(), BM_zef, i)->Unit(benchmark::kMillisecond);
#ifdef ZEF_HAVE_PCRE2
        benchmark::RegisterBenchmark((base + "pcre2").c_str(), BM_pcre2, i, false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "pcre2jit").c_str(), BM_pcre2, i, true)->Unit(benchmark::kMillisecond);
#endif
#ifdef ZEF_HAVE_RE2
        if (!(kCases[i].options & kNoRe2))
            benchmark::RegisterBenchmark((base + "re2").c_str(), BM_re2, i)->Unit(benchmark::kMillisecond);
#endif
        const std::string lines = std::string("Lines64/") + kCases[i].name + "/";
        benchmark::RegisterBenchmark((lines + "zefCH").c_str(), BM_zefLines, i)->Unit(benchmark::kMillisecond);
#ifdef ZEF_HAVE_PCRE2
        benchmark::RegisterBenchmark((lines + "pcre2jit").c_str(), BM_pcre2Lines, i)->Unit(benchmark::kMillisecond);
#endif
    }
    return 0;
}
[[maybe_unused]] const int registered = registerAll();

}  // namespace
