// src/regexp/replace.cpp: template replacement (zefsRegExpReplaceGetSize,
// zefsRegExpReplaceInit, zefsRegExpReplace_8u).
//
// A template is parsed once into literal pieces and group references. A
// replacement runs the search driver, which lists every match (global) or the
// first one in the caller's record array, and then writes gap, expansion, gap,
// ... tail into a destination of fixed size. Output that does not fit is never
// cut in the middle of a piece: the call stops and reports through *pSrcLen how
// much of the source the written output stands for, so that a caller with a
// small buffer can flush it and continue from there.
//
// Tested by tests/regexp/replace_test.cpp; timed by bench/regexp/replace_bench.cpp.
#include "regexp/replace.h"

#include <climits>
#include <cstddef>

#include "frame/checks.h"
#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/search.h"
#include "strings/primitives.h"
#include "zef_impl.h"

static_assert(zefRegExpReplaceLiteral == zefTokString, "a literal item has the kind of a string token");
static_assert(zefRegExpReplaceGroup == zefTokBackref, "a group reference has the kind of a back reference");
static_assert(sizeof(ZefRegExpReplaceState) == (sizeof(void*) == 4 ? 12 : 16), "replace state header");
static_assert(sizeof(ZefRegExpReplaceItem) == (sizeof(void*) == 4 ? 12 : 16), "replace item");
static_assert(sizeof(ZefRegExpReplaceState) % alignof(ZefRegExpReplaceItem) == 0,
              "the items follow the header without padding");

namespace zef::regexp {

namespace {

bool isDigit(Zef8u c) { return c >= '0' && c <= '9'; }

// Adds a literal run [start, end) as an item when it is not empty.
void closeRun(const Zef8u* start, const Zef8u* end, ZefRegExpReplaceItem* pItems, Zef32s& count) {
    if (end == start) return;
    if (pItems) pItems[count] = {zefRegExpReplaceLiteral, static_cast<Zef32s>(end - start), start};
    ++count;
}

// The destination with the room rule: a piece goes in only while it is
// smaller than the room left, so the last byte always stays free.
struct Writer {
    Zef8u* dst;
    Zef32s room;
    Zef32s written;

    bool put(const Zef8u* p, Zef32s len) {
        if (len >= room) return false;
        zef::copy_8u(p, dst + written, len);  // copies nothing for a length of 0
        written += len;
        room -= len;
        return true;
    }
};

// Writes the template's expansion for match m, which owns `available` records.
bool expand(Writer& out, const ZefRegExpMatch* m, Zef32s available, const ZefRegExpReplaceState& tmpl) {
    for (Zef32s k = 0; k < tmpl.itemCount; ++k) {
        const ZefRegExpReplaceItem& item = tmpl.items[k];
        if (item.kind == zefRegExpReplaceLiteral) {
            if (!out.put(item.text, item.arg)) return false;
        } else if (item.arg < available && m[item.arg].length >= 0) {
            // A group that took no part (-1) or that has no record gives nothing.
            if (!out.put(m[item.arg].start, m[item.arg].length)) return false;
        }
    }
    return true;
}

}  // namespace

Zef32s parseTemplate(const Zef8u* pTemplate, ZefRegExpReplaceItem* pItems) {
    Zef32s count = 0;
    const Zef8u* run = pTemplate;  // start of the current literal run
    const Zef8u* p = pTemplate;
    while (*p) {
        if (*p == '\\') {
            closeRun(run, p, pItems, count);
            ++p;
            run = p;  // the escaped byte opens the next run, whatever it is
            if (!*p) break;  // a backslash at the very end is dropped
            ++p;
        } else if (*p == '$') {
            closeRun(run, p, pItems, count);
            ++p;
            Zef32s group = 0;
            if (*p == '&') {
                ++p;
            } else if (isDigit(*p)) {
                // The longest run of digits names the group. Numbers beyond any
                // possible group are held at INT_MAX rather than wrapping: they
                // expand to nothing, like every group the pattern lacks.
                for (; isDigit(*p); ++p) {
                    const Zef32s d = *p - '0';
                    group = group > (INT_MAX - d) / 10 ? INT_MAX : group * 10 + d;
                }
                if (group == 0) return -1;
            } else {
                return -1;
            }
            if (pItems) pItems[count] = {zefRegExpReplaceGroup, group, nullptr};
            ++count;
            run = p;
        } else {
            ++p;
        }
    }
    closeRun(run, p, pItems, count);
    return count;
}

// The bytes the search steps over after an empty match at the start of the
// source: one character, a whole UTF-8 sequence in UTF-8 format.
static Zef32s firstCharacterLength(const Zef8u* p, Zef32s len, bool utf8) { return utf8 ? utf8Length(p, len) : 1; }

void writeReplacement(const Zef8u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen,
                      const MatchList& matches, const ZefRegExpReplaceState& tmpl) {
    const Zef32s srcLen = *pSrcLen;
    if (matches.count == 0) {
        // Nothing to replace: the source as far as it fits, the whole destination
        // included, since no later piece needs the room.
        const Zef32s n = srcLen < *pDstLen ? srcLen : *pDstLen;
        zef::copy_8u(pSrc, pDst, n);
        *pSrcLen = n;
        *pDstLen = n;
        return;
    }
    Writer out{pDst, *pDstLen, 0};
    const Zef8u* cur = pSrc;  // source consumed so far
    const ZefRegExpMatch* rec = matches.records;

    // A record array that filled up in a global search may have cut the list
    // short. Rather than copy the rest of the source unreplaced, the call ends
    // where the next call can carry on exactly as the search would have: at the
    // start of the last listed match, which that call finds again with whatever
    // follows it (an empty match right after it, or records the array had no
    // room for). Only when every listed match starts at the very beginning does
    // that make no progress; then they are all written and the call ends after
    // the last one (or, for an empty one, after the one byte the search would
    // step over). An empty match at the end of the source is the last match
    // there can be, so with it the list is complete.
    const Zef8u* const end = pSrc + srcLen;
    const Zef8u* stop = end;
    Zef32s expandRecords = matches.count;
    if (matches.arrayFull) {
        const Zef32s last = (matches.count - 1) / matches.perMatch * matches.perMatch;
        const ZefRegExpMatch& m = rec[last];
        if (m.length == 0 && m.start == end) {
            // complete
        } else if (m.start > pSrc) {
            expandRecords = last;
            stop = m.start;
        } else {
            stop = pSrc + (m.length > 0 ? m.length : firstCharacterLength(pSrc, srcLen, matches.utf8));
        }
    }

    // Where the call stops early, the output must stand for exactly the source
    // before the stop: the next call starts there and finds again every match
    // that starts there, so their expansions are not reported now (an empty
    // match just before a gap that did not fit, or the empty half of an empty
    // and a one-byte match at one place, would otherwise be written twice).
    const Zef8u* runStart = nullptr;  // start of the latest expanded matches
    Zef32s runMark = 0;               // output before the first of them
    const Zef8u* prevRunStart = nullptr;  // the same for the run before
    Zef32s prevRunMark = 0;
    auto finish = [&](const Zef8u* at, Zef32s written) {
        *pSrcLen = static_cast<Zef32s>(at - pSrc);
        *pDstLen = at != end && at == runStart ? runMark : written;
    };

    for (Zef32s i = 0; i < expandRecords; i += matches.perMatch) {
        const ZefRegExpMatch* m = rec + i;
        const Zef32s left = matches.count - i;
        const Zef32s available = left < matches.perMatch ? left : matches.perMatch;
        if (!out.put(cur, static_cast<Zef32s>(m[0].start - cur))) return finish(cur, out.written);
        if (m[0].start != runStart) {
            if (runStart) {
                prevRunStart = runStart;
                prevRunMark = runMark;
            }
            runStart = m[0].start;
            runMark = out.written;
        }
        if (!expand(out, m, available, tmpl)) {
            if (m[0].start != end) return finish(m[0].start, runMark);
            // An empty match at the very end that does not fit cannot be left
            // for a next call at the end (which would have no source). Leave it
            // the last byte before it instead (with an empty match there), or,
            // when that byte belongs to the match before, that match too.
            if (cur < end) {
                // The last character, whole in UTF-8 format (the next call
                // must not start inside it), but no more than the gap holds.
                const Zef8u* last = matches.utf8 ? characterStartAt(pSrc, end - 1, end) : end - 1;
                if (last < cur) last = cur;
                *pSrcLen = static_cast<Zef32s>(last - pSrc);
                *pDstLen = prevRunStart == last ? prevRunMark : runMark - static_cast<Zef32s>(end - last);
            } else {
                *pSrcLen = static_cast<Zef32s>(prevRunStart - pSrc);
                *pDstLen = prevRunMark;
            }
            return;
        }
        cur = m[0].start + m[0].length;
    }

    // The tail: the rest of the source, or up to where this call ends.
    if (out.put(cur, static_cast<Zef32s>(stop - cur))) cur = stop;
    finish(cur, out.written);
}

// A global search whose record array filled up with matches that all start
// where the source does: the call cannot end at the start of the last one,
// which would make no progress, nor after it when it is empty (the search's
// retry at that place, which the array had no room for, would be lost) or
// when it reaches the end (no call can follow for an empty match there). So
// the call asks for those matches itself: it replaces the listed matches, the
// retry's match or else the character an empty match steps over, and at the
// end of the source the empty match there. What does not fit ends the call
// with nothing reported, since everything written belongs to the source's
// first place.
static void replaceAtStart(const Zef8u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen, ZefRegExpMatch* pMatches,
                           Zef32s capacity, const MatchList& matches, ZefRegExpState* pPattern,
                           const ZefRegExpReplaceState& tmpl) {
    const Zef32s srcLen = *pSrcLen;
    const Zef8u* const end = pSrc + srcLen;
    Writer out{pDst, *pDstLen, 0};
    auto nothing = [&]() {
        *pSrcLen = 0;
        *pDstLen = 0;
    };
    const Zef32s perMatch = matches.perMatch;
    const Zef32s available = capacity < perMatch ? capacity : perMatch;
    Zef32s lastLength = 0;
    for (Zef32s i = 0; i < matches.count; i += perMatch) {
        const Zef32s left = matches.count - i;
        if (!expand(out, pMatches + i, left < perMatch ? left : perMatch, tmpl)) return nothing();
        lastLength = pMatches[i].length;
    }
    const Zef8u* cur = pSrc + lastLength;
    if (lastLength == 0) {
        if (globalMatchAt(pSrc, srcLen, pPattern, pSrc, true, pMatches, capacity)) {
            if (!expand(out, pMatches, available, tmpl)) return nothing();
            cur = pSrc + pMatches[0].length;
        } else {
            cur = pSrc + firstCharacterLength(pSrc, srcLen, matches.utf8);
            if (!out.put(pSrc, static_cast<Zef32s>(cur - pSrc))) return nothing();
        }
    }
    if (cur == end && globalMatchAt(pSrc, srcLen, pPattern, end, false, pMatches, capacity) &&
        !expand(out, pMatches, available, tmpl))
        return nothing();
    *pSrcLen = static_cast<Zef32s>(cur - pSrc);
    *pDstLen = out.written;
}

}  // namespace zef::regexp

namespace zef::impl {

ZefStatus zefsRegExpReplaceGetSize(const char* pTemplate, Zef32s* pSize) {
    ZEF_REQUIRE_POINTERS(pSize);
    std::size_t len = 0;
    if (pTemplate)
        while (pTemplate[len]) ++len;
    constexpr std::size_t kHeader = sizeof(ZefRegExpReplaceState);
    constexpr std::size_t kItem = sizeof(ZefRegExpReplaceItem);
    if (len > (static_cast<std::size_t>(INT_MAX) - kHeader) / kItem) return zefStatusBadSize;
    *pSize = static_cast<Zef32s>(kHeader + kItem * len);
    return zefStatusOk;
}

ZefStatus zefsRegExpReplaceInit(const char* pTemplate, ZefRegExpReplaceState* pTemplateState) {
    ZEF_REQUIRE_POINTERS(pTemplateState);
    if (!pTemplate) {
        pTemplateState->itemCount = 0;
        pTemplateState->items = nullptr;
        return zefStatusOk;
    }
    // Check the whole template before writing, so a malformed one leaves the
    // state exactly as it was (still usable if it held a template before).
    const auto* text = reinterpret_cast<const Zef8u*>(pTemplate);
    if (zef::regexp::parseTemplate(text, nullptr) < 0) return zefStatusRegExpBadBackref;
    auto* items = reinterpret_cast<ZefRegExpReplaceItem*>(pTemplateState + 1);
    pTemplateState->items = items;
    pTemplateState->itemCount = zef::regexp::parseTemplate(text, items);
    return zefStatusOk;
}

ZefStatus zefsRegExpReplace_8u(const Zef8u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen,
                               ZefRegExpMatch* pMatches, Zef32s* pMatchCount, ZefRegExpState* pPattern,
                               ZefRegExpReplaceState* pTemplateState) {
    ZEF_REQUIRE_POINTERS(pSrc, pSrcLen, pPattern, pDst, pTemplateState, pDstLen, pMatchCount, pMatches);
    if (*pSrcLen < 1 || *pDstLen < 1) return zefStatusBadSize;

    const Zef32s capacity = *pMatchCount;
    const ZefStatus status = zef::regexp::searchDriver(pSrc, *pSrcLen, pPattern, pMatches, pMatchCount, 1);
    zef::regexp::MatchList matches{pMatches, 0, 1, false, pPattern->format == zefRegExpFormatUtf8};
    if (status == zefStatusBadSize) {
        // No room for records: the source passes through as if nothing matched.
        zef::regexp::writeReplacement(pSrc, pSrcLen, pDst, pDstLen, matches, *pTemplateState);
        return status;
    }
    if (status < 0) return status;  // the records are not valid: write nothing

    matches.count = *pMatchCount;
    if (pPattern->flags & zefRegExpGlobal) {
        matches.perMatch = pPattern->captureCount;
        matches.arrayFull = matches.count == capacity;
        if (matches.arrayFull && matches.count > 0) {
            bool allAtStart = true;
            for (Zef32s i = 0; i < matches.count; i += matches.perMatch) allAtStart = allAtStart && pMatches[i].start == pSrc;
            const ZefRegExpMatch& last = pMatches[(matches.count - 1) / matches.perMatch * matches.perMatch];
            if (allAtStart && (last.length == 0 || last.start + last.length == pSrc + *pSrcLen)) {
                zef::regexp::replaceAtStart(pSrc, pSrcLen, pDst, pDstLen, pMatches, capacity, matches, pPattern,
                                            *pTemplateState);
                return status;
            }
        }
    } else {
        matches.perMatch = matches.count > 0 ? matches.count : 1;
    }
    zef::regexp::writeReplacement(pSrc, pSrcLen, pDst, pDstLen, matches, *pTemplateState);
    return status;
}

}  // namespace zef::impl
