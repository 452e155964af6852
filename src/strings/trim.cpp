// src/strings/trim.cpp: the trimming family, zefsTrimC* (one code unit, also
// in place) and zefsTrimCAny, zefsTrimStartCAny, zefsTrimEndCAny (a set of
// code units), for 8-bit and 16-bit strings. The scans are the kernels of
// kernels/trim_kernels.h chosen for the processor (kernels/select.h); the result goes out through the copy primitive, or
// the move primitive when it stays in the source buffer.
// Tested by tests/strings/trim_test.cpp.
#include "frame/checks.h"
#include "strings/kernels/select.h"
#include "strings/primitives.h"
#include "zef_impl.h"

namespace zef {
namespace {

// The chosen scans, by element type.
namespace k {
inline std::size_t leadingRun(const Zef8u* p, std::size_t n, Zef8u u) { return kernels::trim().leadingRun_8u(p, n, u); }
inline std::size_t leadingRun(const Zef16u* p, std::size_t n, Zef16u u) { return kernels::trim().leadingRun_16u(p, n, u); }
inline std::size_t trailingRun(const Zef8u* p, std::size_t n, Zef8u u) { return kernels::trim().trailingRun_8u(p, n, u); }
inline std::size_t trailingRun(const Zef16u* p, std::size_t n, Zef16u u) {
    return kernels::trim().trailingRun_16u(p, n, u);
}
inline std::size_t leadingMembers(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m) {
    return kernels::trim().leadingMembers_8u(p, n, set, m);
}
inline std::size_t leadingMembers(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t m) {
    return kernels::trim().leadingMembers_16u(p, n, set, m);
}
inline std::size_t trailingMembers(const Zef8u* p, std::size_t n, const Zef8u* set, std::size_t m) {
    return kernels::trim().trailingMembers_8u(p, n, set, m);
}
inline std::size_t trailingMembers(const Zef16u* p, std::size_t n, const Zef16u* set, std::size_t m) {
    return kernels::trim().trailingMembers_16u(p, n, set, m);
}
}  // namespace k

// Writes the units [a, a + len) of src to dst. In one buffer the result moves
// down to its start; a = 0 leaves it in place.
template <typename T>
void emit(const T* src, std::size_t a, std::size_t len, T* dst) {
    const Zef32s n = static_cast<Zef32s>(len);
    if (dst == src)
        moveUnits(src + a, dst, n);  // a move of 0 units, or to the same address, does nothing
    else
        copyUnits(src + a, dst, n);
}

template <typename T>
ZefStatus trimUnit(const T* pSrc, Zef32s srcLen, T unit, T* pDst, Zef32s* pDstLen) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst, pDstLen);
    ZEF_REQUIRE_LENGTHS(srcLen);
    const std::size_t n = static_cast<std::size_t>(srcLen);
    const std::size_t a = k::leadingRun(pSrc, n, unit);
    const std::size_t len = a == n ? 0 : n - a - k::trailingRun(pSrc + a, n - a, unit);
    emit(pSrc, a, len, pDst);
    *pDstLen = static_cast<Zef32s>(len);
    return zefStatusOk;
}

template <typename T>
ZefStatus trimUnitInPlace(T* pSrcDst, Zef32s* pLen, T unit) {
    ZEF_REQUIRE_POINTERS(pSrcDst, pLen);
    ZEF_REQUIRE_LENGTHS(*pLen);
    return trimUnit(pSrcDst, *pLen, unit, pSrcDst, pLen);
}

enum class Ends { Both, Start, End };

template <typename T>
ZefStatus trimSet(const T* pSrc, Zef32s srcLen, const T* pSet, Zef32s setLen, T* pDst, Zef32s* pDstLen, Ends ends) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst, pSet, pDstLen);
    ZEF_REQUIRE_LENGTHS(srcLen, setLen);
    const std::size_t n = static_cast<std::size_t>(srcLen), m = static_cast<std::size_t>(setLen);
    std::size_t a = 0, b = 0;
    if (m > 0) {  // an empty set trims nothing
        if (ends != Ends::End) a = k::leadingMembers(pSrc, n, pSet, m);
        if (ends != Ends::Start && a < n) b = k::trailingMembers(pSrc + a, n - a, pSet, m);
    }
    const std::size_t len = n - a - b;
    emit(pSrc, a, len, pDst);
    *pDstLen = static_cast<Zef32s>(len);
    return zefStatusOk;
}

}  // namespace

namespace impl {

ZefStatus zefsTrimC_8u(const Zef8u* pSrc, Zef32s srcLen, Zef8u trimUnit, Zef8u* pDst, Zef32s* pDstLen) {
    return zef::trimUnit(pSrc, srcLen, trimUnit, pDst, pDstLen);
}

ZefStatus zefsTrimC_16u(const Zef16u* pSrc, Zef32s srcLen, Zef16u trimUnit, Zef16u* pDst, Zef32s* pDstLen) {
    return zef::trimUnit(pSrc, srcLen, trimUnit, pDst, pDstLen);
}

ZefStatus zefsTrimC_8u_I(Zef8u* pSrcDst, Zef32s* pLen, Zef8u trimUnit) {
    return trimUnitInPlace(pSrcDst, pLen, trimUnit);
}

ZefStatus zefsTrimC_16u_I(Zef16u* pSrcDst, Zef32s* pLen, Zef16u trimUnit) {
    return trimUnitInPlace(pSrcDst, pLen, trimUnit);
}

ZefStatus zefsTrimCAny_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pSet, Zef32s setLen, Zef8u* pDst,
                          Zef32s* pDstLen) {
    return trimSet(pSrc, srcLen, pSet, setLen, pDst, pDstLen, Ends::Both);
}

ZefStatus zefsTrimCAny_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pSet, Zef32s setLen, Zef16u* pDst,
                           Zef32s* pDstLen) {
    return trimSet(pSrc, srcLen, pSet, setLen, pDst, pDstLen, Ends::Both);
}

ZefStatus zefsTrimStartCAny_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pSet, Zef32s setLen, Zef8u* pDst,
                               Zef32s* pDstLen) {
    return trimSet(pSrc, srcLen, pSet, setLen, pDst, pDstLen, Ends::Start);
}

ZefStatus zefsTrimStartCAny_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pSet, Zef32s setLen, Zef16u* pDst,
                                Zef32s* pDstLen) {
    return trimSet(pSrc, srcLen, pSet, setLen, pDst, pDstLen, Ends::Start);
}

ZefStatus zefsTrimEndCAny_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pSet, Zef32s setLen, Zef8u* pDst,
                             Zef32s* pDstLen) {
    return trimSet(pSrc, srcLen, pSet, setLen, pDst, pDstLen, Ends::End);
}

ZefStatus zefsTrimEndCAny_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pSet, Zef32s setLen, Zef16u* pDst,
                              Zef32s* pDstLen) {
    return trimSet(pSrc, srcLen, pSet, setLen, pDst, pDstLen, Ends::End);
}

}  // namespace impl
}  // namespace zef
