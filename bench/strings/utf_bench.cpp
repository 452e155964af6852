// bench/strings/utf_bench.cpp: zefsConvertUTF_8u16u and zefsConvertUTF_16u8u
// next to ICU's u_strFromUTF8 / u_strToUTF8 on the corpus texts (ASCII prose,
// Latin-accented, Cyrillic, CJK and emoji). Both sides convert the same text
// into a buffer with room for all of it; bytes/s count the UTF-8 bytes.
//
//   ZEF_CORPUS=../shared/bench-corpus build/bench/bench/utf_bench --benchmark_repetitions=5
// peers: icu
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/corpus.h"
#include "zefch.h"

#ifdef ZEF_HAVE_ICU
#include <unicode/ustring.h>
#endif

namespace {

// At most 1 MiB of each text, so the runs stay in the same cache level.
constexpr std::size_t kMaxBytes = 1 << 20;

struct Text {
    std::string utf8;
    std::vector<Zef16u> utf16;
};

const Text& text(const char* file) {
    static std::vector<std::pair<std::string, Text>> cache;
    for (auto& e : cache)
        if (e.first == file) return e.second;
    Text t;
    t.utf8 = zef::bench::corpus(file);
    if (t.utf8.size() > kMaxBytes) t.utf8.resize(kMaxBytes);
    t.utf16.resize(t.utf8.size() + 1);
    Zef32s sl = static_cast<Zef32s>(t.utf8.size()), dl = static_cast<Zef32s>(t.utf16.size());
    zefsConvertUTF_8u16u(reinterpret_cast<const Zef8u*>(t.utf8.data()), &sl, t.utf16.data(), &dl, 0);
    t.utf16.resize(static_cast<std::size_t>(dl));
    t.utf8.resize(static_cast<std::size_t>(sl));  // a cut-off last character is left out of both
    cache.emplace_back(file, std::move(t));
    return cache.back().second;
}

void zefTo16(benchmark::State& state, const char* file) {
    const Text& t = text(file);
    std::vector<Zef16u> out(t.utf8.size() + 1);
    for (auto _ : state) {
        Zef32s sl = static_cast<Zef32s>(t.utf8.size()), dl = static_cast<Zef32s>(out.size());
        zefsConvertUTF_8u16u(reinterpret_cast<const Zef8u*>(t.utf8.data()), &sl, out.data(), &dl, 0);
        benchmark::DoNotOptimize(dl);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.utf8.size()));
}

void zefTo8(benchmark::State& state, const char* file) {
    const Text& t = text(file);
    std::vector<Zef8u> out(t.utf8.size() + 4);
    for (auto _ : state) {
        Zef32s sl = static_cast<Zef32s>(t.utf16.size()), dl = static_cast<Zef32s>(out.size());
        zefsConvertUTF_16u8u(t.utf16.data(), &sl, out.data(), &dl, 0);
        benchmark::DoNotOptimize(dl);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.utf8.size()));
}

#ifdef ZEF_HAVE_ICU
void icuTo16(benchmark::State& state, const char* file) {
    const Text& t = text(file);
    std::vector<UChar> out(t.utf8.size() + 1);
    for (auto _ : state) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t len = 0;
        u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &len, t.utf8.data(),
                      static_cast<int32_t>(t.utf8.size()), &err);
        benchmark::DoNotOptimize(len);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.utf8.size()));
}

void icuTo8(benchmark::State& state, const char* file) {
    const Text& t = text(file);
    std::vector<char> out(t.utf8.size() + 4);
    for (auto _ : state) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t len = 0;
        u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(t.utf16.data()),
                    static_cast<int32_t>(t.utf16.size()), &err);
        benchmark::DoNotOptimize(len);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.utf8.size()));
}
#endif

const char* const kFiles[] = {"english.txt", "latin.utf8.txt", "cyrillic.utf8.txt", "cjk.utf8.txt", "emoji.utf8.txt"};

// Ours and the peer's, one text after the other, so each pair runs under
// the same load.
int registerAll() {
    for (const char* f : kFiles) {
        benchmark::RegisterBenchmark((std::string("to16/zef/") + f).c_str(), zefTo16, f);
#ifdef ZEF_HAVE_ICU
        benchmark::RegisterBenchmark((std::string("to16/icu/") + f).c_str(), icuTo16, f);
#endif
    }
    for (const char* f : kFiles) {
        benchmark::RegisterBenchmark((std::string("to8/zef/") + f).c_str(), zefTo8, f);
#ifdef ZEF_HAVE_ICU
        benchmark::RegisterBenchmark((std::string("to8/icu/") + f).c_str(), icuTo8, f);
#endif
    }
    return 0;
}
const int kRegistered = registerAll();

}  // namespace
