// src/strings/kernels/select.cpp: the one place that asks the processor what it
// supports (CPUID and XGETBV). It reads no environment and keeps no state but
// the answer, computed once.
#include "strings/kernels/cpu.h"

#include <cpuid.h>

namespace zef::cpu {
namespace {

Features detect() {
    Features f{false, false, false};
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    const bool ssse3 = c & (1u << 9);
    const bool sse42 = (c & (1u << 20)) && (c & (1u << 23));  // SSE4.2, POPCNT
    const bool osxsave = c & (1u << 27);
    const bool avx = c & (1u << 28);
    f.ssse3 = ssse3;
    f.sse42 = sse42;
    if (!osxsave || !avx) return f;
    unsigned xlo, xhi;
    __asm__("xgetbv" : "=a"(xlo), "=d"(xhi) : "c"(0));
    if ((xlo & 6u) != 6u) return f;  // the OS must save XMM and YMM state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
    const bool avx2 = b & (1u << 5), bmi1 = b & (1u << 3), bmi2 = b & (1u << 8);
    unsigned ea, eb, ec, ed;
    const bool lzcnt = __get_cpuid(0x80000001u, &ea, &eb, &ec, &ed) && (ec & (1u << 5));
    f.avx2 = avx2 && bmi1 && bmi2 && lzcnt && sse42;
    return f;
}

}  // namespace

const Features& features() {
    static const Features f = detect();
    return f;
}

}  // namespace zef::cpu
