// src/strings/kernels/primitives_kernels.h: the byte kernels behind the copy,
// move and zero-fill primitives (strings/primitives.h), one set per tier.
//
// The kernels take byte counts of at least 1 and trust their arguments; the
// entries in strings/primitives.cpp check them and call the chosen table
// (select.h). The streaming thresholds are passed in, so that tests can reach
// the non-temporal paths with small buffers:
//   copy  streams when more than 128 KiB remain after the destination is
//         aligned and at least `streamAt` bytes remain;
//   zero  streams when more than 512 KiB are filled and at least `streamAt`.
// Pass kNeverStream to keep every store in the cache.
// Tested by tests/strings/primitives_test.cpp; timed by bench/strings/primitives_bench.cpp.
#pragma once

#include <cstddef>

#include "zefch.h"

namespace zef::kernels {

constexpr std::size_t kNeverStream = ~std::size_t(0);

// The copy streams only when this much remains, whatever the cache: below it
// the stores are sure to stay useful in the cache.
constexpr std::size_t kCopyStreamFloor = 128 * 1024;
// Non-temporal filling needs more than this many bytes.
constexpr std::size_t kZeroStreamFloor = 512 * 1024;

// Each returns zefStatusOk, so that an entry can end by handing over to it.
// Tests pass their own streamAt; the entries pass the machine's (gStreamAt).
struct ByteKernels {
    // Copies n bytes; the areas do not overlap, or are the same address.
    ZefStatus (*copy)(const Zef8u* src, Zef8u* dst, std::size_t n, std::size_t streamAt);
    // Copies n bytes correctly however the areas overlap; never streams.
    ZefStatus (*move)(const Zef8u* src, Zef8u* dst, std::size_t n);
    // Sets n bytes to 0.
    ZefStatus (*zero)(Zef8u* dst, std::size_t n, std::size_t streamAt);
};

// Where the copy and the fill start streaming on this machine (the arguments
// `streamAt` above), set with the chosen tables from the largest cache.
struct StreamSizes {
    std::size_t copy;
    std::size_t zero;
};

// The baseline, always present.
extern const ByteKernels kSse2Bytes;
// 32-byte vectors; only for processors where cpu::hasAvx2().
extern const ByteKernels kAvx2Bytes;

}  // namespace zef::kernels

// The kernels of each tier, by name.
#define ZEF_BYTE_KERNELS                                                               \
    ZefStatus copyBytes(const Zef8u* src, Zef8u* dst, std::size_t n, std::size_t streamAt); \
    ZefStatus moveBytes(const Zef8u* src, Zef8u* dst, std::size_t n);                     \
    ZefStatus zeroBytes(Zef8u* dst, std::size_t n, std::size_t streamAt);
namespace zef::sse2 {
ZEF_BYTE_KERNELS
}
namespace zef::avx2 {
ZEF_BYTE_KERNELS
}
#undef ZEF_BYTE_KERNELS
