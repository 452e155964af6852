// src/strings/kernels/nibble_ssse3.cpp: the nibble filter with 16-byte byte
// shuffles (see nibble_kernels.h); only where cpu::hasSsse3().
#include <tmmintrin.h>

#include "strings/kernels/nibble_kernels.h"

namespace zef::kernels::ssse3 {

Zef32s nibbleScan(const NibbleTables* t, const Zef8u* p, Zef32s n, Zef32s from, NibbleHit* out, Zef32s cap,
                  Zef32s* pNext) {
    const Zef32s w = t->width;
    const Zef32s last = n - w;
    const __m128i low4 = _mm_set1_epi8(0x0F);
    __m128i lo[3], hi[3];
    for (Zef32s j = 0; j < w; ++j) {
        lo[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(t->lo[j]));
        hi[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(t->hi[j]));
    }
    Zef32s count = 0;
    Zef32s i = from;
    // Sixteen windows need 16 + w - 1 bytes.
    while (n - i >= 16 + w - 1) {
        __m128i m = _mm_set1_epi8(-1);
        for (Zef32s j = 0; j < w; ++j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + j));
            const __m128i l = _mm_shuffle_epi8(lo[j], _mm_and_si128(v, low4));
            const __m128i h = _mm_shuffle_epi8(hi[j], _mm_and_si128(_mm_srli_epi16(v, 4), low4));
            m = _mm_and_si128(m, _mm_and_si128(l, h));
        }
        Zef32u passed = ~static_cast<Zef32u>(_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128()))) & 0xFFFF;
        if (passed != 0) {
            alignas(16) Zef8u bits[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(bits), m);
            do {
                const Zef32s k = __builtin_ctz(passed);
                if (count == cap) {
                    *pNext = i + k;
                    return count;
                }
                out[count++] = {i + k, bits[k]};
                passed &= passed - 1;
            } while (passed != 0);
        }
        i += 16;
    }
    return nibbleTail(t, p, i, last, out, count, cap, pNext);
}

}  // namespace zef::kernels::ssse3
