// src/regexp/start_analysis.cpp: the bytes a match can begin with and the
// leading run (start_analysis.h).
#include "regexp/start_analysis.h"

#include <initializer_list>

#include "regexp/object.h"
#include "strings/ascii.h"

namespace zef::regexp {

namespace {

// ---- The bytes a match can begin with ------------------------------------------------------
// A walk over the tokens before the first one that must consume text gathers
// the bytes a match can begin with: kFirstConsumes when every match of the
// part walked consumes a byte, kFirstEmpty when the part can match empty
// (then what follows it may begin a match too) and kFirstUnknown when it
// gives up.

constexpr int kFirstDepth = 16;  // nesting of groups the walk follows

int firstOfAlternatives(MatchContext* c, Zef32s from, Zef32s to, Zef32s id, Zef32s flags, int depth,
                        Zef8u* set, bool* edge);

// One alternative, tokens [from, to). `edge` tells whether it asserts a word
// boundary at its start before anything could have been consumed.
int firstOfSequence(MatchContext* c, Zef32s from, Zef32s to, Zef32s flags, int depth, Zef8u* set, bool* edge) {
    *edge = false;
    bool added = false;  // some item before could already have consumed text
    Zef32s i = from;
    while (i < to) {
        const ZefRegExpToken& t = c->tokens[i];
        if (characterItemKind(t.kind)) {
            const Zef32s next = itemEnd(c, i);
            if (next > to) return kFirstUnknown;
            itemByteSet(c, i, flags, set);
            added = true;
            if (next < to && isRepeat(c->tokens[next].kind) && c->tokens[next].arg1 == 0) {
                i = next + 1;
                continue;
            }
            return kFirstConsumes;
        }
        switch (t.kind) {
            case zefTokString: {
                if (t.arg2 < 1) return kFirstUnknown;
                const Zef8u b = stringBytes(c->object, t)[0];
                set[b] = 1;
                const Zef8u other = static_cast<Zef8u>(b ^ 0x20);
                if ((flags & zefRegExpIgnoreCase) && ascii::isLetter(other)) set[other] = 1;
                return kFirstConsumes;
            }
            case zefTokAnchor:
                if (i + 1 < to && isRepeat(c->tokens[i + 1].kind)) {
                    i += 2;  // tested at most once either way; asserts nothing with minimum 0
                    continue;
                }
                if (t.arg1 == 'b' && !added) *edge = true;
                ++i;
                continue;
            case zefTokSetFlags:
                flags = t.arg1;
                ++i;
                continue;
            case zefTokLookahead:
                // At the start, what the body must begin with the match must
                // begin with too (whatever follows).
                if (!added && t.arg2 >= 0 && i + t.arg2 + 1 < to && depth < kFirstDepth) {
                    bool inner = false;
                    if (firstOfAlternatives(c, i + 1, i + t.arg2 + 1, t.arg1, flags, depth + 1, set, &inner) ==
                        kFirstConsumes)
                        return kFirstConsumes;
                }
                [[fallthrough]];
            case zefTokNegLookahead:
            case zefTokLookbehind:
            case zefTokNegLookbehind:
                if (t.arg2 < 0) return kFirstUnknown;
                i += t.arg2 + 2;  // consumes nothing
                continue;
            case zefTokAlternative:
            case zefTokGroupEnd: {
                // Met only by a walk over the rest of a pattern from inside a
                // group: the rest goes on after the group when the group has
                // no quantifier (one iteration, then out).
                if (t.arg1 <= 0) return t.kind == zefTokAlternative ? kFirstEmpty : kFirstUnknown;
                Zef32s e = i;
                if (t.kind == zefTokAlternative) {
                    while (e < to && !(c->tokens[e].kind == zefTokGroupEnd && c->tokens[e].arg1 == t.arg1)) ++e;
                    if (e >= to) return kFirstUnknown;
                }
                Zef32s o = i - 1;
                while (o >= 0 && !(isGroupOpen(c->tokens[o].kind) && c->tokens[o].arg1 == t.arg1)) --o;
                if (o < 0 || c->tokens[o].kind == zefTokConditional) return kFirstUnknown;
                if (e + 1 < to && isRepeat(c->tokens[e + 1].kind)) return kFirstUnknown;
                flags = c->tokens[e].arg2;
                i = e + 1;
                continue;
            }
            case zefTokCapture:
            case zefTokGroup:
            case zefTokFlagGroup:
            case zefTokAtomic: {
                const Zef32s e = i + t.arg2 + 1;
                if (t.arg2 < 0 || e >= to || depth >= kFirstDepth) return kFirstUnknown;
                bool inner = false;
                const Zef32s bodyFlags = t.kind == zefTokFlagGroup ? t.arg3 : flags;
                const int r = firstOfAlternatives(c, i + 1, e, t.arg1, bodyFlags, depth + 1, set, &inner);
                if (r == kFirstUnknown) return kFirstUnknown;
                Zef32s min = 1;
                Zef32s after = e + 1;
                if (e + 1 < to && isRepeat(c->tokens[e + 1].kind)) {
                    min = c->tokens[e + 1].arg1;
                    after = e + 2;
                }
                if (inner && min >= 1 && !added) *edge = true;
                added = true;
                if (r == kFirstConsumes && min >= 1) return kFirstConsumes;
                flags = c->tokens[e].arg2;
                i = after;
                continue;
            }
            default:
                return kFirstUnknown;
        }
    }
    return kFirstEmpty;
}

// The alternatives of the body of group `id` (0: the whole pattern) in
// tokens [from, to); `edge` when every alternative asserts a word boundary first.
int firstOfAlternatives(MatchContext* c, Zef32s from, Zef32s to, Zef32s id, Zef32s flags, int depth,
                        Zef8u* set, bool* edge) {
    int result = kFirstConsumes;
    bool all = true;
    Zef32s start = from;
    for (;;) {
        const Zef32s bar = nextBar(c, start, to, id);
        bool e = false;
        const int r = firstOfSequence(c, start, bar < 0 ? to : bar, flags, depth, set, &e);
        if (r == kFirstUnknown) return kFirstUnknown;
        if (r == kFirstEmpty) result = kFirstEmpty;
        all = all && e;
        if (bar < 0) break;
        flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    *edge = all;
    return result;
}

}  // namespace

int firstBytes(MatchContext* c, Zef32s from, Zef32s to, Zef32s flags, Zef8u* set, bool* edge) {
    return firstOfSequence(c, from, to, flags, 0, set, edge);
}

// ---- The bytes every match must consume one of --------------------------------------------

namespace {

constexpr int kRequiredDepth = 8;  // nesting of groups the walk follows

// A set of byte values, one bit each.
struct ByteBits {
    Zef32u w[8];
};

inline void clearBits(ByteBits* b) {
    for (Zef32u& x : b->w) x = 0;
}

inline void addByte(ByteBits* b, Zef32u v) { b->w[v >> 5] |= 1u << (v & 31); }

// A byte the subject must hold for a literal of the pattern, and under
// ASCII folding its other case (only the subject byte is tested for being
// a letter, so that is the one that must be a letter).
inline void addLiteral(ByteBits* b, Zef8u v, Zef32s flags) {
    addByte(b, v);
    const Zef8u other = static_cast<Zef8u>(v ^ 0x20);
    if ((flags & zefRegExpIgnoreCase) && ascii::isLetter(other)) addByte(b, other);
}

// Without a population-count instruction in the baseline set: the
// bit-parallel sum.
inline Zef32s countBits(const ByteBits& b) {
    Zef32s n = 0;
    for (Zef32u x : b.w) {
        x = x - ((x >> 1) & 0x55555555u);
        x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
        n += static_cast<Zef32s>((((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
    }
    return n;
}

// The bytes of the class escapes with few of them (\d, \s); false for the
// others, which hold too many bytes to be worth a search.
bool escapeBits(Zef32s letter, ByteBits* out) {
    if (letter == 'd') {
        for (Zef32u v = '0'; v <= '9'; ++v) addByte(out, v);
        return true;
    }
    if (letter == 's') {
        for (const Zef32u v : {9u, 10u, 12u, 13u, 32u}) addByte(out, v);
        return true;
    }
    return false;
}

// The first bytes of the characters the single-character item at `i` can
// match under `flags`, into `out`; false when they are not worked out (the
// item may match many bytes, or asking it would cost a test per byte value
// where that is not `thorough`). Cheap for the common items: a short
// subject's search pays for this walk.
bool itemBits(MatchContext* c, Zef32s i, Zef32s flags, bool thorough, ByteBits* out) {
    const ZefRegExpToken& t = c->tokens[i];
    clearBits(out);
    if (t.kind == zefTokChar) {
        addLiteral(out, static_cast<Zef8u>(t.arg1), flags);
        return true;
    }
    if (t.kind == zefTokClassEscape) return escapeBits(t.arg1, out);
    if (t.kind == zefTokClass && t.arg1 == 0 && t.arg2 >= 1 && t.arg2 <= kStartList && i + t.arg2 < c->tokenCount) {
        // A plain class of bytes, escapes and small ASCII ranges: its
        // members' bytes. A range under ignore-case is left to the thorough
        // test, since a folded code point (the Kelvin sign's k) matches it.
        bool plain = true;
        for (Zef32s k = 1; k <= t.arg2 && plain; ++k) {
            const ZefRegExpToken& m = c->tokens[i + k];
            if (m.kind == zefTokChar && m.arg3 == 0) {
                addLiteral(out, static_cast<Zef8u>(m.arg1), flags);
            } else if (m.kind == zefTokClassEscape && m.arg3 == 0) {
                plain = escapeBits(m.arg1, out);
            } else if (m.kind == zefTokRange && m.arg3 == 0 && m.arg1 >= 0 && m.arg2 < 0x80 &&
                       m.arg2 - m.arg1 < kStartList && !(flags & zefRegExpIgnoreCase)) {
                for (Zef32s v = m.arg1; v <= m.arg2; ++v) addByte(out, static_cast<Zef32u>(v));
            } else {
                plain = false;
            }
        }
        if (plain) return true;
        clearBits(out);
    }
    if (!thorough || t.kind == zefTokAnyByte) return false;
    Zef8u set[256];
    for (Zef8u& v : set) v = 0;
    itemByteSet(c, i, flags, set);
    for (Zef32u v = 0; v < 256; ++v)
        if (set[v]) addByte(out, v);
    return true;
}

bool requiredOfAlternatives(MatchContext* c, Zef32s from, Zef32s to, Zef32s id, Zef32s flags, bool thorough,
                            int depth, ByteBits* out);

// The smallest sets a walk has met, smallest first.
struct KeptSets {
    Zef32s sets;
    Zef32s count[kRequiredSets];
    ByteBits bits[kRequiredSets];
};

void keepSet(KeptSets* k, const ByteBits& b) {
    const Zef32s n = countBits(b);
    if (n < 1 || n > kStartList) return;
    Zef32s at = 0;
    while (at < k->sets && k->count[at] <= n) {
        bool same = k->count[at] == n;
        for (int w = 0; w < 8 && same; ++w) same = k->bits[at].w[w] == b.w[w];
        if (same) return;
        ++at;
    }
    if (at == kRequiredSets) return;
    if (k->sets < kRequiredSets) ++k->sets;
    for (Zef32s j = k->sets - 1; j > at; --j) {
        k->count[j] = k->count[j - 1];
        k->bits[j] = k->bits[j - 1];
    }
    k->count[at] = n;
    k->bits[at] = b;
}

// The smallest sets of bytes of which every match of the sequence
// [from, to) consumes one each, into `out`; false when none is known.
bool requiredOfSequence(MatchContext* c, Zef32s from, Zef32s to, Zef32s flags, bool thorough, int depth,
                        KeptSets* out) {
    const ZefRegExpToken* t = c->tokens;
    out->sets = 0;
    Zef32s i = from;
    while (i < to) {
        const ZefRegExpToken& k = t[i];
        if (characterItemKind(k.kind)) {
            const Zef32s next = itemEnd(c, i);
            if (next > to) break;
            const bool repeated = next < to && isRepeat(t[next].kind);
            ByteBits b;
            if (!(repeated && t[next].arg1 == 0) && itemBits(c, i, flags, thorough, &b)) keepSet(out, b);
            i = repeated ? next + 1 : next;
            continue;
        }
        switch (k.kind) {
            case zefTokString: {
                // Never repeated; its first byte is the one asked for.
                if (k.arg2 >= 1) {
                    ByteBits b;
                    clearBits(&b);
                    addLiteral(&b, stringBytes(c->object, k)[0], flags);
                    keepSet(out, b);
                }
                ++i;
                continue;
            }
            case zefTokSetFlags:
                flags = k.arg1;
                ++i;
                continue;
            case zefTokAnchor:
            case zefTokBackref:
            case zefTokRepeat:
            case zefTokLazyRepeat:
                ++i;  // consumes nothing known (a quantifier after it is passed over too)
                continue;
            case zefTokLookahead:
            case zefTokNegLookahead:
            case zefTokLookbehind:
            case zefTokNegLookbehind:
            case zefTokConditional:
            case zefTokCapture:
            case zefTokGroup:
            case zefTokFlagGroup:
            case zefTokAtomic: {
                const Zef32s e = i + k.arg2 + 1;
                if (k.arg2 < 0 || e >= to || t[e].kind != zefTokGroupEnd) return out->sets > 0;
                const bool repeated = e + 1 < to && isRepeat(t[e + 1].kind);
                const Zef32s min = repeated ? t[e + 1].arg1 : 1;
                if (min >= 1 && depth < kRequiredDepth && !isLookaround(k.kind) && k.kind != zefTokConditional) {
                    ByteBits b;
                    const Zef32s bodyFlags = k.kind == zefTokFlagGroup ? k.arg3 : flags;
                    if (requiredOfAlternatives(c, i + 1, e, k.arg1, bodyFlags, thorough, depth + 1, &b)) keepSet(out, b);
                }
                flags = t[e].arg2;
                i = repeated ? e + 2 : e + 1;
                continue;
            }
            case zefTokAlternative:
                out->sets = 0;  // not met in a sequence of this level: know nothing
                return false;
            default:
                return out->sets > 0;  // an end of this level, or a kind not known here
        }
    }
    return out->sets > 0;
}

// The union of the smallest sets of the alternatives of group `id` in
// [from, to); false when one of them has none or the union grows too large.
bool requiredOfAlternatives(MatchContext* c, Zef32s from, Zef32s to, Zef32s id, Zef32s flags, bool thorough,
                            int depth, ByteBits* out) {
    clearBits(out);
    Zef32s start = from;
    for (;;) {
        const Zef32s bar = nextBar(c, start, to, id);
        KeptSets k;
        if (!requiredOfSequence(c, start, bar < 0 ? to : bar, flags, thorough, depth, &k)) return false;
        for (int w = 0; w < 8; ++w) out->w[w] |= k.bits[0].w[w];
        if (bar < 0) break;
        flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    return countBits(*out) <= kStartList;
}

}  // namespace

RequiredBytes requiredBytes(MatchContext* c, Zef32s from, Zef32s to, Zef32s flags, bool thorough) {
    RequiredBytes r;
    r.sets = 0;
    KeptSets k;
    if (!requiredOfSequence(c, from, to, flags, thorough, 0, &k)) return r;
    for (Zef32s j = 0; j < k.sets; ++j) {
        r.count[j] = 0;
        for (Zef32u w = 0; w < 8; ++w)
            for (Zef32u x = k.bits[j].w[w]; x != 0; x &= x - 1)
                r.list[j][r.count[j]++] = static_cast<Zef8u>(32 * w + static_cast<Zef32u>(__builtin_ctz(x)));
    }
    r.sets = k.sets;
    return r;
}

// ---- The leading run -----------------------------------------------------------------------

// Only without top-level alternatives, and only for a repetition without
// maximum, so that an attempt from inside the run meets the same run end.
LeadingRun leadingRunWithoutBars(const MatchContext* c) {
    const LeadingRun none{-1, 0};
    const Zef32s n = c->tokenCount;
    const ZefRegExpToken& t0 = c->tokens[0];
    if (t0.kind == zefTokCapture || t0.kind == zefTokGroup) {
        // A group around the repetition alone, as in (\w+)ing: entering it
        // consumes nothing and its end goes straight on, at the same depth
        // from any start. Only its capture depends on where the attempt
        // began, so nothing after the group may look at captures.
        const Zef32s e = t0.arg2 + 1;
        if (t0.arg2 < 2 || e >= n || c->tokens[e].kind != zefTokGroupEnd || !characterItemKind(c->tokens[1].kind) ||
            c->tokens[1].kind == zefTokGrapheme)
            return none;
        const Zef32s q = itemEnd(c, 1);
        if (q + 1 != e || !isRepeat(c->tokens[q].kind) || c->tokens[q].arg2 != zefRepeatInfinite) return none;
        if (e + 1 < n && isRepeat(c->tokens[e + 1].kind)) return none;
        for (Zef32s k = e + 1; k < n; ++k)
            if (c->tokens[k].kind == zefTokBackref || c->tokens[k].kind == zefTokConditional) return none;
        return {1, 0};
    }
    if (!characterItemKind(t0.kind)) return none;
    // A grapheme takes the marks after an ASCII base: it could reach past the run.
    if (c->tokens[0].kind == zefTokGrapheme) return none;
    const Zef32s after = itemEnd(c, 0);
    if (after >= n) return none;
    if (isRepeat(c->tokens[after].kind)) {
        if (c->tokens[after].arg2 != zefRepeatInfinite) return none;
        return {0, 0};
    }
    if (!characterItemKind(c->tokens[after].kind)) return none;
    const Zef32s q = itemEnd(c, after);
    if (q >= n || !isRepeat(c->tokens[q].kind) || c->tokens[q].arg2 != zefRepeatInfinite) return none;
    return {after, 1};
}

void analyseStarts(MatchContext* c, ScanStarts* out) {
    out->run = leadingRun(c);
    StartFilter& f = out->filter;
    f.kind = kStartAny;
    f.before = kBeforeAny;
    for (Zef32s b = 0; b < 256; ++b) f.set[b] = 0;
    bool edge = false;
    const Zef32s flags = c->headerFlags;
    if (firstOfAlternatives(c, 0, c->tokenCount, 0, flags, 0, f.set, &edge) != kFirstConsumes) return;
    Zef32s count = 0, words = 0;
    Zef32s last = 0;
    for (Zef32s b = 0; b < 256; ++b) {
        if (!f.set[b]) continue;
        ++count;
        last = b;
        if (ascii::isWordByte(static_cast<Zef8u>(b))) ++words;
    }
    if (count == 256) return;
    if (edge && words == count) f.before = kBeforeNonWord;
    else if (edge && words == 0) f.before = kBeforeWord;
    const ZefRegExpToken& t0 = c->tokens[0];
    if (t0.kind == zefTokString && t0.arg2 >= 2 && nextBar(c, 0, c->tokenCount, 0) < 0) {
        f.kind = kStartLiteral;
        f.literal = stringBytes(c->object, t0);
        f.literalLength = t0.arg2;
        f.fold = (flags & zefRegExpIgnoreCase) != 0;
    } else if (count == 1) {
        f.kind = kStartByte;
        f.byte = static_cast<Zef8u>(last);
    } else if (count > kStartList && f.before == kBeforeNonWord) {
        f.kind = kStartWord;
    } else {
        f.kind = kStartSet;
        f.listLength = 0;
        if (count <= kStartList)
            for (Zef32s b = 0; b < 256; ++b)
                if (f.set[b]) f.list[f.listLength++] = static_cast<Zef8u>(b);
    }
}

}  // namespace zef::regexp
