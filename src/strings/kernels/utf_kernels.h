// src/strings/kernels/utf_kernels.h: the UTF-8 <-> UTF-16 kernels behind
// zefsConvertUTF_8u16u and zefsConvertUTF_16u8u (src/strings/utf.cpp): their
// types, the tiers and the tables select.h chooses from.
//
// Every tier converts with the one-character steps of utf_steps.h; the vector
// tiers only add a path for runs of ASCII and the block paths of
// utf_blocks.h, both of which leave every case they do not take to the
// steps, so all tiers give exactly the same units, counts and stopping
// point. Tested by tests/strings/utf_test.cpp (every tier against the naive
// converter of tests/reference/utf_ref.cpp); timed by
// bench/strings/utf_bench.cpp.
#pragma once

#include "zefch.h"

namespace zef::utf {

// What a conversion consumed (source units) and wrote (destination units).
struct Counts {
    Zef32s consumed;
    Zef32s written;
};

// A kernel: source and its length, destination and its capacity, all >= 0;
// `swap` stores (or reads) every UTF-16 unit with its two bytes exchanged.
using To16Kernel = Counts (*)(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap);
using To8Kernel = Counts (*)(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap);

}  // namespace zef::utf

// The tiers. scalar: the steps alone. sse2: the baseline, 16-unit ASCII runs
// and the blocks. avx2: 32-unit ASCII runs and the blocks, chosen at run time.
namespace zef::scalar {
utf::Counts utf8To16(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap);
utf::Counts utf16To8(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap);
}  // namespace zef::scalar
namespace zef::sse2 {
utf::Counts utf8To16(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap);
utf::Counts utf16To8(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap);
}  // namespace zef::sse2
namespace zef::avx2 {
utf::Counts utf8To16(const Zef8u* src, Zef32s srcLen, Zef16u* dst, Zef32s dstCap, bool swap);
utf::Counts utf16To8(const Zef16u* src, Zef32s srcLen, Zef8u* dst, Zef32s dstCap, bool swap);
}  // namespace zef::avx2

namespace zef::kernels {

struct UtfKernels {
    utf::To16Kernel to16;
    utf::To8Kernel to8;
};

extern const UtfKernels kSse2Utf;
extern const UtfKernels kAvx2Utf;

}  // namespace zef::kernels
