// src/regexp/inner_literal.cpp: the inner literal step of the start plan
// (inner_literal.h).
#include "regexp/inner_literal.h"

#include "regexp/literal.h"
#include "regexp/object.h"
#include "regexp/start.h"
#include "strings/ascii.h"

namespace zef::regexp {

namespace {

// Once this many occurrences were tried, the step stays on only while they
// lie at least kFewerThanEvery bytes apart on average: a window costs a
// substring search, a walk back and the automaton's set-up, about as much
// as its walk over a few hundred bytes.
constexpr Zef32s kTriesBeforeJudging = 32;
constexpr std::ptrdiff_t kFewerThanEvery = 256;

// The automaton may read this many times the subject's length (and a few
// bytes) in the windows before the step is switched off.
constexpr std::uint64_t kWalkTimes = 4;
constexpr std::uint64_t kWalkSlack = 4096;

inline bool inSet(const std::uint64_t set[4], Zef8u b) { return (set[b >> 6] >> (b & 63)) & 1; }
inline void addByte(std::uint64_t set[4], Zef8u b) { set[b >> 6] |= std::uint64_t{1} << (b & 63); }

// Adds b, and its other case under folding.
inline void addFolded(std::uint64_t set[4], Zef8u b, bool fold) {
    addByte(set, b);
    const Zef8u other = static_cast<Zef8u>(b ^ 0x20);
    if (fold && ascii::isLetter(other)) addByte(set, other);
}

// Whether b, or its other case under folding, is in the set.
inline bool holdsFolded(const std::uint64_t set[4], Zef8u b, bool fold) {
    const Zef8u other = static_cast<Zef8u>(b ^ 0x20);
    return inSet(set, b) || (fold && ascii::isLetter(other) && inSet(set, other));
}

// a + b * times for the prefix's longest text, -1 standing for unbounded.
inline Zef32s addLength(Zef32s a, Zef32s b, Zef32s times) {
    if (a < 0 || b < 0 || times < 0 || times >= zefRepeatInfinite) return -1;
    const std::int64_t sum = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b) * times;
    return sum > (1 << 30) ? -1 : static_cast<Zef32s>(sum);
}

}  // namespace

bool planInnerLiteral(MatchContext* c, const Zef8u* from, const Zef8u* end, InnerLiteral* out) {
    out->on = false;
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    if (n < 2 || nextBar(c, 0, n, 0) >= 0) return false;
    const bool utf8 = c->format == zefRegExpFormatUtf8;
    std::uint64_t set[4] = {0, 0, 0, 0};
    Zef32s longest = 0;
    Zef32s flags = c->headerFlags;
    bool items = false;  // the prefix so far holds an item that may consume text
    Zef32s best = -1;
    Zef32s i = 0;
    while (i < n) {
        const ZefRegExpToken& k = t[i];
        if (k.kind == zefTokSetFlags) {
            flags = k.arg1;
            ++i;
            continue;
        }
        if (k.kind == zefTokAnchor && (k.arg1 == 'b' || k.arg1 == 'B')) {
            i += i + 1 < n && isRepeat(t[i + 1].kind) ? 2 : 1;
            continue;
        }
        const bool fold = (flags & zefRegExpIgnoreCase) != 0;
        if (isLiteral(k.kind)) {
            const LiteralToken l = literalOf(c->object, k);
            const Zef8u* b = literalBytes(l);
            const bool repeated = i + 1 < n && isRepeat(t[i + 1].kind);
            // A literal that follows no item is the start filter's; one in
            // the prefix's own bytes could lie inside a prefix's text.
            if (!repeated && items && l.length >= 1 && !holdsFolded(set, b[0], fold) && !(utf8 && b[0] >= 0x80) &&
                (best < 0 || l.length > out->length)) {
                best = i;
                out->token = i;
                out->single = b[0];
                out->bytes = l.bytes != nullptr ? l.bytes : &out->single;
                out->length = l.length;
                out->fold = fold;
                out->longest = longest;
                for (int w = 0; w < 4; ++w) out->prefix[w] = set[w];
            }
            for (Zef32s m = 0; m < l.length; ++m) addFolded(set, b[m], fold);
            longest = addLength(longest, l.length, repeated ? t[i + 1].arg2 : 1);
            items = true;
            i += repeated ? 2 : 1;
            continue;
        }
        if (!characterItemKind(k.kind) || k.kind == zefTokGrapheme) break;
        Zef8u bytes[256] = {};
        itemByteSet(c, i, flags, bytes);
        bool high = false;
        for (Zef32s v = 128; v < 256; ++v) high = high || bytes[v] != 0;
        // A character is judged by its lead byte alone, and its
        // continuation bytes are taken unseen: any of them may be consumed.
        for (Zef32s v = 0; v < 256; ++v)
            if (bytes[v] || (high && v >= 128)) addByte(set, static_cast<Zef8u>(v));
        const Zef32s next = itemEnd(c, i);
        const bool repeated = next < n && isRepeat(t[next].kind);
        longest = addLength(longest, high ? -1 : 1, repeated ? t[next].arg2 : 1);
        items = true;
        i = repeated ? next + 1 : next;
    }
    if (best < 0) return false;
    const std::ptrdiff_t length = end - from;
    out->walked = 0;
    out->walkLimit = kWalkTimes * static_cast<std::uint64_t>(length) + kWalkSlack;
    out->tries = 0;
    out->from = from;
    out->on = true;
    return true;
}

int findInner(StartPlan* plan, const Zef8u* p) {
    InnerLiteral& in = plan->inner;
    const Zef8u* const end = plan->end;
    // A start filter that finds few places (a byte, a literal, a short list,
    // word starts) may find them further apart than L's occurrences: from
    // the next place it lets a match begin, then, since no match starts
    // before that place, and no occurrence before it need be looked at.
    const StartFilter& f = plan->starts.filter;
    const bool sparse = f.kind != kStartAny && !(f.kind == kStartSet && f.listLength == 0);
    while (in.on) {
        // L is not empty, so neither is any match: none starts at the end.
        if (p > plan->lastStart || p >= end) return 1;
        if (sparse) {
            p = nextFilteredStart(plan, p, plan->lastStart < end ? plan->lastStart : end - 1);
            if (p == nullptr) return 1;
        }
        const Zef32s at = findLiteral(p, static_cast<Zef32s>(end - p), in.bytes, in.length, in.fold);
        if (at < 0) return 1;
        const Zef8u* const i = p + at;
        const Zef8u* low = p;
        if (in.longest >= 0 && i - low > in.longest) low = i - in.longest;
        const Zef8u* s0 = i;
        while (s0 > low && inSet(in.prefix, s0[-1])) --s0;
        // L[0] is ASCII in UTF-8 format, a character of its own, so the
        // walk by characters from p meets i and i + 1; s0 begins one too
        // unless the walk stopped on the prefix's length.
        if (plan->c->format == zefRegExpFormatUtf8) s0 = characterStartAt(p, s0, end);
        if (s0 > plan->lastStart) return 1;
        ++in.tries;
        if (in.tries >= kTriesBeforeJudging && (i - in.from) < in.tries * kFewerThanEvery) {
            in.on = false;
            break;
        }
        const Automaton* a = plan->automaton;
        const std::uint64_t before = a != nullptr ? a->ahead.walked + (a->reversedBuilt ? a->back.walked : 0) : 0;
        const Zef8u* const lastStart = plan->lastStart;
        plan->lastStart = i < lastStart ? i : lastStart;
        in.on = false;
        const int found = findFrom(plan, s0);
        in.on = true;
        plan->lastStart = lastStart;
        // Only while the same automaton is in use: one given up walks no more.
        if (a != nullptr && plan->automaton == a) {
            in.walked += a->ahead.walked + (a->reversedBuilt ? a->back.walked : 0) - before;
            if (in.walked > in.walkLimit) in.on = false;
        }
        if (found == 0) return 0;
        p = i + 1;
    }
    return findFrom(plan, p);
}

}  // namespace zef::regexp
