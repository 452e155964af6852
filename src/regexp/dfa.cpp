// src/regexp/dfa.cpp: the lazy deterministic automaton (dfa.h).
//
// A state is the ordered list of consuming automaton states reached after a
// byte (its "kernel"), the side of that byte (nfa.h ByteSide), and for the
// forward walk whether a new match may still begin at the next position (the
// seed, always of the lowest priority). Its empty moves are followed only
// when the next byte is known, because assertions look at both neighbours.
// A transition records whether that closure reached a match, which is a
// match ending before the byte.
//
// State layout in the cache, 8-byte steps from the start of the states:
//   Zef32u hash; Zef16u count; Zef8u side; Zef8u seed; Zef32u check[2];
//   Zef32s next[classCount]   -1 unknown, else the target (see encodeNext)
//   Zef32u ends               for each side after the end (kSide*): bit
//                             2 * side known, bit 2 * side + 1 a match there
//   Zef16u kernel[count]      then zeros up to the next 8-byte step
//
// Cache layout: the record that keeps it (KeptHead), a bitmap of the states
// this search may use, the table, the states. A state's check is a sum over
// its 8-byte words (the check's own left out), each word weighed by its
// place in the cache and the sum seeded by the automaton's identity, so
// that any one word changed, moved or taken from another cache changes it;
// every store into a state brings its check up to date. A kept state is
// used by a search only once it passed: whole within the part in use,
// automaton states only in its kernel, and its check. The walks test that
// bit before they step into a state, so a short search checks just the few
// states it meets. The table only leads to states, each of which is tested
// in turn, so it needs no check of its own.
#include "regexp/dfa.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace zef::regexp {

namespace {

// A flush this soon after the one before (in steps per cached state) counts
// as poor; this many poor flushes in one search give up.
constexpr Zef32s kPoorStepsPerState = 4;
constexpr Zef32s kPoorFlushes = 4;

struct Head {
    Zef32u hash;
    Zef16u count;
    Zef8u side;
    Zef8u seed;
    Zef32u checkLow;
    Zef32u checkHigh;
};
static_assert(sizeof(Head) == 16, "two 8-byte words");

// What a transition notes besides its target: the closure before the byte
// reached a match; the state after it is dead (no thread, no seed).
constexpr Zef32s kNextMatched = 1;
constexpr Zef32s kNextDead = 2;
// A transition that notes nothing is the target's offset itself, so the
// common step is one load; one that notes something is below -1 (-1 is
// "not worked out yet"), and a walk that gave up is told by kNextGaveUp.
constexpr Zef32s kNextUnknown = -1;
constexpr Zef32s kNextGaveUp = INT32_MIN;
inline Zef32s encodeNext(Zef32s off, Zef32s notes) { return notes == 0 ? off : -2 - ((off << 2) | notes); }
// Read in 64 bits, so that any value read from a kept cache decodes.
inline Zef32s targetOf(Zef32s t) {
    return t >= 0 ? t : static_cast<Zef32s>((-2 - static_cast<std::int64_t>(t)) >> 2);
}
inline Zef32s notesOf(Zef32s t) { return t >= 0 ? 0 : static_cast<Zef32s>((-2 - static_cast<std::int64_t>(t)) & 3); }

// The record in front of a cache that keeps it for the next search.
struct KeptHead {
    Zef32u magic;
    Zef32u identity;  // the caller's identity mixed with the geometry
    Zef32s heapUsed;
    Zef32s stateCount;
    Zef32u pad[4];
};
static_assert(sizeof(KeptHead) == 32, "a whole number of 8-byte steps");
constexpr Zef32u kKeptCacheMagic = 0x4B636644;  // "DfcK"
// Bumped when the layout of states changes, so that no cache of another
// layout is ever taken up.
constexpr Zef32u kCacheLayout = 3;

constexpr std::uint64_t kSumStep = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kSumMul = 0xD6E8FEB86659FD93ull;  // odd: a word's weight is one to one

inline std::uint64_t load64(const Zef8u* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t term(size_t j, std::uint64_t w) { return (w ^ ((j + 1) * kSumStep)) * kSumMul; }

// The sum of the words from byte `from` to byte `to` (8-byte steps) of the
// region that starts at `r`.
std::uint64_t sumOf(const Zef8u* r, size_t from, size_t to) {
    std::uint64_t a = 0, b = 0;
    size_t j = from / 8;
    const size_t end = to / 8;
    for (; j + 2 <= end; j += 2) {
        a += term(j, load64(r + 8 * j));
        b += term(j + 1, load64(r + 8 * j + 8));
    }
    if (j < end) a += term(j, load64(r + 8 * j));
    return a + b;
}

void keepFill(Dfa* d) {
    KeptHead* k = static_cast<KeptHead*>(d->keptHead);
    k->heapUsed = d->heapUsed;
    k->stateCount = d->stateCount;
}


inline Head* head(Dfa* d, Zef32s off) { return reinterpret_cast<Head*>(d->heap + off); }
inline Zef32s* nextOf(Dfa* d, Zef32s off) { return reinterpret_cast<Zef32s*>(d->heap + off + sizeof(Head)); }
inline Zef16u* kernelOf(Dfa* d, Zef32s off) {
    return reinterpret_cast<Zef16u*>(d->heap + off + sizeof(Head) + 4 * (d->classCount + 1));
}

inline Zef32s stateBytes(const Dfa* d, Zef32s count) {
    return (static_cast<Zef32s>(sizeof(Head)) + 4 * (d->classCount + 1) + 2 * count + 7) & ~7;
}

// The check of the state of `bytes` bytes at `off`, from its words.
std::uint64_t checkOf(Dfa* d, Zef32s off, Zef32s bytes) {
    const size_t at = static_cast<size_t>(off);
    return d->sumSeed + term(at / 8, load64(d->heap + at)) + sumOf(d->heap, at + 16, at + static_cast<size_t>(bytes));
}

inline std::uint64_t storedCheck(const Head* h) { return (static_cast<std::uint64_t>(h->checkHigh) << 32) | h->checkLow; }

inline void setCheck(Head* h, std::uint64_t check) {
    h->checkLow = static_cast<Zef32u>(check);
    h->checkHigh = static_cast<Zef32u>(check >> 32);
}

// Stores `v` at `p`, a word of next[] of the state at `off`, and brings the
// state's check up to date.
inline void store(Dfa* d, Zef32s off, Zef32s* p, Zef32s v) {
    const size_t j = static_cast<size_t>(reinterpret_cast<Zef8u*>(p) - d->heap) / 8;
    const std::uint64_t before = load64(d->heap + 8 * j);
    *p = v;
    Head* h = head(d, off);
    setCheck(h, storedCheck(h) - term(j, before) + term(j, load64(d->heap + 8 * j)));
}

inline bool usable(const Dfa* d, Zef32s off) {
    return (d->usableBits[static_cast<Zef32u>(off) >> 8] >> ((static_cast<Zef32u>(off) >> 3) & 31)) & 1;
}
inline void markUsable(Dfa* d, Zef32s off) {
    d->usableBits[static_cast<Zef32u>(off) >> 8] |= 1u << ((static_cast<Zef32u>(off) >> 3) & 31);
}

// The cache is not to be trusted: this walk gives up, and the next search
// sets the cache up empty.
void distrust(Dfa* d) {
    d->gaveUp = true;
    static_cast<KeptHead*>(d->keptHead)->magic = 0;
}

// Whether the state at `off`, a target read from the cache, may be used by
// this search: tested once (see the file's header).
bool enter(Dfa* d, Zef32s off) {
    if (off < 0 || off >= d->heapUsed || (off & 7) != 0) return false;
    if (usable(d, off)) return true;
    if (d->heapUsed - off < static_cast<Zef32s>(sizeof(Head))) return false;
    const Head* h = head(d, off);
    if (h->side > kSideOther || h->seed > 1) return false;
    const Zef32s bytes = stateBytes(d, h->count);
    if (bytes > d->heapUsed - off) return false;
    const Zef16u* kernel = kernelOf(d, off);
    const Zef32u nfaCount = static_cast<Zef32u>(d->nfa->count);
    for (Zef32s i = 0; i < h->count; ++i)
        if (kernel[i] >= nfaCount) return false;
    if (checkOf(d, off, bytes) != storedCheck(h)) return false;
    markUsable(d, off);
    return true;
}

Zef32u hashOf(Zef32s side, Zef32s seed, const Zef16u* k, Zef32s count) {
    Zef32u h = 2166136261u ^ static_cast<Zef32u>(side * 2 + seed);
    for (Zef32s i = 0; i < count; ++i) h = (h ^ k[i]) * 16777619u;
    return h ^ (h >> 15);
}

// Empties the cache (table, states and what this search may use).
void clearCache(Dfa* d) {
    std::memset(d->table, 0xFF, 4 * static_cast<size_t>(d->tableMask + 1));  // every slot -1
    std::memset(d->usableBits, 0, 4 * (static_cast<size_t>(d->heapUsed) / 256 + 1));
    d->heapUsed = 0;
    d->stateCount = 0;
    keepFill(d);
}

void flush(Dfa* d) {
    if (d->stepsSinceFlush < kPoorStepsPerState * d->stateCount) ++d->poorFlushes;
    if (d->poorFlushes >= kPoorFlushes) d->gaveUp = true;
    clearCache(d);
    d->stepsSinceFlush = 0;
    ++d->flushes;
}

// The offset of the state (side, seed, kernel), made when new; -1 when it
// cannot be kept (the walk then gives up).
Zef32s intern(Dfa* d, Zef32s side, Zef32s seed, const Zef16u* k, Zef32s count) {
    const Zef32u h = hashOf(side, seed, k, count);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Zef32s slot = static_cast<Zef32s>(h) & d->tableMask;
        bool open = false;
        const Zef32s bytes = stateBytes(d, count);
        // A kept table may lead anywhere: only a state within the part in
        // use is compared, and one that matches is tested before use.
        for (Zef32s probes = 0; probes <= d->tableMask; ++probes) {
            const Zef32s off = d->table[slot];
            if (off < 0) {
                open = true;
                break;
            }
            if (off < d->heapUsed && (off & 7) == 0 && d->heapUsed - off >= bytes) {
                const Head* s = head(d, off);
                if (s->hash == h && s->count == count && s->side == side && s->seed == seed &&
                    (count == 0 || std::memcmp(kernelOf(d, off), k, 2 * static_cast<size_t>(count)) == 0)) {
                    if (enter(d, off)) return off;
                    distrust(d);
                    return -1;
                }
            }
            slot = (slot + 1) & d->tableMask;
        }
        // Keep the table at most half full, so probes stay short and end.
        if (open && d->heapUsed + bytes <= d->heapBytes && 2 * (d->stateCount + 1) <= d->tableMask + 1) {
            const Zef32s off = d->heapUsed;
            d->heapUsed += bytes;
            ++d->stateCount;
            Head* s = head(d, off);
            s->hash = h;
            s->count = static_cast<Zef16u>(count);
            s->side = static_cast<Zef8u>(side);
            s->seed = static_cast<Zef8u>(seed);
            Zef32s* next = nextOf(d, off);
            for (Zef32s i = 0; i < d->classCount; ++i) next[i] = -1;
            next[d->classCount] = 0;  // no end worked out
            Zef8u* const kernel = reinterpret_cast<Zef8u*>(kernelOf(d, off));
            std::memset(kernel, 0, static_cast<size_t>(d->heap + off + bytes - kernel));
            if (count > 0) std::memcpy(kernel, k, 2 * static_cast<size_t>(count));
            setCheck(s, checkOf(d, off, bytes));
            markUsable(d, off);
            d->table[slot] = off;
            keepFill(d);
            return off;
        }
        if (attempt == 1 || d->gaveUp) break;
        flush(d);
        if (d->gaveUp) break;
    }
    d->gaveUp = true;
    return -1;
}

inline Zef16u newGeneration(Dfa* d) {
    if (++*d->generation >= 0xFFFF) {
        std::memset(d->marks, 0, 2 * static_cast<size_t>(d->nfa->count + 2));
        *d->generation = 1;
    }
    return static_cast<Zef16u>(*d->generation);
}

// Follows the empty moves from the kernel `k` (then the seed) under the sides
// (known, look), in priority order: the consuming states go to d->list.
// Returns their number; *matched when a match was reached, *seedAlive when
// the seed was not cut off by a match before it.
Zef32s closure(Dfa* d, const Zef16u* k, Zef32s count, bool seed, Zef32s known, Zef32s look, bool* matched,
               bool* seedAlive) {
    const NfaState* st = d->nfa->states;
    const Zef32u bit = 1u << (known * 4 + look);
    const Zef16u gen = newGeneration(d);
    Zef32s n = 0;
    bool cut = false;
    *matched = false;
    *seedAlive = false;
    for (Zef32s e = 0; e <= count && !cut; ++e) {
        Zef32s top = 0;
        if (e < count) d->stack[top++] = k[e];
        else if (seed) d->stack[top++] = d->nfa->start;
        else break;
        while (top > 0) {
            const Zef16u s = d->stack[--top];
            if (s == kNfaNone || d->marks[s] == gen) continue;
            d->marks[s] = gen;
            const NfaState& x = st[s];
            switch (x.kind) {
                case kNfaRange:
                case kNfaSet: d->list[n++] = s; break;
                case kNfaSplit:
                    d->stack[top++] = x.out1;
                    d->stack[top++] = x.out;
                    break;
                case kNfaEmpty: d->stack[top++] = x.out; break;
                case kNfaAssert:
                    if (x.out1 & bit) d->stack[top++] = x.out;
                    break;
                default:  // kNfaMatch
                    *matched = true;
                    if (d->leftmostFirst) {
                        // Every path after this one has a lower priority.
                        cut = true;
                        top = 0;
                    }
                    break;
            }
        }
        if (e == count && !cut) *seedAlive = true;
    }
    return n;
}

// The kernel after byte `b` from the consuming states of d->list.
Zef32s stepOver(Dfa* d, Zef32s n, Zef8u b) {
    const Nfa& nfa = *d->nfa;
    const Zef16u gen = newGeneration(d);
    Zef32s m = 0;
    for (Zef32s i = 0; i < n; ++i) {
        const NfaState& x = nfa.states[d->list[i]];
        if (!nfaConsumes(nfa, x, b)) continue;
        const Zef16u to = x.out;
        if (to == kNfaNone || d->marks[to] == gen) continue;
        d->marks[to] = gen;
        d->kernel[m++] = to;
    }
    return m;
}

// Whether the automaton may be read: one kept from an earlier search is
// checked before a search first reads it, and one that fails is dropped,
// with the cache (the walk gives up, the next search builds both afresh).
bool nfaReady(Dfa* d) {
    if (d->nfaChecked) return true;
    if (nfaSound(*d->nfa) && nfaSum(*d->nfa) == d->nfaSum) {
        d->nfaChecked = true;
        return true;
    }
    *d->nfaKeptMagic = 0;
    distrust(d);
    return false;
}

// The transition of state `off` over byte `b`; stored unless `seeding` is
// off for a state with a seed, or a flush removed the state meanwhile.
// Returns kNextGaveUp when the walk gave up.
Zef32s transition(Dfa* d, Zef32s off, Zef8u b, bool seeding) {
    if (!nfaReady(d)) return kNextGaveUp;
    const Zef32s cls = d->classOf[b];
    const Zef32s look = d->classSide[cls];
    Head* s = head(d, off);
    bool matched = false, alive = false;
    const Zef32s n = closure(d, kernelOf(d, off), s->count, s->seed != 0, s->side, look, &matched, &alive);
    const Zef32s m = stepOver(d, n, b);
    const bool seed = alive && seeding;
    const Zef32s flushesBefore = d->flushes;
    const Zef32s to = intern(d, look, seed ? 1 : 0, d->kernel, m);
    if (to < 0) return kNextGaveUp;
    const Head* h = head(d, to);
    const Zef32s t = encodeNext(to, (matched ? kNextMatched : 0) | (h->count == 0 && h->seed == 0 ? kNextDead : 0));
    if (d->flushes == flushesBefore && (seeding || head(d, off)->seed == 0)) store(d, off, &nextOf(d, off)[cls], t);
    return t;
}

// Whether state `off` reaches a match with `look` on the unread side.
// Worked out once per state and side, and kept with the state. False when
// the walk gave up.
bool matchesHere(Dfa* d, Zef32s off, Zef32s look, bool* matched) {
    Zef32s* const ends = &nextOf(d, off)[d->classCount];
    const Zef32u known = static_cast<Zef32u>(*ends);
    if ((known >> (2 * look)) & 1) {
        *matched = (known >> (2 * look + 1)) & 1;
        return true;
    }
    if (!nfaReady(d)) return false;
    Head* s = head(d, off);
    bool alive = false;
    closure(d, kernelOf(d, off), s->count, s->seed != 0, s->side, look, matched, &alive);
    store(d, off, ends, static_cast<Zef32s>(known | (1u << (2 * look)) | ((*matched ? 1u : 0u) << (2 * look + 1))));
    return true;
}

inline bool dead(Dfa* d, Zef32s off) {
    const Head* s = head(d, off);
    return s->count == 0 && s->seed == 0;
}

}  // namespace

Zef32s dfaClasses(const Nfa* a, const Nfa* b, Zef8u* classOf, Zef8u* classSide) {
    // Ranges only cut the byte values into runs: mark where runs begin (a
    // line feed and the word bytes cut them as well), number the runs, then
    // split the runs by each distinct byte set.
    bool cut[257] = {};
    auto cutRange = [&](Zef32s lo, Zef32s hi) {
        if (lo > hi) return;
        cut[lo] = true;
        cut[hi + 1] = true;
    };
    cutRange('\n', '\n');
    cutRange('0', '9');
    cutRange('A', 'Z');
    cutRange('_', '_');
    cutRange('a', 'z');
    const Nfa* const both[2] = {a, b};
    for (const Nfa* n : both)
        if (n)
            for (Zef32s i = 0; i < n->count; ++i)
                if (n->states[i].kind == kNfaRange) cutRange(n->states[i].lo, n->states[i].hi);
    Zef32s count = 0;
    for (Zef32s v = 0; v < 256; ++v) {
        if (v > 0 && cut[v]) ++count;
        classOf[v] = static_cast<Zef8u>(count);
    }
    ++count;
    for (const Nfa* n : both) {
        if (!n) continue;
        for (Zef32s set = 0; set < n->setCount; ++set) {
            std::int16_t map[256][2];
            for (Zef32s i = 0; i < count; ++i) map[i][0] = map[i][1] = -1;
            Zef32s next = 0;
            for (Zef32s v = 0; v < 256; ++v) {
                const int in = nfaSetHas(*n, set, static_cast<Zef8u>(v)) ? 1 : 0;
                std::int16_t& slot = map[classOf[v]][in];
                if (slot < 0) slot = static_cast<std::int16_t>(next++);
                classOf[v] = static_cast<Zef8u>(slot);
            }
            count = next;
        }
    }
    for (Zef32s v = 0; v < 256; ++v) classSide[classOf[v]] = static_cast<Zef8u>(sideOf(static_cast<Zef8u>(v)));
    return count;
}

Zef32s dfaScratchBytes(const Nfa* nfa) {
    const Zef32s n = nfa->count + 2;
    return 4 + ((2 * (n + 3 * n + 2 + n + n) + 3) & ~3);
}

namespace {

// Takes up the cache as a search left it when its record names `identity`;
// its states are tested one by one as the walks meet them. False leaves the
// cache for the caller to set up empty.
bool resume(Dfa* d, const KeptHead* k, Zef32u identity) {
    if (k->magic != kKeptCacheMagic || k->identity != identity) return false;
    const Zef32s used = k->heapUsed, states = k->stateCount;
    if (used < 0 || used > d->heapBytes || used % 8 != 0 || states < 0 || 2 * states > d->tableMask + 1) return false;
    d->heapUsed = used;
    d->stateCount = states;
    std::memset(d->usableBits, 0, 4 * (static_cast<size_t>(used) / 256 + 1));
    return true;
}

}  // namespace

bool dfaInit(Dfa* d, const Nfa* nfa, const Zef8u* classOf, const Zef8u* classSide, Zef32s classCount,
             bool leftmostFirst, Zef8u* scratch, Zef8u* cache, Zef32s cacheBytes, Zef32u identity, bool keep) {
    const Zef32s n = nfa->count + 2;
    d->nfa = nfa;
    d->classOf = classOf;
    d->classSide = classSide;
    d->classCount = classCount;
    d->leftmostFirst = leftmostFirst;
    d->generation = reinterpret_cast<Zef32u*>(scratch);
    d->marks = reinterpret_cast<Zef16u*>(scratch + 4);
    d->stack = d->marks + n;
    d->list = d->stack + 3 * n + 2;
    d->kernel = d->list + n;
    std::memset(d->marks, 0, 2 * static_cast<size_t>(n));
    *d->generation = 1;
    d->flushes = 0;
    d->poorFlushes = 0;
    d->stepsSinceFlush = 0;
    d->walked = 0;
    d->gaveUp = false;
    d->resumed = false;
    d->allUsable = false;
    d->nfaChecked = true;
    d->nfaSum = 0;
    d->nfaKeptMagic = nullptr;
    // The record, a bit per possible state start, then the table (about an
    // eighth of the rest, a power of two of slots) and the states.
    const Zef32s bitBytes = (cacheBytes / 64 + 8) & ~7;
    const Zef32s rest = cacheBytes - static_cast<Zef32s>(sizeof(KeptHead)) - bitBytes;
    if (rest < 1024) return false;
    Zef32s slots = 16;
    while (slots * 2 * 4 * 8 <= rest) slots *= 2;
    d->keptHead = cache;
    d->usableBits = reinterpret_cast<Zef32u*>(cache + sizeof(KeptHead));
    d->table = reinterpret_cast<Zef32s*>(cache + sizeof(KeptHead) + bitBytes);
    d->tableMask = slots - 1;
    d->heap = reinterpret_cast<Zef8u*>(d->table) + 4 * slots;
    d->heapBytes = rest - 4 * slots;
    // A useful cache holds a good number of states of the largest kind.
    if (d->heapBytes < 16 * stateBytes(d, nfa->count)) return false;
    Zef32u id = identity;
    for (const Zef32u v : {kCacheLayout, static_cast<Zef32u>(cacheBytes), static_cast<Zef32u>(slots),
                           static_cast<Zef32u>(classCount), static_cast<Zef32u>(nfa->count),
                           static_cast<Zef32u>(nfa->start), leftmostFirst ? 1u : 0u})
        id = (id ^ v) * 16777619u;
    d->sumSeed = ((static_cast<std::uint64_t>(id) << 32) | (id ^ 0x5BD1E995u)) * kSumMul;
    KeptHead* k = static_cast<KeptHead*>(d->keptHead);
    if (keep && resume(d, k, id)) {
        d->resumed = true;
        return true;
    }
    k->magic = 0;
    d->heapUsed = d->heapBytes;  // every bit cleared
    clearCache(d);
    k->identity = id;
    for (Zef32u& w : k->pad) w = 0;
    k->magic = kKeptCacheMagic;
    return true;
}

DfaResult dfaForward(Dfa* d, const Zef8u* subjectStart, const Zef8u* p, const Zef8u* lastStart,
                     const Zef8u* end, const Zef8u** matchEnd) {
    if (d->gaveUp) return kDfaGaveUp;
    const Zef32s side = p > subjectStart ? sideOf(p[-1]) : kSideNone;
    Zef32s off = intern(d, side, 1, d->kernel, 0);
    if (off < 0) return kDfaGaveUp;
    const Zef8u* found = nullptr;
    const Zef8u* q = p;
    const Zef8u* const cls = d->classOf;
    const Zef8u* const heap = d->heap;
    Zef32s steps = 0;
    for (; q < end; ++q) {
        // The common step, in a loop of its own: a cached transition that
        // notes nothing (no match, not dead), short of lastStart.
        const Zef8u* const from = q;
        const Zef8u* const fastEnd = q < lastStart ? lastStart : end;
        // The byte's column is found apart from the chain of loads that goes
        // from state to state; the offset stays unsigned, so that loading it
        // is all it takes to use it. Whether this search may use the target
        // is a test beside that chain.
        size_t at = static_cast<Zef32u>(off);
        if (d->allUsable) {
            while (q < fastEnd) {
                const Zef8u* const column = heap + sizeof(Head) + 4 * static_cast<size_t>(cls[*q]);
                Zef32u t;
                std::memcpy(&t, column + at, sizeof t);
                if (t & 0x80000000u) break;
                at = t;
                ++q;
            }
        } else {
            const Zef32u used = static_cast<Zef32u>(d->heapUsed);
            const Zef32u* const bits = d->usableBits;
            while (q < fastEnd) {
                const Zef8u* const column = heap + sizeof(Head) + 4 * static_cast<size_t>(cls[*q]);
                Zef32u t;
                std::memcpy(&t, column + at, sizeof t);
                if (t >= used || !((bits[t >> 8] >> ((t >> 3) & 31)) & 1)) break;  // also any t noting something
                at = t;
                ++q;
            }
        }
        off = static_cast<Zef32s>(at);
        steps += static_cast<Zef32s>(q - from);
        if (q == end) break;
        Zef32s t = reinterpret_cast<const Zef32s*>(heap + off + sizeof(Head))[cls[*q]];
        if (t == kNextUnknown || q == lastStart) {
            // Past lastStart no new match may begin: such transitions are
            // worked out afresh, never taken from the cache.
            d->stepsSinceFlush += steps;
            steps = 0;
            t = transition(d, off, *q, q < lastStart);
            if (t == kNextGaveUp) return kDfaGaveUp;
        } else if (!enter(d, targetOf(t))) {
            distrust(d);
            return kDfaGaveUp;
        }
        ++steps;
        off = targetOf(t);
        const Zef32s notes = notesOf(t);
        if (notes & kNextMatched) found = q;
        if (notes & kNextDead) break;
    }
    d->stepsSinceFlush += steps;
    d->walked += static_cast<std::uint64_t>(q - p);
    if (q == end) {
        bool matched = false;
        if (!matchesHere(d, off, kSideNone, &matched)) return kDfaGaveUp;
        if (matched) found = end;
    }
    if (!found) return kDfaNone;
    *matchEnd = found;
    return kDfaFound;
}

DfaResult dfaReverse(Dfa* d, const Zef8u* subjectStart, const Zef8u* low, const Zef8u* from,
                     const Zef8u* end, const Zef8u** matchStart) {
    if (d->gaveUp) return kDfaGaveUp;
    const Zef32s side = from < end ? sideOf(*from) : kSideNone;
    const Zef16u start = d->nfa->start;
    Zef32s off = intern(d, side, 0, &start, 1);
    if (off < 0) return kDfaGaveUp;
    const Zef8u* found = nullptr;
    const Zef8u* q = from;
    const Zef8u* const cls = d->classOf;
    for (; q > low; --q) {
        Zef32s t = nextOf(d, off)[cls[q[-1]]];
        if (t == kNextUnknown) {
            t = transition(d, off, q[-1], false);
            if (t == kNextGaveUp) return kDfaGaveUp;
        } else if (!enter(d, targetOf(t))) {
            distrust(d);
            return kDfaGaveUp;
        }
        off = targetOf(t);
        const Zef32s notes = notesOf(t);
        if (notes & kNextMatched) found = q;
        ++d->stepsSinceFlush;
        if (notes & kNextDead) break;
    }
    d->walked += static_cast<std::uint64_t>(from - q);
    if (q == low && !dead(d, off)) {
        bool matched = false;
        if (!matchesHere(d, off, low > subjectStart ? sideOf(low[-1]) : kSideNone, &matched)) return kDfaGaveUp;
        if (matched) found = low;
    }
    if (!found) return kDfaNone;
    *matchStart = found;
    return kDfaFound;
}

void dfaCheckAll(Dfa* d) {
    if (d->allUsable) return;
    for (Zef32s off = 0; off < d->heapUsed; off += stateBytes(d, head(d, off)->count)) {
        if (!enter(d, off)) {
            clearCache(d);
            break;
        }
    }
    d->allUsable = true;
}

void dfaCheckNfaLater(Dfa* d, std::uint64_t sum, Zef32u* keptMagic) {
    d->nfaChecked = false;
    d->nfaSum = sum;
    d->nfaKeptMagic = keptMagic;
}

}  // namespace zef::regexp
