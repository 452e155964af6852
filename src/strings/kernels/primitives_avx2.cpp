// src/strings/kernels/primitives_avx2.cpp: the copy, move and zero-fill kernels
// with 32-byte AVX2 vectors (the scheme is in primitives_body.inc). Chosen at
// run time only where cpu::hasAvx2().
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "strings/kernels/primitives_kernels.h"
#include "strings/kernels/short_moves.h"

namespace zef::avx2 {

using kernels::kCopyStreamFloor;
using kernels::kZeroStreamFloor;
using kernels::moveUpTo64;
using kernels::zeroUpTo64;

namespace {

struct V {
    using T = __m256i;
    static constexpr std::size_t kWidth = 32;
    static T loadu(const Zef8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void storeu(Zef8u* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static void store(Zef8u* p, T v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static void stream(Zef8u* p, T v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
    static T zero() { return _mm256_setzero_si256(); }
};

}  // namespace

#include "strings/kernels/primitives_body.inc"

}  // namespace zef::avx2

namespace zef::kernels {

constexpr ByteKernels kAvx2Bytes = {avx2::copyBytes, avx2::moveBytes, avx2::zeroBytes};

}  // namespace zef::kernels
