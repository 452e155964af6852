// src/strings/kernels/nibble_avx2.cpp: the nibble filter with 32-byte byte
// shuffles (see nibble_kernels.h); only where cpu::hasAvx2().
#include <immintrin.h>

#include "strings/kernels/nibble_kernels.h"

namespace zef::kernels::avx2 {

Zef32s nibbleScan(const NibbleTables* t, const Zef8u* p, Zef32s n, Zef32s from, NibbleHit* out, Zef32s cap,
                  Zef32s* pNext) {
    const Zef32s w = t->width;
    const Zef32s last = n - w;
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    __m256i lo[3], hi[3];
    for (Zef32s j = 0; j < w; ++j) {
        lo[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t->lo[j])));
        hi[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t->hi[j])));
    }
    Zef32s count = 0;
    Zef32s i = from;
    // Thirty-two windows need 32 + w - 1 bytes.
    while (n - i >= 32 + w - 1) {
        __m256i m = _mm256_set1_epi8(-1);
        for (Zef32s j = 0; j < w; ++j) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + j));
            const __m256i l = _mm256_shuffle_epi8(lo[j], _mm256_and_si256(v, low4));
            const __m256i h = _mm256_shuffle_epi8(hi[j], _mm256_and_si256(_mm256_srli_epi16(v, 4), low4));
            m = _mm256_and_si256(m, _mm256_and_si256(l, h));
        }
        Zef32u passed = ~static_cast<Zef32u>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
        if (passed != 0) {
            alignas(32) Zef8u bits[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(bits), m);
            do {
                const Zef32s k = static_cast<Zef32s>(_tzcnt_u32(passed));
                if (count == cap) {
                    *pNext = i + k;
                    return count;
                }
                out[count++] = {i + k, bits[k]};
                passed = _blsr_u32(passed);
            } while (passed != 0);
        }
        i += 32;
    }
    return nibbleTail(t, p, i, last, out, count, cap, pNext);
}

}  // namespace zef::kernels::avx2
