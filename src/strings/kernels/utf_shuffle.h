// src/strings/kernels/utf_shuffle.h: the ways of storing a UTF block's
// results with byte shuffles (SSSE3, so only for tiers built with it: the
// AVX2 tier), in place of the one store per unit or per encoding of
// utf_blocks.h. A block's units, or its encodings, are packed to the front
// of a vector by one shuffle per half, whose control comes from a table
// indexed by the half's pattern of character ends (UTF-8) or of encoding
// lengths (UTF-16); then each half is stored whole. The tables are computed
// at compile time below.
//
// A whole-vector store writes past the block's result; it is taken only
// where the units (or bytes) written after it are sure to cover that (see
// kSourceAfter and kRoomAfter), so no unit past those reported written is
// changed when the call returns. The results are exactly those of the
// stores of utf_blocks.h. Tested by tests/strings/utf_test.cpp with the
// tiers; timed by bench/strings/utf_bench.cpp.
#pragma once

#include <immintrin.h>

#include "strings/kernels/utf_blocks.h"

namespace zef::utf {
namespace {

// For each pattern m of 8 bits, the control that moves the 16-bit lanes j
// whose bit j is set, in order, to the front of a vector, the rest zero.
struct PackUnitsTable {
    alignas(16) Zef8u control[256][16];
    constexpr PackUnitsTable() : control() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int j = 0; j < 8; ++j)
                if (m & (1 << j)) {
                    control[m][2 * k] = static_cast<Zef8u>(2 * j);
                    control[m][2 * k + 1] = static_cast<Zef8u>(2 * j + 1);
                    ++k;
                }
            for (int q = 2 * k; q < 16; ++q) control[m][q] = 0x80;
        }
    }
};
constexpr PackUnitsTable kPackUnits{};

// For each pattern of four units (bits 0-3: the unit is below 0x80; bits
// 4-7: below 0x800), the control that moves the first 1, 2 or 3 bytes of
// each of four 32-bit words, in order, to the front of a vector, and how
// many bytes that is. Patterns where a unit is below 0x80 but not below
// 0x800 do not occur.
struct PackBytesTable {
    alignas(16) Zef8u control[256][16];
    Zef8u length[256];
    constexpr PackBytesTable() : control(), length() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int j = 0; j < 4; ++j) {
                const int len = (m >> j) & 1 ? 1 : (m >> (4 + j)) & 1 ? 2 : 3;
                for (int b = 0; b < len; ++b) control[m][k++] = static_cast<Zef8u>(4 * j + b);
            }
            length[m] = static_cast<Zef8u>(k);
            for (int q = k; q < 16; ++q) control[m][q] = 0x80;
        }
    }
};
constexpr PackBytesTable kPackBytes{};

// For each pattern m of 8 bits, the control that keeps byte 0 of every
// 16-bit lane j and byte 1 as well where bit j is clear, in order, at the
// front of a vector; the rest zero. The number kept is 16 - popcount(m).
struct PackPairsTable {
    alignas(16) Zef8u control[256][16];
    constexpr PackPairsTable() : control() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int j = 0; j < 8; ++j) {
                control[m][k++] = static_cast<Zef8u>(2 * j);
                if (!((m >> j) & 1)) control[m][k++] = static_cast<Zef8u>(2 * j + 1);
            }
            for (int q = k; q < 16; ++q) control[m][q] = 0x80;
        }
    }
};
constexpr PackPairsTable kPackPairs{};

inline __m128i control(const Zef8u (&c)[16]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(c)); }

struct ShuffleStores16 {
    // Each half is stored as 8 whole units, so up to 8 past the result; the
    // next block or the steps write at least 8 more units where it ends:
    // 48 more bytes hold at least 8 more characters, and 16 more units of
    // room take them.
    static constexpr Zef32s kSourceAfter = 48, kRoomAfter = 16;

    template <bool Swap>
    static int store(const Block8& k, int took, Zef16u* d) {
        const unsigned ends = k.endMask & ((1u << took) - 1);  // only the characters the block takes
        const unsigned m0 = ends & 0xFF, m1 = ends >> 8;
        const int n0 = __builtin_popcount(m0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(k.v0, control(kPackUnits.control[m0])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0), _mm_shuffle_epi8(k.v1, control(kPackUnits.control[m1])));
        return n0 + __builtin_popcount(m1);
    }
};

struct ShuffleStores8 {
    // The second half is stored as 16 whole bytes, at least 4 of them its
    // own, so up to 12 past the result; 12 more units and 36 more bytes of
    // room make sure that at least 12 more bytes are written where it ends.
    // runAhead looks at 64 units, so 56 must follow the block's 8.
    static constexpr Zef32s kSourceAfter = 56, kRoomAfter = 36;

    // A block takes ASCII among other units as cheaply as the rest, and the
    // run converter only gains on long runs (it stops with an exact copy of
    // a part of its last vector), so it is tried only where 64 units of
    // ASCII begin; the blocks loop makes sure that 64 units are there. The
    // byte order does not matter: both bytes of every unit are tested.
    template <bool Swap>
    static bool runAhead(const Zef16u* s, Zef32u) {
        const __m256i u = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)),
                                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16))),
                                          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32)),
                                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 48))));
        const __m256i high = _mm256_set1_epi16(static_cast<short>(Swap ? 0x80FF : 0xFF80));
        return _mm256_testz_si256(u, high);
    }

    // 8 units all below 0x800 (Latin, Greek, Cyrillic, Hebrew, Arabic text
    // and ASCII) take one or two bytes each: both bytes of a 2-byte form are
    // built in the unit's lane and the lanes packed with one shuffle, 16
    // bytes stored of which at least 8 are the result's. False, nothing
    // written, when a unit is 0x800 or above.
    template <bool Swap>
    static bool belowU800(const Zef16u* s, Zef8u* d, int* wrote) {
        __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (Swap) u = _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8));
        if (!_mm_testz_si128(u, _mm_set1_epi16(static_cast<short>(0xF800)))) return false;
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
        // The lead byte 0xC0 | u >> 6 low, the continuation 0x80 | (u & 0x3F) high.
        const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(static_cast<short>(0x80C0))),
                                         _mm_slli_epi16(_mm_and_si128(u, _mm_set1_epi16(0x3F)), 8));
        const __m128i lanes = _mm_blendv_epi8(two, u, one);
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(one, zero))) & 0xFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(lanes, control(kPackPairs.control[m])));
        *wrote = 16 - __builtin_popcount(m);
        return true;
    }

    static int store(const Block16& k, Zef8u* d) {
        const __m128i zero = _mm_setzero_si128();
        const unsigned one = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(k.one, zero)));
        const unsigned two = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(k.upTo2, zero)));
        const unsigned m0 = (one & 15) | ((two & 15) << 4), m1 = (one >> 4) | (two & 0xF0);
        const int n0 = kPackBytes.length[m0];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(k.w[0], control(kPackBytes.control[m0])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0), _mm_shuffle_epi8(k.w[1], control(kPackBytes.control[m1])));
        return n0 + kPackBytes.length[m1];
    }
};

}  // namespace
}  // namespace zef::utf
