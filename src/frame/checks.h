// src/frame/checks.h: the argument checks every entry makes, in the fixed order:
// every required pointer in argument order, then every length and position,
// then the operation's own checks. A failed check returns before anything is
// read or written.
//
//   ZEF_REQUIRE_POINTERS(pSrc, pDst, pIndex);   // zefStatusNullPointer
//   ZEF_REQUIRE_LENGTHS(len, subLen);           // zefStatusNegativeLength
//
// The pointer check comes first in every entry, so a null pointer with a
// negative length reports zefStatusNullPointer.
#pragma once

#include "zefch.h"

namespace zef {

template <typename... P>
constexpr bool anyNull(const P*... p) {
    return ((p == nullptr) || ...);
}

template <typename... L>
constexpr bool anyNegative(L... len) {
    return ((len < 0) || ...);
}

}  // namespace zef

#define ZEF_REQUIRE_POINTERS(...) \
    do {                          \
        if (::zef::anyNull(__VA_ARGS__)) return zefStatusNullPointer; \
    } while (0)

#define ZEF_REQUIRE_LENGTHS(...)  \
    do {                          \
        if (::zef::anyNegative(__VA_ARGS__)) return zefStatusNegativeLength; \
    } while (0)
