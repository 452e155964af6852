// tests/fuzz/regexp_compile_fuzz.cpp: compiles arbitrary bytes as a pattern
// with an arbitrary options string.
//
// Input: byte 0 chooses the option letters (bits 0-4: g i m s x) and, with
// bit 5, adds byte 1 as one more options character (often an invalid one);
// the rest, up to the first zero byte, is the pattern. The pattern lives in a
// heap block of exactly its length plus the terminator and the object in a
// heap block of exactly the size zefsRegExpGetSize reports, so any read past
// the terminator or write past the object is caught by AddressSanitizer.
// A compiled object is checked for a consistent token array.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "regexp/dump.h"
#include "regexp/object.h"
#include "zefch.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkObject(const ZefRegExpState* s, Zef32s size) {
    const ZefRegExpToken* t = zef::regexp::tokens(s);
    const Zef32s count = s->tokenCount;
    check(count >= 0 && zef::regexp::kTokenOffset + static_cast<int64_t>(count) * 20 <= size);
    check(s->captureCount >= 1 && s->captureCount <= 1000);
    check(s->lastLiteral >= -2 && s->lastLiteral < count);
    for (Zef32s i = 0; i < count; ++i) {
        check(zef::regexp::isKind(t[i].kind));
        if (t[i].kind == zefTokString) {
            check(t[i].arg2 >= 2);
            check(t[i].arg4 >= zef::regexp::kTokenOffset + count * 20);
            check(static_cast<int64_t>(t[i].arg4) + t[i].arg2 <= size);
        }
        if (zef::regexp::isGroupOpen(t[i].kind)) {
            const Zef32s end = i + t[i].arg2 + 1;
            check(t[i].arg2 >= 0 && end < count);
            check(t[end].kind == zefTokGroupEnd && t[end].arg1 == t[i].arg1);
        }
        if (t[i].kind == zefTokClass) check(t[i].arg2 >= 1 && i + t[i].arg2 < count);
        if (zef::regexp::isRepeat(t[i].kind)) check(i > 0 && !zef::regexp::isRepeat(t[i - 1].kind));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    char options[8];
    int n = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (data[0] & (1 << bit)) options[n++] = "gimsx"[bit];
    size_t start = 1;
    if ((data[0] & 0x20) && size > 1) {
        options[n++] = static_cast<char>(data[1]);
        start = 2;
    }
    options[n] = 0;

    size_t len = 0;
    while (start + len < size && data[start + len] != 0) ++len;
    char* pattern = static_cast<char*>(std::malloc(len + 1));
    std::memcpy(pattern, data + start, len);
    pattern[len] = 0;

    Zef32s objectSize = 0;
    check(zefsRegExpGetSize(pattern, &objectSize) == zefStatusOk);
    const char* opts = (data[0] & 0x40) ? nullptr : options;
    auto* state = static_cast<ZefRegExpState*>(std::malloc(static_cast<size_t>(objectSize)));
    std::memset(state, 0xFF, static_cast<size_t>(objectSize));
    Zef32s offset = -1;
    const ZefStatus st = zefsRegExpInit(pattern, opts, state, &offset);
    // The result may not depend on what the memory held before: compile
    // again into zeroed memory and compare.
    auto* again = static_cast<ZefRegExpState*>(std::calloc(1, static_cast<size_t>(objectSize)));
    Zef32s offsetAgain = -1;
    check(zefsRegExpInit(pattern, opts, again, &offsetAgain) == st);
    if (st == zefStatusOk) {
        check(state->magic == zefRegExpMagic);
        checkObject(state, objectSize);
        check(zef::regexp::dump(state) == zef::regexp::dump(again));
    } else {
        check(offsetAgain == offset);
        // Only syntax and option errors, each at a place inside the pattern.
        check(st == zefStatusRegExpBadOption || (st <= zefStatusRegExpBadEscape && st >= zefStatusRegExpBadQuantifier));
        check(offset >= 0 && offset <= static_cast<Zef32s>(len));
        check(state->magic != zefRegExpMagic);
    }
    std::free(again);
    std::free(state);
    std::free(pattern);
    return 0;
}
