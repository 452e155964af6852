// bench/strings/concat_bench.cpp: zefsSplitC_8u_D2L on a CSV-like line next
// to the loop a caller would write by hand, memchr for the separator and
// memcpy for the piece, into the same destinations.
//
//   build/bench/bench/concat_bench --benchmark_repetitions=5
// Arg: the average field length in bytes (fields vary from half to one and a
// half times it); the line has 64 fields.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zefch.h"

namespace {

constexpr int kFields = 64;

struct Line {
    std::string text;
    std::vector<std::vector<Zef8u>> bufs;
    std::vector<Zef8u*> dst;
};

Line makeLine(int avg) {
    Line l;
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> len(avg / 2, avg + avg / 2);
    std::uniform_int_distribution<int> ch('a', 'z');
    for (int f = 0; f < kFields; ++f) {
        if (f) l.text += ',';
        const int n = len(rng);
        for (int k = 0; k < n; ++k) l.text += static_cast<char>(ch(rng));
    }
    l.bufs.assign(kFields, std::vector<Zef8u>(l.text.size()));
    for (auto& b : l.bufs) l.dst.push_back(b.data());
    return l;
}

void zefSplit(benchmark::State& state) {
    Line l = makeLine(static_cast<int>(state.range(0)));
    const Zef32s cap = static_cast<Zef32s>(l.text.size());
    for (auto _ : state) {
        Zef32s lens[kFields], count = kFields;
        for (Zef32s& c : lens) c = cap;
        zefsSplitC_8u_D2L(reinterpret_cast<const Zef8u*>(l.text.data()), cap, ',', l.dst.data(), lens, &count);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.text.size()));
}

void memchrSplit(benchmark::State& state) {
    Line l = makeLine(static_cast<int>(state.range(0)));
    const std::size_t size = l.text.size();
    for (auto _ : state) {
        Zef32s lens[kFields];
        int count = 0;
        const char* p = l.text.data();
        std::size_t left = size;
        while (left > 0 && count < kFields) {
            const char* hit = static_cast<const char*>(std::memchr(p, ',', left));
            const std::size_t k = hit ? static_cast<std::size_t>(hit - p) : left;
            std::memcpy(l.dst[static_cast<std::size_t>(count)], p, k);
            lens[count++] = static_cast<Zef32s>(k);
            if (!hit) break;
            p = hit + 1;
            left -= k + 1;
        }
        benchmark::DoNotOptimize(lens);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(zefSplit)->Arg(4)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(memchrSplit)->Arg(4)->Arg(16)->Arg(64)->Arg(256);

}  // namespace
