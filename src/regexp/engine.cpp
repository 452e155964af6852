// src/regexp/engine.cpp: the position matcher and the attempt at one start (engine.h).
//
// Every routine returns 0 when the rest of the pattern matched and 1 when it
// did not. The budget counts nesting: each call of matchAt takes one unit for
// its duration, so a path that nests deeper than the match limit fails at that
// point and the matcher backtracks; the C stack is bounded the same way by the
// thread's real stack limits, so no pattern, subject or limit can overflow it.
//
// Captures of groups inside atomic groups and lookarounds are restored when
// the matcher backtracks past the construct, so a capture only ever reports a
// group that took part in the match.
//
// Tested by tests/regexp/engine_test.cpp, tests/regexp/groups_test.cpp,
// tests/regexp/stack_test.cpp and the differential test against PCRE2.
#include "regexp/engine.h"

#include <cstring>

#include "regexp/literal.h"
#include "regexp/start_analysis.h"
#include "strings/ascii.h"
#include "strings/kernels/pattern_kernels.h"
#include "strings/kernels/word_run.h"
#include "strings/utf8_decode.h"
#include "unicode/ucd.h"
#include "zef_impl.h"

namespace zef::regexp {

namespace {

// ---- Group records ---------------------------------------------------------------

// The engine's view of a groupArea record (the object keeps eight plain words).
struct GroupRecord {
    Zef32s minLeft;       // iterations still required before the group may be left
    Zef32s maxLeft;       // iterations still allowed
    Zef32s openIndex;     // token index of the opening token
    Zef32s subjectLeft;   // bytes remaining when the current iteration began
    Zef32s captureIndex;  // capture number (capturing groups)
    Zef32s inBody;        // 1 while an iteration of the body is being matched
    Zef32s retracted;     // set when a counted iteration was given up on the way back
    Zef32s lastLength;    // bytes of the last completed iteration
};
static_assert(sizeof(GroupRecord) == sizeof(ZefRegExpGroupRecord), "a view of one group record");

inline GroupRecord* groupRecord(MatchContext* c, Zef32s id) {
    return reinterpret_cast<GroupRecord*>(&c->groups[id]);
}

// ---- Characters ------------------------------------------------------------------

using ascii::isWordByte;

// ASCII folding: only the subject byte `a` is tested for being a letter.
inline bool bytesEqual(Zef8u a, Zef8u b, bool fold) {
    return a == b || (fold && ascii::isLetter(a) && (a ^ b) == 0x20);
}

// The predicate of a class escape letter on one byte.
bool escapeHolds(Zef32s letter, Zef8u b, Zef32s flags) {
    switch (letter) {
        case 'd': return b >= '0' && b <= '9';
        case 'D': return !(b >= '0' && b <= '9');
        case 's': return b == 9 || b == 10 || b == 12 || b == 13 || b == 32;
        case 'S': return !(b == 9 || b == 10 || b == 12 || b == 13 || b == 32);
        case 'w': return isWordByte(b);
        case 'W': return !isWordByte(b);
        case '.': return b != 10 || (flags & zefRegExpDotAll) != 0;
        default: return false;
    }
}

// Decodes the UTF-8 sequence at `p` (`left` >= 1). With `shortest`, an
// overlong form is invalid. Returns the sequence length, or 0 when the
// sequence is invalid or cut off by the end (the caller then takes the lead
// byte alone).
inline Zef32s decodeSequence(const Zef8u* p, Zef32s left, bool shortest, Zef32s* cp) {
    using utf8::Cut;
    using utf8::Form;
    Zef32u value;
    const int n = shortest ? utf8::decode<Form::Shortest, Cut::Invalid>(p, left, &value)
                           : utf8::decode<Form::AnyLength, Cut::Invalid>(p, left, &value);
    if (n <= 0) return 0;
    *cp = static_cast<Zef32s>(value);
    return n;
}

// A subject character as every property test reads it: shortest-form UTF-8,
// an invalid byte standing for its own value 0..255.
inline Zef32s decodeChar(const Zef8u* p, Zef32s left, Zef32s* cp) {
    const Zef32s n = decodeSequence(p, left, true, cp);
    if (n > 0) return n;
    *cp = p[0];
    return 1;
}

// The value a wide character compares with: overlong forms give their value, an
// invalid sequence stands for its lead byte.
inline Zef32s decodeWide(const Zef8u* p, Zef32s left, Zef32s* cp) {
    const Zef32s n = decodeSequence(p, left, false, cp);
    if (n > 0) return n;
    *cp = p[0];
    return 1;
}

inline Zef32s foldCodePoint(Zef32s cp) { return zef::ucd::lowercaseOf(cp); }

bool propertyHolds(const ZefRegExpToken& t, Zef32s cp) {
    switch (t.kind) {
        case zefTokCategory: return zef::ucd::categoryTest(t.arg1, t.arg2, cp);
        case zefTokCodeRange: {
            const bool in = t.arg1 <= cp && cp <= t.arg2;
            return t.arg3 == -1 ? !in : in;
        }
        case zefTokScript: {
            const bool in = t.arg3 >= 1 && zef::ucd::scriptContains(t.arg4, t.arg3, cp);
            return t.arg2 == -1 ? !in : in;
        }
        default: return false;
    }
}

// Length of the grapheme at `p`: a listed base character that is not a mark,
// then every following mark. 0 when there is none.
Zef32s graphemeLength(const Zef8u* p, Zef32s left) {
    Zef32s cp;
    Zef32s n = decodeSequence(p, left, true, &cp);
    if (n == 0) return 0;  // an invalid byte stands for a negative value: never a base
    if (!zef::ucd::isListed(cp) || (zef::ucd::categoryOf(cp) & ~zef::ucd::kCatMinorMask) == zef::ucd::kCatM) return 0;
    while (n < left) {
        Zef32s mark;
        const Zef32s m = decodeSequence(p + n, left - n, true, &mark);
        if (m == 0 || (zef::ucd::categoryOf(mark) & ~zef::ucd::kCatMinorMask) != zef::ucd::kCatM) break;
        n += m;
    }
    return n;
}

}  // namespace

Zef32s utf8Length(const Zef8u* p, Zef32s left) {
    Zef32s cp;
    const Zef32s n = decodeSequence(p, left, true, &cp);
    return n > 0 ? n : 1;
}

namespace {

// One class member against the subject character at `p` (first byte `b`,
// UTF-8 length `len`). Applies the member's own negation.
bool memberHolds(const ZefRegExpToken& t, const Zef8u* p, Zef32s left, Zef32s len, Zef32s flags) {
    const bool fold = (flags & zefRegExpIgnoreCase) != 0;
    const Zef8u b = p[0];
    switch (t.kind) {
        case zefTokChar: {
            const bool in = bytesEqual(b, static_cast<Zef8u>(t.arg1), fold);
            return t.arg3 == -1 ? !in : in;
        }
        case zefTokClassEscape: {
            const bool in = escapeHolds(t.arg1, b, flags);
            return t.arg3 == -1 ? !in : in;
        }
        case zefTokRange: {
            bool in;
            if (t.arg1 < 256 && t.arg2 < 256 && len == 1) {
                in = t.arg1 <= b && b <= t.arg2;
                if (!in && fold && ascii::isLetter(b)) {
                    const Zef32s other = b ^ 0x20;
                    in = t.arg1 <= other && other <= t.arg2;
                }
            } else {
                Zef32s cp;
                decodeChar(p, left, &cp);
                if (fold) {
                    const Zef32s f = foldCodePoint(cp);
                    in = foldCodePoint(t.arg1) <= f && f <= foldCodePoint(t.arg2);
                } else {
                    in = t.arg1 <= cp && cp <= t.arg2;
                }
            }
            return t.arg3 == -1 ? !in : in;
        }
        case zefTokWideChar: {
            Zef32s cp;
            decodeWide(p, left, &cp);
            return fold ? foldCodePoint(cp) == foldCodePoint(t.arg1) : cp == t.arg1;
        }
        case zefTokCategory:
        case zefTokCodeRange:
        case zefTokScript: {
            Zef32s cp;
            decodeChar(p, left, &cp);
            return propertyHolds(t, cp);
        }
        default: return false;
    }
}

// The kinds that stand for one character (or byte) and may be repeated alone.
inline bool isCharacterItem(Zef32u kind) {
    switch (kind) {
        case zefTokChar:
        case zefTokAnyByte:
        case zefTokClassEscape:
        case zefTokWideChar:
        case zefTokCategory:
        case zefTokCodeRange:
        case zefTokScript:
        case zefTokGrapheme:
        case zefTokClass: return true;
        default: return false;
    }
}

// Bytes the single-character item at token `i` consumes at `p` (left >= 1), or
// -1 when it does not match there. Strings and back references are not items
// of this kind.
Zef32s itemLength(const MatchContext* c, Zef32s i, const Zef8u* p, Zef32s left) {
    const ZefRegExpToken& t = c->tokens[i];
    switch (t.kind) {
        case zefTokChar:
            return bytesEqual(p[0], static_cast<Zef8u>(t.arg1), (c->flags & zefRegExpIgnoreCase) != 0) ? 1 : -1;
        case zefTokAnyByte: return 1;
        case zefTokClassEscape: {
            const Zef32s len = p[0] < 0x80 ? 1 : utf8Length(p, left);
            return escapeHolds(t.arg1, p[0], c->flags) ? len : -1;
        }
        case zefTokWideChar: {
            Zef32s cp;
            const Zef32s len = decodeWide(p, left, &cp);
            const bool same = (c->flags & zefRegExpIgnoreCase) ? foldCodePoint(cp) == foldCodePoint(t.arg1)
                                                                 : cp == t.arg1;
            return same ? len : -1;
        }
        case zefTokCategory:
        case zefTokCodeRange:
        case zefTokScript: {
            Zef32s cp;
            const Zef32s len = decodeChar(p, left, &cp);
            return propertyHolds(t, cp) ? len : -1;
        }
        case zefTokGrapheme: {
            const Zef32s len = graphemeLength(p, left);
            return len > 0 ? len : -1;
        }
        case zefTokClass: {
            const Zef32s len = p[0] < 0x80 ? 1 : utf8Length(p, left);
            bool any = false;
            for (Zef32s k = 1; k <= t.arg2 && !any; ++k) any = memberHolds(c->tokens[i + k], p, left, len, c->flags);
            return (t.arg1 == -1 ? !any : any) ? len : -1;
        }
        default: return -1;
    }
}

// Token index after the item at `i` (after a class's members).
inline Zef32s afterItem(const MatchContext* c, Zef32s i) {
    const ZefRegExpToken& t = c->tokens[i];
    return t.kind == zefTokClass ? i + 1 + (t.arg2 > 0 ? t.arg2 : 0) : i + 1;
}

// Whether the item of kind `kind` always consumes exactly one byte.
inline bool isOneByteItem(const MatchContext* c, Zef32s i) {
    const Zef32u kind = c->tokens[i].kind;
    return kind == zefTokChar || kind == zefTokAnyByte;
}

// Start of the item that ends at `q` in a run of items of token `i` that began
// at `runStart`: the longest candidate whose own length reaches exactly `q`.
const Zef8u* previousItem(const MatchContext* c, Zef32s i, const Zef8u* runStart, const Zef8u* q,
                          const Zef8u* end) {
    if (isOneByteItem(c, i)) return q - 1;
    const Zef32u kind = c->tokens[i].kind;
    if (kind == zefTokGrapheme) {
        // Marks make graphemes hard to find backwards: walk the run forwards.
        const Zef8u* s = runStart;
        for (;;) {
            const Zef8u* n = s + graphemeLength(s, static_cast<Zef32s>(end - s));
            if (n >= q) return s;
            s = n;
        }
    }
    const Zef8u* best = q - 1;
    for (Zef32s back = 2; back <= 6 && q - back >= runStart; ++back) {
        const Zef8u* s = q - back;
        const Zef32s left = static_cast<Zef32s>(end - s);
        Zef32s cp;
        const Zef32s len = kind == zefTokWideChar ? decodeWide(s, left, &cp) : utf8Length(s, left);
        if (len == back) best = s;
    }
    return best;
}

int matchAt(const Zef8u* p, Zef32s left, MatchContext* c);

inline Zef32s captureOffset(const MatchContext* c, const Zef8u* p) {
    return static_cast<Zef32s>(p - c->subjectStart);
}

inline const Zef8u* matchStart(const MatchContext* c) { return c->subjectStart + c->captures[0].offset; }

// Continue with the token `next` at `p`.
inline int goOn(Zef32s next, const Zef8u* p, Zef32s left, MatchContext* c) {
    c->startToken = next;
    return matchAt(p, left, c);
}

// ---- Repetition of single items --------------------------------------------------------

// The lazy shortcut: when the continuation at `cont` begins with a literal
// character that must be taken (or a string), it can only match where the
// subject byte equals its first byte; -1 when no such byte is known. Skipping the other positions saves calls
// and never changes which match is found, so every repetition uses it.
Zef32s continuationByte(const MatchContext* c, Zef32s cont) {
    if (c->flags & zefRegExpIgnoreCase) return -1;
    if (cont < c->endToken && c->tokens[cont].kind == zefTokString && c->tokens[cont].arg2 >= 1)
        return stringBytes(c->object, c->tokens[cont])[0];
    if (cont >= c->endToken || c->tokens[cont].kind != zefTokChar) return -1;
    if (cont + 1 < c->tokenCount && isRepeat(c->tokens[cont + 1].kind) && c->tokens[cont + 1].arg1 == 0)
        return -1;
    return static_cast<Zef8u>(c->tokens[cont].arg1);
}

// Back reference n at `p`: the bytes it consumes, or -1.
Zef32s backrefLength(const MatchContext* c, Zef32s n, const Zef8u* p, Zef32s left) {
    if (n < 0 || n >= c->captureCount) return -1;
    const CaptureRecord cap = c->captures[n];
    if (cap.length < 0 || cap.length > left) return -1;
    const Zef8u* src = c->subjectStart + cap.offset;
    const bool fold = (c->flags & zefRegExpIgnoreCase) != 0;
    for (Zef32s k = 0; k < cap.length; ++k)
        if (!bytesEqual(p[k], src[k], fold)) return -1;
    return cap.length;
}

// Bytes the repeated item at token `i` consumes at `s`, or -1.
inline Zef32s nextItem(const MatchContext* c, Zef32s i, const Zef8u* s, const Zef8u* end) {
    const Zef32s left = static_cast<Zef32s>(end - s);
    if (c->tokens[i].kind == zefTokBackref) return backrefLength(c, c->tokens[i].arg1, s, left);
    return left > 0 ? itemLength(c, i, s, left) : -1;
}

// The ASCII bytes the item at `i` matches under the current flags, or null
// when the item has no such table (graphemes take the marks after an ASCII
// base; back references and \C are no characters) or the cache is full.
// An ASCII byte is a whole character, so asking the item is exact.
const AsciiItemSet* asciiSet(MatchContext* c, Zef32s i) {
    const Zef32u kind = c->tokens[i].kind;
    if (!c->tables || kind == zefTokGrapheme || kind == zefTokBackref || kind == zefTokAnyByte) return nullptr;
    const Zef32s flags = c->flags & (zefRegExpIgnoreCase | zefRegExpDotAll);
    for (Zef32s k = 0; k < c->asciiSetCount; ++k)
        if (c->asciiSets[k].token == i && c->asciiSets[k].flags == flags) return &c->asciiSets[k];
    if (c->asciiSetCount == kAsciiItemSets) return nullptr;
    if (kind == zefTokClass) {
        const Zef32s members = c->tokens[i].arg2;
        for (Zef32s k = 1; k <= members; ++k)
            if (c->tokens[i + k].kind == zefTokGrapheme) return nullptr;
    }
    AsciiItemSet& set = c->asciiSets[c->asciiSetCount++];
    set.token = i;
    set.flags = flags;
    Zef32s missing = 0;
    set.stop = -1;
    for (Zef32s b = 0; b < 128; ++b) {
        const Zef8u one = static_cast<Zef8u>(b);
        set.in[b] = itemLength(c, i, &one, 1) == 1 ? 1 : 0;
        if (!set.in[b]) {
            ++missing;
            set.stop = b;
        }
    }
    if (missing != 1) set.stop = -1;
    set.word = 1;
    for (Zef32s b = 0; b < 128; ++b)
        if ((set.in[b] != 0) != isWordByte(static_cast<Zef8u>(b))) set.word = 0;
    return &set;
}

// The end of the run of ASCII bytes from `s` that the item admits, at most
// `most` bytes. An item that admits every ASCII byte but one (a dot, [^"])
// is searched for that byte sixteen bytes at a time, and so is a run of \w.
inline const Zef8u* asciiRun(const AsciiItemSet* set, const Zef8u* s, const Zef8u* end, Zef32s most) {
    const Zef8u* stop = end - s > most ? s + most : end;
    if (set->stop >= 0) return s + sse2::stopOrHigh_8u(s, static_cast<size_t>(stop - s), static_cast<Zef8u>(set->stop));
    if (set->word) return s + sse2::wordRun(s, static_cast<size_t>(stop - s));
    const Zef8u* in = set->in;
    while (s < stop && *s < 0x80 && in[*s]) ++s;
    return s;
}

// The bytes the rest of the pattern from `cont` can begin with, or null when
// the cache is full (the caller then knows only the continuation byte).
const ContinuationSet* continuationSet(MatchContext* c, Zef32s cont) {
    if (!c->tables) return nullptr;
    for (Zef32s k = 0; k < c->continuationCount; ++k) {
        const ContinuationSet& n = c->continuations[k];
        if (n.token == cont && n.flags == c->flags && n.endToken == c->endToken) return &n;
    }
    if (c->continuationCount == kContinuationSets) return nullptr;
    ContinuationSet& n = c->continuations[c->continuationCount++];
    n.token = cont;
    n.flags = c->flags;
    n.endToken = c->endToken;
    n.byte = -1;
    for (Zef32s b = 0; b < 256; ++b) n.in[b] = 0;
    bool edge = false;
    n.known = firstBytes(c, cont, c->endToken, c->flags, n.in, &edge) == kFirstConsumes;
    if (n.known) {
        Zef32s count = 0;
        for (Zef32s b = 0; b < 256; ++b)
            if (n.in[b]) {
                ++count;
                n.byte = b;
            }
        if (count != 1) n.byte = -1;
    }
    return &n;
}

// The leading run's repetition began at `start` and its `count` items ran to
// `end`. Attempts from inside the run meet the same items only when each was
// one byte (the scan checks the rest when the attempt has failed).
inline void noteRun(MatchContext* c, const Zef8u* start, const Zef8u* end, Zef32s count) {
    c->runStart = start;
    c->runEnd = end - start == count ? end : nullptr;
}

// The last byte equal to `b` from `low` to `s` (inclusive), or null.
inline const Zef8u* lastByte(const Zef8u* low, const Zef8u* s, Zef8u b) {
    for (Zef32s k = 0; k < 16 && s >= low; ++k, --s)
        if (*s == b) return s;
    if (s < low) return nullptr;
    return static_cast<const Zef8u*>(memrchr(low, b, static_cast<size_t>(s - low) + 1));
}

// The one ASCII byte the item at `i` fails on, when its token alone tells
// (a dot without s, a negated class of one character that no folding
// doubles), or -1: what asciiSet would find, without asking the item about
// every byte, for the searches too short for the tables.
inline Zef32s tokenStopByte(const MatchContext* c, Zef32s i) {
    const ZefRegExpToken& t = c->tokens[i];
    if (t.kind == zefTokClassEscape) return t.arg1 == '.' && !(c->flags & zefRegExpDotAll) ? '\n' : -1;
    if (t.kind != zefTokClass || t.arg1 != -1 || t.arg2 != 1) return -1;
    const ZefRegExpToken& m = c->tokens[i + 1];
    if (m.kind != zefTokChar || m.arg3 == -1 || m.arg1 < 0 || m.arg1 >= 0x80) return -1;
    if ((c->flags & zefRegExpIgnoreCase) && ascii::isLetter(static_cast<Zef8u>(m.arg1))) return -1;
    return m.arg1;
}

// A greedy run: where it ended and how many items it took.
struct Run {
    const Zef8u* stop;
    Zef32s count;
};

// The greedy run of the item at `i` from `p`: items one after another while
// they match, at most `x` (`in` the item's ASCII table, or null).
inline Run greedyRun(MatchContext* c, Zef32s i, Zef32s x, const Zef8u* p, const Zef8u* end,
                     const AsciiItemSet* in) {
    Zef32s count = 0;
    const Zef8u* s = p;
    while (count < x) {
        if (in) {
            const Zef8u* t = asciiRun(in, s, end, x - count);
            count += static_cast<Zef32s>(t - s);
            s = t;
            if (count >= x || s == end || *s < 0x80) break;  // the item fails on an ASCII byte
        }
        const Zef32s k = nextItem(c, i, s, end);
        if (k < 0) break;
        s += k;
        ++count;
    }
    return {s, count};
}

// The run of bytes from `p` to at most `last` that `holds` admits.
template <typename Holds>
inline Run byteRun(const Zef8u* p, const Zef8u* last, Holds holds) {
    const Zef8u* s = p;
    while (s < last && holds(*s)) ++s;
    return {s, static_cast<Zef32s>(s - p)};
}

// greedyRun for an item whose token tells a faster way than asking it
// about each byte: \C takes what is left, a byte compared as it stands is
// counted by a byte loop, and on a subject too short for the tables (`in`
// null) \w, \d and \s, which fail on every byte above 127, run by their
// bytes, and an item whose token tells the one ASCII byte it fails on runs
// to that byte sixteen bytes at a time, as its table would.
__attribute__((noinline)) Run tokenRun(MatchContext* c, Zef32s i, Zef32s x, const Zef8u* p, const Zef8u* end,
                                       const AsciiItemSet* in) {
    const ZefRegExpToken& t = c->tokens[i];
    const Zef8u* const last = end - p > x ? p + x : end;
    if (t.kind == zefTokAnyByte) return {last, static_cast<Zef32s>(last - p)};
    if (t.kind == zefTokChar && !(c->flags & zefRegExpIgnoreCase)) {
        // One byte, compared as it stands (a byte above 127 too).
        const Zef8u b = static_cast<Zef8u>(t.arg1);
        return byteRun(p, last, [b](Zef8u v) { return v == b; });
    }
    if (in != nullptr) return greedyRun(c, i, x, p, end, in);
    if (t.kind == zefTokClassEscape) {
        switch (t.arg1) {
            case 'w': {
                const Zef8u* s = p + sse2::wordRun(p, static_cast<size_t>(last - p));
                return {s, static_cast<Zef32s>(s - p)};
            }
            case 'd': return byteRun(p, last, [](Zef8u v) { return ascii::isDigit(v); });
            case 's': return byteRun(p, last, [](Zef8u v) { return escapeHolds('s', v, 0); });
            default: break;
        }
    }
    const Zef32s stopByte = tokenStopByte(c, i);
    if (stopByte < 0) return greedyRun(c, i, x, p, end, nullptr);
    AsciiItemSet set{};
    set.token = i;
    set.stop = stopByte;
    return greedyRun(c, i, x, p, end, &set);
}

__attribute__((noinline)) int repeatItem(Zef32s i, Zef32s q, const Zef8u* p, Zef32s left, MatchContext* c) {
    const ZefRegExpToken& rep = c->tokens[q];
    const Zef32s m = rep.arg1;
    const Zef32s x = rep.arg2;
    const Zef32s cont = q + 1;
    const Zef32u kind = c->tokens[i].kind;
    const Zef8u* const end = p + left;
    // The continuation is tried only where it can start (a byte it must
    // begin with, or a set of them); this never changes the match.
    const ContinuationSet* next = continuationSet(c, cont);
    const Zef32s hint = next ? next->byte : continuationByte(c, cont);
    const Zef8u* const nextIn = next && next->known && next->byte < 0 ? next->in : nullptr;
    auto mayGoOn = [&](const Zef8u* at) {
        return (hint < 0 || (at < end && *at == hint)) && (nextIn == nullptr || (at < end && nextIn[*at]));
    };
    Zef32s backrefLen = 0;
    if (kind == zefTokBackref) {
        const Zef32s n = c->tokens[i].arg1;
        backrefLen = n >= 0 && n < c->captureCount ? c->captures[n].length : -1;
        if (backrefLen == 0) return goOn(cont, p, left, c);  // an empty capture matches once, whatever the count
    }
    Zef32s count = 0;
    const Zef8u* s = p;
    // Runs of ASCII text are matched by the item's table, a byte per item.
    // A short subject has no tables: asked here, where every run of a
    // short search passes, and not in a call.
    const AsciiItemSet* in = c->tables ? asciiSet(c, i) : nullptr;

    if (rep.kind == zefTokRepeat) {
        // An item whose token tells a faster run than its bytes one by one
        // takes it; a search whose pattern has none (the plan's walk says)
        // is spared the questions, and so is an item with a table, which
        // only a plain byte runs faster without.
        const bool byToken = c->tokenRuns && (in == nullptr || kind == zefTokChar);
        const Run run = byToken ? tokenRun(c, i, x, p, end, in) : greedyRun(c, i, x, p, end, in);
        count = run.count;
        s = run.stop;
        if (i == c->runToken) noteRun(c, p, s, count);
        if (count < m) return 1;
        // When every item took one byte, the item before any point of the
        // run is the byte before it: previousItem finds no longer character
        // ending there, since each of those bytes was a character alone.
        if (s - p == count && kind != zefTokBackref) {
            // Items are bytes: step back a byte at a time, straight to the
            // next place the continuation can start when a byte must follow.
            const Zef8u* const low = s - (count - m);
            for (;;) {
                if (hint >= 0) {
                    if (s == end) {  // no byte there to equal the hint
                        if (s == low) return 1;
                        --s;
                    }
                    s = lastByte(low, s, static_cast<Zef8u>(hint));
                    if (s == nullptr) return 1;
                } else if (nextIn) {
                    if (s == end) {
                        if (s == low) return 1;
                        --s;
                    }
                    while (s > low && !nextIn[*s]) --s;
                    if (!nextIn[*s]) return 1;
                }
                if (goOn(cont, s, static_cast<Zef32s>(end - s), c) == 0) return 0;
                if (s == low) return 1;
                --s;
            }
        }
        for (;;) {
            if (mayGoOn(s) && goOn(cont, s, static_cast<Zef32s>(end - s), c) == 0) return 0;
            if (count == m) return 1;
            s = kind == zefTokBackref ? s - backrefLen : previousItem(c, i, p, s, end);
            --count;
        }
    }

    // Lazy: the continuation first, then one more item.
    auto oneMore = [&]() {
        if (in && s < end && *s < 0x80) return in->in[*s] ? 1 : -1;
        return nextItem(c, i, s, end);
    };
    // The item failed at s: the run ends there.
    auto runOut = [&]() {
        if (i == c->runToken) noteRun(c, p, s, count);
        return 1;
    };
    while (count < m) {
        const Zef32s k = oneMore();
        if (k < 0) return runOut();
        s += k;
        ++count;
    }
    for (;;) {
        if (mayGoOn(s) && goOn(cont, s, static_cast<Zef32s>(end - s), c) == 0) return 0;
        if (count >= x) return 1;
        const Zef32s k = oneMore();
        if (k < 0) return runOut();
        s += k;
        ++count;
    }
}

// ---- Capture snapshots -----------------------------------------------------------------
// Atomic groups and lookarounds keep the captures their bodies set only while
// the path through them stands; the snapshot holds what to restore.

struct CaptureRange {
    Zef32s first;  // first capture number inside the body
    Zef32s count;  // how many
};

// The capture numbers of the capturing groups between tokens `from` and `to`
// (exclusive); they are consecutive because groups are numbered in order.
CaptureRange capturesWithin(const MatchContext* c, Zef32s from, Zef32s to) {
    CaptureRange r = {0, 0};
    Zef32s last = -1;
    for (Zef32s k = from; k < to; ++k) {
        const ZefRegExpToken& t = c->tokens[k];
        if (t.kind != zefTokCapture || t.arg3 <= 0 || t.arg3 >= c->captureCount) continue;
        if (r.count == 0 || t.arg3 < r.first) r.first = t.arg3;
        if (t.arg3 > last) last = t.arg3;
        r.count = last - r.first + 1;
    }
    return r;
}

inline void saveCaptures(const MatchContext* c, CaptureRange r, CaptureRecord* to) {
    for (Zef32s k = 0; k < r.count; ++k) to[k] = c->captures[r.first + k];
}

inline void restoreCaptures(MatchContext* c, CaptureRange r, const CaptureRecord* from) {
    for (Zef32s k = 0; k < r.count; ++k) c->captures[r.first + k] = from[k];
}

// Snapshot storage on the stack, sized by the body's capture count (up to
// 8000 bytes, so the stack bound is asked for that much first).
inline size_t snapshotBytes(CaptureRange r) {
    return sizeof(CaptureRecord) * static_cast<size_t>(r.count > 0 ? r.count : 1);
}
#define ZEF_CAPTURE_SNAPSHOT(name, range) \
    CaptureRecord* name = static_cast<CaptureRecord*>(__builtin_alloca(snapshotBytes(range)))

// ---- Alternatives --------------------------------------------------------------------------

}  // namespace

Zef32s nextBar(const MatchContext* c, Zef32s from, Zef32s end, Zef32s id) {
    for (Zef32s k = from; k < end; ++k)
        if (c->tokens[k].kind == zefTokAlternative && c->tokens[k].arg1 == id) return k;
    return -1;
}

namespace {

// Runs the body of the lookaround or atomic group opened at `o` (end token `e`)
// as a window of its own at `p`, alternatives in order; the first that matches
// wins. Returns the number of bytes the body consumed, or -1 when no
// alternative matched. endToken, flags and record 0's length are restored.
Zef32s runWindow(Zef32s o, Zef32s e, const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s id = c->tokens[o].arg1;
    const Zef32s savedEnd = c->endToken;
    const Zef32s savedFlags = c->flags;
    const Zef32s savedLength = c->captures[0].length;
    c->endToken = e;
    Zef32s start = o + 1;
    Zef32s consumed = -1;
    for (;;) {
        if (goOn(start, p, left, c) == 0) {
            consumed = c->captures[0].length - static_cast<Zef32s>(p - matchStart(c));
            break;
        }
        const Zef32s bar = nextBar(c, start, e, id);
        if (bar < 0) break;
        c->flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    c->endToken = savedEnd;
    c->flags = savedFlags;
    c->captures[0].length = savedLength;
    return consumed;
}

// Where the body of a lookbehind of `n` characters starts before `p`: the n-th
// character counted forward from the subject start, or n bytes back when the
// text before holds fewer characters.
const Zef8u* lookbehindStart(const MatchContext* c, const Zef8u* p, Zef32s n) {
    // ASCII bytes are always whole characters, so n ASCII bytes before p are
    // exactly the last n characters.
    bool ascii = true;
    for (Zef32s k = 1; k <= n && ascii; ++k) ascii = p[-k] < 0x80;
    if (ascii) return p - n;
    Zef32s chars = 0;
    for (const Zef8u* s = c->subjectStart; s < p; s += utf8Length(s, static_cast<Zef32s>(p - s))) ++chars;
    if (chars < n) return p - n;
    const Zef8u* s = c->subjectStart;
    for (Zef32s k = 0; k < chars - n; ++k) s += utf8Length(s, static_cast<Zef32s>(p - s));
    return s;
}

// Whether the lookaround opened at `o` holds at `p`. Captures the body set stay
// for a positive assertion that held; everything else is restored.
bool assertionHolds(Zef32s o, const Zef8u* p, Zef32s left, MatchContext* c, CaptureRange r,
                    const CaptureRecord* snapshot) {
    const ZefRegExpToken& t = c->tokens[o];
    const Zef32s e = o + t.arg2 + 1;
    const bool behind = t.kind == zefTokLookbehind || t.kind == zefTokNegLookbehind;
    const bool negative = t.kind == zefTokNegLookbehind || t.kind == zefTokNegLookahead;
    bool matched;
    if (behind) {
        const Zef32s n = t.arg3;
        if (n < 0 || p - c->subjectStart < n) {
            matched = false;
        } else {
            const Zef8u* s = lookbehindStart(c, p, n);
            matched = runWindow(o, e, s, left + static_cast<Zef32s>(p - s), c) >= 0;
        }
    } else {
        matched = runWindow(o, e, p, left, c) >= 0;
    }
    if (negative || !matched) restoreCaptures(c, r, snapshot);
    return negative ? !matched : matched;
}

__attribute__((noinline)) int lookaround(Zef32s o, const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s e = o + c->tokens[o].arg2 + 1;
    const CaptureRange r = capturesWithin(c, o + 1, e);
    if (stackExhausted(&c->stack, snapshotBytes(r))) return 1;
    ZEF_CAPTURE_SNAPSHOT(snapshot, r);
    saveCaptures(c, r, snapshot);
    if (!assertionHolds(o, p, left, c, r, snapshot)) return 1;
    if (goOn(e + 1, p, left, c) == 0) return 0;
    restoreCaptures(c, r, snapshot);
    return 1;
}

// ---- Atomic groups -------------------------------------------------------------------------

int atomicGreedy(Zef32s o, Zef32s e, Zef32s after, Zef32s m, Zef32s x, const Zef8u* p, Zef32s left,
                 MatchContext* c, CaptureRange r) {
    if (x < 1) return goOn(after, p, left, c);
    if (stackExhausted(&c->stack, snapshotBytes(r))) return 1;
    ZEF_CAPTURE_SNAPSHOT(snapshot, r);
    saveCaptures(c, r, snapshot);
    const Zef32s k = runWindow(o, e, p, left, c);
    if (k < 0) {
        restoreCaptures(c, r, snapshot);
        return m >= 1 ? 1 : goOn(after, p, left, c);
    }
    if (k == 0) {
        if (goOn(after, p, left, c) == 0) return 0;
        restoreCaptures(c, r, snapshot);
        return 1;
    }
    if (atomicGreedy(o, e, after, m - 1, x - 1, p + k, left - k, c, r) == 0) return 0;
    restoreCaptures(c, r, snapshot);
    if (m >= 1) return 1;
    return goOn(after, p, left, c);
}

__attribute__((noinline)) int atomic(Zef32s o, const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s e = o + c->tokens[o].arg2 + 1;
    Zef32s m = 1, x = 1, after = e + 1;
    bool lazy = false;
    if (e + 1 < c->endToken && isRepeat(c->tokens[e + 1].kind)) {
        m = c->tokens[e + 1].arg1;
        x = c->tokens[e + 1].arg2;
        lazy = c->tokens[e + 1].kind == zefTokLazyRepeat;
        after = e + 2;
    }
    const CaptureRange r = capturesWithin(c, o + 1, e);
    if (!lazy) return atomicGreedy(o, e, after, m, x, p, left, c, r);
    if (stackExhausted(&c->stack, snapshotBytes(r))) return 1;
    ZEF_CAPTURE_SNAPSHOT(snapshot, r);
    saveCaptures(c, r, snapshot);
    for (;;) {
        if (m < 1 && goOn(after, p, left, c) == 0) return 0;
        if (x < 1) break;
        const Zef32s k = runWindow(o, e, p, left, c);
        if (k < 0) break;
        --m;
        --x;
        if (k == 0) {
            if (goOn(after, p, left, c) == 0) return 0;
            break;
        }
        p += k;
        left -= k;
    }
    restoreCaptures(c, r, snapshot);
    return 1;
}

// ---- Groups with a record ------------------------------------------------------------------

// Quantifier of the group whose end token is at `e`.
struct GroupRepeat {
    Zef32s min;
    Zef32s max;
    bool lazy;
    Zef32s after;  // token index after the group and its quantifier
};

inline GroupRepeat groupRepeat(const MatchContext* c, Zef32s e) {
    if (e + 1 < c->endToken && isRepeat(c->tokens[e + 1].kind))
        return {c->tokens[e + 1].arg1, c->tokens[e + 1].arg2, c->tokens[e + 1].kind == zefTokLazyRepeat, e + 2};
    return {1, 1, false, e + 1};
}

// The first token of the branch a conditional at `o` takes at `p`, with flags
// set for it; the end token when the chosen branch is empty; -1 when the
// stack has no room to test the condition.
__attribute__((noinline)) Zef32s conditionalBranch(Zef32s o, Zef32s e, const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s id = c->tokens[o].arg1;
    const ZefRegExpToken& cond = c->tokens[o + 1];
    bool holds;
    Zef32s yes;
    if (cond.kind == zefTokBackref) {
        holds = cond.arg1 >= 0 && cond.arg1 < c->captureCount && c->captures[cond.arg1].length != -1;
        yes = o + 2;
    } else if (isLookaround(cond.kind)) {
        const Zef32s ce = o + 1 + cond.arg2 + 1;
        const CaptureRange r = capturesWithin(c, o + 2, ce);
        // Too deep for the snapshot: the iteration fails, as it would
        // once its matcher call found the stack exhausted.
        if (stackExhausted(&c->stack, snapshotBytes(r))) return -1;
        ZEF_CAPTURE_SNAPSHOT(snapshot, r);
        saveCaptures(c, r, snapshot);
        holds = assertionHolds(o + 1, p, left, c, r, snapshot);
        yes = ce + 1;
    } else {
        holds = false;
        yes = o + 1;
    }
    if (holds) return yes;
    const Zef32s bar = nextBar(c, yes, e, id);
    if (bar < 0) return e;
    c->flags = c->tokens[bar].arg2;
    return bar + 1;
}

// Whether the group alternative beginning at token `start` cannot match in
// this search (MatchContext::deadStarts): passing over it is what its
// failure would do.
inline bool deadAlternative(const MatchContext* c, Zef32s start) {
    for (Zef32s k = 0; k < c->deadCount; ++k)
        if (c->deadStarts[k] == start) return true;
    return false;
}

// The alternatives loop of one iteration of group `o` starting at `p`: each
// alternative runs into the group's end token, which goes on with the rest of
// the pattern. Returns 0 on success; on failure the flags are those the body
// started with.
int groupIteration(Zef32s o, Zef32s e, Zef32s first, const Zef8u* p, Zef32s left, MatchContext* c,
                   GroupRecord* rec) {
    const ZefRegExpToken& open = c->tokens[o];
    const Zef32s id = open.arg1;
    const Zef32s bodyFlags = c->flags;
    Zef32s start = first;
    for (;;) {
        rec->inBody = 1;
        rec->retracted = 0;
        if (!deadAlternative(c, start) && goOn(start, p, left, c) == 0) return 0;
        rec->inBody = 0;
        if (rec->retracted) {
            ++rec->minLeft;
            ++rec->maxLeft;
        }
        rec->subjectLeft = left;
        if (open.kind == zefTokConditional) break;  // only the chosen branch is tried
        const Zef32s bar = nextBar(c, start, e, id);
        if (bar < 0) break;
        c->flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    c->flags = bodyFlags;
    return 1;
}

int groupEntry(Zef32s o, const Zef8u* p, Zef32s left, MatchContext* c, GroupRecord* rec);

__attribute__((noinline)) int groupOpen(Zef32s o, const Zef8u* p, Zef32s left, MatchContext* c) {
    const ZefRegExpToken& open = c->tokens[o];
    const Zef32s id = open.arg1;
    const Zef32s e = o + open.arg2 + 1;
    if (id <= 0 || id >= kGroupRecords || e >= c->tokenCount) return 1;
    const GroupRepeat q = groupRepeat(c, e);
    if (q.min == 0 && q.max == 0) {
        const Zef32s entryFlags = c->flags;
        c->flags = c->tokens[e].arg2;
        if (goOn(q.after, p, left, c) == 0) return 0;
        c->flags = entryFlags;
        return 1;
    }
    GroupRecord* rec = groupRecord(c, id);
    // A group inside a repeated group is entered again while an earlier entry
    // of it is still waiting on the stack to be backtracked into; that entry
    // needs its record back once this one has failed.
    const GroupRecord outer = *rec;
    const int r = groupEntry(o, p, left, c, rec);
    if (r != 0) *rec = outer;
    return r;
}

int groupEntry(Zef32s o, const Zef8u* p, Zef32s left, MatchContext* c, GroupRecord* rec) {
    const ZefRegExpToken& open = c->tokens[o];
    const Zef32s e = o + open.arg2 + 1;
    const ZefRegExpToken& end = c->tokens[e];
    const Zef32s entryFlags = c->flags;
    const Zef32s bodyFlags = open.kind == zefTokFlagGroup ? open.arg3 : c->flags;
    c->flags = bodyFlags;
    const GroupRepeat q = groupRepeat(c, e);
    const bool capturing = open.kind == zefTokCapture && open.arg3 > 0 && open.arg3 < c->captureCount;
    CaptureRecord saved = {-1, -1};
    auto enter = [&]() {
        rec->minLeft = q.min;
        rec->maxLeft = q.max;
        rec->openIndex = o;
        rec->subjectLeft = left;
        rec->lastLength = 0;
        rec->inBody = 0;
        rec->retracted = 0;
        if (capturing) {
            rec->captureIndex = open.arg3;
            c->captures[open.arg3] = {captureOffset(c, p), 0};
        }
    };
    if (capturing) saved = c->captures[open.arg3];
    enter();
    if (q.lazy && q.min == 0) {
        if (capturing) c->captures[open.arg3] = saved;
        c->flags = end.arg2;
        if (goOn(q.after, p, left, c) == 0) return 0;
        c->flags = bodyFlags;
        enter();  // the rest of the pattern may have entered this group again
    }
    Zef32s first = o + 1;
    if (open.kind == zefTokConditional) first = conditionalBranch(o, e, p, left, c);
    if (first >= 0 && groupIteration(o, e, first, p, left, c, rec) == 0) return 0;
    c->flags = bodyFlags;
    if (capturing) c->captures[open.arg3] = saved;
    if (q.min >= 1 || q.lazy) {
        c->flags = entryFlags;
        return 1;
    }
    if (end.arg3 == -1) rec->maxLeft = 1;
    c->flags = end.arg2;
    if (goOn(q.after, p, left, c) == 0) return 0;
    c->flags = entryFlags;
    return 1;
}

// The group end token of group `id` (or a bar of its body, which ends the
// alternative the same way).
__attribute__((noinline)) int groupEnd(Zef32s id, const Zef8u* p, Zef32s left, MatchContext* c) {
    if (id <= 0 || id >= kGroupRecords) return 1;
    GroupRecord* rec = groupRecord(c, id);
    const Zef32s o = rec->openIndex;
    if (o < 0 || o >= c->tokenCount) return 1;
    const ZefRegExpToken& open = c->tokens[o];
    const Zef32s e = o + open.arg2 + 1;
    if (e >= c->tokenCount) return 1;
    const ZefRegExpToken& end = c->tokens[e];
    const GroupRepeat q = groupRepeat(c, e);
    const Zef32s arrivalFlags = c->flags;

    const Zef32s d = rec->subjectLeft - left;
    rec->subjectLeft = left;
    if (rec->inBody) {
        rec->inBody = 0;
        --rec->minLeft;
        --rec->maxLeft;
        rec->lastLength = d;
    } else {
        rec->lastLength += d;
    }
    const Zef32s iterationLength = rec->lastLength;
    const bool capturing = open.kind == zefTokCapture && rec->captureIndex > 0 && rec->captureIndex < c->captureCount;
    if (capturing)
        c->captures[rec->captureIndex] = {captureOffset(c, p) - iterationLength, iterationLength};

    auto giveUp = [&]() {
        rec->lastLength = iterationLength;
        rec->retracted = 1;
        c->flags = arrivalFlags;
        return 1;
    };
    auto leave = [&]() {
        c->flags = end.arg2;
        if (goOn(q.after, p, left, c) == 0) return 0;
        return giveUp();
    };

    if (iterationLength == 0 || (!q.lazy && rec->maxLeft < 1)) return leave();

    if (open.kind == zefTokFlagGroup) c->flags = open.arg3;
    const Zef32s bodyFlags = c->flags;
    const CaptureRecord kept = capturing ? c->captures[rec->captureIndex] : CaptureRecord{-1, -1};
    if (q.lazy && rec->minLeft < 1) {
        c->flags = end.arg2;
        if (goOn(q.after, p, left, c) == 0) return 0;
        c->flags = bodyFlags;
    }
    if (q.lazy && rec->maxLeft < 1) return giveUp();
    Zef32s first = o + 1;
    if (open.kind == zefTokConditional) first = conditionalBranch(o, e, p, left, c);
    if (first >= 0 && groupIteration(o, e, first, p, left, c, rec) == 0) return 0;
    if (capturing) c->captures[rec->captureIndex] = kept;
    if (rec->minLeft >= 1 || q.lazy) return giveUp();
    if (end.arg3 == -1) rec->maxLeft = 1;
    return leave();
}

// ---- Anchors ---------------------------------------------------------------------------------

bool anchorHolds(Zef32s what, const Zef8u* p, Zef32s left, const MatchContext* c) {
    const bool atStart = p == c->subjectStart;
    const bool multiline = (c->flags & zefRegExpMultiline) != 0;
    switch (what) {
        case '^': return atStart || (multiline && p[-1] == '\n' && left > 0);
        case '$': return left == 0 || (p[0] == '\n' && (left == 1 || multiline));
        case 'A':
        case 'G': return atStart;
        case 'Z': return left == 0 || (left == 1 && p[0] == '\n');
        case 'z': return left == 0;
        case 'b':
        case 'B': {
            const bool before = !atStart && isWordByte(p[-1]);
            const bool at = left > 0 && isWordByte(p[0]);
            return (before != at) == (what == 'b');
        }
        case 128: return atStart || p[-1] == '\n';
        default: return false;
    }
}

// ---- Dispatch ----------------------------------------------------------------------------------

// The end of a window: the top-level pattern, a lookaround or atomic body, or
// a bar that ends the last alternative of such a window.
// While the search retries after an empty match, only the end of the whole
// pattern judges the match, refusing an empty one and one that ends past
// retryEnd: a lookaround or atomic body that ends at the match start (a
// leading lookbehind always does) has not made the match empty.
inline int windowEnd(const Zef8u* p, MatchContext* c) {
    const Zef8u* start = matchStart(c);
    if (c->endToken == c->tokenCount && ((c->rejectEmpty && p == start) || (c->retryEnd && p > c->retryEnd)))
        return 1;
    c->captures[0].length = static_cast<Zef32s>(p - start);
    return 0;
}

// ---- Single-path attempts -----------------------------------------------------------------

// A run followed by back reference `n`, with the item's ASCII table `in`:
// the reference can begin inside the run only with the capture's first
// byte (or its other case under ignore-case); when the item cannot begin
// with either, no count but the longest can lead on. False when that is
// not known.
inline bool backrefCannotBeginInRun(const MatchContext* c, const Zef8u* in, Zef32s n) {
    if (in == nullptr || n < 0 || n >= c->captureCount) return false;
    const CaptureRecord cap = c->captures[n];
    if (cap.length < 1) return false;  // an empty or unset capture: what follows decides
    const Zef8u b = c->subjectStart[cap.offset];
    if (b >= 0x80 || in[b]) return false;
    const Zef8u other = static_cast<Zef8u>(b ^ 0x20);
    return !((c->flags & zefRegExpIgnoreCase) && ascii::isLetter(other) && in[other]);
}

}  // namespace

const AsciiItemSet* itemAsciiTable(MatchContext* c, Zef32s i) { return asciiSet(c, i); }

// The attempt at p of a pattern with one path per start (single_path.h),
// walked step by step: what the position matcher would do there, in the
// same order, with the same captures, the same note of the leading run and
// the same answer, without nesting a call per token. kSinglePathUnknown
// when a run followed by a back reference meets a capture that does not
// settle it: the matcher then answers.
int singlePathAttempt(const Zef8u* const start, const Zef8u* end, MatchContext* c, const Attempt& a) {
    c->flags = c->headerFlags;
    const Zef32s runToken = a.runToken;
    c->runToken = runToken;
    c->runEnd = nullptr;
    c->endToken = c->tokenCount;
    CaptureRecord* const captures = c->captures;
    const Zef32s captureCount = c->captureCount;
    const Zef8u* const base = c->subjectStart;
    if (c->pathClears)
        for (Zef32s k = 1; k < captureCount; ++k) captures[k] = {-1, -1};
    captures[0] = {static_cast<Zef32s>(start - base), 0};
    // The matcher is not even called where a leading literal is missing
    // (and notes no run): only a first step that consumes can be one.
    const Zef32s first = c->path[0].op;
    if ((first == kPathString || first == kPathItem || first == kPathRun) &&
        literalFails(c, 0, start, static_cast<Zef32s>(end - start)))
        return 1;
    const bool fold = (c->flags & zefRegExpIgnoreCase) != 0;
    // A failed path leaves the captures as the matcher's unwinding does,
    // where the next attempt would read them before it writes them.
    const bool clears = c->pathClears != 0;
    auto fail = [captures, captureCount, clears]() {
        if (clears)
            for (Zef32s k = 1; k < captureCount; ++k) captures[k] = {-1, -1};
        return 1;
    };
    const Zef8u* p = start;
    const PathStep* step = c->path;
    const PathStep* const last = step + c->pathSteps;
    const PathStep* const wordRun = c->pathWordRun >= 0 ? step + c->pathWordRun : nullptr;
    for (; step < last; ++step) {
        switch (step->op) {
            case kPathItem: {
                if (p == end) return fail();
                if (step->set != nullptr && *p < 0x80) {
                    if (!step->set->in[*p]) return fail();
                    ++p;
                    break;
                }
                const Zef32s k = itemLength(c, step->token, p, static_cast<Zef32s>(end - p));
                if (k < 0) return fail();
                p += k;
                break;
            }
            case kPathRun: {
                const Zef32s m = step->a;
                const Zef32s x = step->b;
                if (p == end && m > 0) return fail();
                if (step->enter > 0) captures[step->enter] = {static_cast<Zef32s>(p - base), 0};
                const Zef8u* s = p;
                const AsciiItemSet* const set = step->set;
                Zef32s count;
                if (set != nullptr) {
                    // The ASCII stretch straight from the table; the item
                    // is asked only where the run meets a byte above 127.
                    s = asciiRun(set, p, end, x);
                    count = static_cast<Zef32s>(s - p);
                    if (s != end && *s >= 0x80 && count < x) {
                        const Run rest = greedyRun(c, step->token, x - count, s, end, set);
                        count += rest.count;
                        s = rest.stop;
                    }
                } else {
                    const Run run = tokenRun(c, step->token, x, p, end, nullptr);
                    count = run.count;
                    s = run.stop;
                }
                if (step->token == runToken) noteRun(c, p, s, count);
                if (step == wordRun) c->wordRunEnd = s;
                if (count < m) return fail();
                if (count > m && step->guard >= 0 && !backrefCannotBeginInRun(c, set ? set->in : nullptr, step->guard))
                    return kSinglePathUnknown;
                p = s;
                if (step->leave > 0) {
                    CaptureRecord& r = captures[step->leave];
                    r.length = static_cast<Zef32s>(p - base) - r.offset;
                }
                break;
            }
            case kPathString: {
                const Zef32s len = step->a;
                if (len > end - p) return fail();
                const Zef8u* b = step->bytes;
                for (Zef32s k = 0; k < len; ++k)
                    if (!bytesEqual(p[k], b[k], fold)) return fail();
                p += len;
                break;
            }
            case kPathBackref: {
                // Most references fail on their first byte.
                const Zef32s n = step->a;
                if (!fold && n > 0 && n < captureCount) {
                    const CaptureRecord cap = captures[n];
                    if (cap.length > 0) {
                        if (end - p < cap.length || *p != base[cap.offset]) return fail();
                        const Zef8u* const src = base + cap.offset;
                        for (Zef32s k = 1; k < cap.length; ++k)
                            if (p[k] != src[k]) return fail();
                        p += cap.length;
                        break;
                    }
                }
                const Zef32s k = backrefLength(c, n, p, static_cast<Zef32s>(end - p));
                if (k < 0) return fail();
                p += k;
                break;
            }
            case kPathWordEdge: {
                const bool before = p != base && ascii::wordByte(p[-1]);
                const bool at = p != end && ascii::wordByte(p[0]);
                if ((before != at) != (step->a != 0)) return fail();
                break;
            }
            case kPathAnchor:
                if (!anchorHolds(step->a, p, static_cast<Zef32s>(end - p), c)) return fail();
                break;
            // A group is entered once along the path, and nothing else
            // writes its record meanwhile: the record keeps where it began.
            case kPathOpen:
                if (step->a > 0) captures[step->a] = {static_cast<Zef32s>(p - base), 0};
                break;
            case kPathClose:
                if (step->a > 0) {
                    CaptureRecord& r = captures[step->a];
                    r.length = static_cast<Zef32s>(p - base) - r.offset;
                }
                break;
            default:
                return kSinglePathUnknown;
        }
    }
    if (windowEnd(p, c) != 0) return fail();
    return 0;
}

namespace {

// Inlined into both forms of the position matcher below, so that neither
// adds a frame per nested call: the stack bound counts on the frames it had.
__attribute__((always_inline)) inline int dispatch(const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s i = c->startToken;
    if (i >= c->endToken) return windowEnd(p, c);
    const ZefRegExpToken& t = c->tokens[i];
    if (isCharacterItem(t.kind)) {
        const Zef32s next = afterItem(c, i);
        if (next < c->tokenCount && isRepeat(c->tokens[next].kind)) {
            if (left == 0 && c->tokens[next].arg1 > 0) return 1;
            return repeatItem(i, next, p, left, c);
        }
        if (left == 0) return 1;
        const Zef32s k = itemLength(c, i, p, left);
        if (k < 0) return 1;
        return goOn(next, p + k, left - k, c);
    }
    switch (t.kind) {
        case zefTokString: {
            const Zef32s n = t.arg2;
            if (n > left) return 1;
            const Zef8u* s = stringBytes(c->object, t);
            if (c->flags & zefRegExpIgnoreCase) {
                for (Zef32s k = 0; k < n; ++k)
                    if (!bytesEqual(p[k], s[k], true)) return 1;
            } else {
                for (Zef32s k = 0; k < n; ++k)
                    if (p[k] != s[k]) return 1;
            }
            return goOn(i + 1, p + n, left - n, c);
        }
        case zefTokBackref: {
            if (i + 1 < c->tokenCount && isRepeat(c->tokens[i + 1].kind)) {
                if (left == 0 && c->tokens[i + 1].arg1 > 0 && backrefLength(c, t.arg1, p, left) != 0) return 1;
                return repeatItem(i, i + 1, p, left, c);
            }
            const Zef32s k = backrefLength(c, t.arg1, p, left);
            if (k < 0) return 1;
            return goOn(i + 1, p + k, left - k, c);
        }
        case zefTokAnchor: {
            if (i + 1 < c->tokenCount && isRepeat(c->tokens[i + 1].kind)) {
                // An anchor that may be taken zero times asserts nothing; one
                // that must be taken is tested once (repeating it changes nothing).
                if (c->tokens[i + 1].arg1 == 0) return goOn(i + 2, p, left, c);
                if (!anchorHolds(t.arg1, p, left, c)) return 1;
                return goOn(i + 2, p, left, c);
            }
            if (!anchorHolds(t.arg1, p, left, c)) return 1;
            return goOn(i + 1, p, left, c);
        }
        case zefTokAlternative:
            if (t.arg1 <= 0) return windowEnd(p, c);
            return groupEnd(t.arg1, p, left, c);
        case zefTokCapture:
        case zefTokGroup:
        case zefTokFlagGroup:
        case zefTokConditional:
            return groupOpen(i, p, left, c);
        case zefTokGroupEnd:
            return groupEnd(t.arg1, p, left, c);
        case zefTokAtomic:
            return atomic(i, p, left, c);
        case zefTokLookahead:
        case zefTokNegLookahead:
        case zefTokLookbehind:
        case zefTokNegLookbehind:
            return lookaround(i, p, left, c);
        case zefTokSetFlags: {
            const Zef32s replaced = c->flags;
            c->flags = t.arg1;
            if (goOn(i + 1, p, left, c) == 0) return 0;
            c->flags = replaced;
            return 1;
        }
        default:
            return 1;  // ranges and quantifiers where an item is expected, unknown kinds
    }
}

// The position matcher with the failure memo: a call known to fail at its
// token, options and position with at least this budget fails at once;
// one that fails is noted, for every budget when none of its paths ran out.
__attribute__((noinline)) int memoMatchAt(const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s position = static_cast<Zef32s>(p - c->subjectStart);
    const Zef32u key = memoKey(c->startToken, c->flags);
    const Zef32s budget = c->budget;
    if (memoFailed(&c->memo, key, position, budget)) return 1;
    const Zef32u limitHits = c->memo.limitHits;
    --c->budget;
    const int r = dispatch(p, left, c);
    ++c->budget;
    if (r != 0) memoNote(&c->memo, key, position, budget, c->memo.limitHits == limitHits);
    return r;
}

// A budget no unwinding of the matcher's frames brings back above 0.
constexpr Zef32s kBudgetEnded = -0x40000000;

// The nearer of two call counts ahead of `now` (0 stands for none).
inline Zef32u nearerCheck(Zef32u now, Zef32u a, Zef32u b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return a - now <= b - now ? a : b;
}

// The call count of a capped attempt reached memo.check: the cap, the
// memo's own check, or both.
__attribute__((noinline)) void capCheck(MatchContext* c, const Zef8u* p) {
    if (c->calls == c->capAt) {
        // Every call from here on fails at once: the attempt unwinds.
        c->capped = 2;
        c->budget = kBudgetEnded;
        c->memo.check = c->memoCheck;
        return;
    }
    if (c->calls == c->memoCheck) {
        memoConsider(&c->memo, c->calls, static_cast<Zef32s>(p - c->subjectStart));
        c->memoCheck = c->memo.check;
    }
    c->memo.check = nearerCheck(c->calls, c->memoCheck, c->capAt);
}

// The position matcher: one unit of budget for the duration of the call.
// The memo serves outside the windows of assertions and atomic groups, and
// in a retry after an empty match (whose answers depend on where its one
// attempt began) only under that retry's own number.
int matchAt(const Zef8u* p, Zef32s left, MatchContext* c) {
    if (++c->calls == c->memo.check) {
        if (c->capped) capCheck(c, p);
        else memoConsider(&c->memo, c->calls, static_cast<Zef32s>(p - c->subjectStart));
    }
    if (c->budget <= 0) {
        ++c->memo.limitHits;
        return 1;
    }
    if (stackExhausted(&c->stack)) {
        // Which paths a thread's stack cuts short depends on the build's
        // frames; the memo takes a cut like the budget running out.
        ++c->memo.limitHits;
        return 1;
    }
    if (c->memo.entries != nullptr && c->endToken == c->tokenCount &&
        (c->rejectEmpty == 0 && c->retryEnd == nullptr) == (c->memo.epoch == 0))
        return memoMatchAt(p, left, c);
    --c->budget;
    const int r = dispatch(p, left, c);
    ++c->budget;
    return r;
}

// Adds to `set` the bytes the single-character item at `i` can begin with
// under `flags`. An ASCII byte is a whole character, so asking the item
// itself is exact; a byte above 127 may begin a longer character, which only
// a class escape judges by that byte alone.
void addItemBytes(MatchContext* c, Zef32s i, Zef32s flags, Zef8u* set) {
    const ZefRegExpToken& t = c->tokens[i];
    if (t.kind == zefTokChar) {
        const Zef8u b = static_cast<Zef8u>(t.arg1);
        set[b] = 1;
        const Zef8u other = static_cast<Zef8u>(b ^ 0x20);
        if ((flags & zefRegExpIgnoreCase) && ascii::isLetter(other)) set[other] = 1;
        return;
    }
    if (t.kind == zefTokAnyByte) {
        for (Zef32s b = 0; b < 256; ++b) set[b] = 1;
        return;
    }
    if (t.kind == zefTokClassEscape) {
        for (Zef32s b = 0; b < 256; ++b)
            if (escapeHolds(t.arg1, static_cast<Zef8u>(b), flags)) set[b] = 1;
        return;
    }
    const Zef32s saved = c->flags;
    c->flags = flags;
    for (Zef32s b = 0; b < 128; ++b) {
        const Zef8u one = static_cast<Zef8u>(b);
        if (itemLength(c, i, &one, 1) >= 0) set[b] = 1;
    }
    c->flags = saved;
    for (Zef32s b = 128; b < 256; ++b) set[b] = 1;
}


}  // namespace

const Zef8u* characterStartAt(const Zef8u* from, const Zef8u* q, const Zef8u* end) {
    for (Zef32s back = 1; back <= 5 && q - back >= from; ++back) {
        const Zef8u* s = q - back;
        if ((*s & 0xC0) == 0x80) continue;
        return s + utf8Length(s, static_cast<Zef32s>(end - s)) > q ? s : q;
    }
    return q;
}

bool characterItemKind(Zef32u kind) { return isCharacterItem(kind); }

Zef32s itemEnd(const MatchContext* c, Zef32s i) { return afterItem(c, i); }

void itemByteSet(MatchContext* c, Zef32s i, Zef32s flags, Zef8u* set) { addItemBytes(c, i, flags, set); }

void initContext(MatchContext* c, ZefRegExpState* s, const Zef8u* subject, bool tables) {
    c->startToken = 0;
    c->endToken = s->tokenCount;
    c->flags = s->flags;
    c->rejectEmpty = 0;
    c->captureCount = s->captureCount;
    c->budget = s->matchLimit;
    c->format = s->format;
    c->tokenCount = s->tokenCount;
    c->headerFlags = s->flags;
    c->subjectStart = subject;
    c->retryEnd = nullptr;
    c->object = s;
    c->tokens = tokens(s);
    c->captures = s->captureArea;
    c->groups = s->groupArea;
    initStackBound(&c->stack);
    c->calls = 0;
    memoNone(&c->memo);
    c->capped = 0;
    // No single path (the rest of its fields are read only with one).
    c->pathSteps = 0;
    c->wordRunEnd = nullptr;
    c->tables = tables ? 1 : 0;
    c->tokenRuns = 1;  // until the plan knows better
    c->asciiSetCount = 0;
    c->deadCount = 0;
    c->continuationCount = 0;
    c->runToken = -1;
    c->runStart = nullptr;
    c->runEnd = nullptr;
}

Attempt attemptFor(const MatchContext* c, Zef32s firstBar, Zef32s runToken) {
    return {firstBar, nextBar(c, firstBar, c->tokenCount, 0), runToken, 0};
}

int matchTokens(Zef32s start, const Zef8u* p, Zef32s left, MatchContext* c) { return goOn(start, p, left, c); }

int matchAtStartCapped(const Zef8u* p, const Zef8u* end, MatchContext* c, const Attempt& a, Zef32u calls) {
    if (calls == 0) return kAttemptGaveUp;
    const Zef32s budget = c->budget;
    c->capped = 1;
    c->capAt = c->calls + calls;
    if (c->capAt == 0) c->capAt = 1;  // 0 names no check
    c->memoCheck = c->memo.check;
    c->memo.check = nearerCheck(c->calls, c->memoCheck, c->capAt);
    const int r = matchAtStart(p, end, c, a);
    const bool ended = c->capped == 2;
    c->capped = 0;
    if (!ended) {
        c->memo.check = c->memoCheck;
        return r;
    }
    c->budget = budget;
    memoForget(&c->memo);
    return kAttemptGaveUp;
}

}  // namespace zef::regexp
