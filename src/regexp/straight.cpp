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
    const StraightClasses* classes;
    const Zef8u* start;
    const Zef8u* end;
    bool fold;
};

// A single-byte item: a literal byte or a class (its bits).
struct Item {
    const std::uint64_t* bits;  // null for a literal byte
    Zef8u byte;
    bool fold;
    bool at(Zef8u b) const {
        if (bits == nullptr) return sameByte(b, byte, fold);
        return b < 0x80 && ((bits[b >> 6] >> (b & 63)) & 1) != 0;
    }
};

// The single-byte item at token k, and the token after it.
Item itemAt(const Walk& w, Zef32s k, Zef32s* after) {
    const ZefRegExpToken& tok = w.t[k];
    if (tok.kind == zefTokChar) {
        *after = k + 1;
        return {nullptr, static_cast<Zef8u>(tok.arg1), w.fold};
    }
    *after = tok.kind == zefTokClass ? k + tok.arg2 + 1 : k + 1;
    Zef32s j = 0;
    while (w.classes->token[j] != k) ++j;
    return {w.classes->bits[j], 0, false};
}

// The end of the match of tokens k.. from p, or null. Recursion only where
// the matcher has a choice: after each length of a repeated item's run, and
// at each alternative of a group, the rest of the pattern is tried in the
// matcher's order, the walk going on past the group's end.
const Zef8u* walkFrom(const Walk& w, Zef32s k, const Zef8u* p) {
    while (k < w.n) {
        const ZefRegExpToken& tok = w.t[k];
        switch (tok.kind) {
            case zefTokAnchor:
                if (!boundaryHolds(tok.arg1, w.start, p, w.end)) return nullptr;
                ++k;
                continue;
            case zefTokString: {
                const Zef8u* s = stringBytes(w.object, tok);
                if (w.end - p < tok.arg2) return nullptr;
                for (Zef32s j = 0; j < tok.arg2; ++j)
                    if (!sameByte(p[j], s[j], w.fold)) return nullptr;
                p += tok.arg2;
                ++k;
                continue;
            }
            case zefTokGroup: {
                const Zef32s end = k + tok.arg2 + 1;
                if (const Zef8u* e = walkFrom(w, k + 1, p)) return e;
                for (Zef32s j = k + 1; j < end; ++j)
                    if (w.t[j].kind == zefTokAlternative && w.t[j].arg1 == tok.arg1)
                        if (const Zef8u* e = walkFrom(w, j + 1, p)) return e;
                return nullptr;
            }
            case zefTokAlternative: {
                // This alternative of its group is done: on after the group.
                Zef32s j = k + 1;
                while (!(w.t[j].kind == zefTokGroupEnd && w.t[j].arg1 == tok.arg1)) ++j;
                k = j + 1;
                continue;
            }
            case zefTokGroupEnd:
                ++k;
                continue;
            default:
                break;
        }
        // A single-byte item, alone or repeated.
        Zef32s next = k;
        const Item item = itemAt(w, k, &next);
        if (next == w.n || !isRepeat(w.t[next].kind)) {
            if (p == w.end || !item.at(*p)) return nullptr;
            ++p;
            k = next;
            continue;
        }
        const ZefRegExpToken& rep = w.t[next];
        const Zef32s least = rep.arg1, most = rep.arg2;
        Zef32s run = 0;
        if (rep.kind == zefTokRepeat) {
            while (run < most && p + run < w.end && item.at(p[run])) ++run;
            for (; run >= least; --run)
                if (const Zef8u* e = walkFrom(w, next + 1, p + run)) return e;
            return nullptr;
        }
        for (;; ++run) {
            if (run >= least)
                if (const Zef8u* e = walkFrom(w, next + 1, p + run)) return e;
            if (run >= most || p + run == w.end || !item.at(p[run])) return nullptr;
        }
    }
    return p;
}

}  // namespace

bool isStraight(MatchContext* c, StraightClasses* classes) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    classes->count = 0;
    if (c->captureCount != 1 || n < 1) return false;
    for (Zef32s k = 0; k < n;) {
        const Zef32u kind = t[k].kind;
        Zef32s next = k + 1;
        if (kind == zefTokGroup) {
            // A group of alternatives taken once, under the same options.
            const Zef32s end = k + t[k].arg2 + 1;
            if (t[k].arg1 <= 0 || end >= n || t[end].kind != zefTokGroupEnd || t[end].arg1 != t[k].arg1 ||
                t[end].arg2 != c->headerFlags || (end + 1 < n && isRepeat(t[end + 1].kind)))
                return false;
            k = next;
            continue;
        }
        if (kind == zefTokAlternative) {
            if (t[k].arg1 <= 0 || t[k].arg2 != c->headerFlags) return false;  // a top-level bar
            k = next;
            continue;
        }
        if (kind == zefTokGroupEnd) {
            k = next;
            continue;
        }
        if (kind == zefTokAnchor || kind == zefTokString) {
            if (next < n && isRepeat(t[next].kind)) return false;
            if (kind == zefTokAnchor ? t[k].arg1 != 'b' && t[k].arg1 != 'B' : t[k].arg2 < 1) return false;
            k = next;
            continue;
        }
        if (kind == zefTokClass || kind == zefTokClassEscape) {
            // A class that may match a character from 128 on is beyond
            // single bytes: a negated one, one with a member that is not a
            // plain ASCII character or range, and (since case folding may
            // reach such characters) any class under the ignore-case option.
            // A class escape tells by each byte itself.
            if (classes->count == kStraightClasses) return false;
            if (kind == zefTokClass) {
                if (t[k].arg1 != 0 || (c->headerFlags & zefRegExpIgnoreCase) || k + t[k].arg2 >= n) return false;
                for (Zef32s j = k + 1; j <= k + t[k].arg2; ++j) {
                    const ZefRegExpToken& m = t[j];
                    const bool ascii = (m.kind == zefTokChar && m.arg1 >= 0 && m.arg1 < 0x80) ||
                                       (m.kind == zefTokRange && m.arg1 >= 0 && m.arg2 < 0x80) ||
                                       m.kind == zefTokClassEscape;
                    if (!ascii || m.arg3 != 0) return false;  // a negated POSIX member reaches them too
                }
            }
            // The ASCII bytes from the matcher's own test of the item; a
            // byte from 128 on, for a class, from its escapes, which judge a
            // character by its first byte (its characters and ranges are
            // all ASCII).
            Zef8u set[256] = {};
            itemByteSet(c, k, c->headerFlags, set);
            if (kind == zefTokClass) {
                for (Zef32s b = 0x80; b < 256; ++b) set[b] = 0;
                for (Zef32s j = k + 1; j <= k + t[k].arg2; ++j) {
                    if (t[j].kind != zefTokClassEscape) continue;
                    Zef8u member[256] = {};
                    itemByteSet(c, j, c->headerFlags, member);
                    for (Zef32s b = 0x80; b < 256; ++b) set[b] = set[b] | member[b];
                }
            }
            std::uint64_t* bits = classes->bits[classes->count];
            bits[0] = bits[1] = 0;
            for (Zef32s b = 0; b < 256; ++b) {
                if (!set[b]) continue;
                if (b >= 0x80) return false;
                bits[b >> 6] |= std::uint64_t{1} << (b & 63);
            }
            classes->token[classes->count++] = k;
            next = itemEnd(c, k);
        } else if (kind != zefTokChar) {
            return false;
        }
        if (next < n && isRepeat(t[next].kind)) {
            if (t[next].arg1 < 0 || t[next].arg2 < t[next].arg1) return false;
            ++next;
        }
        k = next;
    }
    return true;
}

const Zef8u* straightMatch(const MatchContext* c, const StraightClasses* classes, const Zef8u* p, const Zef8u* end) {
    const Walk w{c->tokens, c->tokenCount, c->object, classes, c->subjectStart, end,
                 (c->headerFlags & zefRegExpIgnoreCase) != 0};
    return walkFrom(w, 0, p);
}

}  // namespace zef::regexp
