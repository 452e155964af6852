// bench/unicode/ucd_bench.cpp: per-character Unicode look-ups of the regex
// engine (unicode/ucd.h): the two-stage tables behind categoryOf, lowercaseOf
// and scriptContains against the searches they replace (ten ranges, then a
// binary search of 19316 records; a binary search of a script's pairs), with
// ICU's u_charType, u_tolower and uscript_getScript as the peer, all over the
// code points of the same corpus texts in one run.
// peers: icu
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/corpus.h"
#include "unicode/ucd_testkit.h"

#ifdef ZEF_HAVE_ICU
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#endif

namespace {

using namespace zef::ucd;

// Shortest-form UTF-8 decoding, invalid bytes as themselves: enough to turn
// the corpus into the code points a matcher would look up.
std::vector<Zef32s> codePoints(const char* file) {
    const std::string& text = zef::bench::corpus(file);
    std::vector<Zef32s> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int n = b < 0x80 ? 0 : b < 0xC0 ? -1 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : -1;
        Zef32s cp = b;
        if (n > 0 && i + n < text.size()) {
            cp = b & (0x3F >> n);
            for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        } else {
            n = 0;
        }
        out.push_back(cp);
        i += 1 + n;
    }
    return out;
}

const char* const kFiles[] = {"english.txt", "latin.utf8.txt", "cyrillic.utf8.txt", "cjk.utf8.txt",
                              "emoji.utf8.txt"};

// The look-up as the records alone allow it: ranges first, then the records.
Zef32s categoryBySearch(Zef32s cp) {
    if (const RangeRecord* g = findRange(cp)) return g->category;
    if (const CharRecord* r = findRecord(cp)) return r->category;
    return kCatCn;
}

Zef32s lowercaseBySearch(Zef32s cp) {
    if (findRange(cp) != nullptr) return cp;
    const CharRecord* r = findRecord(cp);
    return r != nullptr && r->lower != 0 ? r->lower : cp;
}

template <typename F>
void run(benchmark::State& state, F f) {
    const std::vector<Zef32s> cps = codePoints(kFiles[state.range(0)]);
    state.SetLabel(kFiles[state.range(0)]);
    for (auto _ : state) {
        Zef32s acc = 0;
        for (Zef32s cp : cps) acc += f(cp);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cps.size()));
}

void BM_Category_Table(benchmark::State& s) { run(s, [](Zef32s cp) { return categoryOf(cp); }); }
void BM_Category_Search(benchmark::State& s) { run(s, categoryBySearch); }
void BM_Lowercase_Table(benchmark::State& s) { run(s, [](Zef32s cp) { return lowercaseOf(cp); }); }
void BM_Lowercase_Search(benchmark::State& s) { run(s, lowercaseBySearch); }
BENCHMARK(BM_Category_Table)->DenseRange(0, 4);
BENCHMARK(BM_Category_Search)->DenseRange(0, 4);
BENCHMARK(BM_Lowercase_Table)->DenseRange(0, 4);
BENCHMARK(BM_Lowercase_Search)->DenseRange(0, 4);
void BM_ScriptCommon_Table(benchmark::State& s) {
    run(s, [](Zef32s cp) { return static_cast<Zef32s>(scriptContains(0, kScripts[0].pairCount, cp)); });
}
void BM_ScriptCommon_Search(benchmark::State& s) {
    run(s, [](Zef32s cp) { return static_cast<Zef32s>(pairsContain(kScripts[0].pairs, kScripts[0].pairCount, cp)); });
}
BENCHMARK(BM_ScriptCommon_Table)->DenseRange(0, 4);
BENCHMARK(BM_ScriptCommon_Search)->DenseRange(0, 4);

#ifdef ZEF_HAVE_ICU
void BM_Category_Icu(benchmark::State& s) {
    run(s, [](Zef32s cp) { return static_cast<Zef32s>(u_charType(static_cast<UChar32>(cp))); });
}
void BM_Lowercase_Icu(benchmark::State& s) {
    run(s, [](Zef32s cp) { return static_cast<Zef32s>(u_tolower(static_cast<UChar32>(cp))); });
}
BENCHMARK(BM_Category_Icu)->DenseRange(0, 4);
BENCHMARK(BM_Lowercase_Icu)->DenseRange(0, 4);
void BM_ScriptCommon_Icu(benchmark::State& s) {
    run(s, [](Zef32s cp) {
        UErrorCode e = U_ZERO_ERROR;
        return static_cast<Zef32s>(uscript_getScript(static_cast<UChar32>(cp), &e) == USCRIPT_COMMON);
    });
}
BENCHMARK(BM_ScriptCommon_Icu)->DenseRange(0, 4);
#endif

}  // namespace
