// src/strings/hash.cpp: the hash family (zefsHash_*, zefsHashSJ2_*, zefsHashMSCS_*),
// three fixed unkeyed recurrences over the unsigned element values, modulo 2^32.
// Tested by tests/strings/hash_test.cpp; timed by bench/strings/hash_bench.cpp.
#include <cstring>

#include "frame/checks.h"
#include "strings/kernels/select.h"
#include "zef_impl.h"

namespace zef {
namespace {

template <typename T>
inline Zef32u elementAt(const T* p, std::size_t i) {
    T c;
    std::memcpy(&c, p + i, sizeof c);  // a 16-bit string may sit at an odd address
    return c;
}

// h = (h << 1) ^ c: element i ends up shifted left by n-1-i, so everything
// before the last 32 elements has been shifted out and only those are read.
template <typename T>
Zef32u shiftXor(const T* p, std::size_t n) {
    Zef32u h = 0;
    for (std::size_t i = n > 32 ? n - 32 : 0; i < n; ++i) h = (h << 1) ^ elementAt(p, i);
    return h;
}

// h = (h * 33) ^ c up to the first 0 element: a serial chain, one element per step.
template <typename T>
Zef32u times33(const T* p, std::size_t n) {
    Zef32u h = 5381;
    for (std::size_t i = 0; i < n; ++i) {
        const Zef32u c = elementAt(p, i);
        if (c == 0) break;
        h = ((h << 5) + h) ^ c;
    }
    return h;
}

// h = h * 31 + c. Short strings run the plain recurrence here: below two
// blocks of lanes the kernel call would cost more.
template <typename T>
Zef32u times31Short(const T* p, std::size_t n) {
    Zef32u h = 0;
    for (std::size_t i = 0; i < n; ++i) h = h * 31u + elementAt(p, i);
    return h;
}

inline Zef32u times31(const Zef8u* p, std::size_t n) {
    if (n < 32) return times31Short(p, n);
    return kernels::hash().sj2_8u(p, n);
}

inline Zef32u times31(const Zef16u* p, std::size_t n) {
    if (n < 32) return times31Short(p, n);
    return kernels::hash().sj2_16u(p, n);
}

// The checks every hash makes, then the hash. The multiply-by-31 hash sets its
// result to 0 before it reads the string (zeroFirst), a long-standing
// behaviour of those two operations that callers can observe.
template <typename T>
ZefStatus hash(const T* pSrc, Zef32s len, Zef32u* pHash, Zef32u (*f)(const T*, std::size_t), bool zeroFirst = false) {
    ZEF_REQUIRE_POINTERS(pSrc, pHash);
    ZEF_REQUIRE_LENGTHS(len);
    if (zeroFirst) *pHash = 0;
    *pHash = f(pSrc, static_cast<std::size_t>(len));
    return zefStatusOk;
}

}  // namespace
}  // namespace zef

namespace zef::impl {

ZefStatus zefsHash_8u32u(const Zef8u* pSrc, Zef32s len, Zef32u* pHash) { return hash(pSrc, len, pHash, shiftXor); }
ZefStatus zefsHash_16u32u(const Zef16u* pSrc, Zef32s len, Zef32u* pHash) { return hash(pSrc, len, pHash, shiftXor); }
ZefStatus zefsHashSJ2_8u32u(const Zef8u* pSrc, Zef32s len, Zef32u* pHash) { return hash(pSrc, len, pHash, times31, true); }
ZefStatus zefsHashSJ2_16u32u(const Zef16u* pSrc, Zef32s len, Zef32u* pHash) { return hash(pSrc, len, pHash, times31, true); }
ZefStatus zefsHashMSCS_8u32u(const Zef8u* pSrc, Zef32s len, Zef32u* pHash) { return hash(pSrc, len, pHash, times33); }
ZefStatus zefsHashMSCS_16u32u(const Zef16u* pSrc, Zef32s len, Zef32u* pHash) { return hash(pSrc, len, pHash, times33); }

}  // namespace zef::impl
