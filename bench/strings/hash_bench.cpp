// bench/strings/hash_bench.cpp: the three hashes next to a plain loop of the same
// recurrence, over English text from 16 bytes to 64 KiB (8-bit and 16-bit).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/corpus.h"
#include "zefch.h"

namespace {

// The plain loops, as a caller would write them. The noinline keeps the
// compiler from folding them into the benchmark loop.
template <typename T>
__attribute__((noinline)) Zef32u plainShiftXor(const T* p, std::size_t n) {
    Zef32u h = 0;
    // For "ab" (97, 98) h becomes 97, then 194 ^ 98 = 160. Each step shifts earlier input up one
    // bit, so an element has left the 32-bit value after 32 more steps and only the last 32
    // elements affect the result.
    for (std::size_t i = 0; i < n; ++i) h = (h << 1) ^ p[i];
    return h;
}

template <typename T>
__attribute__((noinline)) Zef32u plainTimes31(const T* p, std::size_t n) {
    Zef32u h = 0;
    // Unsigned arithmetic wraps modulo 2^32. For "ab" this gives 97 * 31 + 98 = 3105.
    for (std::size_t i = 0; i < n; ++i) h = h * 31u + p[i];
    return h;
}

template <typename T>
__attribute__((noinline)) Zef32u plainTimes33(const T* p, std::size_t n) {
    Zef32u h = 5381;
    // Unlike the other two loops, this one also stops at a zero element, so empty input or a
    // leading zero returns 5381. For "a" the result is 177573 ^ 97 = 177604.
    for (std::size_t i = 0; i < n && p[i]; ++i) h = (h * 33u) ^ p[i];
    return h;
}

template <typename T>
std::vector<T> text(std::size_t n) {
    const std::string s = zef::bench::corpusPrefix("english.txt", n);
    // Each character becomes one element of T, so the 16-bit input has n elements too but twice
    // the bytes.
    return std::vector<T>(s.begin(), s.end());
}

template <typename T, Zef32u (*F)(const T*, std::size_t)>
void BM_plain(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<T> v = text<T>(n);
    for (auto _ : state) {
        Zef32u h = F(v.data(), n);
        // Keeps the result in use; otherwise the compiler could drop a hash whose value nobody
        // reads.
        benchmark::DoNotOptimize(h);
    }
    // Counts elements rather than bytes, which makes the 8-bit and 16-bit rates comparable per
    // character.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Same loop as BM_plain, except that F delivers the hash through a pointer and takes its length as
// Zef32s.
template <typename T, ZefStatus (*F)(const T*, Zef32s, Zef32u*)>
void BM_zefs(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<T> v = text<T>(n);
    for (auto _ : state) {
        Zef32u h;
        F(v.data(), static_cast<Zef32s>(n), &h);
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {16, 256, 4096, 65536}) b->Arg(n);
}

// Each plain loop is registered directly before the library function it is compared with, using
// the same element type and sizes.
BENCHMARK(BM_plain<Zef8u, plainShiftXor<Zef8u>>)->Name("plain_shiftxor_8u")->Apply(sizes);
BENCHMARK(BM_zefs<Zef8u, zefsHash_8u32u>)->Name("zefsHash_8u32u")->Apply(sizes);
BENCHMARK(BM_plain<Zef8u, plainTimes31<Zef8u>>)->Name("plain_times31_8u")->Apply(sizes);
BENCHMARK(BM_zefs<Zef8u, zefsHashSJ2_8u32u>)->Name("zefsHashSJ2_8u32u")->Apply(sizes);
BENCHMARK(BM_plain<Zef8u, plainTimes33<Zef8u>>)->Name("plain_times33_8u")->Apply(sizes);
BENCHMARK(BM_zefs<Zef8u, zefsHashMSCS_8u32u>)->Name("zefsHashMSCS_8u32u")->Apply(sizes);
// The 16-bit pairs run at 4096 elements only.
BENCHMARK(BM_plain<Zef16u, plainTimes31<Zef16u>>)->Name("plain_times31_16u")->Arg(4096);
BENCHMARK(BM_zefs<Zef16u, zefsHashSJ2_16u32u>)->Name("zefsHashSJ2_16u32u")->Arg(4096);
BENCHMARK(BM_plain<Zef16u, plainTimes33<Zef16u>>)->Name("plain_times33_16u")->Arg(4096);
BENCHMARK(BM_zefs<Zef16u, zefsHashMSCS_16u32u>)->Name("zefsHashMSCS_16u32u")->Arg(4096);
BENCHMARK(BM_plain<Zef16u, plainShiftXor<Zef16u>>)->Name("plain_shiftxor_16u")->Arg(4096);
BENCHMARK(BM_zefs<Zef16u, zefsHash_16u32u>)->Name("zefsHash_16u32u")->Arg(4096);

}  // namespace
