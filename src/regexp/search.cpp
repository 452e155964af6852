// src/regexp/search.cpp: the search driver (zef::regexp::searchDriver) and
// zefsRegExpFind_8u, which only forwards to it.
//
// A pattern that is an alternation of plain literals is answered with
// substring searches alone. Otherwise the start plan (start.h) decides where
// the matcher is tried (literal hints, scan mode, start filter, automaton,
// a set's candidates), and the driver asks it for one match after another.
//
// Tested by tests/regexp/search_test.cpp (and through the engine tests).
#include "regexp/search.h"

#include <cstddef>
#include <cstring>

#include "frame/checks.h"
#include "regexp/candidates.h"
#include "regexp/engine.h"
#include "regexp/literal.h"
#include "regexp/object.h"
#include "regexp/start.h"
#include "zef_impl.h"

namespace zef::regexp {

namespace {

void copyRecords(const MatchContext* c, const Zef8u* subject, Zef32s first, Zef32s count,
                 ZefRegExpMatch* out) {
    for (Zef32s k = 0; k < count; ++k) {
        const CaptureRecord cap = c->captures[first + k];
        if (cap.length < 0) {
            out[k].start = nullptr;
            out[k].length = -1;
        } else {
            out[k].start = subject + cap.offset;
            out[k].length = cap.length;
        }
    }
}

// A pattern that is an alternation of plain literals, searched without g:
// the earliest occurrence of any of them is the match, and no matcher runs.
// It needs nothing of a search context, so it is answered before one is
// set up.
ZefStatus literalAlternation(const Zef8u* pSrc, Zef32s len, const ZefRegExpState* pPattern,
                             ZefRegExpMatch* pMatches, Zef32s* pCount) {
    const ZefRegExpToken* const tokens = zef::regexp::tokens(pPattern);
    const Zef32s tokenCount = pPattern->tokenCount;
    const Zef32s captureCount = pPattern->captureCount;
    const bool utf8 = pPattern->format == zefRegExpFormatUtf8;
    const bool fold = (pPattern->flags & zefRegExpIgnoreCase) != 0;
    const Zef8u* const end = pSrc + len;
    Zef32s best = -1;
    Zef32s bestLength = 0;
    for (Zef32s k = 0; k < tokenCount; k += 2) {
        if (!isLiteral(tokens[k].kind)) continue;
        const LiteralToken l = literalOf(pPattern, tokens[k]);
        // Only an earlier occurrence can win, so search just that far.
        const Zef32s span = best < 0 ? len : (best + l.length - 1 < len ? best + l.length - 1 : len);
        Zef32s q = findLiteral(pSrc, span, literalBytes(l), l.length, fold);
        // In UTF-8 format the engine never starts inside a character, so
        // neither may an occurrence found here: look further on.
        while (q >= 0 && utf8 && characterStartAt(pSrc, pSrc + q, end) != pSrc + q) {
            const Zef32s from = q + 1;
            const Zef32s r = findLiteral(pSrc + from, span - from, literalBytes(l), l.length, fold);
            q = r < 0 ? -1 : from + r;
        }
        if (q >= 0 && (best < 0 || q < best)) {
            best = q;
            bestLength = l.length;
        }
    }
    if (best < 0) {
        *pCount = 0;
        return zefStatusOk;
    }
    // The groups of a lookaround quantified away still have capture slots
    // but never take part: report them unset, as the engine would.
    const Zef32s count = *pCount < captureCount ? *pCount : captureCount;
    pMatches[0].start = pSrc + best;
    pMatches[0].length = bestLength;
    for (Zef32s k = 1; k < count; ++k) {
        pMatches[k].start = nullptr;
        pMatches[k].length = -1;
    }
    *pCount = count;
    return count < captureCount ? zefStatusRegExpTruncated : zefStatusOk;
}

}  // namespace

ZefStatus searchDriver(const Zef8u* pSrc, Zef32s len, ZefRegExpState* pPattern,
                       ZefRegExpMatch* pMatches, Zef32s* pCount, int callerFlag, StartCandidates* candidates) {
    ZEF_REQUIRE_POINTERS(pSrc, pPattern, pMatches, pCount);
    ZEF_REQUIRE_LENGTHS(len);
    if (*pCount < 1) return zefStatusBadSize;
    if (pPattern->magic != zefRegExpMagic) return zefStatusRegExpNotCompiled;

    if (pPattern->prefilter == zefPrefilterLiteralAlternation && (pPattern->flags & zefRegExpGlobal) == 0)
        return literalAlternation(pSrc, len, pPattern, pMatches, pCount);

    MatchContext ctx;
    initContext(&ctx, pPattern, pSrc, len >= kTablesFrom);
    const Zef32s flags = pPattern->flags;
    const Zef8u* const end = pSrc + len;
    const bool global = (flags & zefRegExpGlobal) != 0;

    // Where the matcher is tried: every start-position decision is the plan's.
    StartPlan plan;
    planStarts(&plan, &ctx, pPattern, end, candidates);
    if (plan.lastStart == nullptr) {
        // The final literal is absent: no match, and the engine need not run.
        if (ctx.budget < 0 && !global) {
            *pCount = *pCount < ctx.captureCount ? *pCount : ctx.captureCount;
            return zefStatusRegExpMatchLimit;
        }
        *pCount = 0;
        return zefStatusOk;
    }
    const Zef8u* p = plan.first;
    const Zef8u* const lastStart = plan.lastStart;
    const Zef32s firstBar = plan.firstBar;

    const Zef32s captureCount = ctx.captureCount;
    if (!global) {
        if (*pCount > captureCount) *pCount = captureCount;
        const int found = findFrom(&plan, p);
        finishPlan(&plan, len);
        if (found != 0) {
            if (ctx.budget < 0) return zefStatusRegExpMatchLimit;
            *pCount = 0;
            return zefStatusOk;
        }
        copyRecords(&ctx, pSrc, 0, *pCount, pMatches);
        return *pCount < captureCount ? zefStatusRegExpTruncated : zefStatusOk;
    }

    const Zef32s first = (callerFlag == 0 && captureCount > 1) ? 1 : 0;
    const Zef32s perMatch = captureCount - first;
    const Zef32s capacity = *pCount;
    Zef32s written = 0;
    bool lastCut = false;  // the last match's records did not all fit
    auto take = [&]() {
        const Zef32s room = capacity - written;
        const Zef32s n = perMatch < room ? perMatch : room;
        copyRecords(&ctx, pSrc, first, n, pMatches + written);
        written += n;
        lastCut = n < perMatch;
    };
    while (written < capacity && p <= lastStart) {
        if (findFrom(&plan, p) != 0) break;
        take();
        if (ctx.budget < 0) return zefStatusRegExpMatchLimit;
        const Zef8u* s = pSrc + ctx.captures[0].offset;
        const Zef32s L = ctx.captures[0].length;
        if (L > 0) {
            p = s + L;
            continue;
        }
        // An empty match: try once for a non-empty match of at most one
        // character at the same place, so that the search moves on without
        // skipping a character that could start a match of its own. The
        // matcher reads the whole subject there as everywhere (a character is
        // decoded whole, anchors and lookarounds see what follows); only the
        // match's end is bounded. In UTF-8 format a character is a whole
        // sequence, so no match ever starts or ends inside one.
        const Zef32s step =
            ctx.format == zefRegExpFormatUtf8 && s < end ? utf8Length(s, static_cast<Zef32s>(end - s)) : 1;
        if (written < capacity && s < end && s <= lastStart) {
            ctx.rejectEmpty = 1;
            ctx.retryEnd = s + step;
            memoBeginRetry(&ctx.memo);
            const int found = scan(s, s, end, &ctx, zefScanStartOnly, firstBar);
            memoEndRetry(&ctx.memo);
            ctx.rejectEmpty = 0;
            ctx.retryEnd = nullptr;
            if (found == 0) {
                take();
                if (ctx.budget < 0) return zefStatusRegExpMatchLimit;
            }
        }
        p = s + step;
    }
    finishPlan(&plan, len);
    *pCount = written;
    return (written > 0 && (written < perMatch || lastCut)) ? zefStatusRegExpTruncated : zefStatusOk;
}

bool globalMatchAt(const Zef8u* pSrc, Zef32s len, ZefRegExpState* pPattern, const Zef8u* at, bool retry,
                   ZefRegExpMatch* pMatches, Zef32s capacity) {
    MatchContext ctx;
    initContext(&ctx, pPattern, pSrc);
    prepareMemo(&ctx, len);
    const Zef8u* const end = pSrc + len;
    if (retry) {
        if (at >= end) return false;
        memoBeginRetry(&ctx.memo);
        ctx.rejectEmpty = 1;
        ctx.retryEnd = at + (ctx.format == zefRegExpFormatUtf8 ? utf8Length(at, static_cast<Zef32s>(end - at)) : 1);
    }
    if (scan(at, at, end, &ctx, zefScanStartOnly, 0) != 0) return false;
    copyRecords(&ctx, pSrc, 0, capacity < ctx.captureCount ? capacity : ctx.captureCount, pMatches);
    return true;
}

}  // namespace zef::regexp

namespace zef::impl {

ZefStatus zefsRegExpFind_8u(const Zef8u* pSrc, Zef32s srcLen, ZefRegExpState* pPattern,
                            ZefRegExpMatch* pMatches, Zef32s* pMatchCount) {
    return zef::regexp::searchDriver(pSrc, srcLen, pPattern, pMatches, pMatchCount, 0);
}

}  // namespace zef::impl
