// src/strings/primitives.h: the copy, move and zero-fill primitives, internal
// and never exported. Concatenation, editing, trimming, replacement and the
// multi-pattern sets move their bytes through these.
//
// Arguments come in the order source, destination, length (zero fill:
// destination, length); lengths count code units of the type. Each returns
// zefStatusNullPointer for a null pointer and zefStatusBadSize for a length
// below 1 and then touches nothing, so callers may pass a length of 0 freely
// and ignore the status.
//   copy:  the areas must not overlap, except that they may be the same address
//   move:  correct for any overlap
#pragma once

#include "zefch.h"

namespace zef {

ZefStatus copy_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len);
ZefStatus copy_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len);
ZefStatus move_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len);
ZefStatus move_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len);
ZefStatus zeroFill_8u(Zef8u* pDst, Zef32s len);

// The same primitives picked by element type, for code written once for both
// widths.
inline ZefStatus copyUnits(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) { return copy_8u(pSrc, pDst, len); }
inline ZefStatus copyUnits(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) { return copy_16u(pSrc, pDst, len); }
inline ZefStatus moveUnits(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) { return move_8u(pSrc, pDst, len); }
inline ZefStatus moveUnits(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) { return move_16u(pSrc, pDst, len); }

}  // namespace zef
