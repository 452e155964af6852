// bench/strings/search_bench.cpp: the search family next to what a user would
// otherwise call, in one run, on English text (english.txt of the corpus,
// repeated up to 16 MiB), 16 B to 16 MiB.
//
// Each operation is timed three ways on the same buffer: the SSE2 kernel
// ("sse2"), the entry with the tier the processor gets ("zef": AVX2 here when
// the processor has it) and the peer; 8-bit byte sets also through the SSSE3
// and the AVX2 kernels ("ssse3", "avx2"), where the processor has them, so
// that a machine with AVX-512 still shows what one without it runs. Two kinds
// of needle:
//   absent  nothing of it is in the text: the whole buffer is scanned
//   rare    one occurrence planted at 3/4 of the buffer (forward searches) or
//           at 1/4 (reverse searches); nothing else in the text matches
// Bytes per second count only the bytes a search has to look at (up to and
// including the hit). Needles and sets are built from the text itself so that
// their first and last bytes are as common as in real use, with one byte the
// text never holds in the middle, which keeps them out of the text.
//
//   FindC_8u          memchr                 FindRevC_8u      memrchr
//   Find_8u (4..64)   memmem                 FindRev_8u       string_view::rfind
//   Find_8u (k4first: a rare first byte)     string_view::find
//   FindCAny_8u       string_view::find_first_of, strcspn on a terminated copy
//   FindRevCAny_8u    string_view::find_last_of
//   FindC_16u, Find_16u, FindCAny_16u   u16string_view::find / find_first_of
//   FindC_Z_8u        strchr                 Find_Z_8u        strstr
//
//   ZEF_CORPUS=../shared/bench-corpus build/bench/bench/search_bench --benchmark_repetitions=3
//
// tools/bench_table.py turns the JSON output into the table of bench/README.md.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "strings/kernels/cpu.h"
#include "strings/kernels/search_kernels.h"
#include "support/corpus.h"
#include "zef_impl.h"

namespace {

using zef::kernels::kAvx2Search;
using zef::kernels::kSse2Search;
using zef::kernels::kSsse3Search;

const std::size_t kSizes[] = {16, 256, 4096, 65536, 1 << 20, 16 << 20};

// A byte the English text never holds (the first such from 0x01 on).
Zef8u absentByte(const std::string& text, int which = 0) {
    bool seen[256] = {};
    for (unsigned char c : text) seen[c] = true;
    for (int b = 1; b < 256; ++b)
        if (!seen[b] && which-- == 0) return static_cast<Zef8u>(b);
    return 0x01;
}

struct Text {
    std::string bytes;          // the text, with a terminator after it
    std::u16string wide;        // the same, widened
    std::size_t size() const { return bytes.size() - 1; }
    const Zef8u* p() const { return reinterpret_cast<const Zef8u*>(bytes.data()); }
    const Zef16u* w() const { return reinterpret_cast<const Zef16u*>(wide.data()); }
};

// Every byte as the 16-bit element of the same value.
std::u16string widen(const std::string& s) {
    std::u16string w(s.size(), u'\0');
    for (std::size_t i = 0; i < s.size(); ++i) w[i] = static_cast<char16_t>(static_cast<unsigned char>(s[i]));
    return w;
}

// `size` bytes of English text; `plant` (when not empty) put at `at`.
Text makeText(std::size_t size, const std::string& plant, std::size_t at) {
    Text t;
    t.bytes = zef::bench::corpusPrefix("english.txt", size);
    if (!plant.empty() && plant.size() <= size) {
        if (at + plant.size() > size) at = size - plant.size();
        t.bytes.replace(at, plant.size(), plant);
    }
    t.bytes.push_back('\0');
    t.wide = widen(t.bytes);
    return t;
}

// A needle of k bytes: text from the corpus with an absent byte in its middle.
std::string needleOf(std::size_t k) {
    const std::string& all = zef::bench::corpus("english.txt");
    std::string n = all.empty() ? std::string(k, 'e') : all.substr(all.size() / 3, k);
    n[k / 2] = static_cast<char>(absentByte(all));
    return n;
}

// A needle of k bytes whose first byte is the one the text holds least often
// (of those it holds), then the text that follows one of its occurrences,
// with an absent byte in the middle: what string_view::find, which runs
// memchr on the first byte, is best at.
std::string rareFirstNeedleOf(std::size_t k) {
    const std::string& all = zef::bench::corpus("english.txt");
    if (all.empty()) return std::string(k, 'e');
    std::size_t count[256] = {};
    for (unsigned char c : all) ++count[c];
    int best = -1;
    for (int b = 1; b < 256; ++b)
        if (count[b] && (best < 0 || count[b] < count[best])) best = b;
    std::size_t at = all.find(static_cast<char>(best), all.size() / 3);
    if (at == std::string::npos || at + k > all.size()) at = all.find(static_cast<char>(best));
    std::string n = all.substr(at, k);
    n.resize(k, 'e');
    n[k / 2] = static_cast<char>(absentByte(all));
    return n;
}

// m bytes the text never holds (or holds least).
std::string setOf(std::size_t m) {
    const std::string& all = zef::bench::corpus("english.txt");
    std::string s;
    for (std::size_t j = 0; j < m; ++j) s.push_back(static_cast<char>(absentByte(all, static_cast<int>(j))));
    return s;
}

enum class Side { Sse2, Ssse3, Avx2, Zef, Peer, Peer2 };
enum class Needle { Absent, Rare };

// Where the planted occurrence goes; reverse searches plant low.
std::size_t plantAt(std::size_t size, bool reverse) { return reverse ? size / 4 : size / 4 * 3; }

// Bytes a search looks at, given its answer.
std::size_t scanned(std::size_t size, Zef32s found, std::size_t k, bool reverse) {
    if (found < 0) return size;
    return reverse ? size - static_cast<std::size_t>(found) : static_cast<std::size_t>(found) + k;
}

template <typename Run>
void timeIt(benchmark::State& state, const Text& t, std::size_t k, bool reverse, std::size_t unit, Run run) {
    // Without the text the needles and sets are made of nothing and the
    // figures would time a buffer of one letter: no figure at all is better.
    if (zef::bench::corpus("english.txt").empty()) {
        state.SkipWithError("english.txt not found (set ZEF_CORPUS to the corpus folder)");
        return;
    }
    Zef32s found = -2;
    for (auto _ : state) {
        found = run();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(scanned(t.size(), found, k, reverse) * unit));
    state.counters["found"] = found;
}

Zef32s fromPtr(const void* hit, const void* base, std::size_t unit = 1) {
    return hit ? static_cast<Zef32s>((static_cast<const char*>(hit) - static_cast<const char*>(base)) / unit) : -1;
}

Zef32s fromPos(std::size_t pos) { return pos == std::string_view::npos ? -1 : static_cast<Zef32s>(pos); }

// ---- Single byte and element --------------------------------------------------

void findC8(benchmark::State& state, Side side, Needle needle, bool reverse) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Zef8u c = absentByte(zef::bench::corpus("english.txt"));
    const Text t = makeText(n, needle == Needle::Rare ? std::string(1, static_cast<char>(c)) : "", plantAt(n, reverse));
    const Zef32s len = static_cast<Zef32s>(n);
    timeIt(state, t, 1, reverse, 1, [&]() -> Zef32s {
        Zef32s at = -1;
        switch (side) {
            case Side::Sse2: return reverse ? kSse2Search.findRevC_8u(t.p(), len, c) : kSse2Search.findC_8u(t.p(), len, c);
            case Side::Zef:
                reverse ? zef::impl::zefsFindRevC_8u(t.p(), len, c, &at) : zef::impl::zefsFindC_8u(t.p(), len, c, &at);
                return at;
            default:
                return fromPtr(reverse ? memrchr(t.p(), c, n) : std::memchr(t.p(), c, n), t.p());
        }
    });
}

void findC16(benchmark::State& state, Side side, Needle needle) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Zef8u c = absentByte(zef::bench::corpus("english.txt"));
    const Text t = makeText(n, needle == Needle::Rare ? std::string(1, static_cast<char>(c)) : "", plantAt(n, false));
    const Zef32s len = static_cast<Zef32s>(n);
    const std::u16string_view view(t.wide.data(), n);
    timeIt(state, t, 1, false, 2, [&]() -> Zef32s {
        Zef32s at = -1;
        switch (side) {
            case Side::Sse2: return kSse2Search.findC_16u(t.w(), len, c);
            case Side::Zef: zef::impl::zefsFindC_16u(t.w(), len, c, &at); return at;
            default: return fromPos(view.find(static_cast<char16_t>(c)));
        }
    });
}

void findCZ8(benchmark::State& state, Side side, Needle needle) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Zef8u c = absentByte(zef::bench::corpus("english.txt"));
    const Text t = makeText(n, needle == Needle::Rare ? std::string(1, static_cast<char>(c)) : "", plantAt(n, false));
    timeIt(state, t, 1, false, 1, [&]() -> Zef32s {
        Zef32s at = -1;
        if (side == Side::Peer) {
            const char* hit = std::strchr(t.bytes.data(), c);
            return fromPtr(hit, t.bytes.data());
        }
        zef::impl::zefsFindC_Z_8u(t.p(), c, &at);
        return at;
    });
}

// ---- Substring --------------------------------------------------------------------

// The needle of k bytes and the text of the benchmark's size, with the needle
// planted when it is rare; false (the benchmark skipped) when it cannot fit.
bool substringCase(benchmark::State& state, Needle needle, bool reverse, std::size_t k, std::string& sub, Text& t,
                   bool rareFirst = false) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    if (k > n) {
        state.SkipWithError("needle longer than the text");
        return false;
    }
    sub = rareFirst ? rareFirstNeedleOf(k) : needleOf(k);
    t = makeText(n, needle == Needle::Rare ? sub : "", plantAt(n, reverse));
    return true;
}

void find8(benchmark::State& state, Side side, Needle needle, bool reverse, std::size_t k, bool rareFirst = false) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::string sub;
    Text t;
    if (!substringCase(state, needle, reverse, k, sub, t, rareFirst)) return;
    const Zef8u* s = reinterpret_cast<const Zef8u*>(sub.data());
    const Zef32s len = static_cast<Zef32s>(n), kk = static_cast<Zef32s>(k);
    const std::string_view view(t.bytes.data(), n);
    timeIt(state, t, k, reverse, 1, [&]() -> Zef32s {
        Zef32s at = -1;
        switch (side) {
            case Side::Sse2:
                reverse ? kSse2Search.findRevInto_8u(t.p(), len, s, kk, &at) : kSse2Search.findInto_8u(t.p(), len, s, kk, &at);
                return at;
            case Side::Zef:
                reverse ? zef::impl::zefsFindRev_8u(t.p(), len, s, kk, &at) : zef::impl::zefsFind_8u(t.p(), len, s, kk, &at);
                return at;
            case Side::Peer:
                if (reverse) return fromPos(view.rfind(sub));
                return fromPtr(memmem(t.p(), n, s, k), t.p());
            default:
                return fromPos(reverse ? view.rfind(sub) : view.find(sub));
        }
    });
}

void find16(benchmark::State& state, Side side, Needle needle, std::size_t k) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::string sub;
    Text t;
    if (!substringCase(state, needle, false, k, sub, t)) return;
    const std::u16string wsub = widen(sub);
    const Zef16u* s = reinterpret_cast<const Zef16u*>(wsub.data());
    const Zef32s len = static_cast<Zef32s>(n), kk = static_cast<Zef32s>(k);
    const std::u16string_view view(t.wide.data(), n);
    timeIt(state, t, k, false, 2, [&]() -> Zef32s {
        Zef32s at = -1;
        switch (side) {
            case Side::Sse2: kSse2Search.findInto_16u(t.w(), len, s, kk, &at); return at;
            case Side::Zef: zef::impl::zefsFind_16u(t.w(), len, s, kk, &at); return at;
            default: return fromPos(view.find(wsub));
        }
    });
}

void findZ8(benchmark::State& state, Side side, Needle needle, std::size_t k) {
    std::string sub;
    Text t;
    if (!substringCase(state, needle, false, k, sub, t)) return;
    timeIt(state, t, k, false, 1, [&]() -> Zef32s {
        Zef32s at = -1;
        if (side == Side::Peer) return fromPtr(std::strstr(t.bytes.data(), sub.c_str()), t.bytes.data());
        zef::impl::zefsFind_Z_8u(t.p(), reinterpret_cast<const Zef8u*>(sub.c_str()), &at);
        return at;
    });
}

// ---- Sets -------------------------------------------------------------------------

void findAny8(benchmark::State& state, Side side, Needle needle, bool reverse, std::size_t m) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string set = setOf(m);
    const Text t = makeText(n, needle == Needle::Rare ? set.substr(m / 2, 1) : "", plantAt(n, reverse));
    const Zef8u* s = reinterpret_cast<const Zef8u*>(set.data());
    const Zef32s len = static_cast<Zef32s>(n), mm = static_cast<Zef32s>(m);
    const std::string_view view(t.bytes.data(), n);
    timeIt(state, t, 1, reverse, 1, [&]() -> Zef32s {
        Zef32s at = -1;
        switch (side) {
            case Side::Sse2:
                return reverse ? kSse2Search.findRevCAny_8u(t.p(), len, s, mm) : kSse2Search.findCAny_8u(t.p(), len, s, mm);
            case Side::Ssse3:
                return reverse ? kSsse3Search.findRevCAny_8u(t.p(), len, s, mm) : kSsse3Search.findCAny_8u(t.p(), len, s, mm);
            case Side::Avx2:
                return reverse ? kAvx2Search.findRevCAny_8u(t.p(), len, s, mm) : kAvx2Search.findCAny_8u(t.p(), len, s, mm);
            case Side::Zef:
                reverse ? zef::impl::zefsFindRevCAny_8u(t.p(), len, s, mm, &at)
                        : zef::impl::zefsFindCAny_8u(t.p(), len, s, mm, &at);
                return at;
            case Side::Peer: return fromPos(reverse ? view.find_last_of(set) : view.find_first_of(set));
            default: {
                // strcspn on the terminated copy: the length of the prefix without a member.
                const std::size_t span = std::strcspn(t.bytes.data(), set.c_str());
                return span == n ? -1 : static_cast<Zef32s>(span);
            }
        }
    });
}

void findAny16(benchmark::State& state, Side side, Needle needle, std::size_t m) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string set = setOf(m);
    const Text t = makeText(n, needle == Needle::Rare ? set.substr(m / 2, 1) : "", plantAt(n, false));
    const std::u16string wset = widen(set);
    const Zef16u* s = reinterpret_cast<const Zef16u*>(wset.data());
    const Zef32s len = static_cast<Zef32s>(n), mm = static_cast<Zef32s>(m);
    const std::u16string_view view(t.wide.data(), n);
    timeIt(state, t, 1, false, 2, [&]() -> Zef32s {
        Zef32s at = -1;
        switch (side) {
            case Side::Sse2: return kSse2Search.findCAny_16u(t.w(), len, s, mm);
            case Side::Zef: zef::impl::zefsFindCAny_16u(t.w(), len, s, mm, &at); return at;
            default: return fromPos(view.find_first_of(wset));
        }
    });
}

// ---- Registration -----------------------------------------------------------------

const char* needleName(Needle n) { return n == Needle::Absent ? "absent" : "rare"; }

template <typename F>
void add(const std::string& name, F f) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), f);
    for (std::size_t s : kSizes) b->Arg(static_cast<int64_t>(s));
}

int registerAll() {
    for (Needle nd : {Needle::Absent, Needle::Rare}) {
        const std::string w = needleName(nd);
        for (bool rev : {false, true}) {
            const std::string op = rev ? "FindRevC_8u/" : "FindC_8u/";
            add(op + w + "/sse2", [=](benchmark::State& s) { findC8(s, Side::Sse2, nd, rev); });
            add(op + w + "/zef", [=](benchmark::State& s) { findC8(s, Side::Zef, nd, rev); });
            add(op + w + (rev ? "/memrchr" : "/memchr"), [=](benchmark::State& s) { findC8(s, Side::Peer, nd, rev); });
        }
        add("FindC_16u/" + w + "/sse2", [=](benchmark::State& s) { findC16(s, Side::Sse2, nd); });
        add("FindC_16u/" + w + "/zef", [=](benchmark::State& s) { findC16(s, Side::Zef, nd); });
        add("FindC_16u/" + w + "/u16string_view::find", [=](benchmark::State& s) { findC16(s, Side::Peer, nd); });
        add("FindC_Z_8u/" + w + "/zef", [=](benchmark::State& s) { findCZ8(s, Side::Zef, nd); });
        add("FindC_Z_8u/" + w + "/strchr", [=](benchmark::State& s) { findCZ8(s, Side::Peer, nd); });
        for (std::size_t k : {4, 8, 16, 32, 64}) {
            const std::string kk = std::to_string(k);
            for (bool rev : {false, true}) {
                const std::string op = std::string(rev ? "FindRev_8u/" : "Find_8u/") + "k" + kk + "/";
                add(op + w + "/sse2", [=](benchmark::State& s) { find8(s, Side::Sse2, nd, rev, k); });
                add(op + w + "/zef", [=](benchmark::State& s) { find8(s, Side::Zef, nd, rev, k); });
                add(op + w + (rev ? "/string_view::rfind" : "/memmem"),
                    [=](benchmark::State& s) { find8(s, Side::Peer, nd, rev, k); });
            }
        }
        // A rare first byte: memchr's case, and string_view::find's.
        for (bool rev : {false, true}) {
            const std::string op = std::string(rev ? "FindRev_8u/" : "Find_8u/") + "k4first/" + w;
            add(op + "/sse2", [=](benchmark::State& s) { find8(s, Side::Sse2, nd, rev, 4, true); });
            add(op + "/zef", [=](benchmark::State& s) { find8(s, Side::Zef, nd, rev, 4, true); });
            add(op + (rev ? "/string_view::rfind" : "/string_view::find"),
                [=](benchmark::State& s) { find8(s, Side::Peer2, nd, rev, 4, true); });
        }
        for (std::size_t k : {4, 16}) {
            const std::string op = "Find_16u/k" + std::to_string(k) + "/" + w;
            add(op + "/sse2", [=](benchmark::State& s) { find16(s, Side::Sse2, nd, k); });
            add(op + "/zef", [=](benchmark::State& s) { find16(s, Side::Zef, nd, k); });
            add(op + "/u16string_view::find", [=](benchmark::State& s) { find16(s, Side::Peer, nd, k); });
            const std::string z = "Find_Z_8u/k" + std::to_string(k) + "/" + w;
            add(z + "/zef", [=](benchmark::State& s) { findZ8(s, Side::Zef, nd, k); });
            add(z + "/strstr", [=](benchmark::State& s) { findZ8(s, Side::Peer, nd, k); });
        }
        for (std::size_t m : {2, 4, 8, 16}) {
            const std::string mm = std::to_string(m);
            for (bool rev : {false, true}) {
                const std::string op = std::string(rev ? "FindRevCAny_8u/" : "FindCAny_8u/") + "m" + mm + "/" + w;
                add(op + "/sse2", [=](benchmark::State& s) { findAny8(s, Side::Sse2, nd, rev, m); });
                add(op + "/ssse3", [=](benchmark::State& s) {
                    // Asked when the benchmark runs: the processor is asked about its
                    // features while the library loads, perhaps after this registration.
                    if (!zef::cpu::hasSsse3()) return s.SkipWithError("no SSSE3");
                    findAny8(s, Side::Ssse3, nd, rev, m);
                });
                add(op + "/avx2", [=](benchmark::State& s) {
                    if (!zef::cpu::hasAvx2()) return s.SkipWithError("no AVX2");
                    findAny8(s, Side::Avx2, nd, rev, m);
                });
                add(op + "/zef", [=](benchmark::State& s) { findAny8(s, Side::Zef, nd, rev, m); });
                add(op + (rev ? "/string_view::find_last_of" : "/string_view::find_first_of"),
                    [=](benchmark::State& s) { findAny8(s, Side::Peer, nd, rev, m); });
                if (!rev) add(op + "/strcspn", [=](benchmark::State& s) { findAny8(s, Side::Peer2, nd, rev, m); });
            }
            const std::string op16 = "FindCAny_16u/m" + mm + "/" + w;
            add(op16 + "/sse2", [=](benchmark::State& s) { findAny16(s, Side::Sse2, nd, m); });
            add(op16 + "/zef", [=](benchmark::State& s) { findAny16(s, Side::Zef, nd, m); });
            add(op16 + "/u16string_view::find_first_of", [=](benchmark::State& s) { findAny16(s, Side::Peer, nd, m); });
        }
    }
    return 0;
}

const int kRegistered = registerAll();

}  // namespace
