// src/strings/kernels/case_sse2.cpp: the SSE2 case-conversion kernels (the baseline
// tier) of case_kernels.h.
//
// Latin: 16 bytes per step without a branch per unit: one subtract and one
// unsigned compare mark the units inside [lo, lo + 25], the mask selects the
// addend, one add applies it. After a first unaligned vector the pointers move
// to the destination's next 16-byte boundary and the main loop stores aligned;
// the string's last vector is converted again as its final 16 bytes. Below one
// vector, two overlapping 8- or 4-byte pieces cover the string, and below that
// single units.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/case_kernels.h"
#include "unicode/case_table.h"

namespace zef::sse2 {
namespace {

// Lanes of x (16-bit) with lo <= x <= hi, compared as unsigned values.
inline __m128i inRange16(__m128i x, Zef16u lo, Zef16u hi) {
    const __m128i t = _mm_xor_si128(_mm_sub_epi16(x, _mm_set1_epi16(static_cast<short>(lo))),
                                    _mm_set1_epi16(-0x8000));
    return _mm_cmplt_epi16(t, _mm_set1_epi16(static_cast<short>(((hi - lo + 1) ^ 0x8000) & 0xFFFF)));
}

struct Latin8 {
    __m128i lo, span, add;
    Latin8(Zef8u l, Zef8u a)
        : lo(_mm_set1_epi8(static_cast<char>(l))), span(_mm_set1_epi8(25)), add(_mm_set1_epi8(static_cast<char>(a))) {}
    __m128i operator()(__m128i x) const {
        const __m128i t = _mm_sub_epi8(x, lo);
        const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(t, span), t);
        return _mm_add_epi8(x, _mm_and_si128(in, add));
    }
};

struct Latin16 {
    Zef16u lo;
    __m128i add;
    Latin16(Zef16u l, Zef16u a) : lo(l), add(_mm_set1_epi16(static_cast<short>(a))) {}
    __m128i operator()(__m128i x) const { return _mm_add_epi16(x, _mm_and_si128(inRange16(x, lo, lo + 25), add)); }
};

inline __m128i loadu(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void storeu(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
inline __m128i load4(const void* p) {
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void store4(void* p, __m128i v) {
    const int x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}

// The shared block scheme over bytes: `bytes` is the string's size, `unitBytes`
// the width of a unit (1 or 2). Converting with the vector op f is idempotent,
// so overlapping pieces are safe.
template <typename Op>
void latinBytes(const Zef8u* src, Zef8u* dst, std::size_t bytes, std::size_t unitBytes, const Op& f,
                void (*single)(const Zef8u*, Zef8u*, std::size_t, const Op&)) {
    if (bytes < 16) {
        if (bytes >= 8) {
            store8(dst, f(load8(src)));
            store8(dst + bytes - 8, f(load8(src + bytes - 8)));
        } else if (bytes >= 4) {
            store4(dst, f(load4(src)));
            store4(dst + bytes - 4, f(load4(src + bytes - 4)));
        } else {
            single(src, dst, bytes, f);
        }
        return;
    }
    storeu(dst, f(loadu(src)));
    // Continue at the destination's next 16-byte boundary, re-converting the
    // overlap, when whole units get there (a 16-bit string at an odd address
    // never does and is stored unaligned throughout).
    const std::size_t mis = reinterpret_cast<std::uintptr_t>(dst) & 15u;
    std::size_t i;
    if (mis % unitBytes == 0) {
        for (i = 16 - mis; i + 16 <= bytes; i += 16)
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), f(loadu(src + i)));
    } else {
        for (i = 16; i + 16 <= bytes; i += 16) storeu(dst + i, f(loadu(src + i)));
    }
    if (i < bytes) storeu(dst + bytes - 16, f(loadu(src + bytes - 16)));
}

void single8(const Zef8u* src, Zef8u* dst, std::size_t n, const Latin8& f) {
    for (std::size_t i = 0; i < n; ++i) {
        const __m128i v = f(_mm_cvtsi32_si128(src[i]));
        dst[i] = static_cast<Zef8u>(_mm_cvtsi128_si32(v));
    }
}

void single16(const Zef8u* src, Zef8u* dst, std::size_t bytes, const Latin16& f) {
    for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
        Zef16u c;
        std::memcpy(&c, src + i, 2);
        const Zef16u r = static_cast<Zef16u>(_mm_cvtsi128_si32(f(_mm_cvtsi32_si128(c))));
        std::memcpy(dst + i, &r, 2);
    }
}

inline Zef16u unitAt(const Zef16u* p, std::size_t i) {
    Zef16u v;
    std::memcpy(&v, p + i, 2);
    return v;
}

// One unit through the table; the in-place form writes only changed units.
inline void fullUnit(const Zef16u* src, Zef16u* dst, std::size_t i, Zef32s flag, bool lower, bool inPlace) {
    const Zef16u c = unitAt(src, i);
    const Zef32s p = casePropertyWord(c);
    if (p & flag) {
        const Zef16u r = static_cast<Zef16u>(lower ? c + caseOffset(p) : c - caseOffset(p));
        std::memcpy(dst + i, &r, 2);
    } else if (!inPlace) {
        std::memcpy(dst + i, &c, 2);
    }
}

}  // namespace

void latin_8u(const Zef8u* src, Zef8u* dst, std::size_t n, Zef8u lo, Zef8u add) {
    latinBytes<Latin8>(src, dst, n, 1, Latin8(lo, add), single8);
}

void latin_16u(const Zef16u* src, Zef16u* dst, std::size_t n, Zef16u lo, Zef16u add) {
    latinBytes<Latin16>(reinterpret_cast<const Zef8u*>(src), reinterpret_cast<Zef8u*>(dst), n * 2, 2,
                        Latin16(lo, add), single16);
}

// Blocks of eight units take a vector path when every unit is below U+0100
// (where the table's mapping is the Latin-1 one, tested here directly) or in
// U+2500..U+FEFF (where nothing is mapped); any other block, and the last
// units, go through the table one unit at a time.
void full_16u(const Zef16u* src, Zef16u* dst, std::size_t n, bool lower) {
    const bool inPlace = src == dst;
    const Zef32s flag = lower ? kCaseLowerFlag : kCaseUpperFlag;
    // Lowercase: 0x41..0x5A and 0xC0..0xDE but 0xD7 get +32. Uppercase:
    // 0x61..0x7A and 0xE0..0xFE but 0xF7 get -32; 0xFF (to U+0178) takes the table.
    const Zef16u lo1 = lower ? 0x41 : 0x61, lo2 = lower ? 0xC0 : 0xE0, skip = lower ? 0xD7 : 0xF7;
    const __m128i add = _mm_set1_epi16(lower ? 32 : -32);
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(0xFF), skipV = _mm_set1_epi16(static_cast<short>(skip));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = loadu(src + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, high), zero)) == 0xFFFF &&
            (lower || _mm_movemask_epi8(_mm_cmpeq_epi16(x, ff)) == 0)) {
            const __m128i m = _mm_or_si128(
                inRange16(x, lo1, lo1 + 25),
                _mm_andnot_si128(_mm_cmpeq_epi16(x, skipV), inRange16(x, lo2, lo2 + 30)));
            const __m128i y = _mm_add_epi16(x, _mm_and_si128(m, add));
            if (!inPlace) {
                storeu(dst + i, y);
            } else if (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m))) {
                alignas(16) Zef16u out[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(out), y);
                while (bits) {  // each unit owns two mask bits
                    const unsigned j = static_cast<unsigned>(__builtin_ctz(bits)) >> 1;
                    std::memcpy(dst + i + j, out + j, 2);
                    bits &= ~(3u << (2 * j));
                }
            }
            continue;
        }
        if (_mm_movemask_epi8(inRange16(x, 0x2500, 0xFEFF)) == 0xFFFF) {
            if (!inPlace) storeu(dst + i, x);
            continue;
        }
        for (std::size_t j = i; j < i + 8; ++j) fullUnit(src, dst, j, flag, lower, inPlace);
    }
    for (; i < n; ++i) fullUnit(src, dst, i, flag, lower, inPlace);
}

}  // namespace zef::sse2
