// src/strings/kernels/utf_scalar.cpp: the UTF conversions one character per
// step, with no vector path. The definition the vector tiers must agree with,
// and the tier the tests compare them against.
#include "strings/kernels/utf_steps.h"

namespace zef::scalar {
namespace {

template <bool>
struct NoRun {
    template <class S, class D>
    void operator()(const S*, Zef32s, D*, Zef32s, Zef32s*, Zef32s*) const {}
};

}  // namespace

utf::Counts utf8To16(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap) {
    return utf::to16<NoRun, utf::NoBlocks>(src, srcLen, dst, dstCap, swap);
}

utf::Counts utf16To8(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap) {
    return utf::to8<NoRun, utf::NoBlocks>(src, srcLen, dst, dstCap, swap);
}

}  // namespace zef::scalar
