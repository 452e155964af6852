// src/regexp/engine.cpp: the position matcher and the scan (engine.h).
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

#include <pthread.h>
#include <sys/resource.h>

#include "unicode/ucd.h"

// The main thread's stack top as the dynamic loader recorded it; weak so that a
// C library without it simply leaves it null.
extern "C" __attribute__((weak)) void* __libc_stack_end;

namespace zef::regexp {

namespace {

// ---- Stack bound ------------------------------------------------------------

// Room every search may take below the driver's frame before the real limits
// are looked up; deep enough for ordinary patterns, small enough for any thread.
constexpr std::uintptr_t kProvisionalStack = 16 * 1024;
// Kept free below the deepest frame for signal handlers, sanitizer runtimes and
// the library calls a routine makes (at least; an eighth of a large stack).
constexpr std::uintptr_t kMinReserve = 32 * 1024;
// Assumed size of a main-thread stack whose limit is unlimited.
constexpr std::uintptr_t kUnlimitedMainStack = 8u * 1024 * 1024;

inline std::uintptr_t frameAddress() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

std::uintptr_t reserveFor(std::uintptr_t size) {
    const std::uintptr_t r = size / 8;
    return r > kMinReserve ? r : kMinReserve;
}

// The lowest frame address the matcher may use on this thread. The main thread
// is recognised by the loader's stack top and sized by RLIMIT_STACK (reading
// its bounds through pthread_getattr_np would read /proc); any other thread's
// stack comes from its attributes, which glibc keeps in memory.
std::uintptr_t realStackLimit(std::uintptr_t here) {
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(&__libc_stack_end ? __libc_stack_end : nullptr);
    if (top != 0 && here <= top) {
        struct rlimit rl;
        std::uintptr_t size = kUnlimitedMainStack;
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) size = rl.rlim_cur;
        if (top - here < size) {
            // The environment and arguments above the recorded top count
            // towards the limit as well; the reserve covers them.
            const std::uintptr_t low = top - size;
            return low + reserveFor(size);
        }
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        const int got = pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(addr);
        if (got == 0 && here > low && here - low <= size) return low + reserveFor(size);
    }
    // A stack we cannot identify: stay close to where the search began.
    return here > 4 * kProvisionalStack ? here - 4 * kProvisionalStack : here;
}

// True when the frame at `here` is too deep: the path must fail.
__attribute__((noinline)) bool stackExhaustedSlow(StackBound* b, std::uintptr_t here) {
    if (!b->exact) {
        b->exact = 1;
        b->limit = realStackLimit(here);
    }
    return here < b->limit;
}

inline bool stackExhausted(StackBound* b) {
    const std::uintptr_t here = frameAddress();
    return here < b->limit && stackExhaustedSlow(b, here);
}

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

inline bool isWordByte(Zef8u b) {
    return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}

inline bool isAsciiLetter(Zef8u b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// ASCII folding: only the subject byte `a` is tested for being a letter.
inline bool bytesEqual(Zef8u a, Zef8u b, bool fold) {
    return a == b || (fold && isAsciiLetter(a) && (a ^ b) == 0x20);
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
    const Zef8u b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    Zef32s n;
    Zef32s value;
    if (b < 0xC0) return 0;
    if (b < 0xE0) { n = 1; value = b & 0x1F; }
    else if (b < 0xF0) { n = 2; value = b & 0x0F; }
    else if (b < 0xF8) { n = 3; value = b & 0x07; }
    else if (b < 0xFC) { n = 4; value = b & 0x03; }
    else if (b < 0xFE) { n = 5; value = b & 0x01; }
    else return 0;
    if (n >= left) return 0;
    for (Zef32s i = 1; i <= n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = static_cast<Zef32s>((static_cast<Zef32u>(value) << 6) | (p[i] & 0x3F));
    }
    if (shortest) {
        static const Zef32s kMinimum[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
        if (value < kMinimum[n]) return 0;
    }
    *cp = value;
    return n + 1;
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
                if (!in && fold && isAsciiLetter(b)) {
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
// character that must be taken, it can only match where the subject byte equals
// it; -1 when no such byte is known. Skipping the other positions saves calls
// and never changes which match is found, so every repetition uses it.
Zef32s continuationByte(const MatchContext* c, Zef32s cont) {
    if (c->flags & zefRegExpIgnoreCase) return -1;
    if (cont >= c->endToken || c->tokens[cont].kind != zefTokChar) return -1;
    if (cont + 1 < c->tokenCount && zef::re::isRepeat(c->tokens[cont + 1].kind) && c->tokens[cont + 1].arg1 == 0)
        return -1;
    return static_cast<Zef8u>(c->tokens[cont].arg1);
}

// Back reference n at `p`: the bytes it consumes, or -1.
Zef32s backrefLength(const MatchContext* c, Zef32s n, const Zef8u* p, Zef32s left) {
    if (n < 0 || n >= c->captureCount) return -1;
    const ZefRegExpCapture cap = c->captures[n];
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

__attribute__((noinline)) int repeatItem(Zef32s i, Zef32s q, const Zef8u* p, Zef32s left, MatchContext* c) {
    const ZefRegExpToken& rep = c->tokens[q];
    const Zef32s m = rep.arg1;
    const Zef32s x = rep.arg2;
    const Zef32s cont = q + 1;
    const Zef32u kind = c->tokens[i].kind;
    const Zef8u* const end = p + left;
    // The continuation is tried only where it can start (when a literal
    // character must follow); this never changes the match.
    const Zef32s hint = continuationByte(c, cont);
    Zef32s backrefLen = 0;
    if (kind == zefTokBackref) {
        const Zef32s n = c->tokens[i].arg1;
        backrefLen = n >= 0 && n < c->captureCount ? c->captures[n].length : -1;
        if (backrefLen == 0) return goOn(cont, p, left, c);  // an empty capture matches once, whatever the count
    }
    Zef32s count = 0;
    const Zef8u* s = p;

    if (rep.kind == zefTokRepeat) {
        if (kind == zefTokAnyByte) {
            count = left < x ? left : x;
            s = p + count;
        } else {
            while (count < x) {
                const Zef32s k = nextItem(c, i, s, end);
                if (k < 0) break;
                s += k;
                ++count;
            }
        }
        if (count < m) return 1;
        for (;;) {
            if (hint < 0 || (s < end && *s == hint))
                if (goOn(cont, s, static_cast<Zef32s>(end - s), c) == 0) return 0;
            if (count == m) return 1;
            s = kind == zefTokBackref ? s - backrefLen : previousItem(c, i, p, s, end);
            --count;
        }
    }

    // Lazy: the continuation first, then one more item.
    while (count < m) {
        const Zef32s k = nextItem(c, i, s, end);
        if (k < 0) return 1;
        s += k;
        ++count;
    }
    for (;;) {
        if (hint < 0 || (s < end && *s == hint))
            if (goOn(cont, s, static_cast<Zef32s>(end - s), c) == 0) return 0;
        if (count >= x) return 1;
        const Zef32s k = nextItem(c, i, s, end);
        if (k < 0) return 1;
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

inline void saveCaptures(const MatchContext* c, CaptureRange r, ZefRegExpCapture* to) {
    for (Zef32s k = 0; k < r.count; ++k) to[k] = c->captures[r.first + k];
}

inline void restoreCaptures(MatchContext* c, CaptureRange r, const ZefRegExpCapture* from) {
    for (Zef32s k = 0; k < r.count; ++k) c->captures[r.first + k] = from[k];
}

// Snapshot storage on the stack, sized by the body's capture count.
#define ZEF_CAPTURE_SNAPSHOT(name, range) \
    ZefRegExpCapture* name = static_cast<ZefRegExpCapture*>( \
        __builtin_alloca(sizeof(ZefRegExpCapture) * static_cast<size_t>((range).count > 0 ? (range).count : 1)))

// ---- Alternatives --------------------------------------------------------------------------

// The next bar of group `id` at or after `from`, before `end`; -1 when none.
Zef32s nextBar(const MatchContext* c, Zef32s from, Zef32s end, Zef32s id) {
    for (Zef32s k = from; k < end; ++k)
        if (c->tokens[k].kind == zefTokAlternative && c->tokens[k].arg1 == id) return k;
    return -1;
}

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
                    const ZefRegExpCapture* snapshot) {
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
    if (stackExhausted(&c->stack)) return 1;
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
    if (e + 1 < c->endToken && zef::re::isRepeat(c->tokens[e + 1].kind)) {
        m = c->tokens[e + 1].arg1;
        x = c->tokens[e + 1].arg2;
        lazy = c->tokens[e + 1].kind == zefTokLazyRepeat;
        after = e + 2;
    }
    const CaptureRange r = capturesWithin(c, o + 1, e);
    if (!lazy) return atomicGreedy(o, e, after, m, x, p, left, c, r);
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
    if (e + 1 < c->endToken && zef::re::isRepeat(c->tokens[e + 1].kind))
        return {c->tokens[e + 1].arg1, c->tokens[e + 1].arg2, c->tokens[e + 1].kind == zefTokLazyRepeat, e + 2};
    return {1, 1, false, e + 1};
}

// The first token of the branch a conditional at `o` takes at `p`, with flags
// set for it; the end token when the chosen branch is empty.
__attribute__((noinline)) Zef32s conditionalBranch(Zef32s o, Zef32s e, const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s id = c->tokens[o].arg1;
    const ZefRegExpToken& cond = c->tokens[o + 1];
    bool holds;
    Zef32s yes;
    if (cond.kind == zefTokBackref) {
        holds = cond.arg1 >= 0 && cond.arg1 < c->captureCount && c->captures[cond.arg1].length != -1;
        yes = o + 2;
    } else if (zef::re::isLookaround(cond.kind)) {
        const Zef32s ce = o + 1 + cond.arg2 + 1;
        const CaptureRange r = capturesWithin(c, o + 2, ce);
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
        if (goOn(start, p, left, c) == 0) return 0;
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
    if (id <= 0 || id >= zefRegExpGroupRecords || e >= c->tokenCount) return 1;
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
    ZefRegExpCapture saved = {-1, -1};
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
    if (groupIteration(o, e, first, p, left, c, rec) == 0) return 0;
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
    if (id <= 0 || id >= zefRegExpGroupRecords) return 1;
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
    const ZefRegExpCapture kept = capturing ? c->captures[rec->captureIndex] : ZefRegExpCapture{-1, -1};
    if (q.lazy && rec->minLeft < 1) {
        c->flags = end.arg2;
        if (goOn(q.after, p, left, c) == 0) return 0;
        c->flags = bodyFlags;
    }
    if (q.lazy && rec->maxLeft < 1) return giveUp();
    Zef32s first = o + 1;
    if (open.kind == zefTokConditional) first = conditionalBranch(o, e, p, left, c);
    if (groupIteration(o, e, first, p, left, c, rec) == 0) return 0;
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
inline int windowEnd(const Zef8u* p, MatchContext* c) {
    const Zef8u* start = matchStart(c);
    if (c->rejectEmpty && p == start) return 1;
    c->captures[0].length = static_cast<Zef32s>(p - start);
    return 0;
}

int dispatch(const Zef8u* p, Zef32s left, MatchContext* c) {
    const Zef32s i = c->startToken;
    if (i >= c->endToken) return windowEnd(p, c);
    const ZefRegExpToken& t = c->tokens[i];
    switch (t.kind) {
        case zefTokChar:
        case zefTokAnyByte:
        case zefTokClassEscape:
        case zefTokWideChar:
        case zefTokCategory:
        case zefTokCodeRange:
        case zefTokScript:
        case zefTokGrapheme:
        case zefTokClass: {
            const Zef32s next = afterItem(c, i);
            if (next < c->tokenCount && zef::re::isRepeat(c->tokens[next].kind)) {
                if (left == 0 && c->tokens[next].arg1 > 0) return 1;
                return repeatItem(i, next, p, left, c);
            }
            if (left == 0) return 1;
            const Zef32s k = itemLength(c, i, p, left);
            if (k < 0) return 1;
            return goOn(next, p + k, left - k, c);
        }
        case zefTokString: {
            const Zef32s n = t.arg2;
            if (n > left) return 1;
            const Zef8u* s = zef::re::stringBytes(c->object, t);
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
            if (i + 1 < c->tokenCount && zef::re::isRepeat(c->tokens[i + 1].kind)) {
                if (left == 0 && c->tokens[i + 1].arg1 > 0 && backrefLength(c, t.arg1, p, left) != 0) return 1;
                return repeatItem(i, i + 1, p, left, c);
            }
            const Zef32s k = backrefLength(c, t.arg1, p, left);
            if (k < 0) return 1;
            return goOn(i + 1, p + k, left - k, c);
        }
        case zefTokAnchor: {
            if (i + 1 < c->tokenCount && zef::re::isRepeat(c->tokens[i + 1].kind)) {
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

// The position matcher: one unit of budget for the duration of the call.
int matchAt(const Zef8u* p, Zef32s left, MatchContext* c) {
    if (c->budget <= 0 || stackExhausted(&c->stack)) return 1;
    --c->budget;
    const int r = dispatch(p, left, c);
    ++c->budget;
    return r;
}

}  // namespace

void initStackBound(StackBound* b) {
    const std::uintptr_t here = frameAddress();
    b->limit = here > kProvisionalStack ? here - kProvisionalStack : 0;
    b->exact = 0;
}

void initContext(MatchContext* c, ZefRegExpState* s, const Zef8u* subject) {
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
    c->object = s;
    c->tokens = zef::re::tokens(s);
    c->captures = s->captureArea;
    c->groups = s->groupArea;
    initStackBound(&c->stack);
}

int scan(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c, ScanMode mode,
         Zef32s firstBar) {
    if (lastStart > end) lastStart = end;
    while (p <= lastStart) {
        const Zef32s left = static_cast<Zef32s>(end - p);
        Zef32s start = 0;
        c->flags = c->headerFlags;
        for (;;) {
            // Every alternative starts with no group set.
            for (Zef32s k = 1; k < c->captureCount; ++k) c->captures[k] = {-1, -1};
            c->captures[0] = {static_cast<Zef32s>(p - c->subjectStart), 0};
            c->endToken = c->tokenCount;
            if (goOn(start, p, left, c) == 0) return 0;
            const Zef32s from = start > firstBar ? start : firstBar;
            const Zef32s bar = nextBar(c, from, c->tokenCount, 0);
            if (bar < 0) break;
            c->flags = c->tokens[bar].arg2;
            start = bar + 1;
        }
        if (mode == zefScanStartOnly || p == end) return 1;
        if (mode == zefScanLineStarts) {
            for (;;) {
                const Zef8u b = *p;
                p += utf8Length(p, static_cast<Zef32s>(end - p));
                if (b == '\n') break;
                if (p >= end) return 1;
            }
        } else {
            p += c->format == zefRegExpFormatUtf8 ? utf8Length(p, left) : 1;
        }
    }
    return 1;
}

}  // namespace zef::regexp
