// src/strings/kernels/utf_avx2.cpp: the UTF conversions with AVX2 runs of
// ASCII, 32 units per step, chosen at run time when the processor has AVX2.
// As in the SSE2 tier, a block with a non-ASCII unit writes exactly its ASCII
// prefix and hands over to the per-character steps.
#include <immintrin.h>

#include "strings/kernels/utf_shuffle.h"
#include "strings/kernels/utf_steps.h"

namespace zef::avx2 {
namespace {

// Zero-extends 16 bytes to 16 units. With Swap the byte is shifted into the upper half, so 0x41
// becomes 0x4100; this equals a full byte swap only because the upper half was zero.
template <bool Swap>
inline __m256i widen(__m128i v) {
    const __m256i w = _mm256_cvtepu8_epi16(v);
    return Swap ? _mm256_slli_epi16(w, 8) : w;
}

// Each unit consumed yields one unit, so *pi and *po advance by the same amount. Fewer than 32
// units of source or room leave both unchanged, and the caller must finish the tail.
template <bool Swap>
struct AsciiTo16 {
    void operator()(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
        Zef32s i = *pi, o = *po;
        // Comparing the differences keeps the load and both stores in bounds without computing i +
        // 32, which could overflow near the top of the range.
        while (n - i >= 32 && cap - o >= 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(v));
            __m256i* d = reinterpret_cast<__m256i*>(dst + o);
            if (mask == 0) {
                _mm256_storeu_si256(d, widen<Swap>(_mm256_castsi256_si128(v)));
                _mm256_storeu_si256(d + 1, widen<Swap>(_mm256_extracti128_si256(v, 1)));
                i += 32;
                o += 32;
                continue;
            }
            // The mask is not zero here, so k is 0 to 31: a mask of 0x20 gives k = 5, the five
            // ASCII bytes before the first other one.
            const Zef32s k = static_cast<Zef32s>(_tzcnt_u32(mask));
            // The block is widened on the stack because storing both vectors straight to dst would
            // also write units past the k reported.
            alignas(32) Zef16u lanes[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), widen<Swap>(_mm256_castsi256_si128(v)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 16), widen<Swap>(_mm256_extracti128_si256(v, 1)));
            utf::storePrefix(dst + o, lanes, k);
            i += k;
            o += k;
            break;
        }
        *pi = i;
        *po = o;
    }
};

template <bool Swap>
struct AsciiTo8 {
    void operator()(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* pi, Zef32s* po) const {
        Zef32s i = *pi, o = *po;
        const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF80));
        while (n - i >= 32 && cap - o >= 32) {
            // Units must be in machine order before the range test: a swapped 'A' reads as 0x4100
            // and would look non-ASCII.
            const __m256i a = utf::unitsInOrder<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
            const __m256i b = utf::unitsInOrder<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 16)));
            // packus works per 128-bit lane; the permute puts the bytes back in order.
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
            // The test reads a and b, not packed, since saturation hides large units: 0x8000 is
            // negative to packus and becomes 0.
            if (_mm256_testz_si256(_mm256_or_si256(a, b), high)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + o), packed);
                i += 32;
                o += 32;
                continue;
            }
            const __m256i zero = _mm256_setzero_si256();
            const unsigned lo = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(a, high), zero)));
            // Two mask bits per unit: the first unit at or above 0x80.
            Zef32s k;
            if (lo != 0xFFFFFFFFu) {
                // If unit 3 is the first outside ASCII, the lowest set bit of ~lo is 6, and k = 3.
                k = static_cast<Zef32s>(_tzcnt_u32(~lo)) / 2;
            } else {
                const unsigned hi = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(b, high), zero)));
                // All of a is ASCII here, so b failed the test and ~hi cannot be zero. Unit 2 of b
                // gives bit 4, hence k = 16 + 2 = 18.
                k = 16 + static_cast<Zef32s>(_tzcnt_u32(~hi)) / 2;
            }
            alignas(32) Zef8u bytes[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), packed);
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

// The same run converter serves directly and within the block paths, so both stop at a non-ASCII
// unit alike.
utf::Counts utf8To16(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap) {
    return utf::to16<AsciiTo16, utf::WideBlocksWith<AsciiTo16>::To16>(src, srcLen, dst, dstCap, swap);
}

utf::Counts utf16To8(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap) {
    return utf::to8<AsciiTo8, utf::WideBlocksWith<AsciiTo8>::To8>(src, srcLen, dst, dstCap, swap);
}

}  // namespace zef::avx2

namespace zef::kernels {

// Both entries execute AVX2 instructions, so they may be called only once the processor is known
// to have them.
constexpr UtfKernels kAvx2Utf = {avx2::utf8To16, avx2::utf16To8};

}  // namespace zef::kernels
