// cli/cmd_version.cpp: zefs version, the library's version record and the
// kernels this machine runs.
//
// The record's texts are fixed ("SSE2", target "k2") whatever the processor,
// and the public interface has no call that tells which kernel tier the
// library chose. So the tool asks the processor itself, with the library's
// own rule: the AVX2 tier needs AVX2, BMI1, BMI2, LZCNT, POPCNT and SSE4.2,
// and an operating system that saves the YMM registers (the compiler's
// feature test checks that before it reports AVX2); else SSE2. The
// families below are those whose table has an AVX2 tier in the library,
// and those that stay SSE2 on every processor. Tested by tests/cli/version.sh.
#include <cstdio>

#include "commands.h"
#include "report.h"
#include "zefch.h"

const char kVersionHelp[] =
    "usage: zefs version\n"
    "Prints the library's version record (name, version, build date, target), then\n"
    "the kernels chosen on this machine for each family of string operations:\n"
    "AVX2 where the processor has AVX2, BMI1, BMI2, LZCNT, POPCNT and SSE4.2 and\n"
    "the system saves the YMM registers (the library's rule), else SSE2.\n";

namespace {

bool runsAvx2Tier() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("lzcnt") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse4.2");
#else
    return false;
#endif
}

struct Family {
    const char* name;
    bool hasAvx2Tier;
    const char* what;
};

const Family kFamilies[] = {
    {"search", true, "substring, code unit and set search (also the regex literal searches)"},
    {"compare", true, "exact and Latin-folded comparison"},
    {"hash", true, "the multiply-by-31 hash (the other two are serial)"},
    {"case", true, "Latin case conversion (the full mapping is one unit per step)"},
    {"utf", true, "UTF-8 / UTF-16 conversion"},
    {"bytes", true, "copy, move and zero fill (editing, joining, splitting, replacement)"},
    {"trim", false, "trimming"},
    {"edit", false, "code unit replacement"},
};

}  // namespace

int cmdVersion(int argc, char**) {
    if (argc > 0) return zefs::usageError("takes no arguments", "");
    const ZefLibraryVersion* v = zefchGetLibVersion();
    std::printf("%s %s, built %s (target %s)\n", v->name, v->versionText, v->buildDate, v->cpuTarget);
    const bool avx2 = runsAvx2Tier();
    std::printf("kernels on this machine:\n");
    for (const Family& f : kFamilies)
        std::printf("  %-8s %s  %s\n", f.name, f.hasAvx2Tier && avx2 ? "AVX2" : "SSE2", f.what);
    return 0;
}
