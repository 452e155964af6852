// src/strings/kernels/pattern_avx2.cpp: the AVX2 tier of the caseless literal
// search (pattern_kernels.h), chosen at run time. Each step tests 32 starts
// on the literal's first and last bytes, which lie k - 1 apart in the text
// and so rarely agree by chance together (the first two bytes of a word often
// do), before the bytes between are compared. Fewer than 32 starts left go
// to the SSE2 kernel. File-local helpers only, so nothing compiled for AVX2
// can replace an SSE2 function at link time.
#include <immintrin.h>

#include <cstddef>

#include "strings/kernels/pattern_kernels.h"

namespace zef::avx2 {
namespace {

inline bool isLetter(Zef8u b) { return static_cast<Zef8u>((b | 0x20) - 'a') < 26; }

// A literal byte as an OR and a compare: a letter equals a subject byte
// exactly when the subject byte OR 0x20 is its lower case (no other byte
// gives a letter that way); any other byte must be itself.
struct FoldedByte {
    __m256i orMask;
    __m256i value;
};

inline FoldedByte foldedByte(Zef8u b) {
    const bool letter = isLetter(b);
    return {_mm256_set1_epi8(static_cast<char>(letter ? 0x20 : 0)),
            _mm256_set1_epi8(static_cast<char>(letter ? (b | 0x20) : b))};
}

inline __m256i equalTo(const Zef8u* p, const FoldedByte& f) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_cmpeq_epi8(_mm256_or_si256(x, f.orMask), f.value);
}

inline bool foldedEqual(Zef8u a, Zef8u b) { return a == b || (isLetter(a) && (a ^ b) == 0x20); }

std::size_t findFolded_8u(const Zef8u* p, std::size_t n, const Zef8u* lit, std::size_t k) {
    if (k > n) return n;
    const std::size_t starts = n - k + 1;  // the positions a match may start at
    std::size_t at = 0;
    if (starts >= 32) {
        const FoldedByte first = foldedByte(lit[0]), last = foldedByte(lit[k - 1]);
        auto middle = [&](std::size_t c) {
            for (std::size_t j = 1; j + 1 < k; ++j)
                if (!foldedEqual(p[c + j], lit[j])) return false;
            return true;
        };
        // The vector of last bytes ends at at + k - 1 + 32 <= n.
        for (; at + 32 <= starts; at += 32) {
            const __m256i hit = _mm256_and_si256(equalTo(p + at, first), equalTo(p + at + k - 1, last));
            for (unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit)); m != 0; m &= m - 1) {
                const std::size_t c = at + static_cast<std::size_t>(__builtin_ctz(m));
                if (middle(c)) return c;
            }
        }
    }
    return at + sse2::findFolded_8u(p + at, n - at, lit, k);
}

}  // namespace
}  // namespace zef::avx2

namespace zef::kernels {

constexpr PatternKernels kAvx2Pattern = {avx2::findFolded_8u};

}  // namespace zef::kernels
