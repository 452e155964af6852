// tests/reference/cmpcase_ref.h: obviously-right loops for comparison, hashing and
// case conversion, the references the kernel tests compare against. Elements
// are read with memcpy because the tests place 16-bit strings at odd addresses.
#pragma once

#include <cstddef>
#include <cstring>

#include "zefch.h"

namespace zef::ref {

template <typename T>
inline Zef32s at(const T* p, std::size_t i) {
    T v;
    std::memcpy(&v, p + i, sizeof v);
    return static_cast<Zef32s>(v);
}

template <typename T>
inline void put(T* p, std::size_t i, Zef32s v) {
    const T x = static_cast<T>(v);
    std::memcpy(p + i, &x, sizeof x);
}

inline Zef32s foldLatin(Zef32s c) { return (c >= 65 && c <= 90) ? c + 32 : c; }

// The first position where fold(a[i]) != fold(b[i]), or n.
template <typename T, typename Fold>
std::size_t mismatch(const T* a, const T* b, std::size_t n, Fold fold) {
    for (std::size_t i = 0; i < n; ++i)
        if (fold(at(a, i)) != fold(at(b, i))) return i;
    return n;
}

// The ordering result of the comparison operations under a fold.
template <typename T, typename Fold>
Zef32s compare(const T* a, const T* b, std::size_t n, Fold fold) {
    const std::size_t k = mismatch(a, b, n, fold);
    return k == n ? 0 : fold(at(a, k)) - fold(at(b, k));
}

inline Zef32s same(Zef32s c) { return c; }

template <typename T>
Zef32u hashShiftXor(const T* p, std::size_t n) {
    Zef32u h = 0;
    for (std::size_t i = 0; i < n; ++i) h = (h << 1) ^ static_cast<Zef32u>(at(p, i));
    return h;
}

template <typename T>
Zef32u hashTimes31(const T* p, std::size_t n) {
    Zef32u h = 0;
    for (std::size_t i = 0; i < n; ++i) h = h * 31u + static_cast<Zef32u>(at(p, i));
    return h;
}

template <typename T>
Zef32u hashTimes33(const T* p, std::size_t n) {
    Zef32u h = 5381;
    for (std::size_t i = 0; i < n && at(p, i) != 0; ++i) h = (h * 33u) ^ static_cast<Zef32u>(at(p, i));
    return h;
}

// Latin conversion: lo..lo+25 move by add.
inline Zef32s latin(Zef32s c, Zef32s lo, Zef32s add, Zef32s mod) {
    return (c >= lo && c <= lo + 25) ? (c + add + mod) % mod : c;
}

}  // namespace zef::ref
