// src/regexp/start.cpp: the start plan of a search (start.h): literal hints,
// scan mode, the engine's start filter and the automaton, and the walk that
// gives the matcher its start positions.
//
// Tested by tests/regexp/automaton_test.cpp, tests/regexp/scan_filter_test.cpp
// and the search fuzzer's comparison with the bare scan.
#include "regexp/start.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "regexp/bounds.h"
#include "regexp/literal.h"
#include "regexp/memo_matcher.h"
#include "regexp/regular_subset.h"
#include "regexp/object.h"
#include "regexp/single_path.h"
#include "regexp/stack.h"
#include "regexp/straight.h"
#include "strings/ascii.h"
#include "strings/kernels/pattern_kernels.h"
#include "strings/kernels/select.h"
#include "zef_impl.h"

namespace zef::regexp {

namespace {

// Bytes the start filter's literal search looks at before it searches the
// rest of the subject (see nextFilteredStart).
constexpr Zef32s kNearSpan = 256;

// Room below which the automaton is not built: a few states of cache would
// only thrash.
constexpr Zef32s kMinRoom = 4096;

// A group repeated fewer times than this counts as overlapping repetition,
// not nested: `(?:\d{1,3}\.){3}` tries a bounded number of ways.
constexpr Zef32s kFewRepeats = 8;

// Counted repeats are copied out up to this many times, then widened; a
// pattern that does not fit is tried again with fewer copies.
constexpr Zef32s kWidenSteps[] = {256, 16, 2, 1};


// The records up to the highest group identifier are the engine's, the
// automaton may take the ones above.
Zef32s highestGroup(const MatchContext* c) { return zef::regexp::highestGroup(c->tokens, c->tokenCount); }

// The forward automaton as a search left it, for the next search of the
// same object: found again only when the pattern's tokens give the same
// stamp and this record and the classes the same check. Its states and byte
// sets are checked against their sum only when a walk first reads them
// (dfaCheckNfaLater): a short search that meets only kept walk states never
// does. So a result never depends on what the records held before.
constexpr Zef32u kKeptMagic = 0x4B666F42;  // "BofK"

struct KeptForward {
    Zef32u magic;
    Zef32u stamp;      // of the tokens, their string bytes, the flags and the room
    Zef32u check[2];   // of this record (nfaSum included) and the classes after it
    Zef32u nfaSum[2];  // of the states and byte sets (nfa.h)
    Zef32s widen;
    Zef32s classes;
    Zef32s count;
    Zef32s setCount;
    Zef32s start;
    Zef32s priorities;  // 1: the pattern's own (buildNfa), 0: shortest first
    Zef32s exact;       // the build's Nfa::exact
    Zef32s pad;
    // The reversed automaton of the same build, kept after the walks'
    // records (Automaton::reversedRoom) once a search has built it; its
    // sum, with the start and this record's check, is checked like the
    // forward one's.
    Zef32u reversedMagic;
    Zef32u reversedSum[2];
    Zef32s reversedStart;
};
constexpr Zef32u kKeptReversedMagic = 0x4B766553;  // "SevK"
static_assert(sizeof(KeptForward) % 8 == 0, "whole 8-byte steps");

inline Zef32u mix(Zef32u h, Zef32u v) { return (h ^ v) * 16777619u; }

Zef32u stampOf(const MatchContext* c, Zef32s top) {
    Zef32u h = mix(mix(mix(2166136261u, static_cast<Zef32u>(c->tokenCount)), static_cast<Zef32u>(c->headerFlags)),
                   static_cast<Zef32u>(top));
    for (Zef32s i = 0; i < c->tokenCount; ++i) {
        const ZefRegExpToken& t = c->tokens[i];
        h = mix(mix(mix(mix(mix(h, t.kind), static_cast<Zef32u>(t.arg1)), static_cast<Zef32u>(t.arg2)),
                    static_cast<Zef32u>(t.arg3)), static_cast<Zef32u>(t.arg4));
        if (t.kind == zefTokString && t.arg2 > 0) {
            const Zef8u* b = stringBytes(c->object, t);
            for (Zef32s k = 0; k < t.arg2; ++k) h = mix(h, b[k]);
        }
    }
    return h;
}

inline void putSum(Zef32u out[2], std::uint64_t sum) {
    out[0] = static_cast<Zef32u>(sum);
    out[1] = static_cast<Zef32u>(sum >> 32);
}
inline std::uint64_t getSum(const Zef32u in[2]) { return (static_cast<std::uint64_t>(in[1]) << 32) | in[0]; }

// The identity a walk's cache is kept under: the check of the automaton it
// walks (which covers the pattern, the classes and the states) and the
// direction.
Zef32u cacheIdentity(const Zef32u check[2], Zef32u direction) {
    return mix(mix(mix(2166136261u, check[0]), check[1]), direction);
}

// Two independent 32-bit sums of the record (check left out) and `n` bytes.
void checkOf(const KeptForward* k, const Zef8u* bytes, Zef32s n, Zef32u out[2]) {
    Zef32u a = 2166136261u, b = 0x9E3779B9u;
    const Zef32u* w = reinterpret_cast<const Zef32u*>(k);
    for (size_t i = 4; i < offsetof(KeptForward, reversedMagic) / 4; ++i) {
        a = mix(a, w[i]);
        b = (b ^ w[i]) * 0x85EBCA6Bu + 0x27D4EB2Fu;
    }
    a = mix(a, k->magic);
    a = mix(a, k->stamp);
    // Eight bytes a step in four lanes that do not wait on each other, so
    // the check costs a fraction of a short search.
    constexpr std::uint64_t kMul = 0x9FB21C651E98DF25ull;
    std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                             0x27D4EB2F165667C5ull ^ static_cast<std::uint64_t>(n)};
    Zef32s i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            std::uint64_t v;
            std::memcpy(&v, bytes + i + 8 * l, sizeof v);
            lane[l] = (lane[l] ^ v) * kMul;
            lane[l] ^= lane[l] >> 31;
        }
    for (; i < n; ++i) {
        std::uint64_t& x = lane[i & 3];
        x = (x ^ bytes[i]) * kMul;
        x ^= x >> 31;
    }
    std::uint64_t h = lane[0];
    for (int l = 1; l < 4; ++l) h = ((h ^ lane[l]) * kMul) ^ (h >> 29);
    h ^= h >> 32;
    out[0] = a ^ static_cast<Zef32u>(h);
    out[1] = b ^ static_cast<Zef32u>(h >> 32) ^ static_cast<Zef32u>(lane[3]);
}

// The bytes the record's check covers after it: classOf, then the sides of
// the classes in use.
inline Zef32s checkedBytes(Zef32s classes) { return 256 + classes; }

// Records the forward automaton just built (its classes and states follow
// the record: classOf, classSide, then the sets and the states).
void keepForward(KeptForward* k, Zef32u stamp, Zef32s widen, Zef32s classes, const Zef8u* classOf, const Nfa* n) {
    k->magic = kKeptMagic;
    k->stamp = stamp;
    putSum(k->nfaSum, nfaSum(*n));
    k->widen = widen;
    k->classes = classes;
    k->count = n->count;
    k->setCount = n->setCount;
    k->start = n->start;
    k->exact = n->exact ? 1 : 0;
    k->pad = 0;
    k->reversedMagic = 0;
    checkOf(k, classOf, checkedBytes(classes), k->check);
}

// Whether every byte's class is one of `classes` and every class's side one
// of the four. Eight bytes a step while the classes are at most 128: a byte
// b < 128 is below `classes` when b + (128 - classes) keeps the top bit clear,
// and no byte carries into the next.
bool classesSound(const Zef8u* classOf, const Zef8u* classSide, Zef32s classes) {
    for (Zef32s c = 0; c < classes; ++c)
        if (classSide[c] > kSideOther) return false;
    if (classes > 128) {
        for (Zef32s v = 0; v < 256; ++v)
            if (classOf[v] >= classes) return false;
        return true;
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
    const std::uint64_t lift = static_cast<std::uint64_t>(128 - classes) * kOnes;
    std::uint64_t bad = 0;
    for (Zef32s v = 0; v < 256; v += 8) {
        std::uint64_t w;
        std::memcpy(&w, classOf + v, sizeof w);
        bad |= w | (w + lift);
    }
    return (bad & kTops) == 0;
}

// The sum a reversed automaton is kept with: its own, its start's and the
// forward record's check, so that it belongs to that build alone.
std::uint64_t reversedMask(const KeptForward* k, Zef32s start) {
    return (static_cast<std::uint64_t>(k->check[0]) << 32 | k->check[1]) ^
           (static_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15ull);
}

bool reuseForward(const KeptForward* k, Zef32u stamp, Zef8u* nfaRoom, Zef32s nfaRoomBytes, const Zef8u* classOf,
                  const Zef8u* classSide, Nfa* out) {
    if (k->magic != kKeptMagic || k->stamp != stamp) return false;
    if (k->count < 1 || k->count >= static_cast<Zef32s>(kNfaNone) || k->setCount < 0 || k->classes < 1 ||
        k->classes > 256 || k->start < 0 || k->start >= k->count || k->widen < 1 || (k->exact != 0 && k->exact != 1))
        return false;
    const Zef32s used = k->setCount * 32 + k->count * static_cast<Zef32s>(sizeof(NfaState));
    if (k->setCount > nfaRoomBytes / 32 || used > nfaRoomBytes) return false;
    Zef32u check[2];
    checkOf(k, classOf, checkedBytes(k->classes), check);
    if (check[0] != k->check[0] || check[1] != k->check[1]) return false;
    if (!classesSound(classOf, classSide, k->classes)) return false;
    out->sets = nfaRoom;
    out->setCount = k->setCount;
    out->setCapacity = k->setCount;
    out->states = reinterpret_cast<NfaState*>(nfaRoom + k->setCount * 32);
    out->count = k->count;
    out->capacity = k->count;
    out->start = static_cast<Zef16u>(k->start);
    out->exact = k->exact == 1;
    return true;
}

}  // namespace

SubsetRule planSubset(StartPlan* plan) {
    if (plan->subset < 0) plan->subset = regularSubset(plan->c->tokens, plan->c->tokenCount);
    return static_cast<SubsetRule>(plan->subset);
}

namespace {

// The short-subject hint: a tag, a bit that says the automaton cannot give
// this pattern's bounds, a bit that says whether the pattern's structure
// has been looked at for that, and a score (0 to 255) that rises with
// short searches whose matcher calls were many for their length and falls
// with the others. Anything without the tag reads as score 0, nothing
// known. It only picks between two ways to the same result, so it is never
// checked. It lives in group record 0, which the matcher never uses
// (group identifiers begin at 1) and the automaton never takes (its records
// begin above the highest group): finding it costs no walk of the tokens,
// which a cheap short search would feel.
constexpr Zef32u kHintTag = 0x53480000u;  // "HS"
constexpr Zef32u kHintTagMask = 0xFFFF0000u;
constexpr Zef32u kHintNever = 0x8000u;
constexpr Zef32u kHintJudged = 0x4000u;
constexpr Zef32u kHintScore = 0xFFu;
// From this score on, short subjects take the automaton's bounds.
constexpr Zef32u kHintEnough = 192;

inline Zef32u* hintOf(const StartPlan* plan) { return reinterpret_cast<Zef32u*>(plan->c->groups); }

inline Zef32u hintValue(const Zef32u* hint) {
    return hint != nullptr && (*hint & kHintTagMask) == kHintTag ? *hint : kHintTag;
}

void hintNever(Zef32u* hint) {
    if (hint != nullptr) *hint = hintValue(hint) | kHintNever;
}

// The hint of this search, or null where it can serve nothing: a pattern
// outside the regular subset never takes the automaton's bounds, and says
// so in the hint the first time it is asked, so that its later searches
// neither walk its tokens nor note their work. The plan keeps the score it
// read (StartPlan::hintScore).
Zef32u* usefulHint(StartPlan* plan) {
    Zef32u* const hint = hintOf(plan);
    Zef32u h = hintValue(hint);
    if ((h & kHintJudged) == 0) {
        h |= kHintJudged;
        if (planSubset(plan) != kSubsetRegular) h |= kHintNever;
        *hint = h;
    }
    if ((h & kHintNever) != 0) return nullptr;
    plan->hintScore = h & kHintScore;
    return hint;
}

// Whether a short subject should take the automaton's bounds: the matcher
// was dear on this object's recent short subjects (the plan has a hint,
// so the automaton has not yet turned out unable to give the bounds).
inline bool shortWalkWanted(const StartPlan* plan) {
    return plan->hint != nullptr && plan->hintScore >= kHintEnough;
}

// The short try's memory, in bits 8 to 13 of the hint: a count of short
// searches that build the automaton at once before the next try, and a
// bit that says the last try ran out of calls. A try that runs out costs
// dear (its calls nest deep): after one, the next 7 searches skip it, and
// after two in a row the next 31, so that a grep over lines that all blow
// up pays for one line in 32; a pattern whose tries end within their
// calls tries every time.
constexpr Zef32u kTrySkipShift = 8;
constexpr Zef32u kTrySkipMask = 0x1F00u;
constexpr Zef32u kTryRanOut = 0x2000u;

inline void setTry(Zef32u* hint, Zef32u skip, bool ranOut) {
    *hint = (hintValue(hint) & ~(kTrySkipMask | kTryRanOut)) | skip << kTrySkipShift | (ranOut ? kTryRanOut : 0u);
}

// Whether a short search tries the matcher before the automaton; counts
// down a search that does not.
bool shortTryWanted(Zef32u* hint) {
    const Zef32u h = hintValue(hint);
    const Zef32u skip = (h & kTrySkipMask) >> kTrySkipShift;
    if (skip == 0) return true;
    setTry(hint, skip - 1, (h & kTryRanOut) != 0);
    return false;
}

// Noted when a try's calls run out, or when a search's try did not.
void noteShortTry(Zef32u* hint, bool ranOut) {
    const bool before = (hintValue(hint) & kTryRanOut) != 0;
    if (!ranOut) {
        if (before) setTry(hint, 0, false);
        return;
    }
    setTry(hint, before ? 31 : 7, true);
}

}  // namespace

void notePlanWork(StartPlan* plan, Zef32s subjectLength) {
    // A search of a short subject that makes more than a call of the
    // matcher per five bytes (and a few) costs more than the walks would.
    const bool dear = 5 * static_cast<std::uint64_t>(plan->c->calls) > static_cast<std::uint64_t>(subjectLength) + 20;
    // A cheap search leaves a score of 0 as it was: most have nothing to
    // write.
    if (!dear && plan->hintScore == 0) return;
    const Zef32u h = hintValue(plan->hint);
    Zef32u score = h & kHintScore;
    // Rising and falling alike: the score stays above kHintEnough only while
    // most short searches are dear.
    score = dear ? score + (kHintScore - score + 15) / 16 : score - (score + 15) / 16;
    *plan->hint = (h & ~kHintScore) | score;
}

void prepareMemo(MatchContext* c, Zef32s subjectLength, Zef32s* subset) {
    Zef8u* const end = reinterpret_cast<Zef8u*>(c->groups + kGroupRecords);
    memoPrepare(&c->memo, c->tokens, c->tokenCount, subjectLength, reinterpret_cast<const Zef8u*>(c->groups),
                end - kMemoRoomBytes, kMemoRoomBytes, subset);
}

bool buildAutomaton(StartPlan* plan, bool priorities) {
    plan->automaton = nullptr;
    MatchContext* c = plan->c;
    const Zef32s top = highestGroup(c);
    if (top >= kGroupRecords - 1) return false;
    Zef8u* const area = reinterpret_cast<Zef8u*>(c->groups + top + 1);
    Zef32s areaBytes = (kGroupRecords - top - 1) * static_cast<Zef32s>(sizeof(ZefRegExpGroupRecord));
    // The failure memo keeps the last free records, where the plan put it,
    // when the pattern can use it at all; else the automaton takes them all.
    if (c->memo.room != nullptr) {
        const Zef32s below = static_cast<Zef32s>(c->memo.room - area);
        if (below >= 4 * kMinRoom && planSubset(plan) == kSubsetRegular) areaBytes = below;
        else memoNone(&c->memo);
    }
    if (areaBytes < kMinRoom) return false;
    // At the start of the area, where a copy of the object finds them
    // again: the forward automaton and its classes, kept across searches.
    KeptForward* kept = reinterpret_cast<KeptForward*>(area);
    Zef8u* classOf = area + sizeof(KeptForward);
    Zef8u* classSide = classOf + 256;
    Zef8u* nfaRoom = classSide + 256;
    const Zef32s nfaRoomBytes = (areaBytes - static_cast<Zef32s>(sizeof(KeptForward)) - 512) / 4;
    Nfa forward;
    NfaItemMemo memo;
    memo.count = 0;
    memo.next = 0;
    Zef32s used = -1, widen = 0, classes = 0;
    const Zef32u stamp = mix(stampOf(c, top), priorities ? 1u : 0u);
    const bool reused = reuseForward(kept, stamp, nfaRoom, nfaRoomBytes, classOf, classSide, &forward);
    if (!reused) {
        for (const Zef32s w : kWidenSteps) {
            used = buildNfa(c, false, !priorities, w, nfaRoom, nfaRoomBytes, &forward, &memo);
            widen = w;
            if (used > 0) break;
        }
        if (used <= 0) {
            kept->magic = 0;
            return false;
        }
        // The reversed automaton has the same states and byte sets, so the
        // classes of the forward one serve both.
        classes = dfaClasses(&forward, nullptr, classOf, classSide);
        kept->priorities = priorities ? 1 : 0;
        keepForward(kept, stamp, widen, classes, classOf, &forward);
    }
    used = forward.setCount * 32 + forward.count * static_cast<Zef32s>(sizeof(NfaState));
    widen = kept->widen;
    classes = kept->classes;
    // Then the walks' records, aligned for the addresses they hold (the
    // object itself need only be aligned for 32-bit words), in room of a
    // fixed size, so that what follows them lies at the same place in a copy
    // of the object at another address.
    Zef8u* room = nfaRoom + used;
    const std::uintptr_t misalign = reinterpret_cast<std::uintptr_t>(room) % alignof(Automaton);
    constexpr Zef32s skip = static_cast<Zef32s>(((sizeof(Automaton) + 7) & ~static_cast<size_t>(7)) + alignof(Automaton));
    Zef32s bytes = areaBytes - static_cast<Zef32s>(room - area);
    if (bytes - skip < kMinRoom / 2) return false;
    Automaton* a = reinterpret_cast<Automaton*>(room + (misalign ? alignof(Automaton) - misalign : 0));
    room += skip;
    bytes -= skip;
    a->forward = forward;
    // Only the entries in use: a kept automaton's search has none.
    a->memo.count = memo.count;
    a->memo.next = memo.next;
    for (Zef32s k = 0; k < memo.count; ++k) a->memo.entries[k] = memo.entries[k];
    a->widen = widen;
    a->classes = classes;
    a->classOf = classOf;
    a->classSide = classSide;
    a->reversedBuilt = false;
    a->reversedRoom = room;
    a->kept = kept;
    room += used;
    bytes -= used;
    const Zef32s scratch = dfaScratchBytes(&a->forward);
    if (scratch >= bytes) return false;
    a->scratch = room;
    room += scratch;
    bytes -= scratch;
    // Two thirds of the cache forwards, where most of the walking is.
    const Zef32s ahead = (bytes * 2 / 3) & ~3;
    // Its states are kept for the next search of the same automaton.
    if (!dfaInit(&a->ahead, &a->forward, classOf, classSide, a->classes, true, a->scratch, room, ahead,
                 cacheIdentity(kept->check, 0x46), true))
        return false;
    if (reused) dfaCheckNfaLater(&a->ahead, getSum(kept->nfaSum), &kept->magic);
    if (plan->end - c->subjectStart >= kTablesFrom) dfaCheckAll(&a->ahead);
    a->backCache = room + ahead;
    a->backCacheBytes = (bytes - ahead) & ~3;
    // The backward cache must hold the reversed build's room as well.
    if (a->backCacheBytes < 4 * used) return false;
    plan->automaton = a;
    return true;
}

bool buildReversed(StartPlan* plan) {
    Automaton* a = plan->automaton;
    if (a == nullptr) return false;
    if (a->reversedBuilt) return true;
    KeptForward* kept = static_cast<KeptForward*>(a->kept);
    const Zef32s forwardBytes = a->forward.setCount * 32 + a->forward.count * static_cast<Zef32s>(sizeof(NfaState));
    // A kept reversed automaton is checked when the backward walk first
    // reads it (dfaCheckNfaLater).
    const bool reused = kept->reversedMagic == kKeptReversedMagic && kept->reversedStart >= 0 &&
                        kept->reversedStart < a->forward.count;
    if (reused) {
        a->reversed = a->forward;
        a->reversed.start = static_cast<Zef16u>(kept->reversedStart);
        a->reversed.exact = false;
    } else {
        // Built in the backward cache, still unused, then moved next to the
        // forward automaton, where the next search finds it again.
        const Zef32s used =
            buildNfa(plan->c, true, true, a->widen, a->backCache, a->backCacheBytes, &a->reversed, &a->memo);
        // The same walk over the tokens: as many states and sets, which lets
        // both walks share the classes and one scratch.
        if (used != forwardBytes || a->reversed.count != a->forward.count ||
            a->reversed.setCount != a->forward.setCount) {
            plan->automaton = nullptr;
            return false;
        }
        std::memmove(a->reversedRoom, a->reversed.sets, static_cast<size_t>(a->reversed.setCount) * 32);
        std::memmove(a->reversedRoom + a->reversed.setCount * 32, a->reversed.states,
                     static_cast<size_t>(a->reversed.count) * sizeof(NfaState));
    }
    a->reversed.sets = a->reversedRoom;
    a->reversed.states = reinterpret_cast<NfaState*>(a->reversedRoom + a->reversed.setCount * 32);
    if (!reused) {
        kept->reversedStart = a->reversed.start;
        putSum(kept->reversedSum, nfaSum(a->reversed) ^ reversedMask(kept, a->reversed.start));
        kept->reversedMagic = kKeptReversedMagic;
    }
    // A reversed automaton built just now was built in the backward cache:
    // nothing kept there survived.
    if (!dfaInit(&a->back, &a->reversed, a->classOf, a->classSide, a->classes, false, a->scratch, a->backCache,
                 a->backCacheBytes, cacheIdentity(kept->reversedSum, 0x42), reused)) {
        plan->automaton = nullptr;
        return false;
    }
    if (reused)
        dfaCheckNfaLater(&a->back, getSum(kept->reversedSum) ^ reversedMask(kept, kept->reversedStart),
                         &kept->reversedMagic);
    if (plan->end - plan->c->subjectStart >= kTablesFrom) dfaCheckAll(&a->back);
    a->reversedBuilt = true;
    return true;
}

namespace {

// Whether the scan in this mode would try the matcher at q (q >= from, the
// position the scan started at).
inline bool scanTries(ScanMode mode, const Zef8u* from, const Zef8u* q) {
    if (q == from || mode == zefScanAnywhere) return true;
    return mode == zefScanLineStarts && q[-1] == '\n';
}

// The matcher at exactly q, as the scan tries one position.
inline int tryAt(StartPlan* plan, const Zef8u* q) {
    ++plan->attempts;
    return matchAtStart(q, plan->end, plan->c, plan->single);
}

// Whether a match may start at `q`, by the byte before it.
inline bool beforeFits(const StartFilter& f, const MatchContext* c, const Zef8u* q) {
    if (f.before == kBeforeAny) return true;
    const bool word = q > c->subjectStart && ascii::isWordByte(q[-1]);
    return f.before == kBeforeWord ? word : !word;
}

// The first occurrence of lit[0..k) (k >= 2) in src[0..n), or -1: the
// substring kernel itself, without the entry's checks, which the filter's
// arguments always pass. A search with a match every few dozen bytes makes
// one such call per match.
inline Zef32s findString(const Zef8u* src, Zef32s n, const Zef8u* lit, Zef32s k) {
    if (k > n) return -1;
    Zef32s at;
    kernels::search().findInto_8u(src, n, lit, k, &at);
    return at;
}

// Bytes the word-start filter tests one by one before it calls its kernel.
constexpr std::ptrdiff_t kNearWord = 16;

// The first position from `p` (a character start) up to `last` where a match
// may start by `f` (not kStartAny), or null. Every match consumes a byte, so
// `last` is below `end`.
const Zef8u* nextStart(const StartFilter& f, const MatchContext* c, const Zef8u* p, const Zef8u* last,
                       const Zef8u* end) {
    if (p > last) return nullptr;
    if (f.kind == kStartWord) {
        // Words are short: after an attempt at one word the next begins a
        // few bytes on, nearer than the kernel's set-up pays for.
        const Zef8u* const near = last - p >= kNearWord ? p + kNearWord : last + 1;
        bool wordBefore = p > c->subjectStart && ascii::wordByte(p[-1]);
        for (const Zef8u* q = p; q < near; ++q) {
            if (f.set[*q] && !wordBefore) return q;  // the set holds word bytes only
            wordBefore = ascii::wordByte(*q);
        }
        if (near > last) return nullptr;
        const size_t n = static_cast<size_t>(last - near) + 1;
        const size_t at = sse2::wordStart_8u(near, n, wordBefore, f.set);
        return at < n ? near + at : nullptr;
    }
    const Zef8u* q = p;
    for (;;) {
        if (q > last) return nullptr;
        if (f.kind == kStartLiteral) {
            const Zef32s span =
                static_cast<Zef32s>((end - q < last - q + f.literalLength) ? end - q : last - q + f.literalLength);
            Zef32s at;
            if (f.fold) {
                const size_t found = kernels::pattern().findFolded_8u(q, static_cast<size_t>(span), f.literal,
                                                         static_cast<size_t>(f.literalLength));
                at = found < static_cast<size_t>(span) ? static_cast<Zef32s>(found) : -1;
            } else {
                // A near occurrence first: the substring search picks its
                // method by the length it is given, and one fitted to
                // megabytes costs more to set up than a short hop takes.
                const bool near = span > kNearSpan && f.literalLength < kNearSpan;
                at = near ? findString(q, kNearSpan, f.literal, f.literalLength) : -1;
                if (at < 0) {
                    const Zef32s skip = near ? kNearSpan - f.literalLength + 1 : 0;
                    at = findString(q + skip, span - skip, f.literal, f.literalLength);
                    if (at >= 0) at += skip;
                }
            }
            if (at < 0) return nullptr;
            q += at;
        } else if (f.kind == kStartByte) {
            const void* hit = std::memchr(q, f.byte, static_cast<size_t>(last - q) + 1);
            if (!hit) return nullptr;
            q = static_cast<const Zef8u*>(hit);
        } else if (f.listLength > 0) {
            Zef32s at = -1;
            zef::impl::zefsFindCAny_8u(q, static_cast<Zef32s>(last - q) + 1, f.list, f.listLength, &at);
            if (at < 0) return nullptr;
            q += at;
        } else {
            while (q <= last && !f.set[*q]) ++q;
            if (q > last) return nullptr;
        }
        if (beforeFits(f, c, q)) break;
        ++q;
    }
    // A byte above 127 may lie inside a character the scan steps over whole:
    // start at that character, which the matcher then tries (and fails).
    if (*q >= 0x80 && c->format == zefRegExpFormatUtf8) return characterStartAt(p, q, end);
    return q;
}

// Whether the pattern begins with a `^` that must hold (the anchor the
// plan's line-start mode comes from).
inline bool leadingCaret(const MatchContext* c) {
    const ZefRegExpToken* t = c->tokens;
    return c->tokenCount > 0 && t[0].kind == zefTokAnchor && t[0].arg1 == '^' &&
           !(c->tokenCount > 1 && isRepeat(t[1].kind) && t[1].arg1 == 0);
}

// The position after the next line feed from `p` (below `end`), or null
// when no line feed follows or it ends the subject. A line feed is never
// part of a longer UTF-8 sequence, so the character walk lands on the next
// one: go straight there.
inline const Zef8u* nextLineStart(const Zef8u* p, const Zef8u* end) {
    const Zef8u* nl = p;
    for (Zef32s k = 0; k < 16 && nl < end && *nl != '\n'; ++k) ++nl;  // most lines are short
    if (nl < end && *nl != '\n') nl = static_cast<const Zef8u*>(std::memchr(nl, '\n', static_cast<size_t>(end - nl)));
    if (nl == nullptr || nl == end) return nullptr;
    return nl + 1;
}

// Whether the bytes from `s` to `end` are all ASCII.
bool allAscii(const Zef8u* s, const Zef8u* end) {
    for (; s < end; ++s)
        if (*s >= 0x80) return false;
    return true;
}

// The scan of start.h, inlined wherever it runs so that the matcher nests
// no deeper below the driver than it did when the driver called the scan
// itself (a search on a small thread stack has no frame to spare). `a`
// notes the leading run of `starts` in zefScanAnywhere mode, no run
// otherwise.
//
// kPlain: no start filter and no single path (a short subject has
// neither), so that each place tried is spared the questions.
template <bool kPlain>
inline __attribute__((always_inline)) int scanLoop(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end,
                                                   MatchContext* c, ScanMode mode, const Attempt& a,
                                                   const StartFilter* filter, Zef32s lead) {
    // Set when p is already known to be the filter's next start.
    bool found = false;
    while (p <= lastStart) {
        if (!kPlain && filter != nullptr && !found) {
            if (p >= end) return 1;
            p = nextStart(*filter, c, p, lastStart < end ? lastStart : end - 1, end);
            if (p == nullptr) return 1;
        }
        found = false;
        if (matchAtStart<kPlain>(p, end, c, a) == 0) return 0;
        if (mode == zefScanStartOnly || p == end) return 1;
        // A walked attempt whose leading run took a word: no word begins
        // inside it, so the filter would pass over it anyway. Where the
        // word ends, at the byte before it, nothing begins either; most
        // often one separator follows and then the next word, which is
        // then the next start (the set holds word bytes only).
        if (!kPlain && filter != nullptr && filter->kind == kStartWord && c->wordRunEnd > p + 1) {
            p = c->wordRunEnd;
            found = p < lastStart && p + 1 < end && !ascii::wordByte(p[0]) && filter->set[p[1]];
            if (found) ++p;
            continue;
        }
        // An attempt from inside the leading run would try the rest of the
        // pattern at places this one tried, at the same depth: go on at the
        // run's end, a place the walk by characters lands on, since the byte
        // before it is ASCII (or every byte is a start). After a leading
        // item, which could reach past the run from a byte above 127, the
        // run must be ASCII.
        const Zef8u* r = c->runEnd;
        if (r != nullptr && c->runStart == p + lead && r > p + 1 &&
            (c->format == zefRegExpFormatByte || r[-1] < 0x80) && (lead == 0 || allAscii(p + 1, r))) {
            p = r;
            continue;
        }
        if (mode == zefScanLineStarts) {
            p = nextLineStart(p, end);
            if (p == nullptr) return 1;
        } else {
            p += c->format == zefRegExpFormatUtf8 && *p >= 0x80 ? utf8Length(p, static_cast<Zef32s>(end - p)) : 1;
        }
    }
    return 1;
}

inline __attribute__((always_inline)) int scanFrom(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end,
                                                   MatchContext* c, ScanMode mode, const Attempt& a,
                                                   const ScanStarts* starts) {
    if (lastStart > end) lastStart = end;
    const bool anywhere = mode == zefScanAnywhere && starts != nullptr;
    // Every match consumes a byte when the start filter is known, so the
    // last start it allows lies before the end.
    const StartFilter* filter = anywhere && starts->filter.kind != kStartAny ? &starts->filter : nullptr;
    const Zef32s lead = anywhere ? starts->run.lead : 0;
    // A pattern led by `^` fails at once where no line starts, a place the
    // scan meets only where it begins (the end of the last match, most
    // often): go on at the next line start.
    if (mode == zefScanLineStarts && p <= lastStart && p != c->subjectStart && p[-1] != '\n' && leadingCaret(c)) {
        p = nextLineStart(p, end);
        if (p == nullptr) return 1;
    }
    if (filter == nullptr && c->pathSteps == 0) return scanLoop<true>(p, lastStart, end, c, mode, a, nullptr, lead);
    return scanLoop<false>(p, lastStart, end, c, mode, a, filter, lead);
}

// The scan over the starts a caller listed (zefScanAnywhere mode): the
// matcher is tried at each listed start from `p` on, and the ordinary scan
// takes over from the list's open end.
int scanCandidates(StartPlan* plan, const Zef8u* p) {
    MatchContext* c = plan->c;
    StartCandidates* list = plan->candidates;
    const Zef8u* const base = c->subjectStart;
    const Zef8u* const open = list->openFrom < 0 ? nullptr : base + list->openFrom;
    for (;;) {
        const Zef32s at = nextListed(list, static_cast<Zef32s>(p - base));
        const Zef8u* listed = at < 0 ? nullptr : base + at;
        if (open != nullptr && (listed == nullptr || open <= listed)) {
            // Past the end of what the lists could hold: every position again.
            return scanFrom(open > p ? open : p, plan->lastStart, plan->end, c, zefScanAnywhere, plan->attempt,
                            &plan->starts);
        }
        if (listed == nullptr || listed > plan->lastStart || listed > plan->end) return 1;
        if (plan->straight) {
            // The matcher's answer at this start, from the pattern's bytes.
            if (const Zef8u* e = straightMatch(c, &plan->straightClasses, listed, plan->end)) {
                c->flags = c->headerFlags;
                c->runEnd = nullptr;
                c->captures[0] = {static_cast<Zef32s>(listed - base), static_cast<Zef32s>(e - listed)};
                return 0;
            }
            p = listed + 1;
            continue;
        }
        if (matchAtStart(listed, plan->end, c, plan->single) == 0) return 0;
        p = listed + 1;
    }
}

}  // namespace

const Zef8u* nextFilteredStart(const StartPlan* plan, const Zef8u* p, const Zef8u* last) {
    return nextStart(plan->starts.filter, plan->c, p, last, plan->end);
}

int scan(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c, ScanMode mode,
         Zef32s firstBar, const ScanStarts* starts) {
    const bool anywhere = mode == zefScanAnywhere && starts != nullptr;
    return scanFrom(p, lastStart, end, c, mode, attemptFor(c, firstBar, anywhere ? starts->run.token : -1), starts);
}

namespace {

// What stackRoom() answers, from the bound the search found at its entry
// (no system call per search): the room down to the thread's real limit, or
// 0 on a stack the system cannot describe.
std::uintptr_t stackRoomOf(const MatchContext* c) {
    if (!c->stack.exact) return 0;
    const std::uintptr_t here = frameAddress();
    return here > c->stack.limit ? here - c->stack.limit : 0;
}

}  // namespace

bool endsWithLookahead(const MatchContext* c) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    if (n < 2 || t[n - 1].kind != zefTokGroupEnd) return false;
    // The group the last token ends, opened at the top level (nothing
    // encloses a group that ends the pattern).
    for (Zef32s o = n - 2; o >= 0; --o)
        if (isGroupOpen(t[o].kind) && t[o].arg1 == t[n - 1].arg1) return t[o].kind == zefTokLookahead && o + t[o].arg2 + 1 == n - 1;
    return false;
}

namespace {

// Whether the group that ends just before the repeat token `i` holds a
// repetition, alternatives or a back reference.
bool bodyMultiplies(const ZefRegExpToken* t, Zef32s i) {
    const Zef32s id = t[i - 1].arg1;
    Zef32s o = i - 2;
    while (o >= 0 && !(isGroupOpen(t[o].kind) && t[o].arg1 == id)) --o;
    for (Zef32s k = o + 1; k < i - 1; ++k)
        if (isRepeat(t[k].kind) || t[k].kind == zefTokAlternative || isGroupOpen(t[k].kind) ||
            t[k].kind == zefTokBackref)
            return true;
    return false;
}

// What every plan asks of the tokens, found in one walk over them.
struct TokenFacts {
    Zef32s topBar;       // the first top-level bar, or -1
    BacktrackRisk risk;  // backtrackRisk
    bool tokenRuns;      // MatchContext::tokenRuns
};

// Inline where the plan asks: a short search of a small pattern would
// otherwise pay more for the call than for the walk.
__attribute__((always_inline)) inline TokenFacts tokenFacts(const MatchContext* c) {
    const ZefRegExpToken* const t = c->tokens;
    const ZefRegExpToken* const end = t + c->tokenCount;
    TokenFacts f{-1, kRiskLinear, false};
    Zef32s repeats = 0;
    bool exponential = false;
    const ZefRegExpToken* item = nullptr;  // the item before, a class's members passed over
    for (const ZefRegExpToken* k = t; k < end; ++k) {
        const Zef32u kind = k->kind;
        // Bars, ranges and repeats are neighbours; most tokens are none.
        if (kind - zefTokAlternative > zefTokRepeat - zefTokAlternative) {
            item = k;
            // A class's members are neither bars nor repeats.
            if (kind == zefTokClass && k->arg2 > 0) k += k->arg2;
            continue;
        }
        if (kind == zefTokAlternative) {
            if (f.topBar < 0 && k->arg1 == 0) f.topBar = static_cast<Zef32s>(k - t);
            continue;
        }
        if (!isRepeat(kind)) continue;
        // The item the repeat repeats, when the token before is one.
        if (item != nullptr && !f.tokenRuns &&
            item + 1 + (item->kind == zefTokClass && item->arg2 > 0 ? item->arg2 : 0) == k)
            f.tokenRuns = tokenRunItem(*item);
        if (k->arg2 < 2) continue;
        ++repeats;
        // A group repeated a few times multiplies the work a few times.
        if (exponential || k == t || k[-1].kind != zefTokGroupEnd || k->arg2 < kFewRepeats) continue;
        exponential = bodyMultiplies(t, static_cast<Zef32s>(k - t));
    }
    f.risk = exponential ? kRiskExponential : repeats >= 2 ? kRiskPolynomial : kRiskLinear;
    return f;
}

}  // namespace

BacktrackRisk backtrackRisk(const MatchContext* c, Zef32u dead) {
    if (dead == 0) return tokenFacts(c).risk;
    const ZefRegExpToken* t = c->tokens;
    Zef32s repeats = 0;
    Zef32s alternative = 0;
    for (Zef32s i = 0; i < c->tokenCount; ++i) {
        if (t[i].kind == zefTokAlternative && t[i].arg1 == 0) ++alternative;
        if (alternative < 32 && (dead >> alternative & 1u)) continue;
        if (!isRepeat(t[i].kind) || t[i].arg2 < 2) continue;
        ++repeats;
        // A group repeated a few times multiplies the work a few times.
        if (i > 0 && t[i - 1].kind == zefTokGroupEnd && t[i].arg2 >= kFewRepeats && bodyMultiplies(t, i))
            return kRiskExponential;
    }
    return repeats >= 2 ? kRiskPolynomial : kRiskLinear;
}

RequiredLiteral requiredLiteral(const ZefRegExpState* s) {
    RequiredLiteral best{nullptr, 0, false};
    const ZefRegExpToken* t = tokens(s);
    const Zef32s n = s->tokenCount;
    Zef32s flags = s->flags;
    for (Zef32s i = 0; i < n; ++i)
        if (t[i].kind == zefTokAlternative && t[i].arg1 == 0) return best;
    for (Zef32s i = 0; i < n; ++i) {
        const ZefRegExpToken& k = t[i];
        if (k.kind == zefTokSetFlags) {
            flags = k.arg1;
            continue;
        }
        if (isGroupOpen(k.kind)) {
            const Zef32s e = i + k.arg2 + 1;
            if (k.arg2 < 0 || e >= n) return best;
            flags = t[e].arg2;
            i = e;
            continue;
        }
        if (k.kind == zefTokClass) {
            i += k.arg2 > 0 ? k.arg2 : 0;
            continue;
        }
        if (!isLiteral(k.kind)) continue;
        const bool optional = i + 1 < n && isRepeat(t[i + 1].kind) && t[i + 1].arg1 == 0;
        const Zef32s length = k.kind == zefTokString ? k.arg2 : 1;
        if (optional || length <= best.length) continue;
        best.bytes = k.kind == zefTokString ? stringBytes(s, k)
                                            : reinterpret_cast<const Zef8u*>(&k.arg1);  // little-endian low byte
        best.length = length;
        best.fold = (flags & zefRegExpIgnoreCase) != 0;
    }
    return best;
}

namespace {

// Whether the plan may answer the pattern's matches from its start filter
// alone (StartPlan::literalAlone). The matcher, tried where the filter found
// the string, takes one unit of the match limit for the string and one for
// the end of the pattern, and matches unless the stack is already as good as
// gone: below that limit, or on a stack that cannot be vouched for, it stays
// the matcher's to say.
bool literalAlone(const StartPlan* plan, const ZefRegExpState* s) {
    const MatchContext* c = plan->c;
    const StartFilter& f = plan->starts.filter;
    // The filter first: a short subject has none.
    return f.kind == kStartLiteral && c->tokenCount == 1 && c->tokens[0].kind == zefTokString && c->captureCount == 1 &&
           plan->mode == zefScanAnywhere && plan->candidates == nullptr && plan->automaton == nullptr &&
           !plan->bounds && f.before == kBeforeAny && f.literalLength == c->tokens[0].arg2 &&
           f.fold == ((c->headerFlags & zefRegExpIgnoreCase) != 0 ? 1 : 0) && s->matchLimit >= 2 &&
           stackRoomOf(c) >= kMinimumStack;
}

// findFrom for a literalAlone plan: the scan's own walk (the filter, then
// the matcher where the filter cannot vouch for the string), with the match
// written where the filter found the string.
int findLiteralAlone(StartPlan* plan, const Zef8u* p) {
    MatchContext* c = plan->c;
    const Zef8u* const end = plan->end;
    const Zef8u* const lastStart = plan->lastStart < end ? plan->lastStart : end;
    const Zef32s length = plan->starts.filter.literalLength;
    while (p <= lastStart && p < end) {
        const Zef8u* q = nextFilteredStart(plan, p, lastStart < end ? lastStart : end - 1);
        if (q == nullptr) return 1;
        if (c->format != zefRegExpFormatUtf8 || *q < 0x80) {
            // The filter returned the occurrence itself.
            ++plan->attempts;
            c->flags = c->headerFlags;
            c->runEnd = nullptr;
            c->captures[0] = {static_cast<Zef32s>(q - c->subjectStart), length};
            return 0;
        }
        if (tryAt(plan, q) == 0) return 0;
        p = q + utf8Length(q, static_cast<Zef32s>(end - q));
    }
    return 1;
}

}  // namespace

namespace {

// The calls the matcher may make in a short try: so many per subject
// byte, and a few to start with.
constexpr Zef32u kShortCallsPerByte = 1;
constexpr Zef32u kShortCalls = 16;

// Top-level alternatives whose required bytes each get a search of their own.
constexpr Zef32s kRequiredAlternatives = 4;

// Every match of a top-level alternative consumes one of a few bytes
// (requiredBytes): an alternative that finds none of its bytes from the
// first start on cannot match anywhere (plan->dead), and no match starts
// after the last such byte of any alternative. Each alternative's bytes
// are one search of the subject, so only a few alternatives are asked.
void requiredCut(StartPlan* plan, bool thorough) {
    MatchContext* c = plan->c;
    const Zef8u* const first = plan->first;
    const Zef32s n = static_cast<Zef32s>(plan->end - first);
    const Zef8u* last = nullptr;  // the last start any alternative allows
    Zef32u dead = 0;
    Zef32s start = 0;
    Zef32s flags = c->headerFlags;
    for (Zef32s k = 0;; ++k) {
        if (k == kRequiredAlternatives) return;
        const Zef32s bar = nextBar(c, start, c->tokenCount, 0);
        const RequiredBytes r = requiredBytes(c, start, bar < 0 ? c->tokenCount : bar, flags, thorough);
        // One alternative without required bytes may match anywhere.
        if (r.sets == 0) return;
        // The last start the alternative allows: before the last byte of
        // each of its sets.
        Zef32s at = n;
        for (Zef32s j = 0; j < r.sets && at >= 0; ++j) {
            Zef32s q = -1;
            zef::impl::zefsFindRevCAny_8u(first, n, r.list[j], r.count[j], &q);
            if (q < at) at = q;
        }
        if (at < 0) dead |= 1u << k;
        else if (last == nullptr || first + at > last) last = first + at;
        if (bar < 0) break;
        flags = c->tokens[bar].arg2;
        start = bar + 1;
    }
    plan->dead = dead;
    if (last == nullptr || last < plan->lastStart) plan->lastStart = last;
}

// Group alternatives asked for their required bytes in one search.
constexpr Zef32s kGroupAlternativesAsked = 8;

// The same for the alternatives of groups: one whose bytes the subject
// lacks from the first start on is passed over wherever the group is tried
// (MatchContext::deadStarts). Not inside a lookbehind, whose body consumes
// bytes before the start; nor the branches of a conditional, of which the
// matcher takes one.
void deadGroupAlternatives(StartPlan* plan, bool thorough) {
    MatchContext* c = plan->c;
    const ZefRegExpToken* t = c->tokens;
    const Zef8u* const first = plan->first;
    const Zef32s n = static_cast<Zef32s>(plan->end - first);
    Zef32s asked = 0;
    for (Zef32s o = 0; o < c->tokenCount && asked < kGroupAlternativesAsked; ++o) {
        const Zef32u kind = t[o].kind;
        if (kind == zefTokLookbehind || kind == zefTokNegLookbehind) {
            if (t[o].arg2 < 0) return;
            o += t[o].arg2 + 1;  // past the body (the loop steps over its end)
            continue;
        }
        if (kind != zefTokCapture && kind != zefTokGroup && kind != zefTokFlagGroup) continue;
        const Zef32s e = o + t[o].arg2 + 1;
        if (t[o].arg2 < 0 || e >= c->tokenCount || t[e].kind != zefTokGroupEnd) return;
        // The body begins with the options in effect before the group (its
        // end restores them), or with a flag group's own.
        Zef32s flags = kind == zefTokFlagGroup ? t[o].arg3 : t[e].arg2;
        Zef32s start = o + 1;
        for (;;) {
            const Zef32s bar = nextBar(c, start, e, t[o].arg1);
            if (asked++ == kGroupAlternativesAsked) return;
            const RequiredBytes r = requiredBytes(c, start, bar < 0 ? e : bar, flags, thorough);
            bool absent = false;
            for (Zef32s j = 0; j < r.sets && !absent; ++j) {
                Zef32s q = -1;
                zef::impl::zefsFindRevCAny_8u(first, n, r.list[j], r.count[j], &q);
                absent = q < 0;
            }
            if (absent && c->deadCount < static_cast<Zef32s>(sizeof c->deadStarts / sizeof c->deadStarts[0]))
                c->deadStarts[c->deadCount++] = start;
            if (bar < 0) break;
            flags = t[bar].arg2;
            start = bar + 1;
        }
    }
}

}  // namespace

void planStarts(StartPlan* plan, MatchContext* c, const ZefRegExpState* s, const Zef8u* end,
                StartCandidates* candidates) {
    const ZefRegExpToken* tokens = c->tokens;
    const Zef32s tokenCount = c->tokenCount;
    const Zef32s flags = c->headerFlags;
    const Zef8u* const src = c->subjectStart;
    const Zef32s len = static_cast<Zef32s>(end - src);
    // No match can end after the last occurrence of the literal every match
    // ends with, so no match starts after it either.
    const Zef8u* lastStart = end;
    if (s->lastLiteral >= 0 && s->lastLiteral < tokenCount && isLiteral(tokens[s->lastLiteral].kind)) {
        const ZefRegExpToken& t = tokens[s->lastLiteral];
        const LiteralToken l = literalOf(s, t);
        const Zef32s q = findLiteralRev(src, len, literalBytes(l), l.length, (t.arg3 & zefRegExpIgnoreCase) != 0);
        lastStart = q < 0 ? nullptr : src + q;
    }
    plan->c = c;
    plan->end = end;
    plan->lastStart = lastStart;
    plan->candidates = candidates;
    plan->automaton = nullptr;
    plan->attempts = 0;
    plan->bounds = false;
    plan->literalAlone = false;
    plan->measure = false;
    plan->inner.on = false;
    plan->shortTry = false;
    // Without the literal nothing matches: the rest of the plan is read only
    // by a search that goes on, and most short subjects lack the literal.
    if (lastStart == nullptr) return;
    plan->startWalk = false;
    plan->tryFirst = true;
    plan->subset = -1;
    plan->hint = nullptr;
    plan->hintScore = 0;
    plan->straight = false;
    plan->dead = 0;
    plan->shortCalls = 0;
    plan->first = src;
    plan->mode = zefScanAnywhere;
    plan->firstBar = 0;
    plan->starts.filter.kind = kStartAny;
    plan->starts.filter.before = kBeforeAny;
    plan->starts.run = {-1, 0};

    // Every match begins with the leading literal: the first one found moves
    // the first start.
    if (s->prefilter == zefPrefilterLeadingLiteral && tokenCount > 0 && isLiteral(tokens[0].kind)) {
        const bool fold = (flags & zefRegExpIgnoreCase) != 0;
        const LiteralToken l = literalOf(s, tokens[0]);
        const Zef32s span = static_cast<Zef32s>(plan->lastStart - src) + l.length;
        Zef32s q = findLiteral(src, span < len ? span : len, literalBytes(l), l.length, fold);
        // In UTF-8 format no start lies inside a character: a literal found
        // in a character's continuation bytes moves the start to its lead.
        if (q > 0 && c->format == zefRegExpFormatUtf8) q = static_cast<Zef32s>(characterStartAt(src, src + q, end) - src);
        if (q > 0) plan->first = src + q;
    }

    // One walk over the tokens for what every search asks of them.
    const TokenFacts facts = tokenFacts(c);
    c->tokenRuns = facts.tokenRuns ? 1 : 0;
    // The bytes every match must consume, where backtracking could blow up
    // (at any length: a short line must not take years either) or the
    // subject is long enough for the searches to pay.
    const bool longSubject = end - plan->first >= kTablesFrom;
    BacktrackRisk risk = facts.risk;
    if (longSubject ? risk != kRiskLinear : risk == kRiskExponential) {
        requiredCut(plan, longSubject);
        if (plan->lastStart == nullptr) return;
        deadGroupAlternatives(plan, longSubject);
        if (plan->dead != 0) risk = backtrackRisk(c, plan->dead);
    }

    if (tokenCount > 0 && tokens[0].kind == zefTokAnchor) {
        plan->firstBar = facts.topBar >= 0 ? facts.topBar : tokenCount;
        if (plan->firstBar == tokenCount) {
            const Zef32s a = tokens[0].arg1;
            if (a == 'A' || a == 'G') plan->mode = zefScanStartOnly;
            else if (a == '^') plan->mode = (flags & zefRegExpMultiline) ? zefScanLineStarts : zefScanStartOnly;
        }
        // An anchor that may be taken zero times asserts nothing, so it
        // restricts the start positions no more under multiline than without.
        if (tokenCount > 1 && isRepeat(tokens[1].kind) && tokens[1].arg1 == 0) plan->mode = zefScanAnywhere;
    }

    // The failure memo may take the last free group records: a search that
    // starts to make many calls per byte then explores each place once.
    // It shares the plan's classification of the pattern.
    prepareMemo(c, len, &plan->subset);

    // Start positions the first byte rules out are passed over; for a short
    // subject working that out would cost more than it saves.
    // Lists that hold every start a set's pass found leave the scan nothing
    // to filter: only an open end, where every start is tried again, needs
    // the filter and the leading run.
    const bool listedOnly = candidates != nullptr && candidates->openFrom < 0;
    if (plan->mode == zefScanAnywhere && !listedOnly) {
        if (longSubject) analyseStarts(c, &plan->starts);
        else plan->starts.run = leadingRun(c, facts.topBar);
    }
    // The bar after the first alternative the scan tries is the first
    // top-level bar whether or not the scan begins after it (an anchored
    // pattern's first alternative ends there).
    plan->attempt = {plan->firstBar, facts.topBar, plan->starts.run.token, plan->dead};
    plan->single = plan->attempt;
    plan->single.runToken = -1;

    // Starts a caller found beforehand (a set's literal pass) stand in for
    // the scan over every position. At each of them a straight pattern is
    // answered from its bytes, where no path of the matcher could be cut
    // short by the match limit or the stack.
    if (plan->mode != zefScanAnywhere) plan->candidates = nullptr;
    plan->straight =
        plan->candidates != nullptr && isStraight(c, &plan->straightClasses) && boundsMayBeExact(plan, plan->first, end);
    // The automaton where backtracking can blow up exponentially, at any
    // length (a short line must not take years either). On long subjects
    // also where repetitions may overlap or nothing else is known, unless
    // the start filter already finds few places (a few bytes, a literal, a
    // word start): walking every byte would cost more than it saves.
    const StartFilter& filter = plan->starts.filter;
    const bool weakFilter = filter.kind == kStartAny || (filter.kind == kStartSet && filter.listLength == 0);
    const bool worthIt = longSubject && plan->mode == zefScanAnywhere && weakFilter &&
                         (risk == kRiskPolynomial || filter.kind == kStartAny);
    // A pattern that ends with a lookahead tries the matcher at every place
    // its start filter finds, and backtracks there into the lookahead;
    // the automaton reads the lookahead as text that must follow, so it
    // finds the places where the whole can match.
    const bool lookaheadLast = longSubject && plan->mode == zefScanAnywhere && endsWithLookahead(c);
    plan->startWalk = plan->candidates == nullptr && (risk == kRiskExponential || worthIt || lookaheadLast);
    // The match bounds from the automaton alone where they are the engine's,
    // on subjects long enough for the walks to pay for their set-up.
    // Only where the matcher would be tried at many places: a start filter
    // that finds few, or a leading anchor, leaves it little to do.
    //
    // On short subjects only where the matcher has been dear on this
    // object's short subjects so far (shortWalkWanted): set-up and checks of
    // the kept automaton cost about as much as a cheap matcher run.
    // A pattern that begins with a literal gives the matcher little to do
    // at each place, and keeps no hint.
    const bool leadingLiteral = tokenCount > 0 && isLiteral(tokens[0].kind);
    plan->hint = longSubject || leadingLiteral || plan->mode != zefScanAnywhere || plan->candidates != nullptr
                     ? nullptr
                     : usefulHint(plan);
    const bool shortWalk = !longSubject && shortWalkWanted(plan);
    const bool boundsWanted = plan->candidates == nullptr && (longSubject || shortWalk) &&
                              plan->mode == zefScanAnywhere && (weakFilter || filter.kind == kStartWord);
    const bool bounds = boundsWanted && boundsMayBeExact(plan, plan->first, end);
    if (shortWalk && boundsWanted && !bounds && planSubset(plan) != kSubsetRegular) hintNever(plan->hint);
    // A short subject tries the matcher first where nothing but the risk
    // asks for the automaton (findFrom builds it if the calls run out).
    plan->shortTry = plan->startWalk && !bounds && !longSubject && risk == kRiskExponential &&
                     shortTryWanted(hintOf(plan));
    if (plan->shortTry) {
        plan->shortCalls = kShortCallsPerByte * static_cast<Zef32u>(len) + kShortCalls;
    } else if (plan->startWalk || bounds) {
        // Its walks add frames between the driver and the matcher: on a
        // thread stack with less room than every caller is told to leave
        // free, or one the system cannot describe, the search keeps the
        // frames it always had.
        if (stackRoomOf(c) >= kMinimumStack) buildAutomaton(plan, bounds);
        if (plan->automaton != nullptr && bounds && plan->automaton->forward.exact) plan->bounds = true;
        else if (!plan->startWalk) plan->automaton = nullptr;
        if (shortWalk && plan->automaton != nullptr && !plan->automaton->forward.exact) hintNever(plan->hint);
    }
    // The matcher's work on a short subject searched without the automaton
    // tells the next search whether to take it (finishPlan).
    plan->measure =
        plan->hint != nullptr && plan->automaton == nullptr && plan->candidates == nullptr && !plan->shortTry;
    plan->literalAlone = literalAlone(plan, s);
    // Where every start has one path, attempts walk it without nesting; on
    // a short subject working that out would cost more than it saves, and
    // a straight pattern at a set's lists that hold every start never
    // tries the matcher.
    if (!plan->literalAlone && longSubject && !(plan->straight && listedOnly)) planSinglePath(c);
    // A rare literal inside the pattern finds the few places worth a walk
    // or an attempt; a set's lists already name them. Its step adds a frame
    // between the driver and the matcher, which a small stack may not have.
    if (longSubject && plan->mode == zefScanAnywhere && plan->candidates == nullptr && !plan->literalAlone &&
        stackRoomOf(c) >= kMinimumStack)
        planInnerLiteral(c, plan->first, end, &plan->inner);
}

// The calls the matcher may make when it is tried where a forward walk
// began: so many per byte the walk read, and a few to start with.
constexpr Zef32u kTryCallsPerByte = 2;
constexpr Zef32u kTryCalls = 32;

namespace {

// The short try (StartPlan::shortTry): the matcher at every position the
// scan would try from *at, each with the calls the search has left. 0 for
// a match, 1 for none, kAttemptGaveUp when the calls ran out at *at (then
// nothing is known from there on).
int shortTryFrom(StartPlan* plan, const Zef8u** at) {
    MatchContext* c = plan->c;
    const Zef8u* const end = plan->end;
    const Zef8u* const last = plan->lastStart < end ? plan->lastStart : end;
    const Zef8u* const from = *at;
    for (const Zef8u* p = from; p <= last;) {
        if (scanTries(plan->mode, from, p)) {
            const Zef32u before = c->calls;
            ++plan->attempts;
            const int r = matchAtStartCapped(p, end, c, plan->single, plan->shortCalls);
            const Zef32u used = c->calls - before;
            plan->shortCalls = used < plan->shortCalls ? plan->shortCalls - used : 0;
            if (r == kAttemptGaveUp) {
                *at = p;
                return r;
            }
            if (r == 0) return 0;
        }
        if (plan->mode == zefScanStartOnly || p == end) return 1;
        p += c->format == zefRegExpFormatUtf8 && *p >= 0x80 ? utf8Length(p, static_cast<Zef32s>(end - p)) : 1;
    }
    return 1;
}

}  // namespace

int findFrom(StartPlan* plan, const Zef8u* p) {
    if (plan->lastStart == nullptr || p > plan->lastStart) return 1;
    MatchContext* c = plan->c;
    if (plan->inner.on) return findInner(plan, p);
    if (plan->literalAlone) return findLiteralAlone(plan, p);
    if (plan->candidates != nullptr) {
        ++plan->attempts;
        return scanCandidates(plan, p);
    }
    if (plan->shortTry) {
        const int r = shortTryFrom(plan, &p);
        if (r != kAttemptGaveUp) {
            noteShortTry(hintOf(plan), false);
            return r;
        }
        // The calls ran out: from here on the automaton, as without the try.
        plan->shortTry = false;
        noteShortTry(hintOf(plan), true);
        if (stackRoomOf(c) >= kMinimumStack) buildAutomaton(plan, false);
    }
    if (plan->bounds) {
        const BoundsResult b = findBounds(plan, p);
        if (b != kBoundsUnknown) return b == kBoundsFound ? 0 : 1;
        // From here on as without exact bounds.
        plan->bounds = false;
        if (!plan->startWalk) plan->automaton = nullptr;
    }
    if (!plan->automaton) {
        ++plan->attempts;
        return scanFrom(p, plan->lastStart, plan->end, c, plan->mode, plan->attempt, &plan->starts);
    }
    const Zef8u* const from = p;
    const Zef8u* const subject = c->subjectStart;
    while (p <= plan->lastStart) {
        // The leftmost start the automaton admits, by a walk to the end of a
        // match from it and a walk back to its start.
        const Zef8u* last = plan->mode == zefScanStartOnly ? p : plan->lastStart;
        const Zef8u* e = nullptr;
        const Zef8u* q = nullptr;
        DfaResult r = dfaForward(&plan->automaton->ahead, subject, p, last, plan->end, &e);
        if (r == kDfaNone) return 1;
        // A match begins at p or later: at p itself, the matcher answers
        // without the walk back, within a few calls per byte walked.
        const Zef8u* tried = nullptr;
        if (r == kDfaFound && plan->tryFirst && scanTries(plan->mode, from, p)) {
            ++plan->attempts;
            const Zef32u calls = kTryCallsPerByte * static_cast<Zef32u>(e - p) + kTryCalls;
            const int t = matchAtStartCapped(p, plan->end, c, plan->single, calls);
            if (t == 0) return 0;
            if (t == kAttemptGaveUp) plan->tryFirst = false;
            else tried = p;
        }
        if (r == kDfaFound && !buildReversed(plan)) r = kDfaGaveUp;
        if (r == kDfaFound) {
            r = dfaReverse(&plan->automaton->back, subject, p, e, plan->end, &q);
            if (r == kDfaNone) q = p;  // cannot happen; stay on the safe side
        }
        if (r == kDfaGaveUp) {
            plan->automaton = nullptr;
            ++plan->attempts;
            return scanFrom(p, plan->lastStart, plan->end, c, plan->mode, plan->attempt, &plan->starts);
        }
        if (q > plan->lastStart) return 1;
        if (c->format == zefRegExpFormatUtf8) q = characterStartAt(p, q, plan->end);
        if (!scanTries(plan->mode, from, q)) {
            // The next position the scan would try: after a line feed.
            const void* nl = std::memchr(q, '\n', static_cast<size_t>(plan->end - q));
            if (nl == nullptr) return 1;
            q = static_cast<const Zef8u*>(nl) + 1;
            if (q > plan->lastStart) return 1;
            p = q;
            continue;
        }
        if (q != tried && tryAt(plan, q) == 0) return 0;
        if (plan->mode == zefScanStartOnly || q == plan->end) return 1;
        const bool wide = c->format == zefRegExpFormatUtf8 && *q >= 0x80;
        p = q + (wide ? utf8Length(q, static_cast<Zef32s>(plan->end - q)) : 1);
    }
    return 1;
}

}  // namespace zef::regexp
