// bench/strings/compare_bench.cpp: zefsCompare_8u and zefsEqual_8u next to the C
// library's memcmp on equal strings (the whole length is read), from 8 bytes to
// 64 KiB, and the case-folding comparisons on text that differs only in case.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/corpus.h"
#include "zefch.h"

namespace {

struct Pair {
    std::vector<Zef8u> a, b;
};

// Two equal copies of corpus text in separate allocations, so that the two
// pointers do not share an alignment by construction.
Pair makePair(std::size_t n) {
    const std::string text = zef::bench::corpusPrefix("english.txt", n);
    Pair p{std::vector<Zef8u>(text.begin(), text.end()), std::vector<Zef8u>(text.begin(), text.end())};
    return p;
}

void BM_memcmp(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Pair p = makePair(n);
    for (auto _ : state) {
        int r = std::memcmp(p.a.data(), p.b.data(), n);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

template <ZefStatus (*F)(const Zef8u*, const Zef8u*, Zef32s, Zef32s*)>
void BM_zefs(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Pair p = makePair(n);
    for (auto _ : state) {
        Zef32s r;
        F(p.a.data(), p.b.data(), static_cast<Zef32s>(n), &r);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Case-folding comparisons: the second string is the first with its case
// swapped, so every letter needs its fold.
void BM_zefsCompareIgnoreCaseLatin_8u(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Pair p = makePair(n);
    for (auto& c : p.b) if ((c | 32) >= 'a' && (c | 32) <= 'z') c ^= 32;
    for (auto _ : state) {
        Zef32s r;
        zefsCompareIgnoreCaseLatin_8u(p.a.data(), p.b.data(), static_cast<Zef32s>(n), &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_zefsCompareIgnoreCase_16u(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Pair p = makePair(n);
    std::vector<Zef16u> a(p.a.begin(), p.a.end()), b(p.a.begin(), p.a.end());
    for (auto& c : b) if ((c | 32) >= 'a' && (c | 32) <= 'z') c ^= 32;
    for (auto _ : state) {
        Zef32s r;
        zefsCompareIgnoreCase_16u(a.data(), b.data(), static_cast<Zef32s>(n), &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {8, 16, 31, 63, 256, 4096, 65536}) b->Arg(n);
}

BENCHMARK(BM_memcmp)->Apply(sizes);
BENCHMARK(BM_zefs<zefsCompare_8u>)->Name("BM_zefsCompare_8u")->Apply(sizes);
BENCHMARK(BM_zefs<zefsEqual_8u>)->Name("BM_zefsEqual_8u")->Apply(sizes);
BENCHMARK(BM_zefsCompareIgnoreCaseLatin_8u)->Arg(256)->Arg(4096);
BENCHMARK(BM_zefsCompareIgnoreCase_16u)->Arg(256)->Arg(4096);

}  // namespace
