// src/regexp/search.cpp: the search driver (zef::regexp::searchDriver).
// Tested by tests/regexp/search_test.cpp.
#include "regexp/search.h"

#include "frame/checks.h"

namespace zef::regexp {

// The matching engine is not in yet: every object is treated as not compiled,
// after the argument checks every caller can already rely on.
ZefStatus searchDriver(const Zef8u* pSrc, Zef32s len, ZefRegExpState* pPattern,
                       ZefRegExpMatch* pMatches, Zef32s* pCount, int callerFlag) {
    (void)callerFlag;
    ZEF_REQUIRE_POINTERS(pSrc, pPattern, pMatches, pCount);
    ZEF_REQUIRE_LENGTHS(len);
    if (*pCount < 1) return zefStatusBadSize;
    return zefStatusRegExpNotCompiled;
}

}  // namespace zef::regexp
