// src/regexp/literal.cpp: literal searches of the search driver (literal.h).
// Exact searches are the vectorised search primitives; case-insensitive ones
// find candidates for the first byte with the any-of-a-set search and compare
// the rest after mapping a-z to A-Z.
#include "regexp/literal.h"

#include "strings/ascii.h"
#include "strings/kernels/select.h"
#include "zef_impl.h"

namespace zef::regexp {

namespace {

inline Zef8u upper(Zef8u b) { return static_cast<Zef8u>(ascii::toUpper(b)); }

bool equalFolded(const Zef8u* a, const Zef8u* b, Zef32s n) {
    for (Zef32s k = 0; k < n; ++k)
        if (upper(a[k]) != upper(b[k])) return false;
    return true;
}

// The byte values that fold to the same upper-case byte as `b`.
Zef32s foldSet(Zef8u b, Zef8u set[2]) {
    set[0] = upper(b);
    if (ascii::isUpper(set[0])) {
        set[1] = static_cast<Zef8u>(ascii::toLower(set[0]));
        return 2;
    }
    return 1;
}

}  // namespace

LiteralToken literalOf(const ZefRegExpState* s, const ZefRegExpToken& t) {
    LiteralToken l;
    if (t.kind == zefTokString) {
        l.bytes = stringBytes(s, t);
        l.length = t.arg2;
        l.single = 0;
    } else {
        l.single = static_cast<Zef8u>(t.arg1);
        l.bytes = nullptr;
        l.length = 1;
    }
    return l;
}

Zef32s findLiteral(const Zef8u* src, Zef32s len, const Zef8u* lit, Zef32s litLen, bool fold) {
    if (litLen <= 0 || litLen > len) return -1;
    Zef32s at = -1;
    if (!fold) {
        if (litLen == 1) zef::impl::zefsFindC_8u(src, len, lit[0], &at);
        else zef::impl::zefsFind_8u(src, len, lit, litLen, &at);
        return at;
    }
    Zef8u set[2];
    const Zef32s setLen = foldSet(lit[0], set);
    for (Zef32s q = 0; q + litLen <= len; ++q) {
        zef::impl::zefsFindCAny_8u(src + q, len - litLen + 1 - q, set, setLen, &at);
        if (at < 0) return -1;
        q += at;
        if (equalFolded(src + q + 1, lit + 1, litLen - 1)) return q;
    }
    return -1;
}

Zef32s findLiteralRev(const Zef8u* src, Zef32s len, const Zef8u* lit, Zef32s litLen, bool fold) {
    if (litLen <= 0 || litLen > len) return -1;
    Zef32s at = -1;
    if (!fold) {
        if (litLen == 1) zef::impl::zefsFindRevC_8u(src, len, lit[0], &at);
        else zef::impl::zefsFindRev_8u(src, len, lit, litLen, &at);
        return at;
    }
    Zef8u set[2];
    const Zef32s setLen = foldSet(lit[0], set);
    // The kernel itself, without the entry's checks, which these arguments
    // always pass: a short line makes one or two of these calls.
    for (Zef32s end = len - litLen + 1; end > 0;) {
        at = kernels::search().findRevCAny_8u(src, end, set, setLen);
        if (at < 0) return -1;
        if (equalFolded(src + at + 1, lit + 1, litLen - 1)) return at;
        end = at;
    }
    return -1;
}

}  // namespace zef::regexp
