// src/regexp/literal.h: literal searches of the search driver's prefilters.
// Exact searches go to the vectorised search primitives; case-insensitive ones
// compare bytes after mapping a-z to A-Z on both sides (ASCII letters only).
//
// Tested by tests/regexp/search_test.cpp.
#pragma once

#include "regexp/object.h"
#include "zefch.h"

namespace zef::regexp {

// Position of the first occurrence of lit[0..litLen) in src[0..len), or -1.
Zef32s findLiteral(const Zef8u* src, Zef32s len, const Zef8u* lit, Zef32s litLen, bool fold);

// Position of the last occurrence of lit[0..litLen) in src[0..len), or -1.
Zef32s findLiteralRev(const Zef8u* src, Zef32s len, const Zef8u* lit, Zef32s litLen, bool fold);

// The bytes of a literal token: a zefTokString's own, or the one byte of a
// zefTokChar (the low eight bits of its code), kept in `single`.
struct LiteralToken {
    const Zef8u* bytes;
    Zef32s length;
    Zef8u single;
};

LiteralToken literalOf(const ZefRegExpState* s, const ZefRegExpToken& t);

inline const Zef8u* literalBytes(const LiteralToken& l) { return l.bytes ? l.bytes : &l.single; }

}  // namespace zef::regexp
