// src/regexp/search.h: the search driver, the one way into the matching engine.
// zefsRegExpFind_8u, replacement and multi-pattern search all call it.
//
// Arguments (the order of zefsRegExpFind_8u, plus the caller's flag):
//   pSrc, len    the subject; captures and results point into it
//   pPattern     a compiled pattern; its group and capture scratch areas are
//                overwritten
//   pMatches     the result array
//   pCount       in: capacity of pMatches in records (>= 1); out: records written
//   callerFlag   0 for a plain search; 1 when every match must contribute its
//                record 0 (the whole match) even in global mode, as replacement
//                needs to know where each match is
//   candidates   null, or the only places a match can start (candidates.h), as
//                a set's shared literal pass found them; used where the scan
//                would try every position, and moved on as they are passed
// Returns the status of zefsRegExpFind_8u: the argument checks (null pointer,
// negative length, capacity below 1, not compiled), zefStatusRegExpTruncated when
// a match's records did not all fit, zefStatusRegExpMatchLimit for a negative
// match limit. After a search that found a match, the pattern's captureArea holds
// the capture records of the last match found.
//
// Tested by tests/regexp/search_test.cpp.
#pragma once

#include "zefch.h"

namespace zef::regexp {

struct StartCandidates;

ZefStatus searchDriver(const Zef8u* pSrc, Zef32s len, ZefRegExpState* pPattern,
                       ZefRegExpMatch* pMatches, Zef32s* pCount, int callerFlag,
                       StartCandidates* candidates = nullptr);

// The one match a global search finds at `at` in pSrc[0..len), as its loop
// would: with `retry`, the non-empty match of at most one character at the
// place of an empty match; otherwise the match that starts at `at` (an empty
// one, when `at` is the end). Writes its records, record 0 first, as many as
// `capacity` and the pattern's capture count allow; false when there is none.
// For replacement, when a full record array leaves it unlisted.
bool globalMatchAt(const Zef8u* pSrc, Zef32s len, ZefRegExpState* pPattern, const Zef8u* at, bool retry,
                   ZefRegExpMatch* pMatches, Zef32s capacity);

}  // namespace zef::regexp
