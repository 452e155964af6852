// bench/strings/primitives_bench.cpp: the copy, move and zero-fill primitives
// next to the C library's memcpy, memmove and memset, 16 B to 16 MiB, in one
// run. Both sides get the same buffers (64-byte aligned from the allocator,
// then offset as named) and the same sizes.
//
//   Copy     src and dst distinct, dst at +0, src at +0 (aligned) or +5
//   Move     one buffer, dst 7 bytes above src (the overlap forces the
//            backwards loop) and 7 bytes below (forwards)
//   Zero     dst at +0
// Sizes at or above the largest cache go to main memory on both sides.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "strings/primitives.h"

namespace {

struct Buffers {
    explicit Buffers(std::size_t n) : bytes(n + 128) {
        a = static_cast<Zef8u*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
        b = static_cast<Zef8u*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
        std::memset(a, 'a', bytes);
        std::memset(b, 'b', bytes);
    }
    ~Buffers() {
        std::free(a);
        std::free(b);
    }
    std::size_t bytes;
    Zef8u* a;
    Zef8u* b;
};

void report(benchmark::State& state, std::size_t n) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

template <bool kZef>
void copyAt(benchmark::State& state, std::size_t srcOffset) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Buffers buf(n);
    const Zef8u* src = buf.a + srcOffset;
    Zef8u* dst = buf.b;
    for (auto _ : state) {
        if constexpr (kZef)
            zef::copy_8u(src, dst, static_cast<Zef32s>(n));
        else
            std::memcpy(dst, src, n);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    report(state, n);
}

template <bool kZef>
void moveBy(benchmark::State& state, long shift) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Buffers buf(n + 16);
    Zef8u* src = buf.a + 8;
    Zef8u* dst = src + shift;
    for (auto _ : state) {
        if constexpr (kZef)
            zef::move_8u(src, dst, static_cast<Zef32s>(n));
        else
            std::memmove(dst, src, n);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    report(state, n);
}

template <bool kZef>
void zeroFill(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Buffers buf(n);
    Zef8u* dst = buf.b;
    for (auto _ : state) {
        if constexpr (kZef)
            zef::zeroFill_8u(dst, static_cast<Zef32s>(n));
        else
            std::memset(dst, 0, n);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    report(state, n);
}

// Each size runs ours and the C library's back to back, so that a change in
// the machine's load hits both sides of a pair alike.
const int kRegistered = [] {
    for (std::size_t n = 16; n <= (16u << 20); n *= 2) {
        const auto arg = static_cast<int64_t>(n);
        benchmark::RegisterBenchmark("Copy/zef", [](benchmark::State& s) { copyAt<true>(s, 0); })->Arg(arg);
        benchmark::RegisterBenchmark("Copy/memcpy", [](benchmark::State& s) { copyAt<false>(s, 0); })->Arg(arg);
        benchmark::RegisterBenchmark("CopySrcPlus5/zef", [](benchmark::State& s) { copyAt<true>(s, 5); })->Arg(arg);
        benchmark::RegisterBenchmark("CopySrcPlus5/memcpy", [](benchmark::State& s) { copyAt<false>(s, 5); })->Arg(arg);
        benchmark::RegisterBenchmark("MoveUp7/zef", [](benchmark::State& s) { moveBy<true>(s, 7); })->Arg(arg);
        benchmark::RegisterBenchmark("MoveUp7/memmove", [](benchmark::State& s) { moveBy<false>(s, 7); })->Arg(arg);
        benchmark::RegisterBenchmark("MoveDown7/zef", [](benchmark::State& s) { moveBy<true>(s, -7); })->Arg(arg);
        benchmark::RegisterBenchmark("MoveDown7/memmove", [](benchmark::State& s) { moveBy<false>(s, -7); })->Arg(arg);
        benchmark::RegisterBenchmark("Zero/zef", [](benchmark::State& s) { zeroFill<true>(s); })->Arg(arg);
        benchmark::RegisterBenchmark("Zero/memset", [](benchmark::State& s) { zeroFill<false>(s); })->Arg(arg);
    }
    return 0;
}();

}  // namespace
