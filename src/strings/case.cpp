// src/strings/case.cpp: case conversion (zefsLowercase*, zefsUppercase*), Latin
// and full (through the table of unicode/case_table.h) with the kernels of
// kernels/case_kernels.h chosen for the processor (kernels/select.h).
// Tested by tests/strings/case_test.cpp; timed by bench/strings/case_bench.cpp.
#include "frame/checks.h"
#include "strings/kernels/select.h"
#include "zef_impl.h"

namespace zef {
namespace {

// Lowercase maps "A".."Z" by +32, uppercase "a".."z" by -32 (the byte 224).
constexpr Zef8u kLowerLo = 0x41, kUpperLo = 0x61;

inline void latin(const Zef8u* src, Zef8u* dst, std::size_t n, Zef8u lo, Zef8u add) {
    kernels::caseMapping().latin_8u(src, dst, n, lo, add);
}

inline void latin(const Zef16u* src, Zef16u* dst, std::size_t n, Zef16u lo, Zef16u add) {
    kernels::caseMapping().latin_16u(src, dst, n, lo, add);
}

inline void full(const Zef16u* src, Zef16u* dst, std::size_t n, bool lower) {
    kernels::caseMapping().full_16u(src, dst, n, lower);
}

// The checks every conversion makes, then the kernel. The in-place forms pass
// their one buffer as both source and destination.
template <typename T, typename Kernel, typename... Args>
ZefStatus convert(const T* pSrc, T* pDst, Zef32s len, Kernel kernel, Args... args) {
    ZEF_REQUIRE_POINTERS(pSrc, pDst);
    ZEF_REQUIRE_LENGTHS(len);
    kernel(pSrc, pDst, static_cast<std::size_t>(len), args...);
    return zefStatusOk;
}

template <typename T>
ZefStatus latinLower(const T* pSrc, T* pDst, Zef32s len) {
    return convert<T>(pSrc, pDst, len, [](const T* s, T* d, std::size_t n) { latin(s, d, n, T{kLowerLo}, T{32}); });
}

// The addend -32 modulo the unit width: the byte 224, the unit 0xFFE0.
template <typename T>
ZefStatus latinUpper(const T* pSrc, T* pDst, Zef32s len) {
    return convert<T>(pSrc, pDst, len,
                      [](const T* s, T* d, std::size_t n) { latin(s, d, n, T{kUpperLo}, static_cast<T>(-32)); });
}

}  // namespace
}  // namespace zef

namespace zef::impl {

ZefStatus zefsLowercaseLatin_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) { return latinLower(pSrc, pDst, len); }
ZefStatus zefsLowercaseLatin_8u_I(Zef8u* pSrcDst, Zef32s len) { return latinLower(pSrcDst, pSrcDst, len); }
ZefStatus zefsUppercaseLatin_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) { return latinUpper(pSrc, pDst, len); }
ZefStatus zefsUppercaseLatin_8u_I(Zef8u* pSrcDst, Zef32s len) { return latinUpper(pSrcDst, pSrcDst, len); }
ZefStatus zefsLowercaseLatin_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) { return latinLower(pSrc, pDst, len); }
ZefStatus zefsLowercaseLatin_16u_I(Zef16u* pSrcDst, Zef32s len) { return latinLower(pSrcDst, pSrcDst, len); }
ZefStatus zefsUppercaseLatin_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) { return latinUpper(pSrc, pDst, len); }
ZefStatus zefsUppercaseLatin_16u_I(Zef16u* pSrcDst, Zef32s len) { return latinUpper(pSrcDst, pSrcDst, len); }

ZefStatus zefsLowercase_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) { return convert(pSrc, pDst, len, full, true); }
ZefStatus zefsLowercase_16u_I(Zef16u* pSrcDst, Zef32s len) { return convert<Zef16u>(pSrcDst, pSrcDst, len, full, true); }
ZefStatus zefsUppercase_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) { return convert(pSrc, pDst, len, full, false); }
ZefStatus zefsUppercase_16u_I(Zef16u* pSrcDst, Zef32s len) { return convert<Zef16u>(pSrcDst, pSrcDst, len, full, false); }

}  // namespace zef::impl
