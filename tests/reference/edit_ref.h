// tests/reference/edit_ref.h: obviously-right loops for the byte primitives,
// the editing and the trimming operations, to compare the kernels against.
// Nothing here is fast or clever on purpose; none of it is in libzefch.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zefch.h"

namespace zef::ref {

// Text as code units. 16-bit units get the high byte `high`, so that a kernel
// that handles a 16-bit unit as one byte shows. Room for one more unit is
// reserved, so that even an empty string has a non-null pointer (a null one
// is an error whatever the length).
template <typename T>
std::vector<T> unitsOf(const std::string& s, unsigned high) {
    std::vector<T> v;
    v.reserve(s.size() + 1);
    for (unsigned char c : s) v.push_back(static_cast<T>(sizeof(T) == 1 ? c : (high << 8) | c));
    return v;
}

// The bytes of `area` after moving n bytes from offset `from` to offset `to`,
// as if through a scratch copy (so every overlap gives the plain result).
std::vector<Zef8u> moved(std::vector<Zef8u> area, std::size_t from, std::size_t to, std::size_t n);

// src with ins put in before position pos.
template <typename T>
std::vector<T> inserted(const std::vector<T>& src, const std::vector<T>& ins, std::size_t pos) {
    std::vector<T> out;
    for (std::size_t i = 0; i < pos; ++i) out.push_back(src[i]);
    for (T u : ins) out.push_back(u);
    for (std::size_t i = pos; i < src.size(); ++i) out.push_back(src[i]);
    return out;
}

// src without the n units from pos on.
template <typename T>
std::vector<T> removed(const std::vector<T>& src, std::size_t pos, std::size_t n) {
    std::vector<T> out;
    for (std::size_t i = 0; i < src.size(); ++i)
        if (i < pos || i >= pos + n) out.push_back(src[i]);
    return out;
}

// src with every `from` unit replaced by `to`.
template <typename T>
std::vector<T> replacedUnit(std::vector<T> src, T from, T to) {
    for (T& u : src)
        if (u == from) u = to;
    return src;
}

template <typename T>
bool inSet(T u, const std::vector<T>& set) {
    for (T m : set)
        if (m == u) return true;
    return false;
}

// The stretch of src left after dropping leading (atStart) and trailing
// (atEnd) members of the set.
template <typename T>
std::vector<T> trimmed(const std::vector<T>& src, const std::vector<T>& set, bool atStart, bool atEnd) {
    std::size_t a = 0, b = src.size();
    if (atStart)
        while (a < b && inSet(src[a], set)) ++a;
    if (atEnd)
        while (b > a && inSet(src[b - 1], set)) --b;
    return std::vector<T>(src.begin() + static_cast<std::ptrdiff_t>(a), src.begin() + static_cast<std::ptrdiff_t>(b));
}

}  // namespace zef::ref
