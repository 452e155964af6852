// src/strings/kernels/select.cpp: the one place that asks the processor what it
// supports (CPUID and XGETBV) and the one place that picks every family's
// kernels from the answer (the grid is in select.h). It reads no environment;
// it keeps the answer and the chosen tables, written once while the library
// is loaded.
// Tested by tests/strings/cpu_test.cpp.
#include "strings/kernels/select.h"

#include <cpuid.h>

#include <cstddef>

#include "strings/kernels/cpu.h"
#include "strings/kernels/cpu_detect.h"

namespace zef::cpu {
namespace {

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

// Zero until the load-time choice below stores the answer.
Features gFeatures;

}  // namespace

Features detect() { return {detectAvx2(), detectSsse3(), detectLargestCache(), detectAvx512(), detectAvx512Vbmi()}; }

const Features& features() { return gFeatures; }

}  // namespace zef::cpu

namespace zef::kernels {

// Runs once while the library is loaded (or, linked statically, while the
// program starts), before any caller can have a thread of its own in here.
// The chosen tables start as the SSE2 tables, so a call that comes earlier
// still works; afterwards nothing writes them again, and every entry reads
// its kernel with one plain load.
const char kChoiceLink = 0;

// The few-literal search's units are also compiled into the zefs tool, which
// has no table of the library's: so its chosen table starts as the baseline
// here rather than beside that kernel.
FewKernels gFew = {sse2::fewFirst};

namespace {

__attribute__((constructor)) void chooseKernels() {
    const cpu::Features f = cpu::detect();
    cpu::gFeatures = f;
    if (f.largestCacheBytes) {
        // A copy streams from half the largest cache on (source and
        // destination together no longer fit), a fill from the whole cache.
        gStreamAt = {f.largestCacheBytes / 2, f.largestCacheBytes};
    }
    gFew = fewKernelsFor(f);
    if (!f.avx2) {
        if (f.ssse3) {
            gSearch = kSsse3Search;
            gTrim = kSsse3Trim;
            gNibble = kSsse3Nibble;
        }
        return;
    }
    gSearch = f.avx512 ? withAvx512Substrings(withAvx512Elements(kAvx2Search)) : kAvx2Search;
    if (f.avx512vbmi) gSearch = withAvx512Sets(gSearch);
    if (f.avx512vbmi) gShiftOr = kAvx512VbmiShiftOr;
    gCompare = f.avx512 ? kAvx512Compare : kAvx2Compare;
    gHash = kAvx2Hash;
    gCase = kAvx2Case;
    gTrim = kAvx2Trim;
    gEdit = kAvx2Edit;
    gUtf = kAvx2Utf;
    gNibble = kAvx2Nibble;
    gPattern = kAvx2Pattern;
    gBytes = kAvx2Bytes;
}

}  // namespace

}  // namespace zef::kernels
