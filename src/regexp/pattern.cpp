// src/regexp/pattern.cpp: the pattern object's lifecycle: zefsRegExpGetSize,
// zefsRegExpInit, zefsRegExpInitAlloc, zefsRegExpFree, zefsRegExpSetMatchLimit
// and zefsRegExpSetFormat. The compilation itself is compiler.cpp.
//
// Tested by tests/regexp/pattern_test.cpp and tests/regexp/pattern_alloc_test.cpp
// (the latter with its own zefMalloc/zefFree).
#include <cstring>

#include "frame/checks.h"
#include "frame/memory.h"
#include "regexp/compiler.h"
#include "zef_impl.h"

namespace zef::impl {

namespace {

// Length of a zero-terminated pattern, or -1 when its object size would not
// fit in a Zef32s.
Zef32s patternLength(const char* pPattern) {
    const size_t n = std::strlen(pPattern);
    return n > static_cast<size_t>(regexp::kMaxPatternLength) ? -1 : static_cast<Zef32s>(n);
}

}  // namespace

ZefStatus zefsRegExpGetSize(const char* pPattern, Zef32s* pSize) {
    ZEF_REQUIRE_POINTERS(pPattern, pSize);
    const Zef32s len = patternLength(pPattern);
    if (len < 0) return zefStatusBadSize;
    *pSize = regexp::objectSize(len);
    return zefStatusOk;
}

ZefStatus zefsRegExpInit(const char* pPattern, const char* pOptions, ZefRegExpState* pState,
                         Zef32s* pErrOffset) {
    ZEF_REQUIRE_POINTERS(pPattern, pState, pErrOffset);
    Zef32s flags = 0;
    if (regexp::parseOptions(pOptions, &flags) != zefStatusOk) {
        // Whatever the object held before, it holds no compiled pattern now.
        pState->magic = 0;
        *pErrOffset = 0;
        return zefStatusRegExpBadOption;
    }
    const Zef32s len = patternLength(pPattern);
    if (len < 0) {
        pState->magic = 0;
        return zefStatusBadSize;
    }
    return regexp::compile(reinterpret_cast<const Zef8u*>(pPattern), len, flags, pState, pErrOffset);
}

ZefStatus zefsRegExpInitAlloc(const char* pPattern, const char* pOptions, ZefRegExpState** ppState,
                              Zef32s* pErrOffset) {
    ZEF_REQUIRE_POINTERS(ppState, pPattern);
    Zef32s size = 0;
    const ZefStatus sized = zef::impl::zefsRegExpGetSize(pPattern, &size);
    if (sized != zefStatusOk) {
        *ppState = nullptr;
        return sized;
    }
    auto* state = static_cast<ZefRegExpState*>(zef::allocate(size));
    *ppState = state;
    if (!state) return zefStatusNullPointer;
    const ZefStatus st = zef::impl::zefsRegExpInit(pPattern, pOptions, state, pErrOffset);
    if (st != zefStatusOk) {
        zef::release(state);
        *ppState = nullptr;
    }
    return st;
}

void zefsRegExpFree(ZefRegExpState* pState) { zef::release(pState); }

ZefStatus zefsRegExpSetMatchLimit(Zef32s matchLimit, ZefRegExpState* pState) {
    ZEF_REQUIRE_POINTERS(pState);
    ZEF_REQUIRE_LENGTHS(matchLimit);
    pState->matchLimit = matchLimit;
    return zefStatusOk;
}

ZefStatus zefsRegExpSetFormat(Zef32s format, ZefRegExpState* pState) {
    ZEF_REQUIRE_POINTERS(pState);
    if (format != zefRegExpFormatByte && format != zefRegExpFormatUtf8) return zefStatusOutOfRange;
    pState->format = format;
    return zefStatusOk;
}

}  // namespace zef::impl
