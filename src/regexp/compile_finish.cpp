// src/regexp/compile_finish.cpp: the compiler's last pass. The token writer
// left each string token pointing at its bytes in the caller's pattern; this
// pass copies those bytes behind the tokens, so the object no longer needs
// the pattern, and derives the hints the search driver uses: the literal
// every match ends with (lastLiteral) and the prefilter mode.
//
// Tested by tests/regexp/compiler_test.cpp (the header line of every dump)
// and tests/regexp/pattern_test.cpp (a pattern buffer overwritten after Init).
#include <cstdint>

#include "regexp/compile_passes.h"
#include "strings/primitives.h"

namespace zef::regexp {
namespace {

bool isLiteralAlternation(const Builder& b) {
    if (b.count < 3 || b.count % 2 == 0) return false;
    for (Zef32s i = 0; i < b.count; ++i) {
        const Zef32u k = b.tok[i].kind;
        if (i % 2 == 1 ? k != zefTokAlternative : !isLiteral(k)) return false;
    }
    return true;
}

Zef32s choosePrefilter(const Builder& b, Zef32s candidate) {
    if (b.count == 0) return zefPrefilterNone;
    if (candidate != -2 && isLiteral(b.tok[0].kind)) {
        bool leading = b.count == 1 || !(isRepeat(b.tok[1].kind) && b.tok[1].arg1 == 0);
        for (Zef32s i = 0; leading && i < b.count; ++i)
            if (b.tok[i].kind == zefTokAlternative) leading = false;
        if (leading) return zefPrefilterLeadingLiteral;
    }
    return isLiteralAlternation(b) ? zefPrefilterLiteralAlternation : zefPrefilterNone;
}

}  // namespace

ZefStatus finishTokens(Builder& b, Zef32s candidate, ZefRegExpState* obj, Zef32s& errorOffset) {
    // The last top-level literal ends every match only if nothing but
    // repeats of it follows.
    if (candidate >= 0) {
        for (Zef32s i = candidate + 1; i < b.count; ++i)
            if (!isRepeat(b.tok[i].kind)) candidate = -1;
    }

    const int64_t room = static_cast<int64_t>(b.capacity - b.count) * kBytesPerPatternByte;
    int64_t used = 0;
    for (Zef32s i = 0; i < b.count; ++i)
        if (b.tok[i].kind == zefTokString) used += b.tok[i].arg2;
    if (used > room) {
        errorOffset = b.len;
        return kStatusNoRoom;
    }
    Zef32s offset = kTokenOffset + b.count * kBytesPerPatternByte;
    for (Zef32s i = 0; i < b.count; ++i) {
        ZefRegExpToken& t = b.tok[i];
        if (t.kind != zefTokString) continue;
        zef::copy_8u(b.p + (t.arg4 - t.arg2), bytes(obj) + offset, t.arg2);
        t.arg4 = offset;
        offset += t.arg2;
    }

    obj->prefilter = choosePrefilter(b, candidate);
    obj->lastLiteral = candidate;
    obj->tokenCount = b.count;
    return zefStatusOk;
}

}  // namespace zef::regexp
