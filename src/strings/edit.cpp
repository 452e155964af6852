// src/strings/edit.cpp: the editing family, zefsInsert*, zefsRemove* and
// zefsReplaceC*, each for 8-bit and 16-bit strings. Insertion and removal move
// their text with the copy and move primitives (primitives.h); ReplaceC runs
// the vector kernel of kernels/edit_kernels.h.
// Tested by tests/strings/edit_test.cpp.
#include <cstdint>

#include "frame/checks.h"
#include "strings/kernels/select.h"
#include "strings/primitives.h"
#include "zef_impl.h"

namespace zef {
namespace {

// The primitives' statuses are not needed here: every pointer is checked and
// a count of 0 copies nothing.

template <typename T>
ZefStatus insertCopy(const T* pSrc, Zef32s srcLen, const T* pIns, Zef32s insLen, T* pDst, Zef32s pos) {
    ZEF_REQUIRE_POINTERS(pSrc, pIns, pDst);
    ZEF_REQUIRE_LENGTHS(srcLen, insLen, pos);
    if (pos > srcLen) return zefStatusNegativeLength;
    // The result is srcLen + insLen units whatever insLen is, so nothing to
    // insert still copies the source; in one buffer it is already in place.
    if (insLen == 0) {
        if (pDst != pSrc) copyUnits(pSrc, pDst, srcLen);
        return zefStatusOk;
    }
    if (pDst != pSrc) copyUnits(pSrc, pDst, pos);
    // A move, so that pDst may be pSrc with room for the result.
    moveUnits(pSrc + pos, pDst + pos + insLen, srcLen - pos);
    copyUnits(pIns, pDst + pos, insLen);
    return zefStatusOk;
}

template <typename T>
ZefStatus insertInPlace(const T* pIns, Zef32s insLen, T* pSrcDst, Zef32s* pLen, Zef32s pos) {
    ZEF_REQUIRE_POINTERS(pIns, pSrcDst, pLen);
    const Zef32s len = *pLen;
    ZEF_REQUIRE_LENGTHS(insLen, len, pos);
    if (pos > len) return zefStatusNegativeLength;
    // The new length must still be a Zef32s; otherwise nothing is touched.
    if (static_cast<std::int64_t>(len) + insLen > INT32_MAX) return zefStatusBadSize;
    if (insLen == 0) return zefStatusOk;
    moveUnits(pSrcDst + pos, pSrcDst + pos + insLen, len - pos);
    copyUnits(pIns, pSrcDst + pos, insLen);
    *pLen = len + insLen;
    return zefStatusOk;
}

template <typename T>
ZefStatus removeCopy(const T* pSrc, Zef32s srcLen, T* pDst, Zef32s pos, Zef32s remLen) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst);
    ZEF_REQUIRE_LENGTHS(remLen, pos);
    // Compared as a mathematical sum; a negative srcLen fails here too.
    const std::int64_t end = static_cast<std::int64_t>(pos) + remLen;
    if (end > srcLen) return zefStatusNegativeLength;
    copyUnits(pSrc, pDst, pos);
    copyUnits(pSrc + end, pDst + pos, static_cast<Zef32s>(srcLen - end));
    return zefStatusOk;
}

template <typename T>
ZefStatus removeInPlace(T* pSrcDst, Zef32s* pLen, Zef32s pos, Zef32s remLen) {
    ZEF_REQUIRE_POINTERS(pSrcDst, pLen);
    const Zef32s len = *pLen;
    ZEF_REQUIRE_LENGTHS(remLen, len, pos);
    const std::int64_t end = static_cast<std::int64_t>(pos) + remLen;
    if (end > len) return zefStatusNegativeLength;
    moveUnits(pSrcDst + end, pSrcDst + pos, static_cast<Zef32s>(len - end));
    *pLen = len - remLen;
    return zefStatusOk;
}

}  // namespace

namespace impl {

ZefStatus zefsInsert_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pIns, Zef32s insLen, Zef8u* pDst, Zef32s pos) {
    return insertCopy(pSrc, srcLen, pIns, insLen, pDst, pos);
}

ZefStatus zefsInsert_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pIns, Zef32s insLen, Zef16u* pDst,
                         Zef32s pos) {
    return insertCopy(pSrc, srcLen, pIns, insLen, pDst, pos);
}

ZefStatus zefsInsert_8u_I(const Zef8u* pIns, Zef32s insLen, Zef8u* pSrcDst, Zef32s* pLen, Zef32s pos) {
    return insertInPlace(pIns, insLen, pSrcDst, pLen, pos);
}

ZefStatus zefsInsert_16u_I(const Zef16u* pIns, Zef32s insLen, Zef16u* pSrcDst, Zef32s* pLen, Zef32s pos) {
    return insertInPlace(pIns, insLen, pSrcDst, pLen, pos);
}

ZefStatus zefsRemove_8u(const Zef8u* pSrc, Zef32s srcLen, Zef8u* pDst, Zef32s pos, Zef32s remLen) {
    return removeCopy(pSrc, srcLen, pDst, pos, remLen);
}

ZefStatus zefsRemove_16u(const Zef16u* pSrc, Zef32s srcLen, Zef16u* pDst, Zef32s pos, Zef32s remLen) {
    return removeCopy(pSrc, srcLen, pDst, pos, remLen);
}

ZefStatus zefsRemove_8u_I(Zef8u* pSrcDst, Zef32s* pLen, Zef32s pos, Zef32s remLen) {
    return removeInPlace(pSrcDst, pLen, pos, remLen);
}

ZefStatus zefsRemove_16u_I(Zef16u* pSrcDst, Zef32s* pLen, Zef32s pos, Zef32s remLen) {
    return removeInPlace(pSrcDst, pLen, pos, remLen);
}

ZefStatus zefsReplaceC_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len, Zef8u fromUnit, Zef8u toUnit) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst);
    ZEF_REQUIRE_LENGTHS(len);
    kernels::edit().replaceC_8u(pSrc, pDst, static_cast<std::size_t>(len), fromUnit, toUnit);
    return zefStatusOk;
}

ZefStatus zefsReplaceC_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len, Zef16u fromUnit, Zef16u toUnit) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst);
    ZEF_REQUIRE_LENGTHS(len);
    kernels::edit().replaceC_16u(pSrc, pDst, static_cast<std::size_t>(len), fromUnit, toUnit);
    return zefStatusOk;
}

}  // namespace impl
}  // namespace zef
