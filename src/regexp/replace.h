// src/regexp/replace.h: the internals of template replacement (replace.cpp),
// reachable by the tests without a compiled pattern: the template parser and
// the writing of the result once the search has listed the matches.
//
// Tested by tests/regexp/replace_test.cpp.
#pragma once

#include "zefch.h"

namespace zef::regexp {

// Parses a zero-terminated template into items. With pItems null it only
// checks the syntax; otherwise it writes the items there (room for one per
// template byte is always enough: every item consumes at least one byte).
// Returns the number of items, or -1 for a malformed group reference.
Zef32s parseTemplate(const Zef8u* pTemplate, ZefRegExpReplaceItem* pItems);

// The matches the search left in the record array. Match i starts at record
// i x perMatch and owns min(perMatch, count - i x perMatch) records, so a
// global search whose array ended inside a match hands over that match with
// fewer records: references beyond them expand to nothing.
struct MatchList {
    const ZefRegExpMatch* records;
    Zef32s count;      // records written by the search; 0 for no match
    Zef32s perMatch;   // records per match (the pattern's capture count; for a
                       // single search the records written)
    bool arrayFull;    // global search that used the whole record array: matches
                       // may remain beyond the last one listed
    bool utf8 = false;  // the search steps by UTF-8 sequences (the pattern's format)
};

// Writes pSrc[0, *pSrcLen) with every listed match replaced by the expansion
// of the template, piece by piece, each piece only while it is smaller than the
// room left in pDst (capacity *pDstLen). On return *pSrcLen holds the source
// bytes turned into output and *pDstLen the bytes written. With no match, as
// much of the source as fits is copied and the destination may fill up.
void writeReplacement(const Zef8u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen,
                      const MatchList& matches, const ZefRegExpReplaceState& tmpl);

}  // namespace zef::regexp
