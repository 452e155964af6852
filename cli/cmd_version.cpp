// cli/cmd_version.cpp: zefs version, the library's version record and the
// kernels this machine runs.
//
// The record's texts are fixed ("SSE2", target "k2") whatever the processor,
// and the public interface has no call that tells which kernel tier the
// library chose. So the tool asks the processor itself, through the
// library's own tests (strings/kernels/cpu_detect.h, header-only): the AVX2 tier needs AVX2, BMI1, BMI2, LZCNT, POPCNT and SSE4.2,
// and an operating system that saves the YMM registers (the compiler's
// feature test checks that before it reports AVX2); without it, the search
// and the nibble filter take their SSSE3 tables where the processor has
// SSSE3; else SSE2. On top of the AVX2 tier, where the processor has AVX-512
// F, BW and VL and the system saves the opmask and ZMM state, the search
// family takes AVX-512 kernels for some lengths, and with VBMI for byte sets
// too; a second line says which. The families below are those of the
// library's kernel tables, each with the tiers it has. Tested by
// tests/cli/version.sh.
#include <cstdio>

#include "commands.h"
#include "strings/kernels/cpu_detect.h"
#include "report.h"
#include "zefch.h"

const char kVersionHelp[] =
    "usage: zefs version\n"
    "Prints the library's version record (name, version, build date, target), then\n"
    "the kernels chosen on this machine for each family of string operations:\n"
    "AVX2 where the processor has AVX2, BMI1, BMI2, LZCNT, POPCNT and SSE4.2 and\n"
    "the system saves the YMM registers (the library's rule); else SSSE3 for the\n"
    "families that have such kernels, where the processor has SSSE3; else SSE2.\n"
    "Where the processor also has AVX-512 (F, BW, VL; VBMI for the byte sets) and\n"
    "the system saves its registers, a second line names the searches that use it.\n";

namespace {

struct Processor {
    bool avx2;   // the AVX2 tier: AVX2, BMI1, BMI2, LZCNT, POPCNT, SSE4.2, YMM saved
    bool ssse3;  // the SSSE3 tables of the search and the nibble filter, without AVX2
    bool avx512;      // AVX-512 F, BW, VL on top of the AVX2 tier, ZMM and opmask saved
    bool avx512vbmi;  // and VBMI
};

Processor processor() {
#if defined(__x86_64__) || defined(__i386__)
    return {zef::cpu::detectAvx2(), zef::cpu::detectSsse3(), zef::cpu::detectAvx512(),
            zef::cpu::detectAvx512Vbmi()};
#else
    return {false, false, false, false};
#endif
}

// Which tiers a family has beyond SSE2.
enum Tiers { kSse2Only, kAvx2, kAvx2OrSsse3 };

struct Family {
    const char* name;
    Tiers tiers;
    const char* what;
    const char* avx512 = nullptr;      // what takes AVX-512 kernels, if anything
    const char* avx512vbmi = nullptr;  // the same, where VBMI runs too
};

const Family kFamilies[] = {
    {"search", kAvx2OrSsse3, "substring, code unit and set search (SSSE3: the set search only)",
     "AVX-512: code unit searches of 32-256 bytes, substrings from 1 KiB",
     "AVX-512: code unit searches of 32-256 bytes, substrings from 1 KiB, byte sets"},
    {"compare", kAvx2, "exact and Latin-folded comparison"},
    {"hash", kAvx2, "the multiply-by-31 hash (the other two are serial)"},
    {"case", kAvx2, "Latin case conversion (the full mapping is one unit per step)"},
    {"utf", kAvx2, "UTF-8 / UTF-16 conversion"},
    {"bytes", kAvx2, "copy, move and zero fill (editing, joining, splitting, replacement)"},
    {"nibble", kAvx2OrSsse3, "the regular expressions' filter for sets of literals"},
    {"trim", kAvx2OrSsse3, "trimming (AVX2, SSSE3: 8-bit sets of more than 16 bytes only)"},
    {"edit", kSse2Only, "code unit replacement"},
};

const char* tierOf(const Family& f, const Processor& p) {
    if (f.tiers != kSse2Only && p.avx2) return "AVX2";
    if (f.tiers == kAvx2OrSsse3 && p.ssse3) return "SSSE3";
    return "SSE2";
}

}  // namespace

int cmdVersion(int argc, char**) {
    if (argc > 0) return zefs::usageError("takes no arguments", "");
    const ZefLibraryVersion* v = zefchGetLibVersion();
    std::printf("%s %s, built %s (target %s)\n", v->name, v->versionText, v->buildDate, v->cpuTarget);
    const Processor p = processor();
    std::printf("kernels on this machine:\n");
    for (const Family& f : kFamilies) {
        std::printf("  %-8s %-5s %s\n", f.name, tierOf(f, p), f.what);
        if (f.avx512 && p.avx512)
            std::printf("  %-8s %-5s %s\n", "", "+", p.avx512vbmi ? f.avx512vbmi : f.avx512);
    }
    return 0;
}
