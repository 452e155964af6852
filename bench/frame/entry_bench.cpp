// bench/frame/entry_bench.cpp: what reaching an operation costs, apart from
// its work. Every call here has nothing to do (length 0), so its time is the
// entry: the exported symbol's jump through its slot, the argument checks and
// whatever the entry does before its kernel. Next to it, in the same run:
//   plain      a call of an ordinary function of the same signature in this
//              program (not inlined), the least any out-of-line call costs
//   impl       the implementation behind the export, called directly (the
//              entry without the slot jump)
//   export     the exported function, as a program calls it
//   libc       the C library's function of the same kind (memchr, memrchr,
//              memcmp) with length 0
//
//   build/bench/bench/entry_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "zef_impl.h"
#include "zefch.h"

namespace {

// The plain call: as much as an out-of-line function of the same signature
// does with length 0.
__attribute__((noinline)) ZefStatus plainFind(const Zef8u* pSrc, Zef32s len, Zef8u ch, Zef32s* pIndex) {
    asm volatile("" : : "r"(pSrc), "r"(len), "r"(ch) : "memory");
    *pIndex = -1;
    return zefStatusOk;
}

__attribute__((noinline)) ZefStatus plainCompare(const Zef8u* a, const Zef8u* b, Zef32s len, Zef32s* pResult) {
    asm volatile("" : : "r"(a), "r"(b), "r"(len) : "memory");
    *pResult = 0;
    return zefStatusOk;
}

const Zef8u kText[16] = {'a', 'b', 'c'};

template <typename Call>
void run(benchmark::State& state, Call call) {
    Zef32s len = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(len);  // the compiler must not see the length
        benchmark::DoNotOptimize(call(len));
    }
}

void findC(benchmark::State& state, int side, bool reverse) {
    run(state, [=](Zef32s len) -> long {
        Zef32s at = 0;
        switch (side) {
            case 0: plainFind(kText, len, 'x', &at); return at;
            case 1: reverse ? zef::impl::zefsFindRevC_8u(kText, len, 'x', &at) : zef::impl::zefsFindC_8u(kText, len, 'x', &at); return at;
            case 2: reverse ? zefsFindRevC_8u(kText, len, 'x', &at) : zefsFindC_8u(kText, len, 'x', &at); return at;
            default:
                return reinterpret_cast<long>(reverse ? memrchr(kText, 'x', static_cast<std::size_t>(len))
                                                      : std::memchr(kText, 'x', static_cast<std::size_t>(len)));
        }
    });
}

void compare(benchmark::State& state, int side, bool equal) {
    run(state, [=](Zef32s len) -> long {
        Zef32s r = 0;
        switch (side) {
            case 0: plainCompare(kText, kText + 1, len, &r); return r;
            case 1: equal ? zef::impl::zefsEqual_8u(kText, kText + 1, len, &r) : zef::impl::zefsCompare_8u(kText, kText + 1, len, &r); return r;
            case 2: equal ? zefsEqual_8u(kText, kText + 1, len, &r) : zefsCompare_8u(kText, kText + 1, len, &r); return r;
            default: return std::memcmp(kText, kText + 1, static_cast<std::size_t>(len));
        }
    });
}

void others(benchmark::State& state, int op) {
    run(state, [=](Zef32s len) -> long {
        Zef32s at = 0;
        if (op == 0) zefsFind_8u(kText, len, kText, 1, &at);
        else zefsFindCAny_8u(kText, len, kText, 2, &at);
        return at;
    });
}

const char* const kSides[] = {"plain", "impl", "export", "libc"};

int registerAll() {
    for (int side = 0; side < 4; ++side) {
        const std::string s = kSides[side];
        benchmark::RegisterBenchmark(("Entry/FindC_8u/" + s).c_str(), [=](benchmark::State& st) { findC(st, side, false); });
        benchmark::RegisterBenchmark(("Entry/FindRevC_8u/" + s).c_str(), [=](benchmark::State& st) { findC(st, side, true); });
        benchmark::RegisterBenchmark(("Entry/Compare_8u/" + s).c_str(), [=](benchmark::State& st) { compare(st, side, false); });
        benchmark::RegisterBenchmark(("Entry/Equal_8u/" + s).c_str(), [=](benchmark::State& st) { compare(st, side, true); });
    }
    benchmark::RegisterBenchmark("Entry/Find_8u/export", [](benchmark::State& st) { others(st, 0); });
    benchmark::RegisterBenchmark("Entry/FindCAny_8u/export", [](benchmark::State& st) { others(st, 1); });
    return 0;
}

const int kRegistered = registerAll();

}  // namespace
