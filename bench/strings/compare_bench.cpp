// bench/strings/compare_bench.cpp: zefsCompare_8u and zefsEqual_8u next to the C
// library's memcmp on equal strings (the whole length is read), from 8 bytes to
// 64 KiB, and the case-folding comparisons on text that differs only in case.
//
// The exact comparisons take two arguments, the length and the placement of
// the two strings within their cache lines: "lines" both at the start of a
// 64-byte line, "apart" at offsets 16 and 40 (as two allocations of the C
// library, 16-byte aligned, seldom share a phase). A load that crosses a
// line costs twice one that does not, so the placement moves every
// contender's time by up to a third; memcmp and zefCH read the very same
// buffers for each pair of arguments, so that their ratio is not the luck of
// two allocations.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/corpus.h"
#include "zefch.h"

namespace {

struct Pair {
    std::vector<Zef8u> a, b;
};

// Two equal copies of corpus text in separate allocations (for the case-folding
// comparisons, which change one of them).
Pair makePair(std::size_t n) {
    const std::string text = zef::bench::corpusPrefix("english.txt", n);
    Pair p{std::vector<Zef8u>(text.begin(), text.end()), std::vector<Zef8u>(text.begin(), text.end())};
    return p;
}

struct FreeBlock {
    void operator()(Zef8u* p) const { std::free(p); }
};

// Two equal copies of corpus text, n bytes, at the placement's offsets in
// 64-byte-aligned blocks of their own; one per (n, placement), kept for the
// whole run and shared by every benchmark with those arguments.
struct Placed {
    std::unique_ptr<Zef8u, FreeBlock> blockA, blockB;
    const Zef8u* a;
    const Zef8u* b;
};

const Placed& placedPair(std::size_t n, int placement) {
    static std::map<std::pair<std::size_t, int>, Placed> made;
    auto it = made.find({n, placement});
    if (it != made.end()) return it->second;
    const std::size_t offA = placement == 0 ? 0 : 16, offB = placement == 0 ? 0 : 40;
    const std::size_t room = (n + 64 + 63) / 64 * 64;
    Placed p{std::unique_ptr<Zef8u, FreeBlock>(static_cast<Zef8u*>(std::aligned_alloc(64, room))),
             std::unique_ptr<Zef8u, FreeBlock>(static_cast<Zef8u*>(std::aligned_alloc(64, room))), nullptr, nullptr};
    const std::string text = zef::bench::corpusPrefix("english.txt", n);
    std::memcpy(p.blockA.get() + offA, text.data(), n);
    std::memcpy(p.blockB.get() + offB, text.data(), n);
    p.a = p.blockA.get() + offA;
    p.b = p.blockB.get() + offB;
    return made.emplace(std::make_pair(n, placement), std::move(p)).first->second;
}

void BM_memcmp(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Placed& p = placedPair(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        int r = std::memcmp(p.a, p.b, n);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

template <ZefStatus (*F)(const Zef8u*, const Zef8u*, Zef32s, Zef32s*)>
void BM_zefs(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Placed& p = placedPair(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        Zef32s r;
        F(p.a, p.b, static_cast<Zef32s>(n), &r);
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
    b->ArgNames({"bytes", "apart"});
    for (int n : {8, 16, 31, 63, 256, 4096, 65536})
        for (int placement : {0, 1}) b->Args({n, placement});
}

BENCHMARK(BM_memcmp)->Apply(sizes);
BENCHMARK(BM_zefs<zefsCompare_8u>)->Name("BM_zefsCompare_8u")->Apply(sizes);
BENCHMARK(BM_zefs<zefsEqual_8u>)->Name("BM_zefsEqual_8u")->Apply(sizes);
BENCHMARK(BM_zefsCompareIgnoreCaseLatin_8u)->Arg(256)->Arg(4096);
BENCHMARK(BM_zefsCompareIgnoreCase_16u)->Arg(256)->Arg(4096);

}  // namespace
