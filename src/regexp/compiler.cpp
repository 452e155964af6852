// src/regexp/compiler.cpp: the pattern compiler behind zefsRegExpInit: the
// options string, and the three passes of compile_passes.h run in order over
// the zero-terminated pattern, with the header words each one settles.
//
// Nothing is allocated and nothing recurses on the pattern's nesting: the
// per-depth state lives in the object's groupArea while it compiles, so a
// pattern of any shape compiles in a small, fixed stack frame. Every
// look-ahead stops at the terminating zero (Builder::at).
//
// Tested by tests/regexp/compiler_test.cpp and the fuzz target
// tests/fuzz/regexp_compile_fuzz.cpp.
#include "regexp/compiler.h"

#include <cstring>
#include <new>

#include "regexp/compile_passes.h"

namespace zef::regexp {

CompileScratch& borrowScratch(ZefRegExpState* obj) {
    return *new (static_cast<void*>(obj->groupArea)) CompileScratch;
}

ZefStatus parseOptions(const char* pOptions, Zef32s* pFlags) {
    Zef32s flags = 0;
    if (pOptions) {
        for (const char* c = pOptions; *c; ++c) {
            const Zef32s bit = *c == 'g' ? zefRegExpGlobal : optionBit(static_cast<Zef8u>(*c));
            if (bit == 0) return zefStatusRegExpBadOption;
            flags |= bit;
        }
    }
    *pFlags = flags;
    return zefStatusOk;
}

ZefStatus compile(const Zef8u* pattern, Zef32s length, Zef32s flags, ZefRegExpState* obj,
                  Zef32s* pErrorOffset) {
    obj->magic = 0;  // a failed compilation must never pass for a compiled one

    Builder b;
    b.p = pattern;
    b.len = length;
    b.tok = tokens(obj);
    b.capacity = length + 1;

    // A pattern that begins with ".*" or ".+" can only match from a line
    // start onwards, so the scan may skip to line starts.
    const bool dotRepeat = length >= 2 && pattern[0] == '.' && (pattern[1] == '*' || pattern[1] == '+') &&
                           b.at(2) != '?';
    const bool groupedDotRepeat =
        length >= 6 && (std::memcmp(pattern, "(?:.*)", 6) == 0 || std::memcmp(pattern, "(?:.+)", 6) == 0);
    if (dotRepeat || groupedDotRepeat) b.append(zefTokAnchor)->arg1 = 128;

    CompileScratch& scratch = borrowScratch(obj);
    Zef32s captureCount = 0;
    ZefStatus st = checkStructure(b, flags, scratch, captureCount, *pErrorOffset);
    if (st != zefStatusOk) return st;
    obj->captureCount = captureCount;
    obj->flags = flags;
    obj->format = zefRegExpFormatUtf8;

    Zef32s candidate = -1;
    st = writeTokens(b, flags, captureCount, scratch, candidate);
    if (st != zefStatusOk) {
        *pErrorOffset = b.errorOffset;
        return st;
    }
    st = finishTokens(b, candidate, obj, *pErrorOffset);
    if (st != zefStatusOk) return st;
    obj->matchLimit = kDefaultMatchLimit;
    obj->magic = zefRegExpMagic;
    return zefStatusOk;
}

}  // namespace zef::regexp
