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
// fit), a fill from the whole cache; with no cache size known, never.
struct Setup {
    const kernels::ByteKernels* k;
    std::size_t copyStreamAt;
    std::size_t zeroStreamAt;
};

Setup choose() {
    const std::size_t cache = cpu::largestCacheBytes();
    return {cpu::hasAvx2() ? &kernels::kAvx2Bytes : &kernels::kSse2Bytes,
            cache ? cache / 2 : kernels::kNeverStream, cache ? cache : kernels::kNeverStream};
}

// Up to this many bytes the entries copy inline: less work than choosing a tier.
constexpr std::size_t kInline = 64;

const Setup& chosenSetup() {
    static const Setup s = choose();
    return s;
}

// The address of chosenSetup()'s answer once some call has asked for it. A
// relaxed cache of a constant: every thread that stores here stores the same
// address, and the hot paths read it with one load instead of going through
// the guard of the function-local static (whose slow path would cost every
// long copy a stack frame).
std::atomic<const Setup*> gSetup{nullptr};

__attribute__((noinline, cold)) const Setup& firstSetup() {
    const Setup* s = &chosenSetup();
    gSetup.store(s, std::memory_order_release);
    return *s;
}

inline const Setup& setup() {
    const Setup* s = gSetup.load(std::memory_order_acquire);
    return s ? *s : firstSetup();
}

// The long paths are separate calls, so that the inline short paths of the
// entries need no stack frame. Byte counts go up to twice the largest Zef32s
// for the 16-bit forms.
__attribute__((noinline)) ZefStatus copyLong(const Zef8u* s, Zef8u* d, std::size_t n) {
    const Setup& t = setup();
    return t.k->copy(s, d, n, t.copyStreamAt);
}

__attribute__((noinline)) ZefStatus moveLong(const Zef8u* s, Zef8u* d, std::size_t n) {
    return setup().k->move(s, d, n);
}

__attribute__((noinline)) ZefStatus zeroLong(Zef8u* d, std::size_t n) {
    const Setup& t = setup();
    return t.k->zero(d, n, t.zeroStreamAt);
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
