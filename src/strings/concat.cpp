// src/strings/concat.cpp: concatenation and splitting (zefsConcat*, zefsConcatC*,
// zefsSplitC*). Text moves through the copy primitives of strings/primitives.h;
// splitting finds its separators with the single-code-unit search.
// Tested by tests/strings/concat_test.cpp; timed by bench/strings/concat_bench.cpp.
//
// The list forms check each element only when they reach it, so a bad element
// stops the operation with the elements before it already written: the caller
// sees exactly the joined text (or the pieces) up to the bad one.
#include "frame/checks.h"
#include "strings/primitives.h"
#include "zef_impl.h"

namespace zef {
namespace {

inline ZefStatus copyUnits(const Zef8u* s, Zef8u* d, Zef32s n) { return copy_8u(s, d, n); }
inline ZefStatus copyUnits(const Zef16u* s, Zef16u* d, Zef32s n) { return copy_16u(s, d, n); }

template <typename T>
ZefStatus concatPair(const T* pSrc1, Zef32s len1, const T* pSrc2, Zef32s len2, T* pDst) {
    ZEF_REQUIRE_POINTERS(pSrc1, pSrc2, pDst);
    ZEF_REQUIRE_LENGTHS(len1, len2);
    copyUnits(pSrc1, pDst, len1);  // a length of 0 copies nothing
    copyUnits(pSrc2, pDst + len1, len2);
    return zefStatusOk;
}

// Joins the list, with `sep` between neighbours when `withSep` is set. The
// separator before element i is stored only once element i has passed its
// checks, so a failing element leaves the joined text of the ones before it.
template <typename T>
ZefStatus concatList(const T* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, bool withSep, T sep, T* pDst) {
    ZEF_REQUIRE_POINTERS(pSrc, srcLen, pDst);
    if (srcCount < 1) return zefStatusBadSize;
    T* out = pDst;
    for (Zef32s i = 0; i < srcCount; ++i) {
        if (!pSrc[i]) return zefStatusNullPointer;
        if (srcLen[i] < 0) return zefStatusNegativeLength;
        if (withSep && i > 0) *out++ = sep;
        copyUnits(pSrc[i], out, srcLen[i]);
        out += srcLen[i];
    }
    return zefStatusOk;
}

}  // namespace

namespace impl {

ZefStatus zefsConcat_8u(const Zef8u* pSrc1, Zef32s len1, const Zef8u* pSrc2, Zef32s len2, Zef8u* pDst) {
    return concatPair(pSrc1, len1, pSrc2, len2, pDst);
}

ZefStatus zefsConcat_16u(const Zef16u* pSrc1, Zef32s len1, const Zef16u* pSrc2, Zef32s len2, Zef16u* pDst) {
    return concatPair(pSrc1, len1, pSrc2, len2, pDst);
}

ZefStatus zefsConcat_8u_D2L(const Zef8u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef8u* pDst) {
    return concatList<Zef8u>(pSrc, srcLen, srcCount, false, 0, pDst);
}

ZefStatus zefsConcat_16u_D2L(const Zef16u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef16u* pDst) {
    return concatList<Zef16u>(pSrc, srcLen, srcCount, false, 0, pDst);
}

ZefStatus zefsConcatC_8u_D2L(const Zef8u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef8u sep,
                             Zef8u* pDst) {
    return concatList<Zef8u>(pSrc, srcLen, srcCount, true, sep, pDst);
}

ZefStatus zefsConcatC_16u_D2L(const Zef16u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef16u sep,
                              Zef16u* pDst) {
    return concatList<Zef16u>(pSrc, srcLen, srcCount, true, sep, pDst);
}

}  // namespace impl
}  // namespace zef
