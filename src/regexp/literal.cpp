// src/regexp/literal.cpp: literal searches of the search driver (literal.h).
#include "regexp/literal.h"

#include <cstring>

namespace zef::regexp {

namespace {

inline Zef8u upper(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }

bool equalFolded(const Zef8u* a, const Zef8u* b, Zef32s n) {
    for (Zef32s k = 0; k < n; ++k)
        if (upper(a[k]) != upper(b[k])) return false;
    return true;
}

}  // namespace

Zef32s findLiteral(const Zef8u* src, Zef32s len, const Zef8u* lit, Zef32s litLen, bool fold) {
    if (litLen <= 0 || litLen > len) return -1;
    if (!fold) {
        const void* hit = litLen == 1 ? std::memchr(src, lit[0], static_cast<size_t>(len))
                                      : memmem(src, static_cast<size_t>(len), lit, static_cast<size_t>(litLen));
        return hit ? static_cast<Zef32s>(static_cast<const Zef8u*>(hit) - src) : -1;
    }
    const Zef8u first = upper(lit[0]);
    for (Zef32s q = 0; q + litLen <= len; ++q)
        if (upper(src[q]) == first && equalFolded(src + q + 1, lit + 1, litLen - 1)) return q;
    return -1;
}

Zef32s findLiteralRev(const Zef8u* src, Zef32s len, const Zef8u* lit, Zef32s litLen, bool fold) {
    if (litLen <= 0 || litLen > len) return -1;
    if (!fold && litLen == 1) {
        const void* hit = memrchr(src, lit[0], static_cast<size_t>(len));
        return hit ? static_cast<Zef32s>(static_cast<const Zef8u*>(hit) - src) : -1;
    }
    const Zef8u first = fold ? upper(lit[0]) : lit[0];
    for (Zef32s q = len - litLen; q >= 0; --q) {
        if (fold ? (upper(src[q]) == first && equalFolded(src + q + 1, lit + 1, litLen - 1))
                 : (src[q] == first && std::memcmp(src + q + 1, lit + 1, static_cast<size_t>(litLen - 1)) == 0))
            return q;
    }
    return -1;
}

}  // namespace zef::regexp
