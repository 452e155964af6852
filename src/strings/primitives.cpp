// src/strings/primitives.cpp: the copy, move and zero-fill primitives of
// primitives.h. The entries check their arguments, do copies of up to 64
// bytes inline, and hand longer ones to the kernels of the processor's tier
// (kernels/primitives_kernels.h).
// Tested by tests/strings/primitives_test.cpp; timed by bench/strings/primitives_bench.cpp.
#include "strings/primitives.h"

#include <atomic>

#include "strings/kernels/cpu.h"
#include "strings/kernels/primitives_kernels.h"
#include "strings/kernels/short_moves.h"

namespace zef {
namespace {

// The tier and the streaming thresholds, fixed on first use. A copy streams
// from half the largest cache on (source and destination together no longer
// fit), a fill from the whole cache; with no cache size known, never. The
// tier is a flag rather than a table of function pointers, so that the
// entries reach their kernel with a direct, well predicted jump.
struct Setup {
    bool avx2;
    std::size_t copyStreamAt;
    std::size_t zeroStreamAt;
};

Setup choose() {
    const std::size_t cache = cpu::largestCacheBytes();
    return {cpu::hasAvx2(), cache ? cache / 2 : kernels::kNeverStream, cache ? cache : kernels::kNeverStream};
}

// Up to this many bytes the entries copy inline: less work than choosing a tier.
constexpr std::size_t kInline = 64;

__attribute__((noinline)) const Setup& chosenSetup() {
    static const Setup s = choose();
    return s;
}

// The tier, once some call has asked for the setup: 0 not yet known, else
// kSse2 or kAvx2. A cache of a constant (every thread that stores here stores
// the same value), read with one load on the hot paths instead of through the
// guard of the function-local static, whose slow path would cost every call a
// stack frame. The thresholds only matter above kCopyStreamFloor bytes, so
// only those calls read the full setup.
enum : unsigned { kUnknown = 0, kSse2 = 1, kAvx2 = 2 };
std::atomic<unsigned> gTier{kUnknown};

const Setup& fixTier() {
    const Setup& t = chosenSetup();
    gTier.store(t.avx2 ? kAvx2 : kSse2, std::memory_order_relaxed);
    return t;
}

// The long paths end in a direct jump to the tier's kernel, so the entries
// need no stack frame. The first call, and every call long enough to stream,
// take a detour through the setup. Byte counts go up to twice the largest
// Zef32s for the 16-bit forms.
__attribute__((noinline)) ZefStatus copyWithSetup(const Zef8u* s, Zef8u* d, std::size_t n) {
    const Setup& t = fixTier();
    return t.avx2 ? kernels::avx2::copyBytes(s, d, n, t.copyStreamAt) : kernels::sse2::copyBytes(s, d, n, t.copyStreamAt);
}

__attribute__((noinline)) ZefStatus zeroWithSetup(Zef8u* d, std::size_t n) {
    const Setup& t = fixTier();
    return t.avx2 ? kernels::avx2::zeroBytes(d, n, t.zeroStreamAt) : kernels::sse2::zeroBytes(d, n, t.zeroStreamAt);
}

__attribute__((noinline, cold)) ZefStatus moveWithSetup(const Zef8u* s, Zef8u* d, std::size_t n) {
    return fixTier().avx2 ? kernels::avx2::moveBytes(s, d, n) : kernels::sse2::moveBytes(s, d, n);
}

inline ZefStatus copyLong(const Zef8u* s, Zef8u* d, std::size_t n) {
    const unsigned tier = gTier.load(std::memory_order_relaxed);
    if (tier == kUnknown || n > kernels::kCopyStreamFloor) return copyWithSetup(s, d, n);
    if (__builtin_expect(tier == kAvx2, 1)) return kernels::avx2::copyBytes(s, d, n, kernels::kNeverStream);
    return kernels::sse2::copyBytes(s, d, n, kernels::kNeverStream);
}

inline ZefStatus moveLong(const Zef8u* s, Zef8u* d, std::size_t n) {
    const unsigned tier = gTier.load(std::memory_order_relaxed);
    if (tier == kUnknown) return moveWithSetup(s, d, n);
    if (__builtin_expect(tier == kAvx2, 1)) return kernels::avx2::moveBytes(s, d, n);
    return kernels::sse2::moveBytes(s, d, n);
}

inline ZefStatus zeroLong(Zef8u* d, std::size_t n) {
    const unsigned tier = gTier.load(std::memory_order_relaxed);
    if (tier == kUnknown || n > kernels::kZeroStreamFloor) return zeroWithSetup(d, n);
    if (__builtin_expect(tier == kAvx2, 1)) return kernels::avx2::zeroBytes(d, n, kernels::kNeverStream);
    return kernels::sse2::zeroBytes(d, n, kernels::kNeverStream);
}

inline ZefStatus copyBytes(const Zef8u* s, Zef8u* d, std::size_t n) {
    if (n <= kInline) return kernels::moveUpTo64(s, d, n), zefStatusOk;
    return copyLong(s, d, n);
}

inline ZefStatus moveBytes(const Zef8u* s, Zef8u* d, std::size_t n) {
    if (n <= kInline) return kernels::moveUpTo64(s, d, n), zefStatusOk;
    return moveLong(s, d, n);
}

}  // namespace

ZefStatus copy_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return copyBytes(pSrc, pDst, static_cast<std::size_t>(len));
}

ZefStatus copy_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return copyBytes(reinterpret_cast<const Zef8u*>(pSrc), reinterpret_cast<Zef8u*>(pDst),
                     static_cast<std::size_t>(len) * 2);
}

ZefStatus move_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return moveBytes(pSrc, pDst, static_cast<std::size_t>(len));
}

ZefStatus move_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len) {
    if (!pSrc || !pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    return moveBytes(reinterpret_cast<const Zef8u*>(pSrc), reinterpret_cast<Zef8u*>(pDst),
                     static_cast<std::size_t>(len) * 2);
}

ZefStatus zeroFill_8u(Zef8u* pDst, Zef32s len) {
    if (!pDst) return zefStatusNullPointer;
    if (len < 1) return zefStatusBadSize;
    const std::size_t n = static_cast<std::size_t>(len);
    if (n <= kInline) return kernels::zeroUpTo64(pDst, n), zefStatusOk;
    return zeroLong(pDst, n);
}

}  // namespace zef
