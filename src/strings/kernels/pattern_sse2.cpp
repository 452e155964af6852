// src/strings/kernels/pattern_sse2.cpp: the regular-expression engine's byte
// scans (pattern_kernels.h), 16 bytes per step.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/ascii.h"
#include "strings/kernels/pattern_kernels.h"
#include "strings/kernels/select.h"
#include "strings/kernels/word_run.h"

namespace zef::sse2 {
namespace {

inline __m128i load16(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i splat(Zef8u b) { return _mm_set1_epi8(static_cast<char>(b)); }

// ASCII folding of one literal byte as an OR and a compare: a letter equals
// a subject byte exactly when the subject byte OR 0x20 is its lower case (no
// other byte gives a letter that way); any other byte must be itself.
struct FoldedByte {
    Zef8u orMask;
    Zef8u value;
};

inline FoldedByte foldedByte(Zef8u b) {
    if (ascii::isLetter(b)) return {0x20, static_cast<Zef8u>(b | 0x20)};
    return {0, b};
}

inline bool foldedEqual(Zef8u a, Zef8u b) { return a == b || (ascii::isLetter(a) && (a ^ b) == 0x20); }

// Lowest i < n with entry i == key. Entries before the first 16-byte
// boundary go one by one, then one compare covers 16 bytes (four 32-bit
// entries or two 64-bit ones, each equal when all its 32-bit halves are),
// then the last few one by one again.
template <typename T>
std::size_t lowestEqual(const void* base, std::size_t n, T key) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "entries are 32 or 64 bits wide");
    constexpr std::size_t kPerBlock = 16 / sizeof(T);
    constexpr int kEntryMask = (1 << sizeof(T)) - 1;  // the byte-mask bits of one entry
    const unsigned char* a = static_cast<const unsigned char*>(base);
    auto at = [&](std::size_t i) {
        T v;
        std::memcpy(&v, a + i * sizeof(T), sizeof(T));
        return v;
    };
    std::size_t i = 0;
    if (n >= 4 && (reinterpret_cast<std::uintptr_t>(a) & 3) == 0) {
        for (; i < n && (reinterpret_cast<std::uintptr_t>(a + i * sizeof(T)) & 15) != 0; ++i)
            if (at(i) == key) return i;
        alignas(16) unsigned char pattern[16];
        for (std::size_t k = 0; k < kPerBlock; ++k) std::memcpy(pattern + k * sizeof(T), &key, sizeof(T));
        const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
        for (; i + kPerBlock <= n; i += kPerBlock) {
            const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(a + i * sizeof(T)));
            const int equal = _mm_movemask_epi8(_mm_cmpeq_epi32(block, wanted));
            if (equal == 0) continue;
            for (std::size_t k = 0; k < kPerBlock; ++k)
                if (((equal >> (k * sizeof(T))) & kEntryMask) == kEntryMask) return i + k;
        }
    }
    for (; i < n; ++i)
        if (at(i) == key) return i;
    return n;
}

}  // namespace

std::size_t findFolded_8u(const Zef8u* p, std::size_t n, const Zef8u* lit, std::size_t k) {
    if (k > n) return n;
    const FoldedByte f0 = foldedByte(lit[0]), f1 = foldedByte(lit[1]);
    auto rest = [&](std::size_t at) {
        for (std::size_t j = 2; j < k; ++j)
            if (!foldedEqual(p[at + j], lit[j])) return false;
        return true;
    };
    const std::size_t starts = n - k + 1;  // the positions a match may start at
    std::size_t at = 0;
    const __m128i or0 = splat(f0.orMask), v0 = splat(f0.value);
    const __m128i or1 = splat(f1.orMask), v1 = splat(f1.value);
    // Sixteen starts at a time are tested on their first two bytes, whose
    // blocks lie inside the subject (the second ends at at + 16 < n + 1,
    // since k >= 2), before the rest is compared.
    for (; at + 16 <= starts; at += 16) {
        const __m128i x = load16(p + at), y = load16(p + at + 1);
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, or0), v0),
                                          _mm_cmpeq_epi8(_mm_or_si128(y, or1), v1));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit)); m != 0; m &= m - 1) {
            const std::size_t cand = at + static_cast<std::size_t>(__builtin_ctz(m));
            if (rest(cand)) return cand;
        }
    }
    for (; at < starts; ++at)
        if ((p[at] | f0.orMask) == f0.value && (p[at + 1] | f1.orMask) == f1.value && rest(at)) return at;
    return n;
}

std::size_t wordStart_8u(const Zef8u* p, std::size_t n, bool wordBefore, const Zef8u* set) {
    unsigned before = wordBefore ? 1 : 0;
    std::size_t i = 0;
    // The word starts of a block are its word bytes whose byte before is no
    // word byte.
    for (; n - i >= 16; i += 16) {
        const unsigned words = wordMask16(p + i);
        for (unsigned starts = words & ~((words << 1) | before) & 0xFFFF; starts != 0; starts &= starts - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(starts));
            if (set[p[at]]) return at;
        }
        before = words >> 15;
    }
    for (; i < n; ++i) {
        const unsigned word = ascii::isWordByte(p[i]) ? 1 : 0;
        if (word && !before && set[p[i]]) return i;
        before = word;
    }
    return n;
}

std::size_t stopOrHigh_8u(const Zef8u* p, std::size_t n, Zef8u stop) {
    std::size_t i = 0;
    const __m128i vb = splat(stop);
    for (; n - i >= 16; i += 16) {
        const __m128i x = load16(p + i);
        // Equal bytes compare to 0xFF; bytes above 127 have the top bit already.
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, vb), x));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    while (i < n && p[i] < 0x80 && p[i] != stop) ++i;
    return i;
}

std::size_t lowestEqual_32(const void* a, std::size_t n, Zef32u key) { return lowestEqual<Zef32u>(a, n, key); }

std::size_t lowestEqual_64(const void* a, std::size_t n, unsigned long long key) {
    return lowestEqual<unsigned long long>(a, n, key);
}

}  // namespace zef::sse2

namespace zef::kernels {

constexpr PatternKernels kSse2Pattern = {sse2::findFolded_8u};

// The chosen table (select.h), the baseline until the load-time choice.
PatternKernels gPattern = kSse2Pattern;
ZEF_LINK_KERNEL_CHOICE;

}  // namespace zef::kernels
