// src/strings/kernels/utf_blocks.h: the block paths of the vector UTF tiers,
// for text that mixes ASCII with 2- and 3-byte characters (accented Latin,
// Cyrillic, CJK), and for emoji text. The per-character steps of
// utf_steps.h branch on every character's length, and in such text the
// lengths alternate too often for the branches to be predicted; here a block
// of 16 bytes (8 units) is classified and decoded at once, and every
// position is stored at the index of its character, a running sum computed
// in the vector, so nothing branches on the text. Four 4-byte forms, or four
// surrogate pairs, have a path of their own.
//
// A block is only taken where every character in it is a shortest-form 1-,
// 2- or 3-byte sequence (UTF-8) or a unit outside the surrogates (UTF-16),
// or the block is four whole 4-byte forms or pairs, and the whole result
// fits; everything else (4-byte forms and pairs among other characters,
// invalid bytes, cut-off sequences, too little room) is left to the steps,
// which hold every rule. So the blocks give exactly the steps' units and
// counts. Only SSE2 is used; each tier's translation unit compiles its own
// copy. Tested by tests/strings/utf_test.cpp with the tiers; timed by
// bench/strings/utf_bench.cpp.
#pragma once

#include <emmintrin.h>

#include <utility>

#include "strings/kernels/utf_steps.h"

namespace zef::utf {
namespace {

// The bytes of a block as signed values, so that byte ranges are two signed
// comparisons.
inline __m128i bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

// Inclusive running sums of the 16 byte lanes (each sum below 256).
inline __m128i runningSum8(__m128i x) {
    x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    return _mm_add_epi8(x, _mm_slli_si128(x, 8));
}

// Stores lane K of v at d[lane K of at], for each K in order (a later lane
// may store over an earlier one at the same index). Extracting both with
// pextrw keeps the indices out of memory, which SSE2 code would otherwise
// rebuild for every store.
template <int... K>
inline void storeAt(Zef16u* d, __m128i at, __m128i v, std::integer_sequence<int, K...>) {
    (store16(d + _mm_extract_epi16(at, K), static_cast<Zef16u>(_mm_extract_epi16(v, K))), ...);
}

// 16 bytes of UTF-8, classified and decoded at once (see below for how the
// results are stored).
struct Block8 {
    // Every position's value as the last byte of a character, as units in
    // the output's byte order: positions 0-7 and 8-15.
    __m128i v0, v1;
    // 1 in each byte lane that ends a character (no lead byte, the next byte
    // no continuation; the byte after the block counts as none, and a
    // continuation right after a 3-byte lead is not an end). Lead bytes that
    // the end of the block cuts off end nothing.
    __m128i ends;
    // Bit k set when position k ends a character, and when it is a
    // continuation byte.
    unsigned endMask, contMask;
    // Bit k set when position k holds something the blocks leave to the
    // steps (a 4-byte or longer form, a stray continuation, a missing one,
    // an overlong 3-byte form, C0/C1).
    unsigned bad;
};

template <bool Swap>
inline Block8 classify8(__m128i b) {
    const __m128i cont = _mm_cmplt_epi8(b, bytes(0xC0));                                       // 80..BF
    const __m128i ascii = _mm_cmpgt_epi8(b, bytes(0xFF));                                      // 00..7F
    const __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(b, bytes(0xC1)), _mm_cmplt_epi8(b, bytes(0xE0)));  // C2..DF
    const __m128i lead3 = _mm_and_si128(_mm_cmpgt_epi8(b, bytes(0xDF)), _mm_cmplt_epi8(b, bytes(0xF0)));  // E0..EF
    const __m128i lead = _mm_or_si128(lead2, lead3);
    // A continuation byte exactly where a lead byte one or two back wants one.
    const __m128i wanted = _mm_or_si128(_mm_slli_si128(lead, 1), _mm_slli_si128(lead3, 2));
    // E0 must be followed by A0..BF; below that the form is overlong.
    const __m128i overlong = _mm_and_si128(_mm_slli_si128(_mm_cmpeq_epi8(b, bytes(0xE0)), 1), _mm_cmplt_epi8(b, bytes(0xA0)));
    const __m128i known = _mm_or_si128(_mm_or_si128(ascii, cont), lead);
    Block8 k;
    k.bad = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_xor_si128(cont, wanted), overlong), _mm_andnot_si128(known, bytes(0xFF)))));
    const __m128i notEnd = _mm_or_si128(_mm_or_si128(lead, _mm_srli_si128(cont, 1)), _mm_slli_si128(lead3, 1));
    k.ends = _mm_andnot_si128(notEnd, bytes(1));
    k.endMask = ~static_cast<unsigned>(_mm_movemask_epi8(notEnd)) & 0xFFFFu;
    k.contMask = static_cast<unsigned>(_mm_movemask_epi8(cont));
    // Each position's value as the last byte of a character, built as a low
    // and a high byte: a continuation byte gives its six bits and the two
    // lowest of the byte before; the byte before gives four more bits above
    // those (three from a 2-byte lead, whose next bit is 0), and a 3-byte
    // lead two back, when the byte before is also a continuation, the top
    // four. ASCII stands for itself.
    const __m128i b1 = _mm_slli_si128(b, 1), b2 = _mm_slli_si128(b, 2);
    const __m128i both = _mm_and_si128(cont, _mm_slli_si128(cont, 1));
    const __m128i lo = _mm_or_si128(_mm_andnot_si128(_mm_and_si128(cont, bytes(0xC0)), b),
                                    _mm_and_si128(cont, _mm_and_si128(_mm_slli_epi16(b1, 6), bytes(0xC0))));
    const __m128i hi = _mm_and_si128(cont, _mm_or_si128(_mm_and_si128(_mm_srli_epi16(b1, 2), bytes(0x0F)),
                                                        _mm_and_si128(both, _mm_and_si128(_mm_slli_epi16(b2, 4), bytes(0xF0)))));
    k.v0 = Swap ? _mm_unpacklo_epi8(hi, lo) : _mm_unpacklo_epi8(lo, hi);
    k.v1 = Swap ? _mm_unpackhi_epi8(hi, lo) : _mm_unpackhi_epi8(lo, hi);
    return k;
}

// How many bytes of a block the complete, valid characters at its start
// take, given its classification: with nothing bad in it, all but a
// character the end of the block cuts off (a lead byte last, or a 3-byte
// lead one before; read from the bytes themselves, so that the next
// block's address does not wait for the vector work); else the bytes before
// the last position before the first bad one where a character starts
// (every byte before that belongs to a whole, valid character), 0 when
// there are none.
inline int takenBytes(const Zef8u* s, const Block8& k) {
    if (__builtin_expect(k.bad == 0, 1)) {
        const int cut1 = s[15] >= 0xC0, cut2 = (s[14] >= 0xE0) & !cut1;
        return 16 - cut1 - 2 * cut2;
    }
    const unsigned starts = ~k.contMask & ((1u << __builtin_ctz(k.bad)) - 1) & ~1u;
    return starts == 0 ? 0 : 31 - __builtin_clz(starts);
}

// The SSE2 way of storing a block's units: every position is stored at the
// index of the character it belongs to (the number of characters that end
// before it), so a character's last byte is stored last at its index and
// the stores are independent of each other.
struct ScatterStores {
    // A block is taken only while this many more source bytes and units of
    // room remain after it (see blocksTo16): the lead bytes a block cuts off
    // are stored at the index after its last unit.
    static constexpr Zef32s kSourceAfter = 6, kRoomAfter = 2;

    // Stores the units of the first `took` bytes of the block and returns
    // their number.
    template <bool Swap>
    static int store(const Block8& k, int took, Zef16u* d) {
        const __m128i upTo = runningSum8(k.ends);  // characters ended at or before each position
        const __m128i zero = _mm_setzero_si128(), at = _mm_sub_epi8(upTo, k.ends);
        const __m128i at0 = _mm_unpacklo_epi8(at, zero), at1 = _mm_unpackhi_epi8(at, zero);
        if (__builtin_expect(k.bad == 0, 1)) {
            storeAt(d, at0, k.v0, std::make_integer_sequence<int, 8>{});
            storeAt(d, at1, k.v1, std::make_integer_sequence<int, 8>{});
            return static_cast<int>(_mm_extract_epi16(upTo, 7) >> 8);
        }
        alignas(16) Zef16u where[16], lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(where), at0);
        _mm_store_si128(reinterpret_cast<__m128i*>(where + 8), at1);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), k.v0);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), k.v1);
        for (int j = 0; j < took; ++j) store16(d + where[j], lanes[j]);
        return where[took - 1] + 1;
    }
};

// 16 bytes of UTF-8 at s: decodes the complete characters at the start of
// the block, stores them at d and returns the bytes they took (0 when the
// block starts with something the steps must do); *units receives the
// units written. Sets *stop when the block ended early at something it
// cannot take, so that the caller hands over to the steps. `Stores` says
// how the units reach d.
template <bool Swap, class Stores>
inline int decodeBlock8(const Zef8u* s, Zef16u* d, int* units, bool* stop) {
    const Block8 k = classify8<Swap>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const int took = takenBytes(s, k);
    *stop = k.bad != 0;
    if (took == 0) return 0;
    *units = Stores::template store<Swap>(k, took, d);
    return took;
}

// 16 bytes of UTF-8 at s that are four shortest 4-byte forms (emoji text):
// their four surrogate pairs, 8 units at d, and true; else false, nothing
// written. Values above 0x10FFFF keep the low 20 bits of value - 0x10000,
// as in the steps.
template <bool Swap>
inline bool decodePairs8(const Zef8u* s, Zef16u* d) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // Per 32-bit lane one form: F0..F7 and three continuation bytes.
    const __m128i shape = _mm_and_si128(w, _mm_set1_epi32(static_cast<int>(0xC0C0C0F8u)));
    const __m128i six = _mm_set1_epi32(0x3F);
    const __m128i v = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0x07)), 18),
                     _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(w, 8), six), 12)),
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(w, 16), six), 6), _mm_and_si128(_mm_srli_epi32(w, 24), six)));
    const __m128i ok = _mm_and_si128(_mm_cmpeq_epi32(shape, _mm_set1_epi32(static_cast<int>(0x808080F0u))),
                                     _mm_cmpgt_epi32(v, _mm_set1_epi32(0xFFFF)));
    if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
    const __m128i ten = _mm_set1_epi32(0x3FF);
    const __m128i high = _mm_add_epi32(_mm_set1_epi32(0xD800), _mm_and_si128(_mm_srli_epi32(_mm_sub_epi32(v, _mm_set1_epi32(0x10000)), 10), ten));
    const __m128i low = _mm_add_epi32(_mm_set1_epi32(0xDC00), _mm_and_si128(v, ten));
    __m128i units = _mm_or_si128(high, _mm_slli_epi32(low, 16));
    if (Swap) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), units);
    return true;
}

// Runs blocks while 16 bytes and room for 16 units remain, and what `Stores`
// needs after them (see there). A block of ASCII
// alone is widened whole and hands over to the tier's run converter, which
// takes longer runs faster; a block that starts with a 4-byte lead byte is
// tried as four 4-byte forms. Stops at the first block that needs the steps.
//
// With ScatterStores a block is taken only while 6 more bytes and 2 more
// units of room remain after it. A character the block cut off then lies
// wholly in the source (no form is longer than 6 bytes) and fits, so the
// steps or the next block write at least one unit where the block stopped,
// over what it stored there for the cut-off bytes; no unit past the units
// reported written is ever changed.
template <bool Swap, class Ascii, class Stores>
inline void blocksTo16(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po, Ascii ascii) {
    Zef32s i = *pi, o = *po;
    while (n - i >= 16 + Stores::kSourceAfter && cap - o >= 16 + Stores::kRoomAfter) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(b) == 0) {
            const __m128i zero = _mm_setzero_si128();
            __m128i* d = reinterpret_cast<__m128i*>(dst + o);
            _mm_storeu_si128(d, Swap ? _mm_unpacklo_epi8(zero, b) : _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(d + 1, Swap ? _mm_unpackhi_epi8(zero, b) : _mm_unpackhi_epi8(b, zero));
            i += 16;
            o += 16;
            ascii(src, n, dst, cap, &i, &o);
            continue;
        }
        if (src[i] >= 0xF0) {
            if (!decodePairs8<Swap>(src + i, dst + o)) break;
            i += 16;
            o += 8;
            continue;
        }
        int units = 0;
        bool stop = false;
        const int took = decodeBlock8<Swap, Stores>(src + i, dst + o, &units, &stop);
        i += took;
        o += units;
        if (stop) break;
    }
    *pi = i;
    *po = o;
}

// 8 units of UTF-16, none a surrogate: each unit's encoding as a
// little-endian word, the first byte lowest (units 0-3 in w[0], 4-7 in
// w[1]); in one and upTo2 the lanes of the units below 0x80 and below 0x800.
struct Block16 {
    __m128i w[2];
    __m128i one, upTo2;
};

// Loads and classifies the 8 units at s; false when one is a surrogate.
template <bool Swap>
inline bool classify16(const Zef16u* s, Block16* k) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if (Swap) u = _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top5 = _mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(top5, _mm_set1_epi16(static_cast<short>(0xD800)))) != 0) return false;
    k->one = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    k->upTo2 = _mm_cmpeq_epi16(top5, zero);
    for (int h = 0; h < 2; ++h) {
        const __m128i x = h ? _mm_unpackhi_epi16(u, zero) : _mm_unpacklo_epi16(u, zero);
        const __m128i m1 = h ? _mm_unpackhi_epi16(k->one, k->one) : _mm_unpacklo_epi16(k->one, k->one);
        const __m128i m2 = h ? _mm_unpackhi_epi16(k->upTo2, k->upTo2) : _mm_unpacklo_epi16(k->upTo2, k->upTo2);
        const __m128i low = _mm_and_si128(x, _mm_set1_epi32(0x3F));
        const __m128i mid = _mm_and_si128(_mm_srli_epi32(x, 6), _mm_set1_epi32(0x3F));
        const __m128i two = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x80C0), _mm_srli_epi32(x, 6)), _mm_slli_epi32(low, 8));
        const __m128i three = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x8080E0), _mm_srli_epi32(x, 12)),
                                           _mm_or_si128(_mm_slli_epi32(mid, 8), _mm_slli_epi32(low, 16)));
        __m128i w = _mm_or_si128(_mm_and_si128(m2, two), _mm_andnot_si128(m2, three));
        k->w[h] = _mm_or_si128(_mm_and_si128(m1, x), _mm_andnot_si128(m1, w));
    }
    return true;
}

// The SSE2 way of storing a block's bytes: each encoding is stored as a
// whole 4-byte word whose bytes past the encoding the next word overwrites,
// so the last one leaves up to 3 bytes after the result.
struct WordStores {
    // A block is taken only while this many more units and bytes of room
    // remain after it (see blocksTo8).
    static constexpr Zef32s kSourceAfter = 3, kRoomAfter = 6;

    // Whether to try the run converter at s (first: the unit there, in
    // machine order): two ASCII units are likely a run for it, and cheaper
    // there than in a block.
    template <bool Swap>
    static bool runAhead(const Zef16u* s, Zef32u first) {
        return (first | order<Swap>(load16(s + 1))) < 0x80;
    }

    // Blocks whose units all lie below 0x800 take no way of their own here.
    template <bool Swap>
    static bool belowU800(const Zef16u*, Zef8u*, int*) {
        return false;
    }

    // Stores the block's encodings at d and returns their length.
    static int store(const Block16& k, Zef8u* d) {
        // Where each encoding starts: the sum of the lengths before it.
        // Independent stores then, not a chain of additions.
        const __m128i len = _mm_add_epi16(_mm_set1_epi16(3), _mm_add_epi16(k.one, k.upTo2));
        __m128i upTo = _mm_add_epi16(len, _mm_slli_si128(len, 2));
        upTo = _mm_add_epi16(upTo, _mm_slli_si128(upTo, 4));
        upTo = _mm_add_epi16(upTo, _mm_slli_si128(upTo, 8));
        alignas(16) Zef16u at[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_sub_epi16(upTo, len));
        alignas(16) Zef32u words[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(words), k.w[0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), k.w[1]);
        for (int j = 0; j < 8; ++j) std::memcpy(d + at[j], &words[j], 4);
        return _mm_extract_epi16(upTo, 7);
    }
};

// 8 units of UTF-16 at s: when none is a surrogate, encodes them at d and
// returns the bytes they take; else returns -1 and writes nothing. The
// caller guarantees 24 bytes of room and what `Stores` needs after them.
template <bool Swap, class Stores>
inline int encodeBlock16(const Zef16u* s, Zef8u* d) {
    int wrote;
    if (Stores::template belowU800<Swap>(s, d, &wrote)) return wrote;
    Block16 k;
    if (!classify16<Swap>(s, &k)) return -1;
    return Stores::store(k, d);
}

// 8 units of UTF-16 at s that are four surrogate pairs (emoji text): their
// four 4-byte forms, 16 bytes at d, and true; else false, nothing written.
template <bool Swap>
inline bool encodePairs16(const Zef16u* s, Zef8u* d) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if (Swap) u = _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8));
    // Per 32-bit lane a pair: the high surrogate in the low half.
    const __m128i tops = _mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFC00)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(tops, _mm_set1_epi32(static_cast<int>(0xDC00D800u)))) != 0xFFFF) return false;
    const __m128i ten = _mm_set1_epi32(0x3FF), six = _mm_set1_epi32(0x3F);
    const __m128i v = _mm_add_epi32(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(u, ten), 10), _mm_and_si128(_mm_srli_epi32(u, 16), ten)),
                                    _mm_set1_epi32(0x10000));
    __m128i w = _mm_or_si128(_mm_set1_epi32(static_cast<int>(0x808080F0u)), _mm_srli_epi32(v, 18));
    w = _mm_or_si128(w, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 12), six), 8));
    w = _mm_or_si128(w, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 6), six), 16));
    w = _mm_or_si128(w, _mm_slli_epi32(_mm_and_si128(v, six), 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), w);
    return true;
}

// Runs blocks of 8 units; ASCII runs go to the tier's run converter. Stops
// at the first block with a surrogate that is not one of four whole pairs,
// for the steps. With WordStores a block is taken only while 3 more units
// and 6 more bytes of room remain after it: then the steps are sure to
// write at least 3 more bytes from where the blocks stop (a unit takes at
// most 3 bytes and a pair 4, so the next units fit until 3 bytes are
// written), which covers what the last word left past the result, and no
// byte past the bytes reported written is ever changed.
template <bool Swap, class Ascii, class Stores>
inline void blocksTo8(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po, Ascii ascii) {
    Zef32s i = *pi, o = *po;
    while (n - i >= 8 + Stores::kSourceAfter && cap - o >= 24 + Stores::kRoomAfter) {
        const Zef32u first = order<Swap>(load16(src + i));
        int wrote;
        if (first - 0xD800 < 0x400) {
            if (!encodePairs16<Swap>(src + i, dst + o)) break;
            wrote = 16;
        } else {
            if (Stores::template runAhead<Swap>(src + i, first)) {
                const Zef32s before = i;
                ascii(src, n, dst, cap, &i, &o);
                if (i != before) continue;
            }
            wrote = encodeBlock16<Swap, Stores>(src + i, dst + o);
            if (wrote < 0) break;
        }
        i += 8;
        o += wrote;
    }
    *pi = i;
    *po = o;
}

// The block paths of a tier with the run converter `Ascii` and the ways of
// storing `Stores16` (UTF-8 to UTF-16) and `Stores8`, in the shape to16/to8
// take.
template <template <bool> class Ascii, class Stores16 = ScatterStores, class Stores8 = WordStores>
struct BlocksWith {
    // Steps between two tries of the blocks: enough to get past what made a
    // block fail; doubled up to kMaxSteps while the blocks keep failing.
    static constexpr Zef32s kSteps = 32;
    static constexpr Zef32s kMaxSteps = 1024;
    template <bool Swap>
    struct To16 {
        static constexpr Zef32s kSteps = BlocksWith::kSteps, kMaxSteps = BlocksWith::kMaxSteps;
        void operator()(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
            blocksTo16<Swap, Ascii<Swap>, Stores16>(src, n, dst, cap, pi, po, Ascii<Swap>{});
        }
    };
    template <bool Swap>
    struct To8 {
        static constexpr Zef32s kSteps = BlocksWith::kSteps, kMaxSteps = BlocksWith::kMaxSteps;
        void operator()(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
            blocksTo8<Swap, Ascii<Swap>, Stores8>(src, n, dst, cap, pi, po, Ascii<Swap>{});
        }
    };
};

}  // namespace
}  // namespace zef::utf
