// src/strings/compare.cpp: the comparison family (zefsCompare*, zefsCompareIgnoreCase*,
// zefsEqual*). Entries check arguments, find the first differing position with
// the kernels of kernels/compare_kernels.h (chosen in kernels/select.h) and report the exact signed
// difference of the two (folded) elements there.
// Tested by tests/strings/compare_test.cpp; timed by bench/strings/compare_bench.cpp.
#include <cstring>

#include "frame/checks.h"
#include "strings/ascii.h"
#include "strings/kernels/compare_short.h"
#include "strings/kernels/select.h"
#include "unicode/case_table.h"
#include "zef_impl.h"

namespace zef {
namespace {

// The byte kernel of the processor's tier: one load and an indirect call.
inline std::size_t tierMismatch(const Zef8u* a, const Zef8u* b, std::size_t bytes) {
    return kernels::compare().mismatch(a, b, bytes);
}

inline std::size_t mismatchBytes(const void* a, const void* b, std::size_t bytes) {
    const Zef8u* pa = static_cast<const Zef8u*>(a);
    const Zef8u* pb = static_cast<const Zef8u*>(b);
    if (bytes < 64) return sse2::small::mismatch(pa, pb, bytes);
    return tierMismatch(pa, pb, bytes);
}

// A 16-bit string may sit at an odd address; read its units bytewise.
inline Zef32s unitAt(const Zef16u* p, std::size_t i) {
    Zef16u v;
    std::memcpy(&v, p + i, 2);
    return v;
}

inline Zef32s foldLatin(Zef32s c) { return static_cast<Zef32s>(ascii::toLower(static_cast<unsigned>(c))); }

inline Zef32s unitAt(const Zef8u* p, std::size_t i) { return p[i]; }

// The checks every comparison makes, then the work: `body` gets the length as
// a count and returns the result.
template <typename T, typename Body>
ZefStatus compare(const T* pSrc1, const T* pSrc2, Zef32s len, Zef32s* pResult, Body body) {
    ZEF_REQUIRE_POINTERS(pSrc1, pSrc2, pResult);
    ZEF_REQUIRE_LENGTHS(len);
    *pResult = body(static_cast<std::size_t>(len));
    return zefStatusOk;
}

// The difference at the first differing unit k, or 0 when k == n.
template <typename T, typename Fold>
Zef32s differenceAt(const T* a, const T* b, std::size_t k, std::size_t n, Fold fold) {
    return k == n ? 0 : fold(unitAt(a, k)) - fold(unitAt(b, k));
}

// The first differing byte lies in the first differing element.
template <typename T>
std::size_t mismatchUnits(const T* a, const T* b, std::size_t n) {
    return mismatchBytes(a, b, n * sizeof(T)) / sizeof(T);
}

inline std::size_t mismatchLatin(const Zef8u* a, const Zef8u* b, std::size_t n) {
    return kernels::compare().mismatchLatin_8u(a, b, n);
}

inline std::size_t mismatchLatin(const Zef16u* a, const Zef16u* b, std::size_t n) {
    return kernels::compare().mismatchLatin_16u(a, b, n);
}

// Exact ordering and equality. Strings below 64 bytes are compared in the
// entry (the ordering's word classes one jump further), without a call or a
// saved register; longer ones jump to the tier's kernel, which writes the
// result itself.

// The result once the first differing byte is known to be kByte.
template <typename T, bool kEqual>
Zef32s unequalResult(const T* a, const T* b, std::size_t kByte) {
    if (kEqual) return 0;
    const std::size_t k = kByte / sizeof(T);  // the first differing byte lies in the first differing element
    return unitAt(a, k) - unitAt(b, k);
}

// The tier's exact comparison of T, ordering or equality, in the form the
// entries jump to.
template <typename T, bool kEqual>
inline ZefStatus exactLong(const T* a, const T* b, Zef32s len, Zef32s* pResult) {
    const kernels::CompareKernels& k = kernels::compare();
    if constexpr (sizeof(T) == 1) return (kEqual ? k.equalInto_8u : k.compareInto_8u)(a, b, len, pResult);
    else return (kEqual ? k.equalInto_16u : k.compareInto_16u)(a, b, len, pResult);
}

// One size class below 16 bytes of the ordering entries. These classes
// locate the difference in general registers: inline, their located paths
// would crowd the registers of the short paths (costing a saved register) and
// all classes would share one store and return, most of them reached by one
// more jump. As functions of their own, each is entered by a jump and runs
// straight to its return.
template <typename T, typename Class>
__attribute__((noinline)) ZefStatus orderShort(const T* a, const T* b, std::size_t bytes, Zef32s* pResult) {
    *pResult = Class::compare(reinterpret_cast<const Zef8u*>(a), reinterpret_cast<const Zef8u*>(b), bytes, Zef32s{0},
                              [=](std::size_t k) { return unequalResult<T, false>(a, b, k); });
    return zefStatusOk;
}

template <typename T, bool kEqual>
ZefStatus exact(const T* a, const T* b, Zef32s len, Zef32s* pResult) {
    ZEF_REQUIRE_POINTERS(a, b, pResult);
    // A negative length, seen unsigned, is above any short one: one test
    // serves both, and the length check still follows the pointer checks.
    if (__builtin_expect(static_cast<Zef32u>(len) >= 64 / sizeof(T), 0)) {
        ZEF_REQUIRE_LENGTHS(len);
        return exactLong<T, kEqual>(a, b, len, pResult);
    }
    const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(T);
    // Equality locates nothing, and the block classes from 16 bytes on locate
    // with vector masks, so they stay inline. The expectation only orders the
    // code: the word classes fall through to their jump, and the block
    // classes, which have time to spare against the C library, take one.
    if (kEqual || __builtin_expect(bytes >= 16, 0)) {
        const auto found = [=](std::size_t k) { return unequalResult<T, kEqual>(a, b, k); };
        *pResult = sse2::small::below64(reinterpret_cast<const Zef8u*>(a), reinterpret_cast<const Zef8u*>(b), bytes,
                                        Zef32s{kEqual}, found);
        return zefStatusOk;
    }
    return sse2::small::byWordSize(bytes, [=](auto c) { return orderShort<T, decltype(c)>(a, b, bytes, pResult); });
}

template <typename T>
ZefStatus orderedLatin(const T* a, const T* b, Zef32s len, Zef32s* pResult) {
    return compare(a, b, len, pResult,
                   [=](std::size_t n) { return differenceAt(a, b, mismatchLatin(a, b, n), n, foldLatin); });
}

// Folding is a function of the unit, so equal units fold equal: the byte
// kernel skips the raw-equal stretches and only differing units are folded.
Zef32s orderedFull(const Zef16u* a, const Zef16u* b, std::size_t n) {
    const auto fold = [](Zef32s c) { return Zef32s{toLowerFull(static_cast<Zef16u>(c))}; };
    for (std::size_t i = 0; i < n; ++i) {
        i += mismatchUnits(a + i, b + i, n - i);
        if (i == n) break;
        if (const Zef32s d = differenceAt(a, b, i, n, fold)) return d;
    }
    return 0;
}

}  // namespace
}  // namespace zef

namespace zef::impl {

ZefStatus zefsCompare_8u(const Zef8u* pSrc1, const Zef8u* pSrc2, Zef32s len, Zef32s* pResult) {
    return exact<Zef8u, false>(pSrc1, pSrc2, len, pResult);
}

ZefStatus zefsCompare_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult) {
    return exact<Zef16u, false>(pSrc1, pSrc2, len, pResult);
}

ZefStatus zefsEqual_8u(const Zef8u* pSrc1, const Zef8u* pSrc2, Zef32s len, Zef32s* pResult) {
    return exact<Zef8u, true>(pSrc1, pSrc2, len, pResult);
}

ZefStatus zefsEqual_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult) {
    return exact<Zef16u, true>(pSrc1, pSrc2, len, pResult);
}

ZefStatus zefsCompareIgnoreCaseLatin_8u(const Zef8u* pSrc1, const Zef8u* pSrc2, Zef32s len, Zef32s* pResult) {
    return orderedLatin(pSrc1, pSrc2, len, pResult);
}

ZefStatus zefsCompareIgnoreCaseLatin_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult) {
    return orderedLatin(pSrc1, pSrc2, len, pResult);
}

ZefStatus zefsCompareIgnoreCase_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult) {
    return compare(pSrc1, pSrc2, len, pResult, [=](std::size_t n) { return orderedFull(pSrc1, pSrc2, n); });
}

}  // namespace zef::impl
