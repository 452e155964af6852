// bench/regexp/compile_bench.cpp: pattern compilation, zefsRegExpInit into
// caller memory next to PCRE2's pcre2_compile (no JIT) of the same patterns
// in the same run.
//
// zefCH compiles into memory sized once before the loop (the object is the
// caller's); PCRE2 allocates its code block, so the PCRE2 loop frees it again,
// which is part of what a caller of pcre2_compile pays. See bench/README.md.
// peers: pcre2
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zefch.h"

#ifdef ZEF_HAVE_PCRE2
// Has to come before pcre2.h, which uses it to map the unsuffixed names such as pcre2_compile to
// the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace {

struct Pattern {
    const char* name;
    // Owns its characters, because one entry is built at run time and has no literal to point at.
    std::string text;
};

// Joins the words with | and wraps them as \b(?:alpha|bravo|...|tango)\b. Without the group, the
// first \b would bind to alpha alone and the last to tango alone.
std::string longAlternation() {
    static const char* const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                        "hotel", "india", "juliet", "kilo", "lima", "mike", "november",
                                        "oscar", "papa", "quebec", "romeo", "sierra", "tango"};
    std::string s;
    for (const char* w : words) {
        if (!s.empty()) s += '|';
        s += w;
    }
    return "\\b(?:" + s + ")\\b";
}

// The table is built on the first call, which comes from patternArgs while the benchmarks register
// during static initialisation; a namespace-scope vector would have to be defined above those
// registrations. A benchmark's argument is an index into this table, so both engines get the same
// text for the same number.
const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> p = {
        {"literal", "Sherlock Holmes"},
        {"email", "[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}"},
        {"date", "(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})"},
        {"ipv4", "\\b(?:(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\b"},
        {"uri", "([a-zA-Z][a-zA-Z0-9+.-]*)://([^/?#\\s]*)([^?#\\s]*)(?:\\?([^#\\s]*))?(?:#(\\S*))?"},
        {"logline", "^(\\S+) \\S+ \\S+ \\[([^\\]]+)\\] \"(GET|POST|PUT|DELETE) ([^ \"]+) HTTP/[0-9.]+\" (\\d{3}) (\\d+|-)"},
        {"words20", longAlternation()},
        {"unicode", "\\p{Lu}\\p{Ll}+(?:[\\s\\p{Zs}]+\\p{Greek}+)?\\P{Latin}"},
        {"posix", "[[:alpha:]_][[:alnum:]_]*\\s*=\\s*[[:digit:]]+"},
        {"lookaround", "(?<=\\$)\\d+(?:\\.\\d\\d)?(?!\\d)|(?<![\\w.])-?\\d+"},
        {"extended", "(?x) ^ \\s* ( [A-Za-z_]\\w* )  # a name\n \\s* \\( ( [^)]* ) \\)   # its arguments\n"},
    };
    return p;
}

void BM_ZefCompile(benchmark::State& state) {
    const Pattern& p = patterns()[static_cast<size_t>(state.range(0))];
    Zef32s size = 0;
    zefsRegExpGetSize(p.text.c_str(), &size);
    // Owns the bytes obj points into, so it has to outlive the loop. Each iteration compiles over
    // the same block.
    std::vector<unsigned char> mem(static_cast<size_t>(size));
    auto* obj = reinterpret_cast<ZefRegExpState*>(mem.data());
    Zef32s offset = 0;
    for (auto _ : state) {
        ZefStatus st = zefsRegExpInit(p.text.c_str(), nullptr, obj, &offset);
        benchmark::DoNotOptimize(st);
        // Makes the compiler treat the object's memory as read, so the writes into it count as
        // needed.
        benchmark::ClobberMemory();
        if (st != zefStatusOk) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("pattern rejected");
            break;
        }
    }
    state.SetLabel(p.name);
    // Throughput is in pattern bytes, not searched text: "literal" counts 15 bytes per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.text.size()));
}

#ifdef ZEF_HAVE_PCRE2
void BM_Pcre2Compile(benchmark::State& state) {
    const Pattern& p = patterns()[static_cast<size_t>(state.range(0))];
    int error = 0;
    PCRE2_SIZE offset = 0;
    for (auto _ : state) {
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.text.c_str()), PCRE2_ZERO_TERMINATED,
                                         0, &error, &offset, nullptr);
        benchmark::DoNotOptimize(code);
        if (!code) {
            state.SkipWithError("pattern rejected");
            break;
        }
        // Reached only with a non-null code; each iteration frees its own block, so memory does
        // not grow with the iteration count.
        pcre2_code_free(code);
    }
    state.SetLabel(p.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.text.size()));
}
#endif

void patternArgs(benchmark::internal::Benchmark* b) {
    // One run per table entry, so a pattern added to the table reaches both benchmarks without
    // further changes.
    for (size_t i = 0; i < patterns().size(); ++i) b->Arg(static_cast<int64_t>(i));
}

BENCHMARK(BM_ZefCompile)->Apply(patternArgs);
#ifdef ZEF_HAVE_PCRE2
BENCHMARK(BM_Pcre2Compile)->Apply(patternArgs);
#endif

}  // namespace
