// cli/byte_search.h: the library's byte searches in the shape the file
// searching commands (find, grep) use them: size_t lengths, -1 for none, and
// the count of line feeds in a range with the vector element search.
// Tested through tests/cli/find.sh and the grep transcripts.
#pragma once

#include <cstddef>
#include <string>

#include "zefch.h"

namespace zefs {

// The first occurrence of `needle` in [p, p + n), or -1.
inline Zef32s findIn(const Zef8u* p, size_t n, const std::string& needle) {
    Zef32s at = -1;
    zefsFind_8u(p, static_cast<Zef32s>(n), reinterpret_cast<const Zef8u*>(needle.data()),
                static_cast<Zef32s>(needle.size()), &at);
    return at;
}

// The first / last byte `c` in [p, p + n), or -1.
inline Zef32s findByte(const Zef8u* p, size_t n, Zef8u c) {
    Zef32s at = -1;
    zefsFindC_8u(p, static_cast<Zef32s>(n), c, &at);
    return at;
}

inline Zef32s findByteRev(const Zef8u* p, size_t n, Zef8u c) {
    Zef32s at = -1;
    zefsFindRevC_8u(p, static_cast<Zef32s>(n), c, &at);
    return at;
}

// Line feeds in [p, p + n).
inline unsigned long long countLines(const Zef8u* p, size_t n) {
    unsigned long long lines = 0;
    for (Zef32s at; n > 0 && (at = findByte(p, n, '\n')) >= 0; ++lines) {
        p += at + 1;
        n -= static_cast<size_t>(at) + 1;
    }
    return lines;
}

}  // namespace zefs
