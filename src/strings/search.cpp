// src/strings/search.cpp: the search family: zefsFind*, zefsFindRev*, zefsFindC*,
// zefsFindRevC*, zefsFindCAny*, zefsFindRevCAny*, 8- and 16-bit, counted and
// zero-terminated. The entries check their arguments, settle the empty and
// too-long cases, and hand the rest to the search kernels chosen for the
// processor (kernels/search_kernels.h, kernels/select.h).
//
// The zero-terminated forms read one element at a time up to the terminator.
// A wider load, even an aligned one that cannot cross into another page, would
// read elements after the terminator, and those belong to whoever owns the
// memory there: another thread may be writing them, and a checker (or a
// finer-grained protection than pages) is right to object. Counting is cheap
// next to the search that follows it.
// Tested by tests/strings/search_test.cpp; timed by bench/strings/search_bench.cpp.
#include <cstdint>
#include <cstring>

#include "frame/checks.h"
#include "strings/kernels/search_short.h"
#include "strings/kernels/select.h"
#include "zef_impl.h"

namespace zef {
namespace {

constexpr std::size_t kMaxLength = 0x7FFFFFFF;

// Element i of a string that may be misaligned for its type (a 16-bit string
// at an odd address is accepted).
template <typename E>
inline E unit(const E* p, std::size_t i) {
    E v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + i * sizeof(E), sizeof(E));
    return v;
}

// The number of elements before the first 0 element. A string longer than
// the largest Zef32s is taken as its first 0x7FFFFFFF elements, the most a
// position can describe.
template <typename E>
Zef32s countZ(const E* p) {
    std::size_t n = 0;
    while (n < kMaxLength && unit(p, n) != 0) ++n;
    return static_cast<Zef32s>(n);
}

// The first element equal to ch, stopping at the terminator; for ch 0 that
// is the terminator itself. One pass instead of counting and then searching.
// Four elements a step: each is read only once the one before it is known
// not to end the string, so nothing past the terminator is read, and the
// loop's own branch comes once per four elements instead of once per element.
template <typename E>
Zef32s findCZ(const E* p, E ch) {
    std::size_t i = 0;
    // 1 found at i, 0 the terminator, -1 neither.
    const auto test = [&](std::size_t at) {
        const E e = unit(p, at);
        return e == ch ? 1 : e == 0 ? 0 : -1;
    };
    for (; i + 4 <= kMaxLength; i += 4) {
        int r;
        if ((r = test(i)) >= 0 || (r = test(++i)) >= 0 || (r = test(++i)) >= 0 || (r = test(++i)) >= 0)
            return r ? static_cast<Zef32s>(i) : -1;
        i -= 3;
    }
    for (; i < kMaxLength; ++i) {
        const int r = test(i);
        if (r >= 0) return r ? static_cast<Zef32s>(i) : -1;
    }
    return ch == 0 ? static_cast<Zef32s>(kMaxLength) : -1;
}

inline const kernels::SearchKernels& k() { return kernels::search(); }

// The three shapes of counted entry: check, settle the empty cases, then run
// the kernel (a member of the tier's table).
template <typename E>
using SubKernel = Zef32s (*const kernels::SearchKernels::*)(const E*, Zef32s, const E*, Zef32s);

template <typename E>
using SubInto = ZefStatus (*const kernels::SearchKernels::*)(const E*, Zef32s, const E*, Zef32s, Zef32s*);

// The substring kernel writes the result itself: the entry jumps to it and
// keeps no frame, as the element entries below do.
template <typename E, SubInto<E> kKernel>
ZefStatus substring(const E* pSrc, Zef32s len, const E* pSub, Zef32s subLen, Zef32s* pIndex) {
    ZEF_REQUIRE_POINTERS(pSrc, pSub, pIndex);
    ZEF_REQUIRE_LENGTHS(len, subLen);
    if (subLen == 0 || subLen > len) {
        *pIndex = -1;
        return zefStatusOk;
    }
    return (k().*kKernel)(pSrc, len, pSub, subLen, pIndex);
}

template <typename E>
using UnitInto = ZefStatus (*const kernels::SearchKernels::*)(const E*, Zef32s, E, Zef32s*);

// Strings of fewer than 32 bytes are searched here, in SSE2 and without a
// loop: for them the tier's kernel would cost more to reach than to run.
// Longer ones jump to the tier's kernel, which writes the result itself: the
// entry keeps no frame and saves no register on either path.
template <typename E, bool kReverse, UnitInto<E> kKernel>
ZefStatus element(const E* pSrc, Zef32s len, E ch, Zef32s* pIndex) {
    ZEF_REQUIRE_POINTERS(pSrc, pIndex);
    // A negative length, seen unsigned, is above any short one: one test
    // serves both, and the length check still follows the pointer checks.
    if (__builtin_expect(static_cast<Zef32u>(len) >= 32 / sizeof(E), 0)) {
        ZEF_REQUIRE_LENGTHS(len);
        return (k().*kKernel)(pSrc, len, ch, pIndex);
    }
    const std::size_t n = static_cast<std::size_t>(len);
    *pIndex = kReverse ? kernels::shortFindRevC(pSrc, n, ch) : kernels::shortFindC(pSrc, n, ch);
    return zefStatusOk;
}

template <typename E>
ZefStatus anyOf(const E* pSrc, Zef32s len, const E* pSet, Zef32s setLen, Zef32s* pIndex, SubKernel<E> kernel) {
    ZEF_REQUIRE_POINTERS(pSrc, pSet, pIndex);
    ZEF_REQUIRE_LENGTHS(len, setLen);
    *pIndex = len == 0 || setLen == 0 ? -1 : (k().*kernel)(pSrc, len, pSet, setLen);
    return zefStatusOk;
}

template <typename E, SubInto<E> kKernel>
ZefStatus terminatedSubstring(const E* pSrc, const E* pSub, Zef32s* pIndex) {
    ZEF_REQUIRE_POINTERS(pSrc, pSub, pIndex);
    return substring<E, kKernel>(pSrc, countZ(pSrc), pSub, countZ(pSub), pIndex);
}

template <typename E>
ZefStatus terminatedElement(const E* pSrc, E ch, Zef32s* pIndex) {
    ZEF_REQUIRE_POINTERS(pSrc, pIndex);
    *pIndex = findCZ(pSrc, ch);
    return zefStatusOk;
}

using K = kernels::SearchKernels;

}  // namespace
}  // namespace zef

namespace zef::impl {

ZefStatus zefsFind_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSub, Zef32s subLen, Zef32s* pIndex) {
    return substring<Zef8u, &K::findInto_8u>(pSrc, len, pSub, subLen, pIndex);
}

ZefStatus zefsFind_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSub, Zef32s subLen, Zef32s* pIndex) {
    return substring<Zef16u, &K::findInto_16u>(pSrc, len, pSub, subLen, pIndex);
}

ZefStatus zefsFindRev_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSub, Zef32s subLen, Zef32s* pIndex) {
    return substring<Zef8u, &K::findRevInto_8u>(pSrc, len, pSub, subLen, pIndex);
}

ZefStatus zefsFindRev_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSub, Zef32s subLen, Zef32s* pIndex) {
    return substring<Zef16u, &K::findRevInto_16u>(pSrc, len, pSub, subLen, pIndex);
}

// The terminated forms count both strings, then search as the counted form.
ZefStatus zefsFind_Z_8u(const Zef8u* pSrc, const Zef8u* pSub, Zef32s* pIndex) {
    return terminatedSubstring<Zef8u, &K::findInto_8u>(pSrc, pSub, pIndex);
}

ZefStatus zefsFind_Z_16u(const Zef16u* pSrc, const Zef16u* pSub, Zef32s* pIndex) {
    return terminatedSubstring<Zef16u, &K::findInto_16u>(pSrc, pSub, pIndex);
}

ZefStatus zefsFindC_8u(const Zef8u* pSrc, Zef32s len, Zef8u ch, Zef32s* pIndex) {
    return element<Zef8u, false, &K::findCInto_8u>(pSrc, len, ch, pIndex);
}

ZefStatus zefsFindC_16u(const Zef16u* pSrc, Zef32s len, Zef16u ch, Zef32s* pIndex) {
    return element<Zef16u, false, &K::findCInto_16u>(pSrc, len, ch, pIndex);
}

ZefStatus zefsFindRevC_8u(const Zef8u* pSrc, Zef32s len, Zef8u ch, Zef32s* pIndex) {
    return element<Zef8u, true, &K::findRevCInto_8u>(pSrc, len, ch, pIndex);
}

ZefStatus zefsFindRevC_16u(const Zef16u* pSrc, Zef32s len, Zef16u ch, Zef32s* pIndex) {
    return element<Zef16u, true, &K::findRevCInto_16u>(pSrc, len, ch, pIndex);
}

ZefStatus zefsFindC_Z_8u(const Zef8u* pSrc, Zef8u ch, Zef32s* pIndex) { return terminatedElement(pSrc, ch, pIndex); }

ZefStatus zefsFindC_Z_16u(const Zef16u* pSrc, Zef16u ch, Zef32s* pIndex) { return terminatedElement(pSrc, ch, pIndex); }

ZefStatus zefsFindCAny_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSet, Zef32s setLen, Zef32s* pIndex) {
    return anyOf(pSrc, len, pSet, setLen, pIndex, &K::findCAny_8u);
}

ZefStatus zefsFindCAny_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSet, Zef32s setLen, Zef32s* pIndex) {
    return anyOf(pSrc, len, pSet, setLen, pIndex, &K::findCAny_16u);
}

ZefStatus zefsFindRevCAny_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSet, Zef32s setLen, Zef32s* pIndex) {
    return anyOf(pSrc, len, pSet, setLen, pIndex, &K::findRevCAny_8u);
}

ZefStatus zefsFindRevCAny_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSet, Zef32s setLen,
                              Zef32s* pIndex) {
    return anyOf(pSrc, len, pSet, setLen, pIndex, &K::findRevCAny_16u);
}

}  // namespace zef::impl
