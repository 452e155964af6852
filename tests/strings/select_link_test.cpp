// tests/strings/select_link_test.cpp: a program that names only the string
// entries and a chosen table, never the processor query, still gets the
// load-time choice of kernels when it links the static archive (the object
// file that makes the choice is taken only because the tables name it; see
// src/strings/kernels/select.h). Keep this file free of cpu.h and of
// tests/support/tiers.h, which would link the choice on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "strings/kernels/search_kernels.h"
#include "strings/kernels/select.h"
#include "zefch.h"

namespace {

// The compiler's own report, and the kernel's flag for LZCNT.
bool processorRunsAvx2() {
    __builtin_cpu_init();
    if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
          __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse4.2")))
        return false;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0) return (line + " ").find(" abm ") != std::string::npos;
    return false;
}

TEST(SelectLink, TheStaticArchiveBringsTheChoice) {
    Zef32s at = 0;
    const Zef8u text[] = "a, b";
    ASSERT_EQ(zefsFindC_8u(text, 4, ',', &at), zefStatusOk);
    EXPECT_EQ(at, 1);
    // Where AVX-512 runs too, the AVX2 table with the AVX-512 element and
    // substring searches.
    const bool avx512 = processorRunsAvx2() && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    zef::kernels::SearchKernels want =
        avx512                ? zef::kernels::withAvx512Substrings(zef::kernels::withAvx512Elements(zef::kernels::kAvx2Search))
        : processorRunsAvx2() ? zef::kernels::kAvx2Search
                              : zef::kernels::kSse2Search;
    // With VBMI as well, the set searches of that tier.
    if (avx512 && __builtin_cpu_supports("avx512vbmi")) want = zef::kernels::withAvx512Sets(want);
    EXPECT_EQ(std::memcmp(&zef::kernels::search(), &want, sizeof want), 0);
}

}  // namespace
