// src/strings/kernels/primitives_sse2.cpp: the baseline copy, move and
// zero-fill kernels, 16-byte SSE2 vectors (the scheme is in primitives_body.inc).
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/primitives_kernels.h"
#include "strings/kernels/short_moves.h"
#include "strings/kernels/select.h"

namespace zef::sse2 {

using kernels::kCopyStreamFloor;
using kernels::kZeroStreamFloor;
using kernels::moveUpTo64;
using kernels::zeroUpTo64;

namespace {

struct V {
    using T = __m128i;
    static constexpr std::size_t kWidth = 16;
    static T loadu(const Zef8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void storeu(Zef8u* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void store(Zef8u* p, T v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static void stream(Zef8u* p, T v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
    static T zero() { return _mm_setzero_si128(); }
};

}  // namespace

#include "strings/kernels/primitives_body.inc"

}  // namespace zef::sse2

namespace zef::kernels {

constexpr ByteKernels kSse2Bytes = {sse2::copyBytes, sse2::moveBytes, sse2::zeroBytes};

// The chosen table and streaming sizes (select.h): the baseline, never
// streaming, until the load-time choice.
ByteKernels gBytes = kSse2Bytes;
ZEF_LINK_KERNEL_CHOICE;
StreamSizes gStreamAt = {kNeverStream, kNeverStream};

}  // namespace zef::kernels
