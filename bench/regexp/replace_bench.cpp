// bench/regexp/replace_bench.cpp: global template replacement and
// multi-pattern sets, side by side with their peers in one run.
// peers: pcre2 hs
//
//   Replace/*        zefsRegExpReplace_8u over 4 MiB of english.txt, continuing
//                    from *pSrcLen until done, next to pcre2_substitute with
//                    PCRE2_SUBSTITUTE_GLOBAL (interpreter and JIT) on the same
//                    text and template, and the search alone
//   Multi/*/N        every match of N word patterns (\bwords?\b) in 1 MiB of
//                    english.txt: one zefsRegExpMultiFind_8u, one Hyperscan
//                    scan of the N patterns compiled together, and PCRE2
//                    pattern by pattern (interpreter and JIT); N = 10, 100 and
//                    1000 (the 100 words ten times over, as 1000 patterns)
//   MultiClass/*/N   the same with each word also capitalised, led by a class
//                    (\b[Ww]ords?\b); MultiAlternatives/*/N led by a group
//                    (\b(?:word|Word)s?\b); N = 10 and 100, PCRE2 with its JIT
//
// Run with ZEF_CORPUS=../shared/bench-corpus when the build tree does not
// sit beside the corpus.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/pattern.h"
#include "zefch.h"

#ifdef ZEF_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif
#ifdef ZEF_HAVE_HS
#include <hs/hs.h>
#endif

namespace {

const Zef8u* u8(const char* s) { return reinterpret_cast<const Zef8u*>(s); }
const Zef8u* u8(const std::string& s) { return reinterpret_cast<const Zef8u*>(s.data()); }

constexpr size_t kReplaceBytes = 4u << 20;
constexpr size_t kMultiBytes = 1u << 20;

const std::string& replaceText() {
    static const std::string text = zef::bench::corpusPrefix("english.txt", kReplaceBytes);
    return text;
}

const std::string& multiText() {
    static const std::string text = zef::bench::corpusPrefix("english.txt", kMultiBytes);
    return text;
}

using zef::bench::Pattern;

struct ReplaceCase {
    const char* pattern;
    const char* zefTemplate;
    const char* pcre2Template;
};

const ReplaceCase kReplaceCases[] = {
    {"the", "THE", "THE"},
    {"(\\w+)ing", "$1ed", "$1ed"},
};

// Replaces all of `text`, flushing the destination whenever the call stops
// short, the way a streaming caller works. Each call searches as far as the
// record array reaches (range(1) records), so the 1 MiB destination is sized
// to take what that much source becomes: a smaller one stops the call early
// and the search beyond it is done again by the next call. Returns the output
// length.
size_t zefReplaceAll(const std::string& text, ZefRegExpState* pattern, ZefRegExpReplaceState* tmpl,
                     std::vector<Zef8u>& dst, std::vector<ZefRegExpMatch>& records) {
    size_t done = 0, out = 0;
    while (done < text.size()) {
        Zef32s srcLen = static_cast<Zef32s>(text.size() - done);
        Zef32s dstLen = static_cast<Zef32s>(dst.size());
        Zef32s count = static_cast<Zef32s>(records.size());
        const ZefStatus st = zefsRegExpReplace_8u(u8(text) + done, &srcLen, dst.data(), &dstLen, records.data(),
                                                  &count, pattern, tmpl);
        if (st < 0 || srcLen == 0) return 0;
        done += static_cast<size_t>(srcLen);
        out += static_cast<size_t>(dstLen);
        benchmark::DoNotOptimize(dst.data());
    }
    return out;
}

void BM_Replace_zef(benchmark::State& state) {
    const ReplaceCase& c = kReplaceCases[state.range(0)];
    const std::string& text = replaceText();
    Pattern p(c.pattern, "g");
    std::vector<unsigned char> tmem;
    Zef32s tsize = 0;
    zefsRegExpReplaceGetSize(c.zefTemplate, &tsize);
    tmem.resize(static_cast<size_t>(tsize));
    auto* tmpl = reinterpret_cast<ZefRegExpReplaceState*>(tmem.data());
    if (!p.get() || zefsRegExpReplaceInit(c.zefTemplate, tmpl) != zefStatusOk) {
        state.SkipWithError("setup failed");
        return;
    }
    std::vector<Zef8u> dst(1u << 20);
    std::vector<ZefRegExpMatch> records(static_cast<size_t>(state.range(1)));
    size_t out = 0;
    for (auto _ : state) out = zefReplaceAll(text, p.get(), tmpl, dst, records);
    if (out == 0) state.SkipWithError("replacement failed");
    state.counters["out"] = static_cast<double>(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(c.pattern);
}
BENCHMARK(BM_Replace_zef)->ArgsProduct({{0, 1}, {4096}})->Unit(benchmark::kMillisecond);

// The search alone (every match of the same pattern, in the same pieces), to
// tell the replacement's own cost from the engine's.
void BM_Replace_zefSearchOnly(benchmark::State& state) {
    const ReplaceCase& c = kReplaceCases[state.range(0)];
    const std::string& text = replaceText();
    Pattern p(c.pattern, "g");
    std::vector<ZefRegExpMatch> records(4096);
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        size_t at = 0;
        while (at < text.size()) {
            Zef32s count = static_cast<Zef32s>(records.size());
            zefsRegExpFind_8u(u8(text) + at, static_cast<Zef32s>(text.size() - at), p.get(), records.data(), &count);
            found += static_cast<size_t>(count);
            if (count < static_cast<Zef32s>(records.size())) break;
            const ZefRegExpMatch& last = records[static_cast<size_t>(count) - 1];
            at = static_cast<size_t>(last.start + (last.length > 0 ? last.length : 1) - u8(text));
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(c.pattern);
}
BENCHMARK(BM_Replace_zefSearchOnly)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

#ifdef ZEF_HAVE_PCRE2
// range(1): 1 with PCRE2's JIT compiler, 0 with its interpreter.
void BM_Replace_pcre2(benchmark::State& state) {
    const ReplaceCase& c = kReplaceCases[state.range(0)];
    const std::string& text = replaceText();
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* re = pcre2_compile(u8(c.pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err, &off, nullptr);
    if (state.range(1)) pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
    std::vector<PCRE2_UCHAR> dst(text.size() * 2);
    PCRE2_SIZE outLen = 0;
    for (auto _ : state) {
        outLen = dst.size();
        const int rc = pcre2_substitute(re, u8(text), text.size(), 0, PCRE2_SUBSTITUTE_GLOBAL, md, nullptr,
                                        u8(c.pcre2Template), PCRE2_ZERO_TERMINATED, dst.data(), &outLen);
        if (rc < 0) {
            state.SkipWithError("pcre2_substitute failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["out"] = static_cast<double>(outLen);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::string(c.pattern) + (state.range(1) ? " jit" : " interpreter"));
    pcre2_match_data_free(md);
    pcre2_code_free(re);
}
BENCHMARK(BM_Replace_pcre2)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

// ---- Multi-pattern sets --------------------------------------------------------

// Word patterns, most of them frequent in English prose: \bwords?\b, or
// the word also capitalised, led by a class (\b[Ww]ords?\b) or by a group
// of two alternatives (\b(?:word|Word)s?\b).
enum PatternForm { kWordPlain = 0, kWordClass = 1, kWordAlternatives = 2 };
std::vector<std::string> multiPatterns(int n, int form = kWordPlain) {
    static const char* const kWords[] = {
        "time", "people", "year", "way", "day", "man", "thing", "woman", "life", "child", "world", "school",
        "state", "family", "student", "group", "country", "problem", "hand", "part", "place", "case", "week",
        "company", "system", "program", "question", "work", "government", "number", "night", "point", "home",
        "water", "room", "mother", "area", "money", "story", "fact", "month", "lot", "right", "study", "book",
        "eye", "job", "word", "business", "issue", "side", "kind", "head", "house", "service", "friend",
        "father", "power", "hour", "game", "line", "end", "member", "law", "car", "city", "community", "name",
        "president", "team", "minute", "idea", "kid", "body", "information", "back", "parent", "face", "others",
        "level", "office", "door", "health", "person", "art", "war", "history", "party", "result", "change",
        "morning", "reason", "research", "girl", "guy", "moment", "air", "teacher", "force", "education",
    };
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        const std::string w = kWords[i % 100];
        const std::string capital = std::string(1, static_cast<char>(w[0] - 'a' + 'A')) + w.substr(1);
        if (form == kWordClass)
            out.push_back("\\b[" + capital.substr(0, 1) + w.substr(0, 1) + "]" + w.substr(1) + "s?\\b");
        else if (form == kWordAlternatives)
            out.push_back("\\b(?:" + w + "|" + capital + ")s?\\b");
        else
            out.push_back("\\b" + w + "s?\\b");
    }
    return out;
}

constexpr Zef32s kRecordsPerPattern = 1 << 16;

void multiZef(benchmark::State& state, int form) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = multiText();
    std::vector<Pattern> pats;
    pats.reserve(static_cast<size_t>(n));
    for (const std::string& re : multiPatterns(n, form)) pats.emplace_back(re.c_str(), "g");
    ZefRegExpMultiState* set = nullptr;
    zefsRegExpMultiInitAlloc(&set, static_cast<Zef32u>(n));
    for (int i = 0; i < n; ++i)
        if (!pats[static_cast<size_t>(i)].get() || zefsRegExpMultiAdd(pats[static_cast<size_t>(i)].get(), i + 1, set) != zefStatusOk) {
            state.SkipWithError("setup failed");
            zefsRegExpMultiFree(set);
            return;
        }
    std::vector<ZefRegExpMatch> records(static_cast<size_t>(n) * kRecordsPerPattern);
    std::vector<ZefRegExpMultiResult> results(static_cast<size_t>(n));
    size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            results[static_cast<size_t>(i)] = {0, 0, kRecordsPerPattern, 0, records.data() + static_cast<size_t>(i) * kRecordsPerPattern};
        zefsRegExpMultiFind_8u(u8(text), static_cast<Zef32s>(text.size()), results.data(), set);
        found = 0;
        for (const ZefRegExpMultiResult& r : results) found += static_cast<size_t>(r.numFind);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    zefsRegExpMultiFree(set);
}
void BM_Multi_zef(benchmark::State& state) { multiZef(state, kWordPlain); }
void BM_MultiClass_zef(benchmark::State& state) { multiZef(state, kWordClass); }
void BM_MultiAlternatives_zef(benchmark::State& state) { multiZef(state, kWordAlternatives); }
BENCHMARK(BM_Multi_zef)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiClass_zef)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiAlternatives_zef)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

#ifdef ZEF_HAVE_HS
int countMatch(unsigned, unsigned long long, unsigned long long, unsigned, void* ctx) {
    ++*static_cast<size_t*>(ctx);
    return 0;
}

void multiHs(benchmark::State& state, int form) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = multiText();
    const std::vector<std::string> res = multiPatterns(n, form);
    std::vector<const char*> exprs;
    std::vector<unsigned> flags, ids;
    for (int i = 0; i < n; ++i) {
        exprs.push_back(res[static_cast<size_t>(i)].c_str());
        flags.push_back(HS_FLAG_SOM_LEFTMOST);
        ids.push_back(static_cast<unsigned>(i + 1));
    }
    hs_database_t* db = nullptr;
    hs_compile_error_t* err = nullptr;
    if (hs_compile_multi(exprs.data(), flags.data(), ids.data(), static_cast<unsigned>(n), HS_MODE_BLOCK, nullptr,
                         &db, &err) != HS_SUCCESS) {
        state.SkipWithError(err ? err->message : "hs_compile_multi failed");
        hs_free_compile_error(err);
        return;
    }
    hs_scratch_t* scratch = nullptr;
    hs_alloc_scratch(db, &scratch);
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        hs_scan(db, text.data(), static_cast<unsigned>(text.size()), 0, scratch, countMatch, &found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    hs_free_scratch(scratch);
    hs_free_database(db);
}
void BM_Multi_hs(benchmark::State& state) { multiHs(state, kWordPlain); }
void BM_MultiClass_hs(benchmark::State& state) { multiHs(state, kWordClass); }
void BM_MultiAlternatives_hs(benchmark::State& state) { multiHs(state, kWordAlternatives); }
BENCHMARK(BM_Multi_hs)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiClass_hs)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiAlternatives_hs)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

#ifdef ZEF_HAVE_PCRE2
// range(1): 1 with PCRE2's JIT compiler, 0 with its interpreter.
void multiPcre2(benchmark::State& state, int form) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = multiText();
    std::vector<pcre2_code*> codes;
    for (const std::string& re : multiPatterns(n, form)) {
        int err = 0;
        PCRE2_SIZE off = 0;
        pcre2_code* c = pcre2_compile(u8(re.c_str()), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err, &off, nullptr);
        if (state.range(1)) pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);
        codes.push_back(c);
    }
    pcre2_match_data* md = pcre2_match_data_create(1, nullptr);
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (pcre2_code* c : codes) {
            PCRE2_SIZE at = 0;
            // The subject is checked as UTF-8 once, not again at every match.
            uint32_t opts = 0;
            while (at <= text.size() && pcre2_match(c, u8(text), text.size(), at, opts, md, nullptr) > 0) {
                opts = PCRE2_NO_UTF_CHECK;
                const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
                ++found;
                at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
            }
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    pcre2_match_data_free(md);
    for (pcre2_code* c : codes) pcre2_code_free(c);
}
void BM_Multi_pcre2(benchmark::State& state) { multiPcre2(state, kWordPlain); }
void BM_MultiClass_pcre2(benchmark::State& state) { multiPcre2(state, kWordClass); }
void BM_MultiAlternatives_pcre2(benchmark::State& state) { multiPcre2(state, kWordAlternatives); }
BENCHMARK(BM_Multi_pcre2)->ArgsProduct({{10, 100, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiClass_pcre2)->ArgsProduct({{10, 100}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiAlternatives_pcre2)->ArgsProduct({{10, 100}, {1}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
