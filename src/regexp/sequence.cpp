// src/regexp/sequence.cpp: the direct attempt at plain sequences (sequence.h).
//
// Tested by tests/regexp/sequence_test.cpp and the search fuzzer.
#include "regexp/sequence.h"

#include "regexp/object.h"
#include "regexp/start_analysis.h"

namespace zef::regexp {

namespace {

// Whether the rest of the pattern from token `j`, which follows a greedy
// repetition of an item taking the bytes `taken` (a superset above 127),
// fails wherever that repetition gave a character back: there the next
// byte begins one of the item's characters.
bool failsOnGiveBack(MatchContext* c, Zef32s j, const Zef8u* taken) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    // Rule: the end of the pattern accepts any shorter run.
    if (j >= n) return false;
    if (t[j].kind == zefTokAnchor) {
        // Rule: a repeated anchor is left to the matcher.
        if (j + 1 < n && isRepeat(t[j + 1].kind)) return false;
        // Rule: of the anchors, only the end of the subject, and the end of
        // a line or of the subject after an item that never takes a line
        // feed, cannot hold before one of the item's characters.
        const Zef32s what = t[j].arg1;
        return what == 'z' || ((what == '$' || what == 'Z') && !taken[static_cast<Zef8u>('\n')]);
    }
    // Rule: every match of the rest must begin with a byte (no anchor, no
    // item taken zero times before the end), and with none the run takes.
    Zef8u next[256];
    for (Zef32s b = 0; b < 256; ++b) next[b] = 0;
    bool edge = false;
    if (firstBytes(c, j, n, c->headerFlags, next, &edge) != kFirstConsumes) return false;
    for (Zef32s b = 0; b < 256; ++b)
        if (next[b] && taken[b]) return false;
    return true;
}

}  // namespace

// The rules that keep a pattern out of the direct attempt, one each:
bool plainSequence(MatchContext* c) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    // - capture slots beyond the whole match (which a group would fill);
    if (c->captureCount != 1 || n < 1) return false;
    Zef8u taken[256];
    for (Zef32s i = 0; i < n;) {
        const Zef32u kind = t[i].kind;
        if (kind == zefTokString) {
            // - a repeated string (the compiler never writes one);
            if (i + 1 < n && isRepeat(t[i + 1].kind)) return false;
            ++i;
            continue;
        }
        if (kind == zefTokAnchor) {
            // - a repeated anchor;
            if (i + 1 < n && isRepeat(t[i + 1].kind)) return false;
            ++i;
            continue;
        }
        // - anything but strings, anchors and single items: groups,
        //   lookarounds, alternatives, back references, flag changes; and
        //   graphemes, whose length depends on what follows;
        if (!characterItemKind(kind) || kind == zefTokGrapheme) return false;
        const Zef32s after = itemEnd(c, i);
        if (after > n) return false;
        if (after == n || !isRepeat(t[after].kind)) {
            i = after;
            continue;
        }
        // - a lazy repetition (it tries what follows first);
        if (t[after].kind != zefTokRepeat) return false;
        // - a greedy repetition whose next token could match after a
        //   shorter run (the rules of failsOnGiveBack), unless the count is
        //   fixed.
        if (t[after].arg1 != t[after].arg2) {
            for (Zef32s b = 0; b < 256; ++b) taken[b] = 0;
            itemByteSet(c, i, c->headerFlags, taken);
            if (!failsOnGiveBack(c, after + 1, taken)) return false;
        }
        i = after + 1;
    }
    return true;
}

int sequenceAt(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    c->flags = c->headerFlags;
    c->runToken = a.runToken;
    c->runEnd = nullptr;
    const Zef8u* s = p;
    for (Zef32s i = 0; i < n;) {
        const ZefRegExpToken& k = t[i];
        const Zef32s left = static_cast<Zef32s>(end - s);
        if (k.kind == zefTokString) {
            if (!stringAt(c, i, s, left)) return 1;
            s += k.arg2;
            ++i;
        } else if (k.kind == zefTokAnchor) {
            if (!anchorAt(k.arg1, s, left, c)) return 1;
            ++i;
        } else {
            const Zef32s after = itemEnd(c, i);
            if (after < n && isRepeat(t[after].kind)) {
                const Zef32s least = t[after].arg1;
                if (left == 0 && least > 0) return 1;
                Zef32s count = 0;
                s = itemRun(c, i, s, end, t[after].arg2, &count);
                if (count < least) return 1;
                i = after + 1;
            } else {
                if (left == 0) return 1;
                // A character without folding is its byte (the item's own
                // test, spared its call).
                if (k.kind == zefTokChar && !(c->flags & zefRegExpIgnoreCase)) {
                    if (*s != static_cast<Zef8u>(k.arg1)) return 1;
                    ++s;
                    i = after;
                    continue;
                }
                const Zef32s len = itemLengthAt(c, i, s, left);
                if (len < 0) return 1;
                s += len;
                i = after;
            }
        }
    }
    // The end of the pattern, judged as the matcher's end of the window.
    if ((c->rejectEmpty && s == p) || (c->retryEnd && s > c->retryEnd)) return 1;
    c->captures[0] = {static_cast<Zef32s>(p - c->subjectStart), static_cast<Zef32s>(s - p)};
    return 0;
}

}  // namespace zef::regexp
