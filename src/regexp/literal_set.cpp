// src/regexp/literal_set.cpp: the multi-literal search (literal_set.h).
#include "regexp/literal_set.h"

#include <cstdint>
#include <cstring>

#include "strings/ascii.h"
#include "strings/kernels/select.h"

namespace zef::regexp {

namespace {

constexpr Zef16u kNone = 0xFFFF;

inline Zef8u upper(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }

// Rounds up to a multiple of 8 so the next array starts aligned.
inline std::size_t padded(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

// The literals as the kernels' builders take them: parallel arrays.
void splitLiterals(const SetLiteral* lits, Zef32s n, const Zef8u** bytes, Zef32s* lengths, Zef8u* folds) {
    for (Zef32s i = 0; i < n; ++i) {
        bytes[i] = lits[i].bytes;
        lengths[i] = lits[i].length;
        folds[i] = lits[i].fold ? 1 : 0;
    }
}

bool buildNibbles(const SetLiteral* lits, Zef32s n, LiteralSet* set) {
    const Zef8u* bytes[kNibbleLiterals];
    Zef32s lengths[kNibbleLiterals];
    Zef8u folds[kNibbleLiterals];
    splitLiterals(lits, n, bytes, lengths, folds);
    if (!zef::kernels::buildFewLiterals(bytes, lengths, folds, n, &set->few)) return false;
    set->kind = zefLiteralNibbles;
    set->maxPerPosition = n;
    return true;
}

// A filter kernel run over the subject in batches of at most 256 windows,
// each batch small enough that every literal its windows can report fits
// the caller's room; `report` checks one window and writes what it confirms
// at out[*count]. Shared by the nibble and shift-or filters.
template <typename Hit, typename Kernel, typename Report>
Zef32s scanBatches(const LiteralSet* set, Zef32s len, LiteralCursor* cur, Zef32s cap, Kernel kernel, Report report) {
    Hit hits[256];
    Zef32s count = 0;
    while (cur->at < len && cap - count >= set->maxPerPosition) {
        Zef32s want = (cap - count) / set->maxPerPosition;
        if (want > 256) want = 256;
        Zef32s next = len;
        const Zef32s got = kernel(cur->at, hits, want, &next);
        for (Zef32s h = 0; h < got; ++h) report(hits[h], &count);
        // Every window after n - width is too short for any literal.
        cur->at = got < want ? len : next;
    }
    return count;
}

// The nibble filter's windows, in batches, each checked against its
// buckets' literals. (The few-literal search's first-occurrence kernel, run
// once per occurrence, measured slower here, where every occurrence of every
// literal is wanted: a 10-word set's pass over 1 MiB took 0.28 ms instead of
// 0.21.)
Zef32s scanNibbles(const LiteralSet* set, const Zef8u* src, Zef32s len, LiteralCursor* cur, LiteralHit* out,
                   Zef32s cap) {
    const zef::kernels::NibbleScan kernel = zef::kernels::nibble().scan;
    const zef::kernels::FewLiterals& f = set->few;
    return scanBatches<zef::kernels::NibbleHit>(
        set, len, cur, cap,
        [&](Zef32s from, zef::kernels::NibbleHit* hits, Zef32s want, Zef32s* next) {
            return kernel(&f.tables, src, len, from, hits, want, next);
        },
        [&](const zef::kernels::NibbleHit& hit, Zef32s* count) {
            Zef32u buckets = hit.buckets;
            while (buckets != 0) {
                const Zef32s b = __builtin_ctz(buckets);
                buckets &= buckets - 1;
                for (Zef32s i = f.bucketFirst[b]; i >= 0; i = f.bucketNext[i])
                    if (zef::kernels::fewLiteralAt(&f, i, src, len, hit.at) &&
                        beforeAllows(set->literals[i].before, src, hit.at))
                        out[(*count)++] = {hit.at, i};
            }
        });
}

}  // namespace

bool beforeAllows(Zef32s before, const Zef8u* src, Zef32s at) {
    if (before != 1 && before != 2) return true;
    const bool word = at > 0 && ascii::isWordByte(src[at - 1]);
    return word == (before == 2);
}

// The shift-or filter's tables and what the comparisons need. A candidate
// is compared only with those literals of its buckets whose first two bytes
// hash as its own do (`pairs`, a bit per literal of the bucket, the case bit
// of both bytes cleared so that either case of a letter hashes alike); each
// such literal then by one masked compare of its first (up to) 8 bytes, the
// case bit of each letter under folding set in both the subject word and
// the literal's.
struct ShiftOrRoom {
    zef::kernels::ShiftOrTables tables;
    std::uint64_t pairs[zef::kernels::kShiftOrBuckets][256];
    std::uint64_t head[kShiftOrLiterals];
    std::uint64_t mask[kShiftOrLiterals];
    std::uint64_t caseBits[kShiftOrLiterals];
    // Bucket b's literals, in increasing order: order[bucketAt[b] .. bucketAt[b + 1]).
    // Those from the 65th of a bucket on have no bit in `pairs` and are
    // compared at each of the bucket's candidates.
    std::int16_t bucketAt[zef::kernels::kShiftOrBuckets + 1];
    std::int16_t order[kShiftOrLiterals];
};

// 64 bytes more than the tables, to align them in the room.
static_assert(sizeof(ShiftOrRoom) + 64 <= kShiftOrRoom, "the shift-or filter's room");

namespace {

// The shift-or filter serves where its kernel is a vector one; elsewhere
// the automaton is as fast.
inline bool shiftOrServes(Zef32s n) { return n <= kShiftOrLiterals && zef::kernels::shiftOr().vector; }

// The hash of two leading bytes, their case bits cleared.
inline Zef32u pairHash(Zef32u two) { return (((two & 0xDFDFu) * 0x9E3779B1u) >> 24) & 255u; }

bool buildShiftOr(const SetLiteral* lits, Zef32s n, void* room, std::size_t roomBytes, LiteralSet* set) {
    if (roomBytes < kShiftOrRoom) return false;
    for (Zef32s i = 0; i < n; ++i)
        if (lits[i].length < 1) return false;
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(room);
    at = (at + 63) & ~static_cast<std::uintptr_t>(63);
    ShiftOrRoom* r = reinterpret_cast<ShiftOrRoom*>(at);
    const Zef8u* bytes[kShiftOrLiterals];
    Zef32s lengths[kShiftOrLiterals];
    Zef8u folds[kShiftOrLiterals];
    Zef8u bucket[kShiftOrLiterals];
    Zef8u before[kShiftOrLiterals];
    splitLiterals(lits, n, bytes, lengths, folds);
    // The kernels' asks of the byte before are the sets' own.
    static_assert(zef::kernels::kShiftOrBeforeNonWord == 1 && zef::kernels::kShiftOrBeforeWord == 2, "asks alike");
    for (Zef32s i = 0; i < n; ++i)
        before[i] = static_cast<Zef8u>(lits[i].before == 1 || lits[i].before == 2 ? lits[i].before : 0);
    zef::kernels::assignShiftOrBuckets(lengths, before, n, bucket);
    zef::kernels::buildShiftOrTables(bytes, lengths, folds, before, bucket, n, &r->tables);
    std::memset(r->pairs, 0, sizeof r->pairs);
    Zef32s sizes[zef::kernels::kShiftOrBuckets] = {};
    for (Zef32s i = 0; i < n; ++i) ++sizes[bucket[i]];
    r->bucketAt[0] = 0;
    for (Zef32s b = 0; b < zef::kernels::kShiftOrBuckets; ++b)
        r->bucketAt[b + 1] = static_cast<std::int16_t>(r->bucketAt[b] + sizes[b]);
    Zef32s fill[zef::kernels::kShiftOrBuckets];
    for (Zef32s b = 0; b < zef::kernels::kShiftOrBuckets; ++b) fill[b] = r->bucketAt[b];
    for (Zef32s i = 0; i < n; ++i) {
        const Zef32s b = bucket[i];
        const Zef32s j = fill[b]++ - r->bucketAt[b];  // its place in the bucket
        r->order[r->bucketAt[b] + j] = static_cast<std::int16_t>(i);
        if (j < 64) {
            const std::uint64_t bit = std::uint64_t{1} << j;
            if (lengths[i] >= 2) {
                r->pairs[b][pairHash(bytes[i][0] | (static_cast<Zef32u>(bytes[i][1]) << 8))] |= bit;
            } else {
                for (Zef32s h = 0; h < 256; ++h) r->pairs[b][h] |= bit;  // any byte may follow
            }
        }
        std::uint64_t head = 0, mask = 0, caseBits = 0;
        const Zef32s h = lengths[i] < 8 ? lengths[i] : 8;
        for (Zef32s k = 0; k < h; ++k) {
            const Zef8u c = bytes[i][k];
            const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            const Zef8u bit = folds[i] && letter ? 0x20 : 0;
            head |= static_cast<std::uint64_t>(c | bit) << (8 * k);
            mask |= std::uint64_t{0xFF} << (8 * k);
            caseBits |= static_cast<std::uint64_t>(bit) << (8 * k);
        }
        r->head[i] = head;
        r->mask[i] = mask;
        r->caseBits[i] = caseBits;
    }
    // The most literals one start can give: those that are prefixes of one
    // another, compared case-blind (a bound; case rules only lower it). Only
    // literals with the same first byte can be: they are chained by it.
    std::int16_t byFirst[256];
    std::int16_t nextFirst[kShiftOrLiterals];
    for (Zef32s c = 0; c < 256; ++c) byFirst[c] = -1;
    for (Zef32s i = 0; i < n; ++i) {
        const Zef8u c = upper(lits[i].bytes[0]);
        nextFirst[i] = byFirst[c];
        byFirst[c] = static_cast<std::int16_t>(i);
    }
    Zef32s most = 1;
    for (Zef32s i = 0; i < n; ++i) {
        Zef32s k = 0;
        for (Zef32s j = byFirst[upper(lits[i].bytes[0])]; j >= 0; j = nextFirst[j]) {
            if (lits[j].length > lits[i].length) continue;
            Zef32s x = 0;
            while (x < lits[j].length && upper(lits[j].bytes[x]) == upper(lits[i].bytes[x])) ++x;
            k += x == lits[j].length;
        }
        if (k > most) most = k;
    }
    set->kind = zefLiteralShiftOr;
    set->maxPerPosition = most;
    set->shiftOr = r;
    return true;
}

// Whether literal l lies whole at src[at, len), after a byte it accepts (a
// bucket whose literals ask differently rules out no byte before).
inline bool shiftOrAt(const ShiftOrRoom* r, const SetLiteral& lit, Zef32s l, const Zef8u* src, Zef32s len,
                      Zef32s at) {
    if (len - at < lit.length || !beforeAllows(lit.before, src, at)) return false;
    const Zef8u* q = src + at;
    if (len - at >= 8) {
        std::uint64_t x;
        std::memcpy(&x, q, 8);
        if (((x | r->caseBits[l]) & r->mask[l]) != r->head[l]) return false;
        if (lit.length <= 8) return true;
        if (!lit.fold) return std::memcmp(q + 8, lit.bytes + 8, static_cast<size_t>(lit.length - 8)) == 0;
        for (Zef32s k = 8; k < lit.length; ++k)
            if (upper(q[k]) != upper(lit.bytes[k])) return false;
        return true;
    }
    for (Zef32s k = 0; k < lit.length; ++k)
        if (lit.fold ? upper(q[k]) != upper(lit.bytes[k]) : q[k] != lit.bytes[k]) return false;
    return true;
}

Zef32s scanShiftOr(const LiteralSet* set, const Zef8u* src, Zef32s len, LiteralCursor* cur, LiteralHit* out,
                   Zef32s cap) {
    const zef::kernels::ShiftOrScan kernel = zef::kernels::shiftOr().scan;
    const ShiftOrRoom* r = set->shiftOr;
    return scanBatches<zef::kernels::ShiftOrHit>(
        set, len, cur, cap,
        [&](Zef32s from, zef::kernels::ShiftOrHit* hits, Zef32s want, Zef32s* next) {
            return kernel(&r->tables, src, len, from, hits, want, next);
        },
        [&](const zef::kernels::ShiftOrHit& hit, Zef32s* count) {
            const Zef32s at = hit.at;
            // At the last byte no literal of two bytes or more fits: all
            // pass the pair test, and the comparison decides.
            const Zef32u key = len - at >= 2 ? pairHash(src[at] | (static_cast<Zef32u>(src[at + 1]) << 8)) : 256u;
            Zef32u buckets = hit.buckets;
            while (buckets != 0) {
                const Zef32s b = __builtin_ctz(buckets);
                buckets &= buckets - 1;
                const std::int16_t* order = r->order + r->bucketAt[b];
                const Zef32s size = r->bucketAt[b + 1] - r->bucketAt[b];
                std::uint64_t maybe = key < 256u ? r->pairs[b][key] : ~std::uint64_t{0} >> (size < 64 ? 64 - size : 0);
                for (; maybe != 0; maybe &= maybe - 1) {
                    const Zef32s i = order[__builtin_ctzll(maybe)];
                    if (shiftOrAt(r, set->literals[i], i, src, len, at)) out[(*count)++] = {at, i};
                }
                for (Zef32s j = 64; j < size; ++j) {
                    const Zef32s i = order[j];
                    if (shiftOrAt(r, set->literals[i], i, src, len, at)) out[(*count)++] = {at, i};
                }
            }
        });
}

}  // namespace

std::size_t literalSetRoom(const SetLiteral* lits, Zef32s n) {
    if (n <= kNibbleLiterals) return 0;
    if (shiftOrServes(n)) return kShiftOrRoom;
    bool seen[256] = {};
    Zef32s classes = 1;
    Zef32s total = 0;
    for (Zef32s i = 0; i < n; ++i) {
        total += lits[i].length;
        for (Zef32s k = 0; k < lits[i].length; ++k) {
            const Zef8u u = upper(lits[i].bytes[k]);
            if (!seen[u]) ++classes;
            seen[u] = true;
        }
    }
    return automatonRoom(n, total, classes);
}

std::size_t automatonRoom(Zef32s count, Zef32s totalBytes, Zef32s classes) {
    const std::size_t states = static_cast<std::size_t>(totalBytes) + 1;
    // A transition holds its target's row offset in 16 bits.
    if (states * static_cast<std::size_t>(classes) > 0xFFFF) return static_cast<std::size_t>(-1);
    return padded(states * static_cast<std::size_t>(classes) * 2)  // delta
           + 5 * padded(states * 2)                                // own, suffix, fail, queue, counts
           + padded(static_cast<std::size_t>(count) * 2);          // sameEnd
}

bool buildLiteralSet(const SetLiteral* lits, Zef32s n, void* room, std::size_t roomBytes, LiteralSet* set) {
    set->literals = lits;
    set->count = n;
    if (n <= 0 || n > kSetLiteralsMax) return false;
    if (n <= kNibbleLiterals) return buildNibbles(lits, n, set);
    if (shiftOrServes(n)) return buildShiftOr(lits, n, room, roomBytes, set);
    // Byte classes: every upper-cased byte a literal holds gets its own, all
    // other bytes share class 0, which no path of the automaton takes.
    std::int16_t classOfUpper[256];
    for (Zef32s b = 0; b < 256; ++b) classOfUpper[b] = 0;
    Zef32s classes = 1;
    Zef32s total = 0;
    Zef32s longest = 0;
    for (Zef32s i = 0; i < n; ++i) {
        if (lits[i].length < 1 || lits[i].length > 0xFFFF) return false;
        total += lits[i].length;
        if (total >= 0xFFFF) return false;
        if (lits[i].length > longest) longest = lits[i].length;
        for (Zef32s k = 0; k < lits[i].length; ++k) {
            const Zef8u u = upper(lits[i].bytes[k]);
            if (classOfUpper[u] == 0) classOfUpper[u] = static_cast<std::int16_t>(classes++);
        }
    }
    if (automatonRoom(n, total, classes) > roomBytes) return false;
    for (Zef32s b = 0; b < 256; ++b) set->classOf[b] = static_cast<Zef8u>(classOfUpper[upper(static_cast<Zef8u>(b))]);

    const std::size_t maxStates = static_cast<std::size_t>(total) + 1;
    unsigned char* at = static_cast<unsigned char*>(room);
    auto take = [&](std::size_t bytes) {
        unsigned char* p = at;
        at += padded(bytes);
        return p;
    };
    Zef16u* delta = reinterpret_cast<Zef16u*>(take(maxStates * static_cast<std::size_t>(classes) * 2));
    Zef16u* own = reinterpret_cast<Zef16u*>(take(maxStates * 2));
    Zef16u* suffix = reinterpret_cast<Zef16u*>(take(maxStates * 2));
    Zef16u* fail = reinterpret_cast<Zef16u*>(take(maxStates * 2));
    Zef16u* queue = reinterpret_cast<Zef16u*>(take(maxStates * 2));
    Zef16u* counts = reinterpret_cast<Zef16u*>(take(maxStates * 2));
    Zef16u* sameEnd = reinterpret_cast<Zef16u*>(take(static_cast<std::size_t>(n) * 2));
    const std::size_t C = static_cast<std::size_t>(classes);

    // The trie of the folded literals.
    std::size_t states = 1;
    for (std::size_t k = 0; k < C; ++k) delta[k] = kNone;
    own[0] = kNone;
    for (Zef32s i = 0; i < n; ++i) {
        std::size_t s = 0;
        for (Zef32s k = 0; k < lits[i].length; ++k) {
            const std::size_t c = static_cast<std::size_t>(classOfUpper[upper(lits[i].bytes[k])]);
            if (delta[s * C + c] == kNone) {
                const std::size_t t = states++;
                for (std::size_t x = 0; x < C; ++x) delta[t * C + x] = kNone;
                own[t] = kNone;
                delta[s * C + c] = static_cast<Zef16u>(t);
            }
            s = delta[s * C + c];
        }
        sameEnd[i] = own[s];
        own[s] = static_cast<Zef16u>(i);
    }
    // Breadth first: failure links, then every missing transition becomes
    // the one of the failure state, whose row is already complete.
    Zef32s head = 0, tail = 0;
    fail[0] = 0;
    suffix[0] = kNone;
    for (std::size_t c = 0; c < C; ++c) {
        const Zef16u t = delta[c];
        if (t == kNone) {
            delta[c] = 0;
        } else {
            fail[t] = 0;
            suffix[t] = kNone;
            queue[tail++] = t;
        }
    }
    while (head < tail) {
        const std::size_t r = queue[head++];
        for (std::size_t c = 0; c < C; ++c) {
            const Zef16u t = delta[r * C + c];
            const Zef16u via = delta[static_cast<std::size_t>(fail[r]) * C + c];
            if (t == kNone) {
                delta[r * C + c] = via;
                continue;
            }
            fail[t] = via;
            suffix[t] = own[via] != kNone ? via : suffix[via];
            queue[tail++] = t;
        }
    }
    // The most literals one position can report: along the suffix chain.
    Zef32s most = 0;
    for (Zef32s q = -1; q < tail; ++q) {
        const std::size_t s = q < 0 ? 0 : queue[q];
        Zef32s k = 0;
        for (Zef32s i = own[s]; i != kNone; i = sameEnd[i]) ++k;
        const Zef32s viaSuffix = suffix[s] == kNone ? 0 : counts[suffix[s]];
        counts[s] = static_cast<Zef16u>(k + viaSuffix);
        if (counts[s] > most) most = counts[s];
    }

    // Renumber the states so that those with literals to report come last:
    // then one compare of the next state tells the scan to look, and the
    // transitions hold row offsets, so a step is one add and one load.
    Zef16u* newId = fail;   // the failure links are no longer needed
    Zef16u* oldId = queue;  // nor the queue
    Zef32s quiet = 0;
    for (std::size_t s = 0; s < states; ++s)
        if (counts[s] == 0) newId[s] = static_cast<Zef16u>(quiet++);
    Zef32s loud = quiet;
    for (std::size_t s = 0; s < states; ++s)
        if (counts[s] != 0) newId[s] = static_cast<Zef16u>(loud++);
    for (std::size_t s = 0; s < states; ++s) oldId[newId[s]] = static_cast<Zef16u>(s);
    Zef16u* scratch = counts;
    for (std::size_t s = 0; s < states; ++s) scratch[s] = own[s];
    for (std::size_t s = 0; s < states; ++s) own[newId[s]] = scratch[s];
    for (std::size_t s = 0; s < states; ++s) scratch[s] = suffix[s];
    for (std::size_t s = 0; s < states; ++s) suffix[newId[s]] = scratch[s] == kNone ? kNone : newId[scratch[s]];
    // Rows move along the cycles of the renumbering; `scratch` marks the
    // places already filled.
    for (std::size_t s = 0; s < states; ++s) scratch[s] = 0;
    Zef16u row[256];
    for (std::size_t p = 0; p < states; ++p) {
        if (scratch[p]) continue;
        std::memcpy(row, delta + p * C, C * 2);
        for (std::size_t q = p;;) {
            scratch[q] = 1;
            const std::size_t from = oldId[q];
            if (from == p) {
                std::memcpy(delta + q * C, row, C * 2);
                break;
            }
            std::memcpy(delta + q * C, delta + from * C, C * 2);
            q = from;
        }
    }
    for (std::size_t k = 0; k < states * C; ++k) delta[k] = static_cast<Zef16u>(newId[delta[k]] * C);

    set->kind = zefLiteralAutomaton;
    set->maxPerPosition = most > 0 ? most : 1;
    set->longest = longest;
    set->classes = classes;
    set->states = static_cast<Zef32s>(states);
    set->reportFrom = static_cast<Zef32s>(static_cast<std::size_t>(quiet) * C);
    set->delta = delta;
    set->own = own;
    set->suffix = suffix;
    set->sameEnd = sameEnd;
    return true;
}

namespace {

// Writes the literals ending at `i` in the state whose row offset is `t`
// (one with something to report) to out, returns how many.
inline Zef32s report(const LiteralSet* set, const Zef8u* src, std::size_t t, Zef32s i, LiteralHit* out) {
    Zef32s count = 0;
    const Zef16u state = static_cast<Zef16u>(t / static_cast<std::size_t>(set->classes));
    for (Zef16u q = set->own[state] != kNone ? state : set->suffix[state]; q != kNone; q = set->suffix[q])
        for (Zef16u l = set->own[q]; l != kNone; l = set->sameEnd[l]) {
            const SetLiteral& lit = set->literals[l];
            const Zef32s start = i - lit.length + 1;
            if ((lit.fold || std::memcmp(src + start, lit.bytes, static_cast<size_t>(lit.length)) == 0) &&
                beforeAllows(lit.before, src, start))
                out[count++] = {start, l};
        }
    return count;
}

// Pieces of the subject the automaton reads as four interleaved streams:
// each but the first starts afresh `longest` bytes before its piece (no
// literal state is longer), so it reaches the state the stream before it
// would have had there, and four chains of dependent loads overlap.
constexpr Zef32s kStreams = 4;
constexpr Zef32s kLeastPiece = 64;
constexpr Zef32s kMostPiece = 2048;

}  // namespace

Zef32s scanLiteralSet(const LiteralSet* set, const Zef8u* src, Zef32s len, LiteralCursor* cur, LiteralHit* out,
                      Zef32s cap) {
    if (set->kind == zefLiteralNibbles) return scanNibbles(set, src, len, cur, out, cap);
    if (set->kind == zefLiteralShiftOr) return scanShiftOr(set, src, len, cur, out, cap);
    const Zef16u* delta = set->delta;
    const Zef8u* classOf = set->classOf;
    const std::size_t loud = static_cast<std::size_t>(set->reportFrom);
    const Zef32s most = set->maxPerPosition;
    std::size_t s = static_cast<std::size_t>(cur->state);
    Zef32s i = cur->at;
    Zef32s count = 0;
    for (;;) {
        Zef32s piece = (cap - count) / (kStreams * most);
        const bool roomy = piece >= kLeastPiece;
        if (piece > (len - i) / kStreams) piece = (len - i) / kStreams;
        if (piece > kMostPiece) piece = kMostPiece;
        if (piece < kLeastPiece || piece < 2 * set->longest) {
            // Out of room for a piece, with hits to hand over: the caller
            // makes room, and the streams go on after.
            if (!roomy && count > 0 && len - i >= kStreams * kLeastPiece) {
                cur->at = i;
                cur->state = static_cast<Zef32s>(s);
                return count;
            }
            break;
        }
        std::size_t st[kStreams];
        st[0] = s;
        for (Zef32s k = 1; k < kStreams; ++k) {
            std::size_t b = 0;
            const Zef32s from = i + k * piece;
            for (Zef32s j = from - set->longest; j < from; ++j) b = delta[b + classOf[src[j]]];
            st[k] = b;
        }
        // Stream k writes its hits from out + count + k * piece * most on;
        // they are moved down behind the stream before them afterwards.
        LiteralHit* streamOut[kStreams];
        Zef32s found[kStreams];
        for (Zef32s k = 0; k < kStreams; ++k) {
            streamOut[k] = out + count + k * piece * most;
            found[k] = 0;
        }
        std::size_t s0 = st[0], s1 = st[1], s2 = st[2], s3 = st[3];
        // The inner loop only steps; it leaves for the (rare) places with
        // something to report, so that nothing else competes for registers.
        const Zef8u* q = src + i;
        const Zef8u* const qEnd = q + piece;
        const std::size_t apart = static_cast<std::size_t>(piece);
        while (q < qEnd) {
            for (; q < qEnd; ++q) {
                s0 = delta[s0 + classOf[q[0]]];
                s1 = delta[s1 + classOf[q[apart]]];
                s2 = delta[s2 + classOf[q[2 * apart]]];
                s3 = delta[s3 + classOf[q[3 * apart]]];
                if ((s0 >= loud) | (s1 >= loud) | (s2 >= loud) | (s3 >= loud)) break;
            }
            if (q == qEnd) break;
            const Zef32s at = static_cast<Zef32s>(q - src);
            const std::size_t now[kStreams] = {s0, s1, s2, s3};
            for (Zef32s k = 0; k < kStreams; ++k)
                if (now[k] >= loud) found[k] += report(set, src, now[k], at + k * piece, streamOut[k] + found[k]);
            ++q;
        }
        for (Zef32s k = 0; k < kStreams; ++k) {
            std::memmove(out + count, streamOut[k], static_cast<size_t>(found[k]) * sizeof(LiteralHit));
            count += found[k];
        }
        s = s3;
        i += kStreams * piece;
    }
    for (; i < len; ++i) {
        const std::size_t t = delta[s + classOf[src[i]]];
        if (t >= loud) {
            if (cap - count < most) break;  // this byte again next time
            count += report(set, src, t, i, out + count);
        }
        s = t;
    }
    cur->at = i;
    cur->state = static_cast<Zef32s>(s);
    return count;
}

}  // namespace zef::regexp
