// src/strings/kernels/cpu_detect.h: the processor tests behind the kernel
// choice (CPUID and XGETBV), header-only so that the one rule serves the
// load-time choice in select.cpp and `zefs version`, which reports that
// choice but can reach the library only through its exports.
// Tested by tests/strings/cpu_test.cpp.
#pragma once

#include <cpuid.h>

namespace zef::cpu {

// The SSSE3 byte shuffle, for the SSSE3 tables of the search and the nibble
// filter.
inline bool detectSsse3() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 9));
}

// The AVX2 tier: AVX2, BMI1, BMI2, LZCNT, POPCNT and SSE4.2, with an
// operating system that saves the YMM registers.
inline bool detectAvx2() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool sse42 = (c & (1u << 20)) && (c & (1u << 23));  // SSE4.2, POPCNT
    const bool osxsave = c & (1u << 27);
    const bool avx = c & (1u << 28);
    if (!osxsave || !avx) return false;
    unsigned xlo, xhi;
    __asm__("xgetbv" : "=a"(xlo), "=d"(xhi) : "c"(0));
    if ((xlo & 6u) != 6u) return false;  // the OS must save XMM and YMM state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool avx2 = b & (1u << 5), bmi1 = b & (1u << 3), bmi2 = b & (1u << 8);
    unsigned ea, eb, ec, ed;
    const bool lzcnt = __get_cpuid(0x80000001u, &ea, &eb, &ec, &ed) && (ec & (1u << 5));
    return avx2 && bmi1 && bmi2 && lzcnt && sse42;
}

// The AVX-512 element searches: the AVX2 tier, plus AVX-512 F, BW and VL,
// with an operating system that saves the opmask registers and the whole
// ZMM state (XCR0 bits 5, 6 and 7) as well as XMM and YMM.
inline bool detectAvx512() {
    if (!detectAvx2()) return false;
    unsigned xlo, xhi;
    __asm__("xgetbv" : "=a"(xlo), "=d"(xhi) : "c"(0));
    if ((xlo & 0xE6u) != 0xE6u) return false;
    unsigned a, b, c, d;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & (1u << 16)) && (b & (1u << 30)) && (b & (1u << 31));  // F, BW, VL
}

// The AVX-512 set searches: the element searches' tier, plus VBMI (the byte
// permutes across a whole vector and across two).
inline bool detectAvx512Vbmi() {
    if (!detectAvx512()) return false;
    unsigned a, b, c, d;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (c & (1u << 1));
}

}  // namespace zef::cpu
