// src/strings/kernels/select.cpp: the one place that asks the processor what it
// supports (CPUID and XGETBV). It reads no environment and keeps no state but
// the answer, computed once.
#include "strings/kernels/cpu.h"

#include <cpuid.h>

#include <cstddef>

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

// Deterministic cache parameters: leaf 4 on Intel, leaf 0x8000001D on AMD
// (same layout). Each subleaf describes one cache until the type field is 0.
std::size_t largestDescribedCache(unsigned leaf) {
    std::size_t best = 0;
    for (unsigned i = 0; i < 16; ++i) {
        unsigned a, b, c, d;
        __cpuid_count(leaf, i, a, b, c, d);
        const unsigned type = a & 31u;  // 1 data, 2 instruction, 3 unified
        if (type == 0) break;
        if (type == 2) continue;
        const std::size_t ways = ((b >> 22) & 0x3FFu) + 1, parts = ((b >> 12) & 0x3FFu) + 1;
        const std::size_t line = (b & 0xFFFu) + 1, sets = std::size_t(c) + 1;
        const std::size_t bytes = ways * parts * line * sets;
        if (bytes > best) best = bytes;
    }
    return best;
}

std::size_t detectLargestCache() {
    unsigned a, b, c, d;
    const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    if (maxLeaf >= 4) {
        if (std::size_t bytes = largestDescribedCache(4)) return bytes;
    }
    const unsigned maxExt = __get_cpuid_max(0x80000000u, nullptr);
    if (maxExt >= 0x8000001Du && __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 22))) {
        if (std::size_t bytes = largestDescribedCache(0x8000001Du)) return bytes;  // TOPOEXT
    }
    if (maxExt >= 0x80000006u) {  // the older AMD leaf: L2 in KiB, L3 in 512 KiB units
        __cpuid(0x80000006u, a, b, c, d);
        const std::size_t l3 = std::size_t(d >> 18) * 512 * 1024, l2 = std::size_t(c >> 16) * 1024;
        return l3 > l2 ? l3 : l2;
    }
    return 0;
}

}  // namespace

std::size_t largestCacheBytes() {
    static const std::size_t bytes = detectLargestCache();
    return bytes;
}

const Features kFeatures = detect();

}  // namespace zef::cpu
