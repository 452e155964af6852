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
// The tables are built here once per call, in plain code; each tier loads
// them into its own vectors. Tested through the set searches of every tier
// (tests/strings/search_test.cpp) and the trimming scans
// (tests/strings/trim_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zefch.h"

namespace zef::kernels {

// Each table is 16 bytes held as two 64-bit words (entry i in byte i % 8 of
// word i / 8), built in registers and moved into a vector as a whole: built
// byte by byte in memory, every member would wait for the one before it, and
// the vector load for the byte stores.
struct SetTables {
    std::uint64_t lo[2], hi[2];
    Zef8u loAt(unsigned i) const { return static_cast<Zef8u>(lo[i >> 3] >> 8 * (i & 7)); }
    Zef8u hiAt(unsigned i) const { return static_cast<Zef8u>(hi[i >> 3] >> 8 * (i & 7)); }
};

// Adds `bits` to entry i of the table held in (w0, w1). Without a branch: the
// entries of a set come in no order a predictor could learn.
inline void orSetEntry(std::uint64_t& w0, std::uint64_t& w1, unsigned i, unsigned bits) {
    const std::uint64_t v = static_cast<std::uint64_t>(bits) << 8 * (i & 7);
    const std::uint64_t upper = 0 - static_cast<std::uint64_t>(i >> 3);  // all ones for entries 8-15
    w0 |= v & ~upper;
    w1 |= v & upper;
}

// The exact tables of set[0, m); false (t unspecified) when two of the
// members' high nibbles are h and h + 8. Each high nibble h in use gets bit
// (h & 7), so the hi table follows from which are in use and each member adds
// one bit to one lo entry, in registers: a short search must not pay more for
// its set than for its text.
inline bool exactSetTables(const Zef8u* set, std::size_t m, SetTables& t) {
    unsigned used = 0;  // bit h: some member has high nibble h
    std::uint64_t l0 = 0, l1 = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const unsigned h = set[j] >> 4u;
        used |= 1u << h;
        orSetEntry(l0, l1, set[j] & 15u, 1u << (h & 7u));
    }
    if (used & used >> 8) return false;
    std::uint64_t h0 = 0, h1 = 0;
    for (unsigned u = used; u; u &= u - 1) {
        const unsigned h = static_cast<unsigned>(__builtin_ctz(u));
        orSetEntry(h0, h1, h, 1u << (h & 7u));
    }
    t = {{l0, l1}, {h0, h1}};
    return true;
}

// The split tables, for any set: lo holds, for each low nibble, bit (h & 7)
// of every member with high nibble h < 8, hi the same for h >= 8. A byte is a
// member when the row its top bit picks has bit (h & 7) set.
inline void splitSetTables(const Zef8u* set, std::size_t m, SetTables& t) {
    std::uint64_t l0 = 0, l1 = 0, h0 = 0, h1 = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const unsigned b = set[j], row = 1u << ((b >> 4) & 7);
        if (b < 0x80) orSetEntry(l0, l1, b & 15u, row);
        else orSetEntry(h0, h1, b & 15u, row);
    }
    t = {{l0, l1}, {h0, h1}};
}

}  // namespace zef::kernels
