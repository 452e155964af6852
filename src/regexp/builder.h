// src/regexp/builder.h: the state the pattern compiler (compiler.cpp) shares
// with the class and property parser (classes.cpp) while they append tokens to
// one pattern object.
//
// Every look-ahead goes through at(), which answers 0 at and beyond the
// pattern's terminating zero, so no scan can read past it.
#pragma once

#include "regexp/tokens.h"
#include "strings/ascii.h"
#include "zefch.h"

namespace zef::regexp {

struct Builder {
    const Zef8u* p = nullptr;  // the pattern
    Zef32s len = 0;            // its length in bytes (p[len] is the terminator)
    ZefRegExpToken* tok = nullptr;
    Zef32s count = 0;          // tokens written
    Zef32s capacity = 0;       // token room of the object: pattern length + 1
    Zef32s errorOffset = 0;    // where a failure was found

    Zef8u at(Zef32s i) const { return i >= 0 && i < len ? p[i] : 0; }

    // Appends one token with every argument word cleared (so a dump of the
    // object is deterministic), or returns null when the object has no room.
    // The size rule gives one token of room per pattern byte plus one, which
    // no construct exceeds; the check keeps a mistake there inside the object.
    ZefRegExpToken* append(Zef32u kind) {
        if (count >= capacity) return nullptr;
        ZefRegExpToken* t = &tok[count++];
        *t = ZefRegExpToken{kind, 0, 0, 0, 0};
        return t;
    }

    ZefStatus fail(ZefStatus status, Zef32s offset) {
        errorOffset = offset;
        return status;
    }
};

// Status of a token that would not fit in the object; unreachable for the
// sizes the object is given (the fuzz target treats it as a failure).
constexpr ZefStatus kStatusNoRoom = zefStatusBadSize;

// The class parser, called with pos at '['. Appends a zefTokClass and its
// members, or the single member that stands for the class, and leaves pos
// after the closing ']'. Fails with zefStatusRegExpBadClass, BadGroup or
// BadEscape and b.errorOffset set.
ZefStatus parseClass(Builder& b, Zef32s& pos);

// The property parser, called with pos at the 'p' or 'P' of \p / \P and
// `negated` 0 or -1. Appends one property token and leaves pos after the
// property. Fails with zefStatusRegExpBadEscape and b.errorOffset at the
// place it could not read.
ZefStatus parseProperty(Builder& b, Zef32s& pos, Zef32s negated);

// The value of a control escape \cX.
inline Zef32s controlCode(Zef8u x) {
    if (x >= 32 && x <= 63) return x + 64;
    if (x >= 'a' && x <= 'z') return x - 96;
    return static_cast<Zef32s>(x) - 64;
}

inline int hexValue(Zef8u c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool isOctal(Zef8u c) { return c >= '0' && c <= '7'; }
using ascii::isDigit;

// The code of the simple escapes \a \e \f \n \r \t \v (and \b inside a
// class), or -1.
inline Zef32s simpleEscape(Zef8u c, bool inClass) {
    switch (c) {
        case 'a': return 7;
        case 'b': return inClass ? 8 : -1;
        case 'e': return 27;
        case 'f': return 12;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        case 'v': return 11;
        default: return -1;
    }
}

}  // namespace zef::regexp
