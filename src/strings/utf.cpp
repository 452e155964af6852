// src/strings/utf.cpp: the UTF conversions zefsConvertUTF_8u16u and
// zefsConvertUTF_16u8u. The entries check their arguments and hand the work to
// the kernels chosen for the processor (kernels/select.h).
// Tested by tests/strings/utf_test.cpp; timed by bench/strings/utf_bench.cpp.
#include "frame/checks.h"
#include "strings/kernels/select.h"
#include "zef_impl.h"

namespace zef {
namespace {

// Both directions: the checks, then the kernel, then the two counts.
template <typename S, typename D>
ZefStatus convert(const S* pSrc, Zef32s* pSrcLen, D* pDst, Zef32s* pDstLen, Zef32s bigEndian,
                  utf::Counts (*kernel)(const S*, Zef32s, D*, Zef32s, bool)) {
    ZEF_REQUIRE_POINTERS(pSrc, pSrcLen, pDst, pDstLen);
    ZEF_REQUIRE_LENGTHS(*pSrcLen, *pDstLen);
    const utf::Counts c = kernel(pSrc, *pSrcLen, pDst, *pDstLen, bigEndian != 0);
    *pSrcLen = c.consumed;
    *pDstLen = c.written;
    return zefStatusOk;
}

}  // namespace

namespace impl {

ZefStatus zefsConvertUTF_8u16u(const Zef8u* pSrc, Zef32s* pSrcLen, Zef16u* pDst, Zef32s* pDstLen, Zef32s bigEndian) {
    return convert(pSrc, pSrcLen, pDst, pDstLen, bigEndian, kernels::utf().to16);
}

ZefStatus zefsConvertUTF_16u8u(const Zef16u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen, Zef32s bigEndian) {
    return convert(pSrc, pSrcLen, pDst, pDstLen, bigEndian, kernels::utf().to8);
}

}  // namespace impl
}  // namespace zef
