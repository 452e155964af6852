// src/strings/kernels/set_ssse3.cpp: the byte-set scans of
// set_kernels.h with 16-byte SSSE3 vectors (the scans are set_scan.inc).
// Only where cpu::hasSsse3().
#include <cstdint>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/set_tables.h"
#include "strings/kernels/shuffle_ssse3.h"

namespace zef::ssse3 {

// The nibble tables of set_tables.h.
using namespace zef::kernels;

namespace {

#include "strings/kernels/set_scan.inc"

bool exactNibblesOf(const Zef8u* s, std::size_t m, V::T& lo, V::T& hi) {
    SetTables t;
    if (!exactSetTables(s, m, t)) return false;
    lo = V::table(t.lo);
    hi = V::table(t.hi);
    return true;
}

}  // namespace

Zef32s firstMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleFirstOf<true>(p, n, s, m); }
Zef32s lastMember(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleLastOf<true>(p, n, s, m); }
Zef32s firstOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleFirstOf<false>(p, n, s, m); }
Zef32s lastOutside(const Zef8u* p, std::size_t n, const Zef8u* s, std::size_t m) { return nibbleLastOf<false>(p, n, s, m); }

}  // namespace zef::ssse3
