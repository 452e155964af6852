// src/strings/kernels/set_members.h: a byte set of up to 16 members as one
// 16-byte vector, for the units that make their set tables in registers
// (set_avx2.cpp, search_avx512vbmi.cpp).
//
// Kept in an unnamed namespace so that every unit compiles its own copy for
// its own instruction set. Tested through the set searches and the trimming
// of every tier (tests/strings/search_test.cpp, tests/strings/trim_test.cpp).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zefch.h"

namespace zef::kernels {
namespace {

// Every lane a member of set[0, m), 1 <= m <= 16, and every member in some
// lane: loads that overlap in the middle, read only inside the set. A member
// in two lanes adds the same bit twice, which changes no table. Below nine
// members the first eight lanes hold them all and the last eight repeat them.
inline __m128i membersOf(const Zef8u* s, std::size_t m) {
    if (m == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if (m >= 8) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + m - 8)));
    }
    std::uint32_t x;
    if (m >= 4) {
        std::uint32_t y;
        std::memcpy(&x, s, 4);
        std::memcpy(&y, s + m - 4, 4);
        return _mm_set_epi32(static_cast<int>(y), static_cast<int>(x), static_cast<int>(y), static_cast<int>(x));
    }
    if (m >= 2) {
        std::uint16_t a, b;
        std::memcpy(&a, s, 2);
        std::memcpy(&b, s + m - 2, 2);
        x = a | static_cast<std::uint32_t>(b) << 16;
    } else {
        x = s[0] * 0x01010101u;
    }
    return _mm_set1_epi32(static_cast<int>(x));
}

}  // namespace
}  // namespace zef::kernels
