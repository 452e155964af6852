// tests/strings/cpu_test.cpp: the processor query and the one choice of
// kernels made from it (src/strings/kernels/select.cpp): the query agrees
// with the compiler's own feature report, and every family's chosen table is
// the table of the tier the processor runs best.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "strings/kernels/cpu.h"
#include "strings/kernels/select.h"
#include "support/tiers.h"

namespace {

// The flags the kernel lists for the first processor, empty where there is no
// /proc/cpuinfo.
std::string cpuFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0) return " " + line.substr(line.find(':') + 1) + " ";
    return "";
}

template <typename T>
bool sameTable(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Cpu, AgreesWithTheCompilersReport) {
    __builtin_cpu_init();
    const bool vector = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                        __builtin_cpu_supports("sse4.2");
    const zef::cpu::Features f = zef::cpu::detect();
    // LZCNT has no name of its own there; the kernel lists it as "abm".
    const std::string flags = cpuFlags();
    if (flags.empty()) {
        if (f.avx2) {
            EXPECT_TRUE(vector);
        }
    } else {
        EXPECT_EQ(f.avx2, vector && flags.find(" abm ") != std::string::npos);
    }
    EXPECT_EQ(f.ssse3, __builtin_cpu_supports("ssse3") != 0);
    // The OS's consent (XCR0) is part of the answer and of the compiler's.
    EXPECT_EQ(f.avx512, f.avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl"));
    EXPECT_EQ(f.avx512vbmi, f.avx512 && __builtin_cpu_supports("avx512vbmi"));
}

TEST(Cpu, TheLoadTimeAnswerIsTheQuerysAnswer) {
    const zef::cpu::Features f = zef::cpu::detect();
    EXPECT_EQ(zef::cpu::features().avx2, f.avx2);
    EXPECT_EQ(zef::cpu::features().largestCacheBytes, f.largestCacheBytes);
    EXPECT_EQ(zef::cpu::hasAvx2(), f.avx2);
    EXPECT_EQ(zef::cpu::hasSsse3(), f.ssse3);
    EXPECT_EQ(zef::cpu::hasAvx512(), f.avx512);
    EXPECT_EQ(zef::cpu::hasAvx512Vbmi(), f.avx512vbmi);
    // Another query gives the same answer.
    const zef::cpu::Features again = zef::cpu::detect();
    EXPECT_EQ(again.avx2, f.avx2);
    EXPECT_EQ(again.largestCacheBytes, f.largestCacheBytes);
}

TEST(Cpu, EveryFamilyRunsTheBestRunnableTier) {
    const zef::test::Tier t = zef::test::runnableTiers().back();
    EXPECT_STREQ(t.name, zef::cpu::hasAvx512Vbmi() ? "avx512vbmi"
                         : zef::cpu::hasAvx512()   ? "avx512"
                         : zef::cpu::hasAvx2()     ? "avx2"
                                                   : "sse2");
    // The search also has an SSSE3 table, taken without AVX2.
    const zef::kernels::SearchKernels& search = zef::cpu::hasAvx512() ? *t.search
                                                : zef::cpu::hasAvx2() ? zef::kernels::kAvx2Search
                                                : zef::cpu::hasSsse3() ? zef::kernels::kSsse3Search
                                                                       : zef::kernels::kSse2Search;
    EXPECT_TRUE(sameTable(zef::kernels::search(), search));
    EXPECT_TRUE(sameTable(zef::kernels::compare(), *t.compare)) << t.name;
    EXPECT_TRUE(sameTable(zef::kernels::hash(), *t.hash)) << t.name;
    EXPECT_TRUE(sameTable(zef::kernels::caseMapping(), *t.caseMapping)) << t.name;
    EXPECT_TRUE(sameTable(zef::kernels::trim(), *t.trim)) << t.name;
    EXPECT_TRUE(sameTable(zef::kernels::edit(), *t.edit)) << t.name;
    EXPECT_TRUE(sameTable(zef::kernels::utf(), *t.utf)) << t.name;
    EXPECT_TRUE(sameTable(zef::kernels::bytes(), *t.bytes)) << t.name;
    // So has the nibble filter.
    const zef::kernels::NibbleKernels& nibble = zef::cpu::hasAvx2()    ? zef::kernels::kAvx2Nibble
                                                : zef::cpu::hasSsse3() ? zef::kernels::kSsse3Nibble
                                                                       : zef::kernels::kSse2Nibble;
    EXPECT_TRUE(sameTable(zef::kernels::nibble(), nibble));
    // And the few-literal search, whose AVX-512 form is not chosen.
    const zef::kernels::FewKernels& few = zef::cpu::hasAvx2()    ? zef::kernels::kAvx2Few
                                          : zef::cpu::hasSsse3() ? zef::kernels::kSsse3Few
                                                                 : zef::kernels::kSse2Few;
    EXPECT_TRUE(sameTable(zef::kernels::few(), few));
    EXPECT_TRUE(sameTable(zef::kernels::fewKernelsFor(zef::cpu::features()), few));
}

TEST(Cpu, StreamingStartsFromTheCacheSize) {
    const std::size_t cache = zef::cpu::features().largestCacheBytes;
    if (cache == 0) {
        EXPECT_EQ(zef::kernels::streamAt().copy, zef::kernels::kNeverStream);
        EXPECT_EQ(zef::kernels::streamAt().zero, zef::kernels::kNeverStream);
    } else {
        EXPECT_EQ(zef::kernels::streamAt().copy, cache / 2);
        EXPECT_EQ(zef::kernels::streamAt().zero, cache);
    }
}

// Every table of a tier holds a kernel in each member: a member added to a
// family but left out of one tier's initialiser would be a null pointer.
TEST(Cpu, NoTableHasAnEmptyMember) {
    for (const zef::test::Tier& t : zef::test::allTiers()) {
        const auto full = [](const auto& table) {
            const void* const* p = reinterpret_cast<const void* const*>(&table);
            for (std::size_t i = 0; i < sizeof table / sizeof(void*); ++i)
                if (!p[i]) return false;
            return true;
        };
        EXPECT_TRUE(full(*t.search) && full(*t.compare) && full(*t.hash) && full(*t.caseMapping) &&
                    full(*t.trim) && full(*t.edit) && full(*t.utf) && full(*t.bytes))
            << t.name;
    }
}

}  // namespace
