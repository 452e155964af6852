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
#include "strings/kernels/select.h"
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

// Where the table's mapping is a plain shift of a run of units, a vector step
// applies it directly: blocks of eight units whose every unit lies in Latin-1
// (but U+00FF, whose uppercase is U+0178), in basic Cyrillic U+0400..U+045F or
// in U+2500..U+FF20 (where nothing is mapped: it ends before the full-width
// capitals, and takes in the full-width punctuation of CJK text) are converted
// without the table.
// Any other block, and the last units, go through the table one at a time.
// tests/strings/case_test.cpp checks every code unit in every block position.
struct Shifts {
    // The runs that move by 32 and by 80 (Cyrillic U+0400 row), and the unit of
    // U+00D7/U+00F7 that interrupts the Latin-1 run.
    Zef16u ascii, latin1, latin1Skip, cyr32, cyr80a, cyr80aEnd, cyr80b;
    short by32, by80;
};

constexpr Shifts kLowerShifts = {0x41, 0xC0, 0xD7, 0x410, 0x401, 0x40C, 0x40E, 32, 80};
constexpr Shifts kUpperShifts = {0x61, 0xE0, 0xF7, 0x430, 0x451, 0x45C, 0x45E, -32, -80};

void full_16u(const Zef16u* src, Zef16u* dst, std::size_t n, bool lower) {
    const bool inPlace = src == dst;
    const Zef32s flag = lower ? kCaseLowerFlag : kCaseUpperFlag;
    const Shifts& k = lower ? kLowerShifts : kUpperShifts;
    const __m128i by32 = _mm_set1_epi16(k.by32), by80 = _mm_set1_epi16(k.by80);
    const __m128i skip = _mm_set1_epi16(static_cast<short>(k.latin1Skip));
    const __m128i ff = _mm_set1_epi16(0xFF);
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = loadu(src + i);
        __m128i m32, m80 = zero;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, high), zero)) == 0xFFFF) {
            m32 = inRange16(x, k.ascii, k.ascii + 25);  // all ASCII, the common case: one range
        } else {
            __m128i fast = _mm_or_si128(_mm_or_si128(inRange16(x, 0x0000, 0x00FF), inRange16(x, 0x0400, 0x045F)),
                                        inRange16(x, 0x2500, 0xFF20));
            if (!lower) fast = _mm_andnot_si128(_mm_cmpeq_epi16(x, ff), fast);
            if (_mm_movemask_epi8(fast) != 0xFFFF) {
                for (std::size_t j = i; j < i + 8; ++j) fullUnit(src, dst, j, flag, lower, inPlace);
                continue;
            }
            m32 = _mm_or_si128(
                _mm_or_si128(inRange16(x, k.ascii, k.ascii + 25),
                             _mm_andnot_si128(_mm_cmpeq_epi16(x, skip), inRange16(x, k.latin1, k.latin1 + 30))),
                inRange16(x, k.cyr32, k.cyr32 + 31));
            m80 = _mm_or_si128(inRange16(x, k.cyr80a, k.cyr80aEnd), inRange16(x, k.cyr80b, k.cyr80b + 1));
        }
        const __m128i y = _mm_add_epi16(x, _mm_or_si128(_mm_and_si128(m32, by32), _mm_and_si128(m80, by80)));
        if (!inPlace) {
            storeu(dst + i, y);
        } else if (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(m32, m80)))) {
            alignas(16) Zef16u out[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), y);
            while (bits) {  // each unit owns two mask bits
                const unsigned j = static_cast<unsigned>(__builtin_ctz(bits)) >> 1;
                std::memcpy(dst + i + j, out + j, 2);
                bits &= ~(3u << (2 * j));
            }
        }
    }
    for (; i < n; ++i) fullUnit(src, dst, i, flag, lower, inPlace);
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr CaseKernels kSse2Case = {sse2::latin_8u, sse2::latin_16u, sse2::full_16u};

// The chosen table (select.h), the baseline until the load-time choice.
CaseKernels gCase = kSse2Case;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
