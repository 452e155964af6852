// bench/strings/case_bench.cpp: case conversion. The Latin operations next to a
// plain scalar toupper/tolower loop on English text; the full 16-bit
// operations next to ICU's u_strToUpper / u_strToLower in the root locale on
// Latin-script, Cyrillic and CJK text (converted to UTF-16 once, by ICU).
// peers: icu
#include <cctype>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include "support/corpus.h"
#include "zefch.h"

namespace {

// Each benchmark here sizes or selects its input from the benchmark argument, prepares source and
// destination buffers before the timed loop, and converts the same source on every iteration. The
// 8-bit templates take a byte count and report bytes per second on English text. The 16-bit
// templates take an index into a shared table of file names and report UTF-16 units per second,
// with the file name as label. The function under test is a template argument, so contenders
// differ only in the call inside the loop.
std::vector<Zef8u> bytes(std::size_t n) {
    const std::string s = zef::bench::corpusPrefix("english.txt", n);
    return std::vector<Zef8u>(s.begin(), s.end());
}

template <int (*F)(int)>
void BM_scalarLoop(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<Zef8u> src = bytes(n);
    std::vector<Zef8u> dst(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<Zef8u>(F(src[i]));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// These wrappers give the template one plain int(int) function, since std::toupper and
// std::tolower are also the names of templates in the standard library.
int upper(int c) { return std::toupper(c); }
int lower(int c) { return std::tolower(c); }

template <ZefStatus (*F)(const Zef8u*, Zef8u*, Zef32s)>
void BM_latin8(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<Zef8u> src = bytes(n);
    std::vector<Zef8u> dst(n);
    for (auto _ : state) {
        F(src.data(), dst.data(), static_cast<Zef32s>(n));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// 64 KiB of the file's UTF-8 text as UTF-16.
std::vector<UChar> utf16(const char* file) {
    const std::string s = zef::bench::corpusPrefix(file, 65536);
    // One unit per input byte is always enough: a three-byte character becomes one unit and a
    // four-byte character two. The lenient conversion also requires a capacity no smaller than the
    // source length.
    std::vector<UChar> out(s.size());
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8Lenient(out.data(), static_cast<int32_t>(out.size()), &len, s.data(), static_cast<int32_t>(s.size()), &err);
    // Trims the slack, so 65536 bytes of three-byte characters leave about 21845 units. A failed
    // conversion gives an empty vector.
    out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(len) : 0);
    return out;
}

// The benchmark argument indexes this table unchecked, so the DenseRange bounds at the
// registrations must change along with it.
const char* const kFiles[] = {"latin.utf8.txt", "cyrillic.utf8.txt", "cjk.utf8.txt"};

template <ZefStatus (*F)(const Zef16u*, Zef16u*, Zef32s)>
void BM_full16(benchmark::State& state) {
    const char* file = kFiles[state.range(0)];
    const std::vector<UChar> src = utf16(file);
    // F takes a single length for both buffers, so dst is as long as src.
    std::vector<Zef16u> dst(src.size());
    for (auto _ : state) {
        F(reinterpret_cast<const Zef16u*>(src.data()), dst.data(), static_cast<Zef32s>(src.size()));
        benchmark::ClobberMemory();
    }
    state.SetLabel(file);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

template <int32_t (*F)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*)>
void BM_icu(benchmark::State& state) {
    const char* file = kFiles[state.range(0)];
    const std::vector<UChar> src = utf16(file);
    // Three units for each input unit covers the largest expansion; U+0390, for instance,
    // uppercases to three units.
    std::vector<UChar> dst(src.size() * 3);  // full mappings may grow the text
    for (auto _ : state) {
        // Reset on each pass because ICU functions return at once when err already holds a
        // failure, which would turn later iterations into empty calls.
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = F(dst.data(), static_cast<int32_t>(dst.size()), src.data(), static_cast<int32_t>(src.size()), "", &err);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetLabel(file);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {16, 64, 256, 4096, 65536}) b->Arg(n);
}

BENCHMARK(BM_scalarLoop<upper>)->Name("toupper_loop")->Apply(sizes);
BENCHMARK(BM_latin8<zefsUppercaseLatin_8u>)->Name("zefsUppercaseLatin_8u")->Apply(sizes);
BENCHMARK(BM_scalarLoop<lower>)->Name("tolower_loop")->Apply(sizes);
BENCHMARK(BM_latin8<zefsLowercaseLatin_8u>)->Name("zefsLowercaseLatin_8u")->Apply(sizes);
// DenseRange includes both ends, so 0, 1 and 2 each run one file.
BENCHMARK(BM_icu<u_strToUpper>)->Name("icu_u_strToUpper")->DenseRange(0, 2);
BENCHMARK(BM_full16<zefsUppercase_16u>)->Name("zefsUppercase_16u")->DenseRange(0, 2);
BENCHMARK(BM_icu<u_strToLower>)->Name("icu_u_strToLower")->DenseRange(0, 2);
BENCHMARK(BM_full16<zefsLowercase_16u>)->Name("zefsLowercase_16u")->DenseRange(0, 2);

}  // namespace
