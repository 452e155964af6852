// src/strings/kernels/set_kernels.h: byte-set scans by nibble tables
// (set_tables.h), one unit per tier that has a byte shuffle: set_ssse3.cpp
// (16-byte vectors) and set_avx2.cpp (32-byte vectors). The set searches
// (search_ssse3.cpp, search_avx2.cpp) and the trimming of large sets
// (strings/trim.cpp) use them.
//
// Each needs n >= the tier's vector width (kSsse3Width, kAvx2Width) and
// m >= 1, reads nothing outside p[0, n) and set[0, m), and returns the first
// (last) position of p[0, n) that is a member of the set (Member) or is not
// (Outside), or -1 if there is none.
// Tested by tests/strings/search_test.cpp and tests/strings/trim_test.cpp.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::kernels {
struct SetTables;
}  // namespace zef::kernels

namespace zef::ssse3 {
constexpr std::size_t kSsse3Width = 16;
Zef32s firstMember(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
Zef32s lastMember(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
Zef32s firstOutside(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
Zef32s lastOutside(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
}  // namespace zef::ssse3

namespace zef::avx2 {
constexpr std::size_t kAvx2Width = 32;
// The exact nibble tables of set[0, m) (m >= 1) as this tier makes them, in
// registers; they must equal exactSetTables' (set_tables.h), and false comes
// for the same sets. For the tests, which compare the two.
bool exactTables(const Zef8u* set, std::size_t m, kernels::SetTables& t);
Zef32s firstMember(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
Zef32s lastMember(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
Zef32s firstOutside(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
Zef32s lastOutside(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m);
}  // namespace zef::avx2
