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
// State layout in the cache, 4-byte aligned:
//   Zef32u hash; Zef16u count; Zef8u side; Zef8u seed;
//   Zef32s next[classCount]   -1 unknown, else the target (see encodeNext)
//   Zef16u kernel[count]
#include "regexp/dfa.h"

#include <climits>
#include <cstdint>
#include <cstring>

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
};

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
inline Zef32s targetOf(Zef32s t) { return t >= 0 ? t : (-2 - t) >> 2; }
inline Zef32s notesOf(Zef32s t) { return t >= 0 ? 0 : (-2 - t) & 3; }

inline Head* head(Dfa* d, Zef32s off) { return reinterpret_cast<Head*>(d->heap + off); }
inline Zef32s* nextOf(Dfa* d, Zef32s off) { return reinterpret_cast<Zef32s*>(d->heap + off + sizeof(Head)); }
inline Zef16u* kernelOf(Dfa* d, Zef32s off) {
    return reinterpret_cast<Zef16u*>(d->heap + off + sizeof(Head) + 4 * d->classCount);
}

inline Zef32s stateBytes(const Dfa* d, Zef32s count) {
    return static_cast<Zef32s>(sizeof(Head)) + 4 * d->classCount + ((2 * count + 3) & ~3);
}

Zef32u hashOf(Zef32s side, Zef32s seed, const Zef16u* k, Zef32s count) {
    Zef32u h = 2166136261u ^ static_cast<Zef32u>(side * 2 + seed);
    for (Zef32s i = 0; i < count; ++i) h = (h ^ k[i]) * 16777619u;
    return h ^ (h >> 15);
}

void flush(Dfa* d) {
    for (Zef32s i = 0; i <= d->tableMask; ++i) d->table[i] = -1;
    if (d->stepsSinceFlush < kPoorStepsPerState * d->stateCount) ++d->poorFlushes;
    if (d->poorFlushes >= kPoorFlushes) d->gaveUp = true;
    d->heapUsed = 0;
    d->stateCount = 0;
    d->stepsSinceFlush = 0;
    ++d->flushes;
}

// The offset of the state (side, seed, kernel), made when new; -1 when it
// cannot be kept (the walk then gives up).
Zef32s intern(Dfa* d, Zef32s side, Zef32s seed, const Zef16u* k, Zef32s count) {
    const Zef32u h = hashOf(side, seed, k, count);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Zef32s slot = static_cast<Zef32s>(h) & d->tableMask;
        for (;;) {
            const Zef32s off = d->table[slot];
            if (off < 0) break;
            Head* s = head(d, off);
            if (s->hash == h && s->count == count && s->side == side && s->seed == seed &&
                (count == 0 || std::memcmp(kernelOf(d, off), k, 2 * static_cast<size_t>(count)) == 0))
                return off;
            slot = (slot + 1) & d->tableMask;
        }
        const Zef32s bytes = stateBytes(d, count);
        // Keep the table at most half full, so probes stay short and end.
        if (d->heapUsed + bytes <= d->heapBytes && 2 * (d->stateCount + 1) <= d->tableMask + 1) {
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
            if (count > 0) std::memcpy(kernelOf(d, off), k, 2 * static_cast<size_t>(count));
            d->table[slot] = off;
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

// The transition of state `off` over byte `b`; stored unless `seeding` is
// off for a state with a seed, or a flush removed the state meanwhile.
// Returns kNextGaveUp when the walk gave up.
Zef32s transition(Dfa* d, Zef32s off, Zef8u b, bool seeding) {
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
    if (d->flushes == flushesBefore && (seeding || head(d, off)->seed == 0)) nextOf(d, off)[cls] = t;
    return t;
}

// Whether state `off` reaches a match with `look` on the unread side.
bool matchesHere(Dfa* d, Zef32s off, Zef32s look) {
    Head* s = head(d, off);
    bool matched = false, alive = false;
    closure(d, kernelOf(d, off), s->count, s->seed != 0, s->side, look, &matched, &alive);
    return matched;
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

bool dfaInit(Dfa* d, const Nfa* nfa, const Zef8u* classOf, const Zef8u* classSide, Zef32s classCount,
             bool leftmostFirst, Zef8u* scratch, Zef8u* cache, Zef32s cacheBytes) {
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
    // About an eighth of the cache for the table (a power of two of slots).
    Zef32s slots = 16;
    while (slots * 2 * 4 * 8 <= cacheBytes) slots *= 2;
    d->table = reinterpret_cast<Zef32s*>(cache);
    d->tableMask = slots - 1;
    d->heap = cache + 4 * slots;
    d->heapBytes = cacheBytes - 4 * slots;
    d->heapUsed = 0;
    d->stateCount = 0;
    d->flushes = 0;
    d->poorFlushes = 0;
    d->stepsSinceFlush = 0;
    d->gaveUp = false;
    for (Zef32s i = 0; i < slots; ++i) d->table[i] = -1;
    // A useful cache holds a good number of states of the largest kind.
    return d->heapBytes >= 16 * stateBytes(d, nfa->count);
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
        // is all it takes to use it.
        size_t at = static_cast<Zef32u>(off);
        while (q < fastEnd) {
            const Zef8u* const column = heap + sizeof(Head) + 4 * static_cast<size_t>(cls[*q]);
            Zef32u t;
            std::memcpy(&t, column + at, sizeof t);
            if (t & 0x80000000u) break;
            at = t;
            ++q;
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
        }
        ++steps;
        off = targetOf(t);
        const Zef32s notes = notesOf(t);
        if (notes & kNextMatched) found = q;
        if (notes & kNextDead) break;
    }
    d->stepsSinceFlush += steps;
    if (q == end && matchesHere(d, off, kSideNone)) found = end;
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
        }
        off = targetOf(t);
        const Zef32s notes = notesOf(t);
        if (notes & kNextMatched) found = q;
        ++d->stepsSinceFlush;
        if (notes & kNextDead) break;
    }
    if (q == low && !dead(d, off) && matchesHere(d, off, low > subjectStart ? sideOf(low[-1]) : kSideNone))
        found = low;
    if (!found) return kDfaNone;
    *matchStart = found;
    return kDfaFound;
}

}  // namespace zef::regexp
