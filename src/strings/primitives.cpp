// src/strings/primitives.cpp: the copy, move and zero-fill primitives of
// primitives.h. Plain library calls for now; the vector kernels replace them.
#include "strings/primitives.h"

#include <cstring>

namespace zef {

ZefStatus copy_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    if (pSrc != pDst) std::memcpy(pDst, pSrc, static_cast<size_t>(len));
    return zefStatusOk;
}

ZefStatus copy_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    if (pSrc != pDst) std::memcpy(pDst, pSrc, static_cast<size_t>(len) * 2);
    return zefStatusOk;
}

ZefStatus move_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    std::memmove(pDst, pSrc, static_cast<size_t>(len));
    return zefStatusOk;
}

ZefStatus move_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    std::memmove(pDst, pSrc, static_cast<size_t>(len) * 2);
    return zefStatusOk;
}

ZefStatus zeroFill_8u(Zef8u* pDst, Zef32s len) {
    if (!pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    std::memset(pDst, 0, static_cast<size_t>(len));
    return zefStatusOk;
}

}  // namespace zef
