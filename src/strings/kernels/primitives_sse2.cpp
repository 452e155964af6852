// src/strings/kernels/primitives_sse2.cpp: the baseline copy, move and
// zero-fill kernels, 16-byte SSE2 vectors (the scheme is in primitives_body.inc).
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/primitives_kernels.h"
#include "strings/kernels/short_moves.h"

namespace zef::kernels {
namespace sse2 {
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

}  // namespace sse2

const ByteKernels kSse2Bytes = {sse2::copyBytes, sse2::moveBytes, sse2::zeroBytes};

}  // namespace zef::kernels
