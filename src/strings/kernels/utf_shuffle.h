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
// stores of utf_blocks.h. UTF-8 to UTF-16 also goes 32 bytes a step, with
// the block classification carried across the two 128-bit lanes and the
// validation done by table lookups, and UTF-16 to UTF-8 32 or 16 units a
// step. Tested by
// tests/strings/utf_test.cpp with the tiers; timed by
// bench/strings/utf_bench.cpp.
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

// ---- UTF-8 to UTF-16, 32 bytes a step ------------------------------------------

// The bytes one (two) positions before each position of a 32-byte vector,
// zero before the first, across the two 128-bit lanes.
inline __m256i before1(__m256i x) { return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 15); }
inline __m256i before2(__m256i x) { return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 14); }
// The byte one position after each position, zero after the last.
inline __m256i after1(__m256i x) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(x, x, 0x81), x, 1); }

inline __m256i bytes32(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// classify8 over 32 bytes, with the byte shifts carried across the two
// lanes and the validation done by table lookups instead of byte ranges.
// vLo holds the units of positions 0-7 and 16-23, vHi those of 8-15 and
// 24-31 (the lanes of the byte interleaves).
struct Block32 {
    __m256i vLo, vHi;
    unsigned endMask, contMask, bad;
};

// The lookup validation. Whether a byte is right where it stands depends,
// for the forms the blocks take, on the byte before it and, for the third
// byte of a 3-byte form, on the one before that. Each kind of wrong pair
// (byte before, byte) has a bit; three 16-entry tables, indexed by the high
// and the low nibble of the byte before and the high nibble of the byte,
// each hold the bits of the kinds that the nibble allows, so the AND of the
// three lookups is the set of kinds the pair is of. The pair that needs
// all eight bits of the byte before (C0 and C1, E0 before 80..9F) takes
// the two nibble tables together. Three shuffles and two ANDs test 32
// pairs, where the byte ranges take a dozen comparisons.
enum : Zef8u {
    kTooShort = 0x01,   // a lead byte C0..FF without its continuation byte
    kTooLong = 0x02,    // a continuation byte after ASCII
    kOverlong2 = 0x04,  // C0, C1: each form they begin is overlong
    kOverlong3 = 0x08,  // E0 80..9F: an overlong 3-byte form
    kFourOrMore = 0x10, // F0..FF: 4- to 6-byte forms and FE, FF, which the blocks leave to the steps
    kTwoConts = 0x80,   // a continuation byte after one: right only as a 3-byte form's third byte
};
// Surrogate values (ED A0..BF) and values above U+10FFFF are not errors
// here: the conversions accept the first, and the blocks never see the
// second, which begin with F4..F7.

inline __m256i lanes16(Zef8u b0, Zef8u b1, Zef8u b2, Zef8u b3, Zef8u b4, Zef8u b5, Zef8u b6, Zef8u b7, Zef8u b8,
                       Zef8u b9, Zef8u b10, Zef8u b11, Zef8u b12, Zef8u b13, Zef8u b14, Zef8u b15) {
    return _mm256_broadcastsi128_si256(_mm_setr_epi8(
        static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
        static_cast<char>(b4), static_cast<char>(b5), static_cast<char>(b6), static_cast<char>(b7),
        static_cast<char>(b8), static_cast<char>(b9), static_cast<char>(b10), static_cast<char>(b11),
        static_cast<char>(b12), static_cast<char>(b13), static_cast<char>(b14), static_cast<char>(b15)));
}

// The kinds of wrong pair each position of b is in (zero where it stands
// right), given b1 and b2, the bytes one and two positions before (zero
// before the block, which starts where a character does).
inline __m256i wrongPairs(__m256i b, __m256i b1, __m256i b2) {
    constexpr Zef8u A = kTooLong, C = kTwoConts, L = kTooShort | kOverlong2, E = kTooShort | kOverlong3,
                    F = kTooShort | kFourOrMore, S = kTooShort;
    const __m256i byHighBefore = lanes16(A, A, A, A, A, A, A, A, C, C, C, C, L, S, E, F);
    constexpr Zef8u any = kTooShort | kTooLong | kFourOrMore | kTwoConts;
    const __m256i byLowBefore = lanes16(any | kOverlong2 | kOverlong3, any | kOverlong2, any, any, any, any, any, any,
                                        any, any, any, any, any, any, any, any);
    constexpr Zef8u notCont = kTooShort | kOverlong2 | kFourOrMore,
                    cont = kTooLong | kOverlong2 | kFourOrMore | kTwoConts;
    const __m256i byHigh = lanes16(notCont, notCont, notCont, notCont, notCont, notCont, notCont, notCont,
                                   cont | kOverlong3, cont | kOverlong3, cont, cont, notCont, notCont, notCont, notCont);
    const __m256i nibble = bytes32(0x0F);
    const __m256i kinds = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(byHighBefore, _mm256_and_si256(_mm256_srli_epi16(b1, 4), nibble)),
                         _mm256_shuffle_epi8(byLowBefore, _mm256_and_si256(b1, nibble))),
        _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble)));
    // Two continuation bytes in a row are right exactly where a lead byte
    // E0 or above stands two back (F0..FF is wrong already, one back); the
    // XOR clears the bit there and sets it where the third byte is missing.
    const __m256i third = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(b2, bytes32(0xE0)), b2), bytes32(kTwoConts));
    return _mm256_xor_si256(kinds, third);
}

// In a block with nothing wrong, every position before a lead byte cut off
// at its end belongs to a whole shortest 1-, 2- or 3-byte form. Where
// something is wrong, the bit of the first wrong position lies after the
// lead byte of the character it breaks (or on it, for a stray continuation
// byte), so every character that starts before the last start before it is
// whole and right, which is all takenBytes32 relies on. Bytes that cannot
// be right anywhere (C0, C1, F0..FF) are found through the byte after them;
// as the last byte of the block they count as cut off, and the next block
// or the steps take them.
template <bool Swap>
inline Block32 classify32(__m256i b) {
    const __m256i cont = _mm256_cmpgt_epi8(bytes32(0xC0), b);  // 80..BF
    const __m256i b1 = before1(b), b2 = before2(b);
    Block32 k;
    k.bad = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(wrongPairs(b, b1, b2), _mm256_setzero_si256())));
    // The top three bits of every byte: 10 a continuation byte, 11 a lead
    // byte, 111 one of three bytes or more. A character does not end at a
    // lead byte, before a continuation byte, or after a 3-byte lead (where
    // nothing is wrong, the only bytes of 111 are 3-byte leads, and a byte
    // of 111 last in the block is cut off).
    const unsigned top = static_cast<unsigned>(_mm256_movemask_epi8(b));
    const unsigned second = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_slli_epi16(b, 1)));
    const unsigned third = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_slli_epi16(b, 2)));
    const unsigned lead = top & second, lead3 = lead & third;
    k.contMask = top & ~second;
    k.endMask = ~(lead | (k.contMask >> 1) | (lead3 << 1));
    const __m256i both = _mm256_and_si256(cont, before1(cont));
    const __m256i lo = _mm256_or_si256(_mm256_andnot_si256(_mm256_and_si256(cont, bytes32(0xC0)), b),
                                       _mm256_and_si256(cont, _mm256_and_si256(_mm256_slli_epi16(b1, 6), bytes32(0xC0))));
    const __m256i hi = _mm256_and_si256(
        cont, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(b1, 2), bytes32(0x0F)),
                              _mm256_and_si256(both, _mm256_and_si256(_mm256_slli_epi16(b2, 4), bytes32(0xF0)))));
    k.vLo = Swap ? _mm256_unpacklo_epi8(hi, lo) : _mm256_unpacklo_epi8(lo, hi);
    k.vHi = Swap ? _mm256_unpackhi_epi8(hi, lo) : _mm256_unpackhi_epi8(lo, hi);
    return k;
}

// takenBytes over 32 bytes.
inline int takenBytes32(const Zef8u* s, const Block32& k) {
    if (__builtin_expect(k.bad == 0, 1)) {
        const int cut1 = s[31] >= 0xC0, cut2 = (s[30] >= 0xE0) & !cut1;
        return 32 - cut1 - 2 * cut2;
    }
    const unsigned starts = ~k.contMask & ((1u << __builtin_ctz(k.bad)) - 1) & ~1u;
    return starts == 0 ? 0 : 31 - __builtin_clz(starts);
}

inline __m256i controls(unsigned a, unsigned b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(control(kPackUnits.control[a])), control(kPackUnits.control[b]), 1);
}

// Stores the units of the first `took` bytes as four packed quarters; up to 8
// units past the result, as with ShuffleStores16.
inline int store32(const Block32& k, int took, Zef16u* d) {
    const unsigned ends = k.endMask & static_cast<unsigned>((1ull << took) - 1);  // no branch on the cut
    const unsigned m0 = ends & 0xFF, m1 = (ends >> 8) & 0xFF, m2 = (ends >> 16) & 0xFF, m3 = ends >> 24;
    const __m256i lo = _mm256_shuffle_epi8(k.vLo, controls(m0, m2));
    const __m256i hi = _mm256_shuffle_epi8(k.vHi, controls(m1, m3));
    const int n0 = __builtin_popcount(m0), n1 = __builtin_popcount(m1), n2 = __builtin_popcount(m2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0), _mm256_castsi256_si128(hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0 + n1), _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0 + n1 + n2), _mm256_extracti128_si256(hi, 1));
    return n0 + n1 + n2 + __builtin_popcount(m3);
}

// Blocks of four 4-byte forms from src[*pi] on while they are and 16 bytes
// and 8 units of room remain below n and cap.
template <bool Swap>
inline void pairsTo16(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) {
    Zef32s i = *pi, o = *po;
    while (n - i >= 16 && cap - o >= 8 && decodePairs8<Swap>(src + i, dst + o)) {
        i += 16;
        o += 8;
    }
    *pi = i;
    *po = o;
}

// The blocks of blocksTo16, 32 bytes a step while 32 bytes, room for 32
// units and what ShuffleStores16 needs after them remain; then the 16-byte
// blocks for what is left, unless a block stopped for the steps.
template <bool Swap, class Ascii>
inline void wideBlocksTo16(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po, Ascii ascii) {
    Zef32s i = *pi, o = *po;
    bool stop = false;
    while (n - i >= 32 + ShuffleStores16::kSourceAfter && cap - o >= 32 + ShuffleStores16::kRoomAfter) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_movemask_epi8(b) == 0) {
            __m256i* d = reinterpret_cast<__m256i*>(dst + o);
            const __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b));
            const __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1));
            _mm256_storeu_si256(d, Swap ? _mm256_slli_epi16(lo, 8) : lo);
            _mm256_storeu_si256(d + 1, Swap ? _mm256_slli_epi16(hi, 8) : hi);
            i += 32;
            o += 32;
            ascii(src, n, dst, cap, &i, &o);
            continue;
        }
        if (src[i] >= 0xF0) {
            // Emoji text: blocks of four 4-byte forms in a row, in a loop of
            // their own that stays as small as the 16-byte loop's.
            pairsTo16<Swap>(src, n - ShuffleStores16::kSourceAfter, dst, cap - ShuffleStores16::kRoomAfter, &i, &o);
            // Stopped where this loop would go on, at a 4-byte lead: the
            // block there is not four whole forms, and the steps take it.
            if (n - i >= 32 + ShuffleStores16::kSourceAfter && cap - o >= 32 + ShuffleStores16::kRoomAfter &&
                src[i] >= 0xF0) {
                stop = true;
                break;
            }
            continue;
        }
        const Block32 k = classify32<Swap>(b);
        const int took = takenBytes32(src + i, k);
        if (took == 0) {
            stop = true;
            break;
        }
        o += store32(k, took, dst + o);
        i += took;
        if (k.bad != 0) {
            stop = true;
            break;
        }
    }
    *pi = i;
    *po = o;
    if (!stop) blocksTo16<Swap, Ascii, ShuffleStores16>(src, n, dst, cap, pi, po, ascii);
}

// ---- UTF-16 to UTF-8, 16 units a step --------------------------------------------

inline __m256i pairControls(unsigned a, unsigned b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(control(kPackPairs.control[a])), control(kPackPairs.control[b]), 1);
}
inline __m256i byteControls(unsigned a, unsigned b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(control(kPackBytes.control[a])), control(kPackBytes.control[b]), 1);
}

// 16 units none of which is a surrogate (u in machine order): their
// encodings at d, packed as ShuffleStores8 packs 8, and their length. Up to
// 12 bytes past the result are written, as there.
inline int encode16Units(__m256i u, Zef8u* d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    if (_mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
        // All below 0x800: one or two bytes each, both built in the lane.
        const __m256i two = _mm256_or_si256(
            _mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(static_cast<short>(0x80C0))),
            _mm256_slli_epi16(_mm256_and_si256(u, _mm256_set1_epi16(0x3F)), 8));
        const __m256i lanes = _mm256_blendv_epi8(two, u, one);
        const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(one, zero)));
        const unsigned m0 = m & 0xFF, m1 = (m >> 16) & 0xFF;
        const __m256i packed = _mm256_shuffle_epi8(lanes, pairControls(m0, m1));
        const int n0 = 16 - __builtin_popcount(m0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0), _mm256_extracti128_si256(packed, 1));
        return n0 + 16 - __builtin_popcount(m1);
    }
    // Each unit's 1- to 3-byte encoding as a little-endian word; the word
    // interleaves give units 0-3 and 8-11 in `lo`, 4-7 and 12-15 in `hi`.
    const __m256i upTo2 = _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800))), zero);
    __m256i w[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i x = h ? _mm256_unpackhi_epi16(u, zero) : _mm256_unpacklo_epi16(u, zero);
        const __m256i m1 = h ? _mm256_unpackhi_epi16(one, one) : _mm256_unpacklo_epi16(one, one);
        const __m256i m2 = h ? _mm256_unpackhi_epi16(upTo2, upTo2) : _mm256_unpacklo_epi16(upTo2, upTo2);
        const __m256i low = _mm256_and_si256(x, _mm256_set1_epi32(0x3F));
        const __m256i mid = _mm256_and_si256(_mm256_srli_epi32(x, 6), _mm256_set1_epi32(0x3F));
        const __m256i two =
            _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x80C0), _mm256_srli_epi32(x, 6)), _mm256_slli_epi32(low, 8));
        const __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x8080E0), _mm256_srli_epi32(x, 12)),
                                              _mm256_or_si256(_mm256_slli_epi32(mid, 8), _mm256_slli_epi32(low, 16)));
        const __m256i t = _mm256_or_si256(_mm256_and_si256(m2, two), _mm256_andnot_si256(m2, three));
        w[h] = _mm256_or_si256(_mm256_and_si256(m1, x), _mm256_andnot_si256(m1, t));
    }
    // Bits 0-7 one(0-7), 8-15 upTo2(0-7), 16-23 one(8-15), 24-31 upTo2(8-15).
    const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(one, upTo2)));
    const unsigned q0 = (m & 0xF) | ((m >> 4) & 0xF0), q1 = ((m >> 4) & 0xF) | ((m >> 8) & 0xF0);
    const unsigned q2 = ((m >> 16) & 0xF) | ((m >> 20) & 0xF0), q3 = ((m >> 20) & 0xF) | ((m >> 24) & 0xF0);
    const __m256i lo = _mm256_shuffle_epi8(w[0], byteControls(q0, q2));
    const __m256i hi = _mm256_shuffle_epi8(w[1], byteControls(q1, q3));
    const int n0 = kPackBytes.length[q0], n1 = kPackBytes.length[q1], n2 = kPackBytes.length[q2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0), _mm256_castsi256_si128(hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0 + n1), _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n0 + n1 + n2), _mm256_extracti128_si256(hi, 1));
    return n0 + n1 + n2 + kPackBytes.length[q3];
}

// Blocks of four surrogate pairs from src[*pi] on while they are and 8 units
// and 16 bytes of room remain below n and cap.
template <bool Swap>
inline void pairsTo8(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) {
    Zef32s i = *pi, o = *po;
    while (n - i >= 8 && cap - o >= 16 && encodePairs16<Swap>(src + i, dst + o)) {
        i += 8;
        o += 16;
    }
    *pi = i;
    *po = o;
}

// UTF-16 units in machine order, from the byte order of the source.
template <bool Swap>
inline __m256i unitsInOrder(__m256i u) {
    return Swap ? _mm256_or_si256(_mm256_slli_epi16(u, 8), _mm256_srli_epi16(u, 8)) : u;
}

// The blocks of blocksTo8, 32 or 16 units a step. Each step looks at 32
// units: all ASCII, they are packed and stored whole; all below 0x800
// (accented Latin, Cyrillic, and ASCII among them), they take two 16-unit
// shuffles; with no surrogate among them (CJK), two 16-unit encodings
// where the room takes 96 bytes and what follows them; otherwise the first
// 16 are encoded, or 8 of them as in blocksTo8 when a surrogate is among
// them. Then the 8-unit blocks for what is left, unless a block stopped
// for the steps.
//
// The loop runs while 32 units and 12 more, and room for 64 bytes and 36
// more, remain: the shuffles store up to 12 bytes past a result of at most
// 64 bytes, and 12 more units with 36 bytes of room write at least 12 more
// bytes where it ends, as with ShuffleStores8.
template <bool Swap, class Ascii>
inline void wideBlocksTo8(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po, Ascii ascii) {
    using S = ShuffleStores8;
    constexpr Zef32s kUnitsAfter = 12, kRoomAfter = 36;
    Zef32s i = *pi, o = *po;
    bool stop = false;
    while (n - i >= 32 + kUnitsAfter && cap - o >= 64 + kRoomAfter) {
        __m256i u = unitsInOrder<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
        __m256i v = unitsInOrder<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 16)));
        const __m256i either = _mm256_or_si256(u, v);
        const __m256i notAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
        if (_mm256_testz_si256(either, notAscii)) {
            // A run of ASCII, in a loop of its own as small as the run
            // converter's, on pointers and their last places, so that the
            // compiler keeps nothing else in it. (Handing the run to the
            // run converter costs more in text with an accent every few
            // dozen units: it stops with an exact copy of a part of its
            // last vector.) packus works per 128-bit lane; the permute
            // puts the bytes back in order.
            const Zef16u* s = src + i;
            Zef8u* d = dst + o;
            const Zef16u* const sLast = src + n - (32 + kUnitsAfter);
            const Zef8u* const dLast = dst + cap - (64 + kRoomAfter);
            do {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute4x64_epi64(_mm256_packus_epi16(u, v), 0xD8));
                s += 32;
                d += 32;
                if (s > sLast || d > dLast) break;
                u = unitsInOrder<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
                v = unitsInOrder<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16)));
            } while (_mm256_testz_si256(_mm256_or_si256(u, v), notAscii));
            i = static_cast<Zef32s>(s - src);
            o = static_cast<Zef32s>(d - dst);
            continue;
        }
        if (_mm256_testz_si256(either, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
            o += encode16Units(u, dst + o);
            o += encode16Units(v, dst + o);
            i += 32;
            continue;
        }
        const Zef32u first = static_cast<Zef32u>(_mm256_extract_epi16(u, 0)) & 0xFFFF;
        if (first - 0xD800 < 0x400) {
            // Emoji text: blocks of four pairs in a row, in a loop of their
            // own that stays as small as the 8-unit loop's.
            pairsTo8<Swap>(src, n - kUnitsAfter, dst, cap - kRoomAfter, &i, &o);
            // Stopped where this loop would go on, at a high surrogate: the
            // block there is not four pairs, and the steps take it.
            if (n - i >= 32 + kUnitsAfter && cap - o >= 64 + kRoomAfter && order<Swap>(load16(src + i)) - 0xD800 < 0x400) {
                stop = true;
                break;
            }
            continue;
        }
        const __m256i top5 = _mm256_set1_epi16(static_cast<short>(0xF800));
        const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
        const unsigned inU = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(u, top5), surrogate)));
        const unsigned inV = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(v, top5), surrogate)));
        if ((inU | inV) == 0 && cap - o >= 96 + kRoomAfter) {
            // CJK and other text of 3-byte forms: both halves, up to 96
            // bytes, where the room takes them and what follows them.
            o += encode16Units(u, dst + o);
            o += encode16Units(v, dst + o);
            i += 32;
            continue;
        }
        if (inU != 0) {
            // A surrogate among them: 8 units as blocksTo8 takes them.
            const int wrote = encodeBlock16<Swap, S>(src + i, dst + o);
            if (wrote < 0) {
                stop = true;
                break;
            }
            i += 8;
            o += wrote;
            continue;
        }
        o += encode16Units(u, dst + o);
        i += 16;
    }
    *pi = i;
    *po = o;
    if (!stop) blocksTo8<Swap, Ascii, S>(src, n, dst, cap, pi, po, ascii);
}

// The AVX2 tier's block paths: 32 bytes or 16 units a step.
template <template <bool> class Ascii>
struct WideBlocksWith {
    using Narrow = BlocksWith<Ascii, ShuffleStores16, ShuffleStores8>;
    template <bool Swap>
    struct To16 {
        static constexpr Zef32s kSteps = Narrow::kSteps, kMaxSteps = Narrow::kMaxSteps;
        void operator()(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
            wideBlocksTo16<Swap, Ascii<Swap>>(src, n, dst, cap, pi, po, Ascii<Swap>{});
        }
    };
    template <bool Swap>
    struct To8 {
        static constexpr Zef32s kSteps = Narrow::kSteps, kMaxSteps = Narrow::kMaxSteps;
        void operator()(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
            wideBlocksTo8<Swap, Ascii<Swap>>(src, n, dst, cap, pi, po, Ascii<Swap>{});
        }
    };
};

}  // namespace
}  // namespace zef::utf
