// src/regexp/nfa.cpp: builds the widened byte automaton of a compiled pattern
// (nfa.h) by a walk over the token array, one fragment per item, in the way
// the engine reads the same tokens: sequences left to right, alternatives at
// the bars of their group, a quantifier after the item it repeats.
//
// Every fragment has one entry state and one exit state (an empty state whose
// target is filled in when the next fragment is attached), so a reversed
// automaton is the same walk with each concatenation attached the other way.
//
// Tested by tests/regexp/automaton_test.cpp.
#include "regexp/nfa.h"

#include <cstring>

namespace zef::regexp {

ByteSide sideOf(Zef8u b) {
    if (b == '\n') return kSideNewline;
    if ((b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_') return kSideWord;
    return kSideOther;
}

namespace {

// Groups nested deeper than this are not walked (the search runs without an
// automaton), so the walk's own recursion stays small.
constexpr Zef32s kMaxDepth = 24;

struct Frag {
    Zef16u start;
    Zef16u end;  // an empty state whose `out` is still open
};

// The assertion mask of an anchor under `flags` (pairs before * 4 + after).
Zef16u anchorMask(Zef32s what, Zef32s flags) {
    const bool multiline = (flags & zefRegExpMultiline) != 0;
    Zef16u mask = 0;
    for (Zef32s before = 0; before < 4; ++before)
        for (Zef32s after = 0; after < 4; ++after) {
            const bool startOrLine = before == kSideNone || before == kSideNewline;
            const bool endOrLine = after == kSideNone || after == kSideNewline;
            const bool wordBefore = before == kSideWord, wordAfter = after == kSideWord;
            bool holds = false;
            switch (what) {
                // Under multiline not after a final line feed: no line starts there.
                case '^':
                    holds = before == kSideNone || (multiline && before == kSideNewline && after != kSideNone);
                    break;
                case 'A':
                case 'G': holds = before == kSideNone; break;
                case 128: holds = startOrLine; break;
                // Without multiline `$` and `\Z` hold only before a final line
                // feed; which one is final is more than a neighbouring byte.
                case '$':
                case 'Z': holds = endOrLine; break;
                case 'z': holds = after == kSideNone; break;
                case 'b': holds = wordBefore != wordAfter; break;
                case 'B': holds = wordBefore == wordAfter; break;
                default: holds = false; break;
            }
            if (holds) mask = static_cast<Zef16u>(mask | (1u << (before * 4 + after)));
        }
    return mask;
}

// The same assertion seen from the other direction.
Zef16u swapSides(Zef16u mask) {
    Zef16u out = 0;
    for (Zef32s before = 0; before < 4; ++before)
        for (Zef32s after = 0; after < 4; ++after)
            if (mask & (1u << (before * 4 + after))) out = static_cast<Zef16u>(out | (1u << (after * 4 + before)));
    return out;
}

struct Builder {
    MatchContext* c;
    const ZefRegExpToken* t;
    Zef32s n;
    bool reversed;
    bool shortestFirst;
    Zef32s widenAbove;
    Nfa* nfa;
    NfaItemMemo* memo;
    bool failed;
    bool exact;    // nothing widened so far
    bool runOkay;  // the item being built is repeated where its widened
                   // characters above 127 change no match (see characterItem)

    // itemByteSet through the memo.
    void itemBytes(Zef32s i, Zef32s flags, Zef8u* set) {
        for (Zef32s k = 0; k < memo->count; ++k) {
            const auto& e = memo->entries[k];
            if (e.token != i || e.flags != flags) continue;
            for (Zef32s b = 0; b < 256; ++b) set[b] = (e.bits[b >> 3] >> (b & 7)) & 1;
            return;
        }
        itemByteSet(c, i, flags, set);
        const Zef32s k = memo->count < kItemMemo ? memo->count++ : (memo->next++ % kItemMemo);
        auto& e = memo->entries[k];
        e.token = i;
        e.flags = flags;
        for (Zef32s j = 0; j < 32; ++j) e.bits[j] = 0;
        for (Zef32s b = 0; b < 256; ++b)
            if (set[b]) e.bits[b >> 3] = static_cast<Zef8u>(e.bits[b >> 3] | (1u << (b & 7)));
    }

    Zef16u add(Zef8u kind, Zef8u lo, Zef8u hi, Zef16u out, Zef16u out1) {
        if (failed || nfa->count >= nfa->capacity) {
            failed = true;
            return 0;
        }
        NfaState& s = nfa->states[nfa->count];
        s.kind = kind;
        s.lo = lo;
        s.hi = hi;
        s.pad = 0;
        s.out = out;
        s.out1 = out1;
        return static_cast<Zef16u>(nfa->count++);
    }

    void link(Zef16u from, Zef16u to) {
        if (!failed) nfa->states[from].out = to;
    }

    Frag empty() {
        const Zef16u s = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
        return {s, s};
    }

    Frag seq(Frag a, Frag b) {
        if (reversed) {
            link(b.end, a.start);
            return {b.start, a.end};
        }
        link(a.end, b.start);
        return {a.start, b.end};
    }

    // `a` before `b` in priority.
    Frag alt(Frag a, Frag b) {
        const Zef16u e = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
        const Zef16u s = add(kNfaSplit, 0, 0, a.start, b.start);
        link(a.end, e);
        link(b.end, e);
        return {s, e};
    }

    Frag range(Zef8u lo, Zef8u hi) {
        const Zef16u e = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
        const Zef16u s = add(kNfaRange, lo, hi, e, kNfaNone);
        return {s, e};
    }

    // One byte of `set` (256 flags).
    Frag byteSet(const Zef8u* set) {
        Zef32s lo = -1, hi = -1, runs = 0;
        for (Zef32s b = 0; b < 256; ++b)
            if (set[b] && (b == 0 || !set[b - 1])) {
                ++runs;
                lo = b;
            }
        for (Zef32s b = 255; b >= 0; --b)
            if (set[b]) {
                hi = b;
                break;
            }
        if (runs == 0) return range(1, 0);  // matches nothing
        if (runs == 1) return range(static_cast<Zef8u>(lo), static_cast<Zef8u>(hi));
        Zef8u bits[32] = {};
        for (Zef32s b = 0; b < 256; ++b)
            if (set[b]) bits[b >> 3] = static_cast<Zef8u>(bits[b >> 3] | (1u << (b & 7)));
        Zef32s index = -1;
        for (Zef32s k = 0; k < nfa->setCount && index < 0; ++k) {
            bool same = true;
            for (Zef32s j = 0; j < 32 && same; ++j) same = nfa->sets[k * 32 + j] == bits[j];
            if (same) index = k;
        }
        if (index < 0) {
            if (nfa->setCount >= nfa->setCapacity) {
                failed = true;
                return {0, 0};
            }
            index = nfa->setCount++;
            for (Zef32s j = 0; j < 32; ++j) nfa->sets[index * 32 + j] = bits[j];
        }
        const Zef16u e = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
        const Zef16u s = add(kNfaSet, 0, 0, e, static_cast<Zef16u>(index));
        return {s, e};
    }

    // A loop over bytes lo..hi, any number of them.
    Frag byteLoop(Zef8u lo, Zef8u hi) {
        const Zef16u e = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
        const Zef16u l = add(kNfaSplit, 0, 0, kNfaNone, kNfaNone);
        const Zef16u b = add(kNfaRange, lo, hi, l, kNfaNone);
        if (!failed) {
            nfa->states[l].out = shortestFirst ? e : b;
            nfa->states[l].out1 = shortestFirst ? b : e;
        }
        return {l, e};
    }

    // Any character that begins with a byte above 127: one such byte and any
    // continuation bytes after it (more than the engine ever takes as one).
    Frag wideCharacter() { return seq(range(0x80, 0xFF), byteLoop(0x80, 0xBF)); }

    Frag anchor(Zef32s what, Zef32s flags) {
        if ((what == '$' || what == 'Z') && !(what == '$' && (flags & zefRegExpMultiline))) exact = false;
        Zef16u mask = anchorMask(what, flags);
        if (reversed) mask = swapSides(mask);
        const Zef16u e = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
        const Zef16u s = add(kNfaAssert, 0, 0, e, mask);
        return {s, e};
    }

    // Literal byte `b` under `flags`: ASCII folding tests only the subject byte.
    Frag literalByte(Zef8u b, Zef32s flags) {
        Zef8u set[256] = {};
        set[b] = 1;
        const Zef8u other = static_cast<Zef8u>(b ^ 0x20);
        if ((flags & zefRegExpIgnoreCase) && ((other | 0x20) >= 'a' && (other | 0x20) <= 'z')) set[other] = 1;
        return byteSet(set);
    }

    // What the single-character item at `i` answers for every character
    // that begins with a byte above 127 (a valid sequence or a byte alone):
    // 0 none matches, 1 every one does, -1 it depends on the character. The
    // items that judge such a character by its lead byte alone (the class
    // escapes, a byte member below 128, a range below 128 without case
    // folding, which would fold code points) answer alike for all of them.
    Zef32s aboveAscii(Zef32s i, Zef32s flags) {
        const ZefRegExpToken& k = t[i];
        auto escape = [](Zef32s letter) { return letter == 'D' || letter == 'S' || letter == 'W' || letter == '.' ? 1 : 0; };
        if (k.kind == zefTokClassEscape) return escape(k.arg1);
        if (k.kind != zefTokClass || k.arg2 < 0 || i + k.arg2 >= n) return -1;
        Zef32s any = 0;
        for (Zef32s m = 1; m <= k.arg2; ++m) {
            const ZefRegExpToken& x = t[i + m];
            Zef32s answer;
            if (x.kind == zefTokChar && (x.arg1 & 0xFF) < 0x80) answer = 0;
            else if (x.kind == zefTokClassEscape) answer = escape(x.arg1);
            else if (x.kind == zefTokRange && x.arg2 < 0x80 && !(flags & zefRegExpIgnoreCase)) answer = 0;
            else return -1;
            if (x.arg3 == -1) answer = 1 - answer;
            any |= answer;
        }
        return k.arg1 == -1 ? 1 - any : any;
    }

    // A single-character item (engine.h isCharacterItem), judged on ASCII
    // bytes by the engine itself.
    //
    // A character above 127 is "a lead byte and any continuation bytes",
    // more than the engine ever takes as one character. That is exact for
    // an item that takes no such character, and for a run (runOkay) of an
    // item that takes every one: the run takes the same bytes as the
    // engine's, and can only stop inside a character where the engine's
    // cannot, which what follows the run rules out.
    Frag characterItem(Zef32s i, Zef32s flags) {
        Zef8u set[256] = {};
        itemBytes(i, flags, set);
        const Zef32u kind = t[i].kind;
        if (kind == zefTokChar || kind == zefTokAnyByte) return byteSet(set);
        bool wide = false;
        for (Zef32s b = 128; b < 256; ++b) {
            wide = wide || set[b];
            set[b] = 0;
        }
        const Zef32s above = aboveAscii(i, flags);
        if (above == 0) wide = false;
        if (wide && !(above == 1 && runOkay)) exact = false;
        bool ascii = false;
        for (Zef32s b = 0; b < 128; ++b) ascii = ascii || set[b];
        Frag f = ascii || !wide ? byteSet(set) : wideCharacter();
        if (ascii && wide) f = alt(f, wideCharacter());
        bool grapheme = kind == zefTokGrapheme;
        if (kind == zefTokClass)
            for (Zef32s k = 1; k <= t[i].arg2 && i + k < n; ++k) grapheme = grapheme || t[i + k].kind == zefTokGrapheme;
        // The marks after a base character are characters above 127.
        if (grapheme) {
            f = seq(f, byteLoop(0x80, 0xFF));
            exact = false;
        }
        return f;
    }

    // Whether a run of an item repeated by the quantifier at `q` (no
    // maximum, at most one item required) may take characters above 127 as
    // widened bytes and stay exact: the tokens after it, up to `to`, must
    // not match where the next byte continues a character. An ASCII
    // literal needs an ASCII byte; `\b`, and `$` under multiline, hold
    // only next to an ASCII byte or the end; a greedy run that ends a
    // top-level alternative stops at the end of the longest run, which is
    // the engine's. A lazy run there would stop inside a character.
    bool runFollowable(Zef32s q, Zef32s to, Zef32s depth, Zef32s flags) {
        const ZefRegExpToken& r = t[q];
        if (r.arg2 != zefRepeatInfinite || r.arg1 > 1) return false;
        const Zef32s next = q + 1;
        if (next >= to) return depth == 0 && r.kind == zefTokRepeat;
        const ZefRegExpToken& k = t[next];
        if (next + 1 < to && isRepeat(t[next + 1].kind) && t[next + 1].arg1 == 0) return false;
        if (k.kind == zefTokChar) return (k.arg1 & 0xFF) < 0x80;
        if (k.kind == zefTokString) return k.arg2 >= 1 && stringBytes(c->object, k)[0] < 0x80;
        if (k.kind == zefTokAnchor)
            return k.arg1 == 'b' || k.arg1 == 'z' || (k.arg1 == '$' && (flags & zefRegExpMultiline));
        return false;
    }

    // Token index after the item at `i`, or -1 when the tokens are not sound.
    Zef32s itemEnd(Zef32s i) {
        const ZefRegExpToken& k = t[i];
        if (k.kind == zefTokClass) return k.arg2 >= 0 && i + 1 + k.arg2 <= n ? i + 1 + k.arg2 : -1;
        if (isGroupOpen(k.kind)) {
            const Zef32s e = i + k.arg2 + 1;
            if (k.arg2 < 0 || e >= n || t[e].kind != zefTokGroupEnd || t[e].arg1 != k.arg1) return -1;
            return e + 1;
        }
        return i + 1;
    }

    Zef32s nextBarOf(Zef32s from, Zef32s to, Zef32s id) {
        for (Zef32s k = from; k < to; ++k)
            if (t[k].kind == zefTokAlternative && t[k].arg1 == id) return k;
        return -1;
    }

    Frag alternatives(Zef32s from, Zef32s to, Zef32s id, Zef32s flags, Zef32s depth) {
        const Zef32s bar = nextBarOf(from, to, id);
        if (bar < 0) return sequence(from, to, flags, depth);
        Frag first = sequence(from, bar, flags, depth);
        return alt(first, alternatives(bar + 1, to, id, t[bar].arg2, depth));
    }

    // The body of the group opened at `o` (its end token at e), once.
    Frag groupBody(Zef32s o, Zef32s e, Zef32s flags, Zef32s depth) {
        const ZefRegExpToken& k = t[o];
        if (depth >= kMaxDepth) {
            failed = true;
            return {0, 0};
        }
        if (k.kind == zefTokFlagGroup) return alternatives(o + 1, e, k.arg1, k.arg3, depth + 1);
        if (k.kind == zefTokAtomic) exact = false;
        if (k.kind != zefTokConditional) return alternatives(o + 1, e, k.arg1, flags, depth + 1);
        exact = false;
        // Either branch; the condition itself consumes nothing.
        Zef32s yes = -1;
        if (o + 1 < e && t[o + 1].kind == zefTokBackref) yes = o + 2;
        else if (o + 1 < e && isLookaround(t[o + 1].kind)) yes = itemEnd(o + 1);
        if (yes < 0 || yes > e) {
            failed = true;
            return {0, 0};
        }
        const Zef32s bar = nextBarOf(yes, e, k.arg1);
        const Frag a = sequence(yes, bar < 0 ? e : bar, flags, depth + 1);
        const Frag b = bar < 0 ? empty() : sequence(bar + 1, e, t[bar].arg2, depth + 1);
        return alt(a, b);
    }

    // One copy of the repeatable item at `i` (a character item, a string, a
    // back reference or a group).
    Frag item(Zef32s i, Zef32s end, Zef32s flags, Zef32s depth) {
        const ZefRegExpToken& k = t[i];
        if (characterItemKind(k.kind)) return characterItem(i, flags);
        if (k.kind == zefTokString) {
            if (k.arg2 < 1) {
                failed = true;
                return {0, 0};
            }
            const Zef8u* bytes = stringBytes(c->object, k);
            Frag f = literalByte(bytes[0], flags);
            for (Zef32s j = 1; j < k.arg2; ++j) f = seq(f, literalByte(bytes[j], flags));
            return f;
        }
        if (k.kind == zefTokBackref) {
            exact = false;
            return byteLoop(0x00, 0xFF);
        }
        if (isGroupOpen(k.kind) && !isLookaround(k.kind)) return groupBody(i, end - 1, flags, depth);
        // A quantifier or range where an item is expected: the engine fails.
        return range(1, 0);
    }

    // The options an iteration of the group at `o` (end token `e`) may leave
    // for the next: the engine starts another iteration of a capturing or
    // non-capturing group with the options the last one ended with, so an
    // option change at the body's own level carries over (a nested group's
    // end restores its options; a flag group sets its own at each iteration).
    // Options only ever widen what matches, so every copy of the body takes
    // them all: a superset.
    Zef32s carriedFlags(Zef32s o, Zef32s e) {
        if (t[o].kind != zefTokCapture && t[o].kind != zefTokGroup) return 0;
        Zef32s carried = 0;
        for (Zef32s k = o + 1; k < e;) {
            if (t[k].kind == zefTokSetFlags) carried |= t[k].arg1;
            const Zef32s next = itemEnd(k);
            k = next > k ? next : k + 1;
        }
        return carried & (zefRegExpIgnoreCase | zefRegExpDotAll | zefRegExpMultiline);
    }

    Frag repeat(Zef32s i, Zef32s end, Zef32s flags, Zef32s depth, Zef32s min, Zef32s max, bool lazy) {
        lazy = lazy || shortestFirst;
        if (max >= 2 && isGroupOpen(t[i].kind)) {
            const Zef32s carried = carriedFlags(i, end - 1);
            if ((carried & ~flags) != 0) exact = false;
            flags |= carried;
        }
        bool unbounded = max == zefRepeatInfinite || max > widenAbove;
        if (max != zefRepeatInfinite && max > widenAbove) exact = false;
        if (min > widenAbove) {
            min = widenAbove;
            unbounded = true;
            exact = false;
        }
        Frag r = empty();
        for (Zef32s k = 0; k < min && !failed; ++k) r = seq(r, item(i, end, flags, depth));
        if (unbounded) {
            const Zef16u e = add(kNfaEmpty, 0, 0, kNfaNone, kNfaNone);
            const Zef16u l = add(kNfaSplit, 0, 0, kNfaNone, kNfaNone);
            const Frag body = item(i, end, flags, depth);
            if (failed) return r;
            link(body.end, l);
            nfa->states[l].out = lazy ? e : body.start;
            nfa->states[l].out1 = lazy ? body.start : e;
            return seq(r, Frag{l, e});
        }
        for (Zef32s k = min; k < max && !failed; ++k) {
            const Frag body = item(i, end, flags, depth);
            r = seq(r, lazy ? alt(empty(), body) : alt(body, empty()));
        }
        return r;
    }

    Frag sequence(Zef32s from, Zef32s to, Zef32s flags, Zef32s depth) {
        Frag r = empty();
        Zef32s i = from;
        while (i < to && !failed) {
            const ZefRegExpToken& k = t[i];
            if (k.kind == zefTokSetFlags) {
                flags = k.arg1;
                ++i;
                continue;
            }
            if (k.kind == zefTokAnchor) {
                // With a quantifier of minimum 0 the anchor asserts nothing.
                const bool quantified = i + 1 < to && isRepeat(t[i + 1].kind);
                if (!(quantified && t[i + 1].arg1 == 0)) r = seq(r, anchor(k.arg1, flags));
                i += quantified ? 2 : 1;
                continue;
            }
            if (isLookaround(k.kind)) {
                exact = false;
                const Zef32s j = itemEnd(i);
                if (j < 0 || j > to) {
                    failed = true;
                    break;
                }
                // A lookahead that ends a top-level alternative wants its
                // text after the match: read as text that follows, it lets
                // the walks find the few places where the matcher can
                // succeed (the match end they report lies past the real one,
                // which a start filter does not mind).
                if (k.kind == zefTokLookahead && depth == 0 && j == to) r = seq(r, groupBody(i, j - 1, flags, depth));
                i = j;
                continue;
            }
            if (k.kind == zefTokAlternative || k.kind == zefTokGroupEnd || !isKind(k.kind)) {
                failed = true;
                break;
            }
            const Zef32s j = itemEnd(i);
            if (j < 0 || j > to) {
                failed = true;
                break;
            }
            const bool group = isGroupOpen(k.kind);
            if (j < to && isRepeat(t[j].kind)) {
                Zef32s max = t[j].arg2;
                // A group whose body is one repeated item may repeat past its
                // own maximum when the engine backtracks into it.
                if (group && t[j - 1].arg3 == -1 && max != zefRepeatInfinite) {
                    max = zefRepeatInfinite;
                    exact = false;
                }
                if (t[j].arg1 < 0 || max < t[j].arg1) {
                    failed = true;
                    break;
                }
                runOkay = !group && runFollowable(j, to, depth, flags);
                if (max > 0) r = seq(r, repeat(i, j, flags, depth, t[j].arg1, max, t[j].kind == zefTokLazyRepeat));
                runOkay = false;
                i = j + 1;
            } else {
                r = seq(r, item(i, j, flags, depth));
                i = j;
            }
            if (group) flags = t[j - 1].arg2;
        }
        return r;
    }
};

}  // namespace

Zef32s buildNfa(MatchContext* c, bool reversed, bool shortestFirst, Zef32s widenAbove, Zef8u* room,
                Zef32s roomBytes, Nfa* out, NfaItemMemo* memo) {
    // A quarter of the room for byte sets, the rest for states.
    const Zef32s setBytes = (roomBytes / 4) & ~31;
    out->sets = room;
    out->setCount = 0;
    out->setCapacity = setBytes / 32;
    out->states = reinterpret_cast<NfaState*>(room + setBytes);
    out->count = 0;
    Zef32s cap = (roomBytes - setBytes) / static_cast<Zef32s>(sizeof(NfaState));
    out->capacity = cap < static_cast<Zef32s>(kNfaNone) ? cap : static_cast<Zef32s>(kNfaNone);
    Builder b{c, c->tokens, c->tokenCount, reversed, shortestFirst, widenAbove, out, memo, false, true, false};
    Frag body = b.alternatives(0, c->tokenCount, 0, c->headerFlags, 0);
    const Zef16u m = b.add(kNfaMatch, 0, 0, kNfaNone, kNfaNone);
    if (b.failed) return -1;
    // Reversed, the body's entry is the pattern's end and its exit the
    // pattern's start: either way the exit leads to the match.
    b.link(body.end, m);
    out->start = body.start;
    if (b.failed) return -1;
    // Move the states down next to the sets actually used.
    const Zef32s used = out->setCount * 32;
    if (used < setBytes) {
        NfaState* moved = reinterpret_cast<NfaState*>(room + used);
        for (Zef32s k = 0; k < out->count; ++k) moved[k] = out->states[k];
        out->states = moved;
    }
    out->capacity = out->count;
    out->setCapacity = out->setCount;
    out->exact = b.exact && !shortestFirst;
    return used + out->count * static_cast<Zef32s>(sizeof(NfaState));
}

}  // namespace zef::regexp

namespace zef::regexp {

bool nfaSound(const Nfa& n) {
    const Zef32u count = static_cast<Zef32u>(n.count);
    if (n.count < 1 || n.count >= static_cast<Zef32s>(kNfaNone) || n.setCount < 0 || n.start >= count) return false;
    for (Zef32s i = 0; i < n.count; ++i) {
        const NfaState& x = n.states[i];
        if (x.kind > kNfaMatch || (x.out != kNfaNone && x.out >= count)) return false;
        if (x.kind == kNfaSplit && x.out1 != kNfaNone && x.out1 >= count) return false;
        if (x.kind == kNfaSet && x.out1 >= static_cast<Zef32u>(n.setCount)) return false;
    }
    return true;
}

namespace {

// Each 8-byte word weighed by its place (a multiply by an odd number is one
// to one), summed in two lanes that do not wait on each other.
std::uint64_t wordSum(const Zef8u* p, Zef32s bytes, std::uint64_t place) {
    constexpr std::uint64_t kStep = 0xC2B2AE3D27D4EB4Full, kMul = 0x9FB21C651E98DF25ull;
    std::uint64_t a = 0, b = 0;
    Zef32s i = 0;
    for (; i + 16 <= bytes; i += 16, place += 2 * kStep) {
        std::uint64_t v, w;
        std::memcpy(&v, p + i, sizeof v);
        std::memcpy(&w, p + i + 8, sizeof w);
        a += (v ^ place) * kMul;
        b += (w ^ (place + kStep)) * kMul;
    }
    for (; i < bytes; ++i, place += kStep) a += (p[i] ^ place) * kMul;
    return a + b * 3;
}

}  // namespace

std::uint64_t nfaSum(const Nfa& n) {
    const std::uint64_t shape = (static_cast<std::uint64_t>(n.count) << 40) ^
                                (static_cast<std::uint64_t>(n.setCount) << 20) ^ n.start;
    return wordSum(n.sets, n.setCount * 32, shape) +
           wordSum(reinterpret_cast<const Zef8u*>(n.states), n.count * static_cast<Zef32s>(sizeof(NfaState)), ~shape);
}

}  // namespace zef::regexp
