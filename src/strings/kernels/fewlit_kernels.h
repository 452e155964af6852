// src/strings/kernels/fewlit_kernels.h: the first occurrence of any of a few
// short literals (2 to 32), in one pass over the text, one kernel per tier.
//
// Each literal goes into one of eight buckets. For each of the first `width`
// bytes of a window (1 to 3: the shortest literal's length, at most 3) a
// pair of 16-entry tables gives, by the byte's low and by its high nibble,
// the buckets whose literals may hold that byte there (the nibble filter's
// tables, nibble_kernels.h); a window passes for the buckets all its bytes
// share. A vector of windows costs two byte shuffles per window byte and no
// branch unless some window passes. Literals with alike leading bytes share
// a bucket, so a bucket's tables admit few windows its literals do not
// begin. Each window that passes is then compared with its buckets'
// literals, and the first one that holds a literal whole is the answer: the
// tables only narrow the places, the comparison decides, so every tier
// gives the same answer as the plain search of each literal.
//
// A literal marked `fold` matches with ASCII letters in either case; its
// letters put both cases into the tables.
//
// The SSE2 baseline has no byte shuffle and looks the windows up one by one
// in whole-byte tables (`window`), which the tails of the vector tiers use
// too. No kernel reads outside [p, p + n): vectors are loaded while whole
// vectors of windows remain, the last one ends at the last window and its
// lanes that were looked at already are masked off.
//
// The kernel units depend on nothing else of the library, so the zefs tool
// compiles them in (its lists of -e and -F patterns), and fewKernelsFor is
// the one choice of tier, for the library's table (select.cpp) and the tool.
// Tested by tests/strings/fewlit_test.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "strings/kernels/cpu.h"
#include "strings/kernels/nibble_kernels.h"
#include "zefch.h"

namespace zef::kernels {

constexpr Zef32s kFewLiteralsMax = 32;

struct FewLiterals {
    NibbleTables tables;     // bucket bits by nibble for window byte j < tables.width
    Zef8u window[3][256];    // the same bits by whole byte: lo[j][b & 15] & hi[j][b >> 4]
    Zef32s count;
    // Three-byte windows are first looked at by their first two bytes (see
    // fewlit_scan.inc): chosen for up to 8 literals, one to a bucket.
    Zef32s pairFirst;
    std::int8_t bucketFirst[8];  // first literal of each bucket (lowest index), -1 none
    std::int8_t bucketNext[kFewLiteralsMax];
    Zef32u bucketLiterals[8];  // bit k: literal k is in the bucket
    const Zef8u* bytes[kFewLiteralsMax];  // the caller's bytes; they must outlive the tables
    Zef32s length[kFewLiteralsMax];
    Zef8u fold[kFewLiteralsMax];
    // The first (up to) 8 bytes of each literal as one little-endian word and
    // the mask of those bytes: most candidates are told apart by one load.
    std::uint64_t head[kFewLiteralsMax];
    std::uint64_t headMask[kFewLiteralsMax];
};

inline Zef8u fewUpper(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }

// The tables of literals k < n (1 <= n <= kFewLiteralsMax, every length >= 1;
// `fold` may be null: every literal keeps case). False, with nothing usable,
// for other counts or an empty literal.
inline bool buildFewLiterals(const Zef8u* const* bytes, const Zef32s* length, const Zef8u* fold, Zef32s n,
                             FewLiterals* f) {
    if (n < 1 || n > kFewLiteralsMax) return false;
    Zef32s width = 3;
    for (Zef32s i = 0; i < n; ++i) {
        if (length[i] < 1 || !bytes[i]) return false;
        if (length[i] < width) width = length[i];
    }
    std::memset(f, 0, sizeof *f);
    f->count = n;
    f->tables.width = width;
    f->pairFirst = width == 3 && n <= 8;
    for (Zef32s i = 0; i < n; ++i) {
        f->bytes[i] = bytes[i];
        f->length[i] = length[i];
        f->fold[i] = fold && fold[i] ? 1 : 0;
        const Zef32s h = length[i] < 8 ? length[i] : 8;
        for (Zef32s j = 0; j < h; ++j) {
            f->head[i] |= static_cast<std::uint64_t>(bytes[i][j]) << (8 * j);
            f->headMask[i] |= static_cast<std::uint64_t>(0xFF) << (8 * j);
        }
    }
    // Sorted by their leading bytes (case-blind), eight runs of about equal
    // size make the buckets.
    std::int8_t order[kFewLiteralsMax];
    auto key = [&](Zef32s i) {
        Zef32u k = 0;
        for (Zef32s j = 0; j < width; ++j) k = (k << 8) | fewUpper(bytes[i][j]);
        return k;
    };
    for (Zef32s i = 0; i < n; ++i) order[i] = static_cast<std::int8_t>(i);
    for (Zef32s i = 1; i < n; ++i)
        for (Zef32s j = i; j > 0 && key(order[j - 1]) > key(order[j]); --j) {
            const std::int8_t t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    Zef8u bucketOf[kFewLiteralsMax];
    for (Zef32s r = 0; r < n; ++r) bucketOf[order[r]] = static_cast<Zef8u>(n <= 8 ? r : r * 8 / n);
    for (Zef32s b = 0; b < 8; ++b) f->bucketFirst[b] = -1;
    // Each bucket's list in increasing literal order: built from the last.
    for (Zef32s i = n - 1; i >= 0; --i) {
        const Zef32s b = bucketOf[i];
        f->bucketNext[i] = f->bucketFirst[b];
        f->bucketFirst[b] = static_cast<std::int8_t>(i);
        f->bucketLiterals[b] |= 1u << i;
        const Zef8u bit = static_cast<Zef8u>(1u << b);
        for (Zef32s j = 0; j < width; ++j) {
            const Zef8u c = bytes[i][j];
            const Zef8u u = fewUpper(c);
            Zef8u forms[2] = {c, c};
            if (f->fold[i] && u >= 'A' && u <= 'Z') forms[1] = static_cast<Zef8u>(u == c ? c + 32 : u);
            for (const Zef8u x : forms) {
                f->tables.lo[j][x & 15] = static_cast<Zef8u>(f->tables.lo[j][x & 15] | bit);
                f->tables.hi[j][x >> 4] = static_cast<Zef8u>(f->tables.hi[j][x >> 4] | bit);
            }
        }
    }
    for (Zef32s j = 0; j < width; ++j)
        for (Zef32s b = 0; b < 256; ++b)
            f->window[j][b] = static_cast<Zef8u>(f->tables.lo[j][b & 15] & f->tables.hi[j][b >> 4]);
    return true;
}

// Whether literal k lies whole at p[at, n).
inline bool fewLiteralAt(const FewLiterals* f, Zef32s k, const Zef8u* p, Zef32s n, Zef32s at) {
    const Zef32s len = f->length[k];
    if (n - at < len) return false;
    const Zef8u* q = p + at;
    const Zef8u* l = f->bytes[k];
    if (!f->fold[k]) {
        if (n - at >= 8) {
            std::uint64_t x;
            std::memcpy(&x, q, 8);
            if ((x & f->headMask[k]) != f->head[k]) return false;
            return len <= 8 || std::memcmp(q + 8, l + 8, static_cast<std::size_t>(len - 8)) == 0;
        }
        return std::memcmp(q, l, static_cast<std::size_t>(len)) == 0;
    }
    for (Zef32s i = 0; i < len; ++i)
        if (fewUpper(q[i]) != fewUpper(l[i])) return false;
    return true;
}

// The lowest literal of `buckets` that lies whole at p[at, n), or -1. Where
// 8 bytes remain, one load serves the first 8 bytes of every literal.
inline Zef32s fewCheck(const FewLiterals* f, const Zef8u* p, Zef32s n, Zef32s at, Zef32u buckets) {
    Zef32u lits = 0;
    for (; buckets != 0; buckets &= buckets - 1) lits |= f->bucketLiterals[__builtin_ctz(buckets)];
    if (n - at >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p + at, 8);
        for (; lits != 0; lits &= lits - 1) {
            const Zef32s k = __builtin_ctz(lits);
            if (f->fold[k]) {
                if (fewLiteralAt(f, k, p, n, at)) return k;
            } else if ((x & f->headMask[k]) == f->head[k] &&
                       (f->length[k] <= 8 || fewLiteralAt(f, k, p, n, at))) {
                return k;
            }
        }
        return -1;
    }
    for (; lits != 0; lits &= lits - 1) {
        const Zef32s k = __builtin_ctz(lits);
        if (fewLiteralAt(f, k, p, n, at)) return k;
    }
    return -1;
}

// Windows from `i` to `last` one by one: the first that holds a literal.
inline Zef32s fewWindows(const FewLiterals* f, const Zef8u* p, Zef32s n, Zef32s i, Zef32s last, Zef32s* literal) {
    const Zef32s w = f->tables.width;
    for (; i <= last; ++i) {
        Zef32u m = f->window[0][p[i]];
        if (w > 1) m &= f->window[1][p[i + 1]];
        if (w > 2) m &= f->window[2][p[i + 2]];
        if (m == 0) continue;
        const Zef32s k = fewCheck(f, p, n, i, m);
        if (k >= 0) {
            *literal = k;
            return i;
        }
    }
    return -1;
}

// The first position at or after `from` (0 <= from <= n) where some literal
// lies whole inside [p, p + n), with the lowest such literal in *literal;
// -1 (and *literal untouched) when there is none.
using FewFirst = Zef32s (*)(const FewLiterals* f, const Zef8u* p, Zef32s n, Zef32s from, Zef32s* literal);

struct FewKernels {
    FewFirst first;
};

extern const FewKernels kSse2Few;
extern const FewKernels kSsse3Few;
extern const FewKernels kAvx2Few;
extern const FewKernels kAvx512Few;

// The tier this processor runs: 32-byte shuffles with AVX2, 16 with SSSE3,
// else the whole-byte look-ups. The 64-byte form is not chosen: on the
// AVX-512 processor it was measured on (one that splits each 64-byte
// operation in two, where every load of a window's second and third bytes
// also crosses a cache line) it scanned English text at 8-10 GB/s where the
// AVX2 form made 11-17 GB/s. It stays built and tested for processors with
// whole 64-byte units, to be chosen once it is measured faster there.
inline const FewKernels& fewKernelsFor(const cpu::Features& f) {
    if (f.avx2) return kAvx2Few;
    if (f.ssse3) return kSsse3Few;
    return kSse2Few;
}

}  // namespace zef::kernels

#define ZEF_FEWLIT_KERNEL \
    Zef32s fewFirst(const kernels::FewLiterals* f, const Zef8u* p, Zef32s n, Zef32s from, Zef32s* literal);
namespace zef::sse2 {
ZEF_FEWLIT_KERNEL
}
namespace zef::ssse3 {
ZEF_FEWLIT_KERNEL
}
namespace zef::avx2 {
ZEF_FEWLIT_KERNEL
}
namespace zef::avx512 {
ZEF_FEWLIT_KERNEL
}
#undef ZEF_FEWLIT_KERNEL
