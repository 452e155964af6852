// src/strings/primitives.cpp: the copy, move and zero-fill primitives of
// primitives.h. The entries check their arguments, do copies of up to 64
// bytes inline, and hand longer ones to the kernels chosen for the processor
// (kernels/primitives_kernels.h, kernels/select.h).
// Tested by tests/strings/primitives_test.cpp; timed by bench/strings/primitives_bench.cpp.
#include "strings/primitives.h"

#include "strings/kernels/select.h"
#include "strings/kernels/short_moves.h"

namespace zef {
namespace {

// Up to this many bytes the entries copy inline: less work than a call.
constexpr std::size_t kInline = 64;

// Longer ones end in a jump through the chosen table, so the entries need no
// stack frame. The streaming sizes come from the largest cache, measured
// with the table's choice. Byte counts go up to twice the largest Zef32s for
// the 16-bit forms.
inline ZefStatus copyLong(const Zef8u* s, Zef8u* d, std::size_t n) {
    return kernels::bytes().copy(s, d, n, kernels::streamAt().copy);
}

inline ZefStatus moveLong(const Zef8u* s, Zef8u* d, std::size_t n) { return kernels::bytes().move(s, d, n); }

inline ZefStatus zeroLong(Zef8u* d, std::size_t n) { return kernels::bytes().zero(d, n, kernels::streamAt().zero); }

inline ZefStatus copyBytes(const Zef8u* s, Zef8u* d, std::size_t n) {
    if (__builtin_expect(n <= kInline, 1)) return kernels::moveUpTo64(s, d, n), zefStatusOk;
    return copyLong(s, d, n);
}

inline ZefStatus moveBytes(const Zef8u* s, Zef8u* d, std::size_t n) {
    if (__builtin_expect(n <= kInline, 1)) return kernels::moveUpTo64(s, d, n), zefStatusOk;
    return moveLong(s, d, n);
}

}  // namespace

ZefStatus copy_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return copyBytes(pSrc, pDst, static_cast<std::size_t>(len));
}

ZefStatus copy_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return copyBytes(reinterpret_cast<const Zef8u*>(pSrc), reinterpret_cast<Zef8u*>(pDst),
                     static_cast<std::size_t>(len) * 2);
}

ZefStatus move_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return moveBytes(pSrc, pDst, static_cast<std::size_t>(len));
}

ZefStatus move_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return moveBytes(reinterpret_cast<const Zef8u*>(pSrc), reinterpret_cast<Zef8u*>(pDst),
                     static_cast<std::size_t>(len) * 2);
}

ZefStatus zeroFill_8u(Zef8u* pDst, Zef32s len) {
    if (!pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    const std::size_t n = static_cast<std::size_t>(len);
    if (__builtin_expect(n <= kInline, 1)) return kernels::zeroUpTo64(pDst, n), zefStatusOk;
    return zeroLong(pDst, n);
}

}  // namespace zef
