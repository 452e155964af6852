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
    static constexpr Zef32s kSourceAfter = 12, kRoomAfter = 36;

    // A block takes ASCII among other units as cheaply as the rest, so the
    // run converter is tried only where a whole block of ASCII begins.
    template <bool Swap>
    static bool runAhead(const Zef16u* s, Zef32u) {
        // The byte order does not matter: both bytes of each unit are tested.
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i high = _mm_set1_epi16(static_cast<short>(Swap ? 0x80FF : 0xFF80));
        return _mm_testz_si128(u, high);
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
