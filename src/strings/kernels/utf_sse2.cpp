// src/strings/kernels/utf_sse2.cpp: the UTF conversions with SSE2 runs of
// ASCII, the baseline tier. A run is taken 16 units per step; where a block
// holds a non-ASCII unit, exactly its ASCII prefix is written (nothing past
// the units reported written is touched) and the per-character steps go on.
#include <emmintrin.h>

#include "strings/kernels/utf_blocks.h"
#include "strings/kernels/utf_steps.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {
namespace {

// Widens bytes to units; with Swap the byte goes into the high half.
template <bool Swap>
inline __m128i widenLo(__m128i v) {
    return Swap ? _mm_unpacklo_epi8(_mm_setzero_si128(), v) : _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
template <bool Swap>
inline __m128i widenHi(__m128i v) {
    return Swap ? _mm_unpackhi_epi8(_mm_setzero_si128(), v) : _mm_unpackhi_epi8(v, _mm_setzero_si128());
}

template <bool Swap>
struct AsciiTo16 {
    void operator()(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
        Zef32s i = *pi, o = *po;
        while (n - i >= 16 && cap - o >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            __m128i* d = reinterpret_cast<__m128i*>(dst + o);
            if (mask == 0) {
                _mm_storeu_si128(d, widenLo<Swap>(v));
                _mm_storeu_si128(d + 1, widenHi<Swap>(v));
                i += 16;
                o += 16;
                continue;
            }
            const Zef32s k = __builtin_ctz(mask);
            alignas(16) Zef16u lanes[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), widenLo<Swap>(v));
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), widenHi<Swap>(v));
            utf::storePrefix(dst + o, lanes, k);
            i += k;
            o += k;
            break;
        }
        *pi = i;
        *po = o;
    }
};

// Units to bytes when every unit of the two blocks is below 0x80.
template <bool Swap>
inline __m128i unitsInOrder(__m128i v) {
    return Swap ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
}

template <bool Swap>
struct AsciiTo8 {
    void operator()(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
        Zef32s i = *pi, o = *po;
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        while (n - i >= 16 && cap - o >= 16) {
            const __m128i a = unitsInOrder<Swap>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            const __m128i b = unitsInOrder<Swap>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)));
            const unsigned lo = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero)));
            const unsigned hi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, high), zero)));
            const __m128i packed = _mm_packus_epi16(a, b);
            if ((lo & hi) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), packed);
                i += 16;
                o += 16;
                continue;
            }
            // Two mask bits per unit: the first unit at or above 0x80.
            const unsigned ascii = lo | (hi << 16);
            const Zef32s k = __builtin_ctz(~ascii) / 2;
            alignas(16) Zef8u bytes[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes), packed);
            utf::storePrefix(dst + o, bytes, k);
            i += k;
            o += k;
            break;
        }
        *pi = i;
        *po = o;
    }
};

}  // namespace

utf::Counts utf8To16(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap) {
    return utf::to16<AsciiTo16, utf::BlocksWith<AsciiTo16>::To16>(src, srcLen, dst, dstCap, swap);
}

utf::Counts utf16To8(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap) {
    return utf::to8<AsciiTo8, utf::BlocksWith<AsciiTo8>::To8>(src, srcLen, dst, dstCap, swap);
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr UtfKernels kSse2Utf = {sse2::utf8To16, sse2::utf16To8};

// The chosen table (select.h), the baseline until the load-time choice.
UtfKernels gUtf = kSse2Utf;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
