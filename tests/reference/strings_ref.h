// tests/reference/strings_ref.h: obviously-right loops for the search family,
// to compare the kernels against. One element at a time, straight from the
// definitions; nothing here is fast or clever on purpose, and none of it is in
// libzefch. Strings may be misaligned for their element type (16-bit strings
// at odd addresses), so elements are read through memcpy.
#pragma once

#include <cstddef>
#include <cstring>

#include "zefch.h"

namespace zef::ref {

template <typename E>
E unitAt(const E* p, std::size_t i) {
    E v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + i * sizeof(E), sizeof(E));
    return v;
}

template <typename E>
bool occursAt(const E* p, std::size_t pos, const E* s, std::size_t k) {
    for (std::size_t j = 0; j < k; ++j)
        if (unitAt(p, pos + j) != unitAt(s, j)) return false;
    return true;
}

// The smallest position p in 0..n-k where s occurs; -1 for k 0 or k > n.
template <typename E>
Zef32s find(const E* p, Zef32s n, const E* s, Zef32s k) {
    if (k == 0 || k > n) return -1;
    for (Zef32s i = 0; i <= n - k; ++i)
        if (occursAt(p, static_cast<std::size_t>(i), s, static_cast<std::size_t>(k))) return i;
    return -1;
}

// The largest such position.
template <typename E>
Zef32s findRev(const E* p, Zef32s n, const E* s, Zef32s k) {
    if (k == 0 || k > n) return -1;
    for (Zef32s i = n - k; i >= 0; --i)
        if (occursAt(p, static_cast<std::size_t>(i), s, static_cast<std::size_t>(k))) return i;
    return -1;
}

template <typename E>
Zef32s findC(const E* p, Zef32s n, E c) {
    for (Zef32s i = 0; i < n; ++i)
        if (unitAt(p, static_cast<std::size_t>(i)) == c) return i;
    return -1;
}

template <typename E>
Zef32s findRevC(const E* p, Zef32s n, E c) {
    for (Zef32s i = n - 1; i >= 0; --i)
        if (unitAt(p, static_cast<std::size_t>(i)) == c) return i;
    return -1;
}

template <typename E>
bool member(E c, const E* set, Zef32s m) {
    for (Zef32s j = 0; j < m; ++j)
        if (unitAt(set, static_cast<std::size_t>(j)) == c) return true;
    return false;
}

template <typename E>
Zef32s findCAny(const E* p, Zef32s n, const E* set, Zef32s m) {
    for (Zef32s i = 0; i < n; ++i)
        if (member(unitAt(p, static_cast<std::size_t>(i)), set, m)) return i;
    return -1;
}

template <typename E>
Zef32s findRevCAny(const E* p, Zef32s n, const E* set, Zef32s m) {
    for (Zef32s i = n - 1; i >= 0; --i)
        if (member(unitAt(p, static_cast<std::size_t>(i)), set, m)) return i;
    return -1;
}

// Elements before the first 0.
template <typename E>
Zef32s lengthZ(const E* p) {
    Zef32s n = 0;
    while (unitAt(p, static_cast<std::size_t>(n)) != 0) ++n;
    return n;
}

// The terminated forms: search the strings without their terminators; for
// ch 0 the terminator's position.
template <typename E>
Zef32s findZ(const E* p, const E* s) {
    return find(p, lengthZ(p), s, lengthZ(s));
}

template <typename E>
Zef32s findCZ(const E* p, E c) {
    return c == 0 ? lengthZ(p) : findC(p, lengthZ(p), c);
}

}  // namespace zef::ref
