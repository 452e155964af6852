// src/strings/concat.cpp: concatenation and splitting (zefsConcat*, zefsConcatC*,
// zefsSplitC*). Text moves through the copy primitives of strings/primitives.h;
// splitting finds its separators with the single-code-unit search kernels.
// Tested by tests/strings/concat_test.cpp; timed by bench/strings/concat_bench.cpp.
//
// The list forms check each element only when they reach it, so a bad element
// stops the operation with the elements before it already written: the caller
// sees exactly the joined text (or the pieces) up to the bad one.
#include "frame/checks.h"
#include "strings/kernels/select.h"
#include "strings/primitives.h"
#include "zef_impl.h"

namespace zef {
namespace {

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

// The tier's single-unit search kernels, taken once per split: the split has
// already made the checks the search entry would repeat for every piece.
using FindKernel8 = Zef32s (*)(const Zef8u*, Zef32s, Zef8u);
using FindKernel16 = Zef32s (*)(const Zef16u*, Zef32s, Zef16u);
inline FindKernel8 findKernel(const Zef8u*) { return kernels::search().findC_8u; }
inline FindKernel16 findKernel(const Zef16u*) { return kernels::search().findC_16u; }

// Cuts pSrc at every `sep` into the destinations. Positions are kept as
// offsets from pSrc, so stepping past a final piece without a separator
// never forms a pointer beyond the source. A piece longer than its
// destination is cut to the capacity (the warning), and text left over once
// every destination is used gives the other warning, which then replaces
// the first.
template <typename T>
ZefStatus splitList(const T* pSrc, Zef32s srcLen, T sep, T* const* pDst, Zef32s* pDstLen, Zef32s* pPieceCount) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst, pDstLen, pPieceCount);
    ZEF_REQUIRE_LENGTHS(srcLen);
    const Zef32s n = *pPieceCount;
    if (n < 1) return zefStatusBadSize;
    ZefStatus status = zefStatusOk;
    const auto find = findKernel(pSrc);
    Zef32s at = 0, i = 0;  // srcLen - at code units remain
    while (at < srcLen && i < n) {
        if (!pDst[i]) return zefStatusNullPointer;
        if (pDstLen[i] < 0) return zefStatusNegativeLength;
        const Zef32s left = srcLen - at;
        Zef32s k = find(pSrc + at, left, sep);
        if (k < 0) k = left;
        if (k <= pDstLen[i]) {
            pDstLen[i] = k;
        } else {
            status = zefStatusPieceTruncated;  // pDstLen[i] keeps the capacity
        }
        copyUnits(pSrc + at, pDst[i], pDstLen[i]);
        ++i;
        at += k < left ? k + 1 : k;  // past the separator, or to the end
    }
    *pPieceCount = i;
    return at < srcLen ? zefStatusMorePieces : status;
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

ZefStatus zefsSplitC_8u_D2L(const Zef8u* pSrc, Zef32s srcLen, Zef8u sep, Zef8u* const* pDst, Zef32s* pDstLen,
                            Zef32s* pPieceCount) {
    return splitList(pSrc, srcLen, sep, pDst, pDstLen, pPieceCount);
}

ZefStatus zefsSplitC_16u_D2L(const Zef16u* pSrc, Zef32s srcLen, Zef16u sep, Zef16u* const* pDst, Zef32s* pDstLen,
                             Zef32s* pPieceCount) {
    return splitList(pSrc, srcLen, sep, pDst, pDstLen, pPieceCount);
}

}  // namespace impl
}  // namespace zef
