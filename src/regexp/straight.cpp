// src/regexp/straight.cpp: straight patterns (straight.h).
#include "regexp/straight.h"

#include "regexp/object.h"
#include "regexp/tokens.h"
#include "strings/ascii.h"

namespace zef::regexp {

namespace {

// Byte equality as the matcher's literal tests have it: ASCII letters in
// either case under the ignore-case option.
inline bool sameByte(Zef8u a, Zef8u b, bool fold) { return a == b || (fold && ascii::isLetter(a) && (a ^ b) == 0x20); }

// \b or \B at p, as the matcher judges it: by the bytes on either side (the
// subject's ends count as non-word bytes).
inline bool boundaryHolds(Zef32s what, const Zef8u* start, const Zef8u* p, const Zef8u* end) {
    const bool before = p > start && ascii::isWordByte(p[-1]);
    const bool at = p < end && ascii::isWordByte(p[0]);
    return (before != at) == (what == 'b');
}

struct Walk {
    const ZefRegExpToken* t;
    Zef32s n;
    const ZefRegExpState* object;
    const Zef8u* start;
    const Zef8u* end;
    bool fold;
};

// The end of the match of tokens k.. from p, or null. Recursion only at a
// repeated byte, to try the rest after each length of its run.
const Zef8u* walkFrom(const Walk& w, Zef32s k, const Zef8u* p) {
    while (k < w.n) {
        const ZefRegExpToken& tok = w.t[k];
        if (tok.kind == zefTokAnchor) {
            if (!boundaryHolds(tok.arg1, w.start, p, w.end)) return nullptr;
            ++k;
            continue;
        }
        if (tok.kind == zefTokString) {
            const Zef8u* s = stringBytes(w.object, tok);
            if (w.end - p < tok.arg2) return nullptr;
            for (Zef32s j = 0; j < tok.arg2; ++j)
                if (!sameByte(p[j], s[j], w.fold)) return nullptr;
            p += tok.arg2;
            ++k;
            continue;
        }
        // A byte, alone or repeated.
        const Zef8u b = static_cast<Zef8u>(tok.arg1);
        if (k + 1 == w.n || !isRepeat(w.t[k + 1].kind)) {
            if (p == w.end || !sameByte(*p, b, w.fold)) return nullptr;
            ++p;
            ++k;
            continue;
        }
        const ZefRegExpToken& rep = w.t[k + 1];
        const Zef32s least = rep.arg1, most = rep.arg2;
        Zef32s run = 0;
        if (rep.kind == zefTokRepeat) {
            while (run < most && p + run < w.end && sameByte(p[run], b, w.fold)) ++run;
            for (; run >= least; --run)
                if (const Zef8u* e = walkFrom(w, k + 2, p + run)) return e;
            return nullptr;
        }
        for (;; ++run) {
            if (run >= least)
                if (const Zef8u* e = walkFrom(w, k + 2, p + run)) return e;
            if (run >= most || p + run == w.end || !sameByte(p[run], b, w.fold)) return nullptr;
        }
    }
    return p;
}

}  // namespace

bool isStraight(const MatchContext* c) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    if (c->captureCount != 1 || n < 1) return false;
    for (Zef32s k = 0; k < n; ++k) {
        const Zef32u kind = t[k].kind;
        const bool repeated = k + 1 < n && isRepeat(t[k + 1].kind);
        if (kind == zefTokAnchor) {
            if (repeated || (t[k].arg1 != 'b' && t[k].arg1 != 'B')) return false;
        } else if (kind == zefTokString) {
            if (repeated || t[k].arg2 < 1) return false;
        } else if (kind == zefTokChar) {
            if (repeated) {
                const ZefRegExpToken& rep = t[k + 1];
                if (rep.arg1 < 0 || rep.arg2 < rep.arg1) return false;
                ++k;
            }
        } else {
            return false;
        }
    }
    return true;
}

const Zef8u* straightMatch(const MatchContext* c, const Zef8u* p, const Zef8u* end) {
    const Walk w{c->tokens, c->tokenCount, c->object, c->subjectStart, end,
                 (c->headerFlags & zefRegExpIgnoreCase) != 0};
    return walkFrom(w, 0, p);
}

}  // namespace zef::regexp
