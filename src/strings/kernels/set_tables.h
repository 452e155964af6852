// src/strings/kernels/set_tables.h: byte sets as two 16-entry tables, for the
// tiers that have a byte shuffle (SSSE3, AVX2): a vector of bytes is
// classified by looking up its low nibbles in one table and its high nibbles
// in the other and AND-ing the two, whatever the number of members.
//
// The exact form: a member with high nibble h and low nibble l sets bit
// (h & 7) of lo[l]; hi[h] is that bit when some member has high nibble h,
// else 0. Then b is a member exactly when lo[b & 15] & hi[b >> 4] != 0, as
// long as no two members' high nibbles are h and h + 8, which covers the sets
// people write (ASCII letters, digits, punctuation, white space: all high
// nibbles below 8); other sets take the split form, one more shuffle: a row
// table for the high nibbles 0-7, one for 8-15, and bit (h & 7).
//
// The tables are built here once per call, in plain code, and the SSSE3 tier
// loads them into its vectors; the AVX2 tier makes the same exact tables in
// registers (set_avx2.cpp), which its test compares with these. Tested through the set searches of every tier
// (tests/strings/search_test.cpp) and the trimming scans
// (tests/strings/trim_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefch.h"

namespace zef::kernels {

// Two 16-byte tables, each member setting one bit of one entry. (Built in
// two 64-bit registers instead, each member costs more shifts and masks than
// the stores and the one vector load cost here.)
struct SetTables {
    alignas(16) Zef8u lo[16];
    alignas(16) Zef8u hi[16];
    Zef8u loAt(unsigned i) const { return lo[i]; }
    Zef8u hiAt(unsigned i) const { return hi[i]; }
};

// The exact tables of set[0, m); false (t unspecified) when two of the
// members' high nibbles are h and h + 8. Each high nibble h in use gets bit
// (h & 7), so the hi table follows from which are in use and each member adds
// one bit to one lo entry: one pass over the set, a short search must not pay
// more for its set than for its text.
inline bool exactSetTables(const Zef8u* set, std::size_t m, SetTables& t) {
    std::memset(&t, 0, sizeof t);
    unsigned used = 0;  // bit h: some member has high nibble h
    for (std::size_t j = 0; j < m; ++j) {
        const unsigned h = set[j] >> 4u;
        used |= 1u << h;
        t.lo[set[j] & 15u] = static_cast<Zef8u>(t.lo[set[j] & 15u] | 1u << (h & 7u));
    }
    if (used & used >> 8) return false;
    for (unsigned u = used; u; u &= u - 1) {
        const unsigned h = static_cast<unsigned>(__builtin_ctz(u));
        t.hi[h] = static_cast<Zef8u>(1u << (h & 7u));
    }
    return true;
}

// The split tables, for any set: lo holds, for each low nibble, bit (h & 7)
// of every member with high nibble h < 8, hi the same for h >= 8. A byte is a
// member when the row its top bit picks has bit (h & 7) set.
inline void splitSetTables(const Zef8u* set, std::size_t m, SetTables& t) {
    std::memset(&t, 0, sizeof t);
    for (std::size_t j = 0; j < m; ++j) {
        const unsigned b = set[j];
        Zef8u& row = b < 0x80 ? t.lo[b & 15u] : t.hi[b & 15u];
        row = static_cast<Zef8u>(row | 1u << ((b >> 4) & 7u));
    }
}

}  // namespace zef::kernels
