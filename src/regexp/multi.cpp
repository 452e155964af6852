// src/regexp/multi.cpp: multi-pattern sets (zefsRegExpMultiGetSize,
// zefsRegExpMultiInit, zefsRegExpMultiInitAlloc, zefsRegExpMultiAdd,
// zefsRegExpMultiDelete, zefsRegExpMultiModify, zefsRegExpMultiFind_8u;
// zefsRegExpMultiFree is zefsRegExpFree's slot twin).
//
// A set is two parallel slot arrays in one block: pattern addresses (null in a
// free slot) and identifiers (0 in a free slot). Add takes the lowest free
// slot; Delete and Modify act on the lowest slot with the identifier.
//
// Searching a set gives every slot what its pattern's own search gives. The
// work is shared where it can be: the literal that every match of a pattern
// (or of each of its top-level alternatives) begins with is read off its
// tokens, the literals of many patterns are searched for in one pass over the
// subject (literal_set.h), equal literals sharing one list of places, and
// each of those patterns' searches then tries the matcher only where its
// literals occur (candidates.h), through the same search driver (a
// straight pattern such as \bwords?\b is answered there from its bytes,
// without the matcher: straight.h). A word
// boundary assertion in front of a literal decides by the byte before each
// place already, so places it rules out are not listed (in prose most
// occurrences of a short word lie inside longer words). Patterns
// without such literals (or led by a single byte, which occurs everywhere),
// or beyond the room of one pass, are searched as they are alone, in slot
// order with the others. The pass's tables live in
// one stack frame of fixed size (about 300 KiB), taken only when the thread's
// stack has room to spare below it (otherwise the set is searched pattern by
// pattern) and given back before any search runs; the lists of places are
// kept in the capture records that the objects' patterns do not use, so the
// searches see the stack, and the objects' group areas, as in their own
// search. Nothing is allocated and nothing is kept after the call.
//
// Tested by tests/regexp/multi_test.cpp; timed by bench/regexp/replace_bench.cpp.
#include "regexp/multi.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "frame/checks.h"
#include "frame/memory.h"
#include "regexp/candidates.h"
#include "regexp/engine.h"
#include "regexp/literal_set.h"
#include "regexp/object.h"
#include "regexp/search.h"
#include "regexp/start.h"
#include "strings/ascii.h"
#include "strings/kernels/pattern_kernels.h"
#include "strings/primitives.h"
#include "zef_impl.h"

static_assert(sizeof(ZefRegExpMultiState) == (sizeof(void*) == 4 ? 12 : 24), "multi-pattern set header");
static_assert(sizeof(ZefRegExpMultiResult) == (sizeof(void*) == 4 ? 20 : 24), "multi-pattern result record");

namespace zef::regexp {

namespace {

constexpr Zef32s kBytesPerSlot = static_cast<Zef32s>(sizeof(ZefRegExpState*) + sizeof(Zef32s));
constexpr Zef32s kHeaderBytes = static_cast<Zef32s>(sizeof(ZefRegExpMultiState));

// The block size for slotCount slots, or -1 when it does not fit in a positive
// Zef32s (nor, then, in any block a caller could hand over).
Zef32s setSize(Zef32u slotCount) {
    if (slotCount > static_cast<Zef32u>((INT_MAX - kHeaderBytes) / kBytesPerSlot)) return -1;
    return kHeaderBytes + kBytesPerSlot * static_cast<Zef32s>(slotCount);
}

}  // namespace

Zef32s lowestSlotWithId(const Zef32s* ids, Zef32s n, Zef32s id) {
    if (n <= 0) return -1;
    const std::size_t at = sse2::lowestEqual_32(ids, static_cast<std::size_t>(n), static_cast<Zef32u>(id));
    return at < static_cast<std::size_t>(n) ? static_cast<Zef32s>(at) : -1;
}

Zef32s lowestFreeSlot(ZefRegExpState* const* patterns, Zef32s n) {
    // A null pointer is all zero bits on every target of the library.
    static_assert(sizeof(ZefRegExpState*) == 4 || sizeof(ZefRegExpState*) == 8, "32- or 64-bit addresses");
    if (n <= 0) return -1;
    const std::size_t count = static_cast<std::size_t>(n);
    const std::size_t at = sizeof(ZefRegExpState*) == 8 ? sse2::lowestEqual_64(patterns, count, 0)
                                                         : sse2::lowestEqual_32(patterns, count, 0);
    return at < count ? static_cast<Zef32s>(at) : -1;
}

namespace {

// The first bytes of every match along one path of the pattern, read so far.
struct Prefix {
    Zef8u bytes[kLeadingLiteralBytes];
    Zef32s length;
    Zef32s fold;  // the case setting of the first byte, -1 before it
};

// A leading class of at most this many single characters is read as that
// many literals, one per character.
constexpr Zef32s kClassFork = 4;
// Groups with alternatives are read into this deep.
constexpr Zef32s kForkDepth = 3;

// The characters of the class whose header is t[k], into `members` (at most
// kClassFork): false unless it is a positive class of plain ASCII characters.
// Under case folding a class may match characters beyond ASCII folding, so
// such a class is not read at all.
Zef32s classMembers(const ZefRegExpToken* t, Zef32s k, Zef32s n, Zef32s flags, Zef8u* members) {
    const ZefRegExpToken& h = t[k];
    if (h.arg1 != 0 || h.arg2 < 1 || h.arg2 > kClassFork || k + h.arg2 >= n || (flags & zefRegExpIgnoreCase)) return 0;
    for (Zef32s j = 1; j <= h.arg2; ++j) {
        const ZefRegExpToken& m = t[k + j];
        if (m.kind != zefTokChar || m.arg1 < 0 || m.arg1 > 0x7F || m.arg3 != 0) return 0;
        members[j - 1] = static_cast<Zef8u>(m.arg1);
    }
    return h.arg2;
}

struct LiteralReader {
    const ZefRegExpState* s;
    const ZefRegExpToken* t;
    Zef32s n;
    LeadingLiteral* out;
    Zef32s max;
    Zef32s count;
};

bool emit(LiteralReader* r, const Prefix& p, Zef32s boundary) {
    if (p.length == 0 || r->count == r->max) return false;
    // In UTF-8 format the scan starts only at the first byte of a character.
    if (r->s->format == zefRegExpFormatUtf8 && (p.bytes[0] & 0xC0) == 0x80) return false;
    LeadingLiteral& l = r->out[r->count++];
    std::memcpy(l.bytes, p.bytes, static_cast<size_t>(p.length));
    l.length = p.length;
    l.fold = p.fold;
    l.before = kBeforeAny;
    if (boundary != 0) {
        // \b: the byte before differs in kind from the literal's first byte;
        // \B: it is of the same kind (the subject's start counts as a
        // non-word byte). Case folding keeps a byte's kind.
        const bool word = ascii::isWordByte(l.bytes[0]);
        l.before = (word == (boundary == 'b')) ? kBeforeNonWord : kBeforeWord;
    }
    return true;
}

// Reads on from token k (flags: the option bits in effect there) after the
// bytes `p` and writes the literals every match along the paths from there
// begins with; false when some path has none (or there are too many).
// Items that consume nothing are passed over before the first byte (the
// first unrepeated \b or \B among them sets `boundary`), then literal tokens
// are read up to the first that may be repeated zero times, through groups
// taken exactly once, under one case setting. A group with alternatives
// before the first byte, and a small class of plain characters anywhere,
// split the path: one literal per alternative or per character.
bool readLiterals(LiteralReader* r, Zef32s k, Zef32s flags, Prefix p, Zef32s boundary, Zef32s depth) {
    const ZefRegExpToken* t = r->t;
    const Zef32s n = r->n;
    while (p.length == 0 && k < n) {
        const Zef32u kind = t[k].kind;
        if (kind == zefTokAnchor) {
            const Zef32s what = t[k].arg1;
            ++k;
            if (k < n && zef::regexp::isRepeat(t[k].kind)) ++k;
            else if (boundary == 0 && (what == 'b' || what == 'B')) boundary = what;
        } else if (zef::regexp::isLookaround(kind)) {
            k += t[k].arg2 + 2;
            if (k < n && zef::regexp::isRepeat(t[k].kind)) return false;
        } else if (kind == zefTokSetFlags) {
            flags = t[k].arg1;
            ++k;
        } else {
            break;
        }
    }
    while (k < n && p.length < kLeadingLiteralBytes) {
        const ZefRegExpToken& tok = t[k];
        if (tok.kind == zefTokSetFlags) {
            flags = tok.arg1;
            ++k;
            continue;
        }
        if (tok.kind == zefTokCapture || tok.kind == zefTokGroup || tok.kind == zefTokFlagGroup) {
            const Zef32s e = k + tok.arg2 + 1;
            if (e >= n || (e + 1 < n && zef::regexp::isRepeat(t[e + 1].kind))) break;
            const Zef32s inside = tok.kind == zefTokFlagGroup ? tok.arg3 : flags;
            bool alternatives = false;
            for (Zef32s j = k + 1; j < e; ++j)
                alternatives = alternatives || (t[j].kind == zefTokAlternative && t[j].arg1 == tok.arg1);
            if (!alternatives) {
                flags = inside;
                ++k;
                continue;
            }
            // The last alternative reads on past the group's end; the others
            // stop at their bar.
            if (p.length > 0 || depth >= kForkDepth) break;
            if (!readLiterals(r, k + 1, inside, p, boundary, depth + 1)) return false;
            for (Zef32s j = k + 1; j < e; ++j)
                if (t[j].kind == zefTokAlternative && t[j].arg1 == tok.arg1 &&
                    !readLiterals(r, j + 1, t[j].arg2, p, boundary, depth + 1))
                    return false;
            return true;
        }
        if (tok.kind == zefTokGroupEnd) {  // of a group entered above
            flags = tok.arg2;
            ++k;
            continue;
        }
        const Zef32s f = (flags & zefRegExpIgnoreCase) ? 1 : 0;
        const bool repeated = k + 1 < n && zef::regexp::isRepeat(t[k + 1].kind);
        if (tok.kind == zefTokClass) {
            Zef8u members[kClassFork];
            const Zef32s m = classMembers(t, k, n, flags, members);
            const Zef32s after = k + tok.arg2 + 1;
            const bool classRepeated = after < n && zef::regexp::isRepeat(t[after].kind);
            if (m == 0 || (p.fold >= 0 && p.fold != f) || (classRepeated && t[after].arg1 < 1)) break;
            // A class repeated at least once still leads with one character.
            for (Zef32s j = 0; j < m; ++j) {
                Prefix q = p;
                q.fold = f;
                q.bytes[q.length++] = members[j];
                const bool ok = classRepeated ? emit(r, q, boundary)
                                              : readLiterals(r, after, flags, q, boundary, depth + 1);
                if (!ok) return false;
            }
            return true;
        }
        // A top-level bar ends the alternative here, like any other token.
        if (!zef::regexp::isLiteral(tok.kind)) break;
        if (p.fold < 0) p.fold = f;
        if (f != p.fold) break;
        if (tok.kind == zefTokChar) {
            // A character repeated at least once still leads with one copy.
            if (repeated && t[k + 1].arg1 < 1) break;
            p.bytes[p.length++] = static_cast<Zef8u>(tok.arg1);
        } else {
            if (repeated) break;
            const Zef8u* b = zef::regexp::stringBytes(r->s, tok);
            for (Zef32s j = 0; j < tok.arg2 && p.length < kLeadingLiteralBytes; ++j) p.bytes[p.length++] = b[j];
        }
        if (repeated) break;
        ++k;
    }
    return emit(r, p, boundary);
}

}  // namespace

Zef32s leadingLiterals(const ZefRegExpState* s, LeadingLiteral* out, Zef32s max) {
    if (s->magic != zefRegExpMagic || s->tokenCount <= 0) return 0;
    const ZefRegExpToken* t = zef::regexp::tokens(s);
    const Zef32s n = s->tokenCount;
    Zef32s bars = 0;
    for (Zef32s k = 0; k < n; ++k) bars += t[k].kind == zefTokAlternative && t[k].arg1 == 0;
    // A leading anchor that restricts the starts makes the scan cheap already.
    if (bars == 0 && t[0].kind == zefTokAnchor && (t[0].arg1 == '^' || t[0].arg1 == 'A' || t[0].arg1 == 'G'))
        return 0;
    if (bars + 1 > max) return 0;
    LiteralReader r{s, t, n, out, max, 0};
    const Prefix none{{}, 0, -1};
    if (!readLiterals(&r, 0, s->flags, none, 0, 0)) return 0;
    for (Zef32s k = 0; k < n; ++k)
        if (t[k].kind == zefTokAlternative && t[k].arg1 == 0 && !readLiterals(&r, k + 1, t[k].arg2, none, 0, 0))
            return 0;
    return r.count;
}

}  // namespace zef::regexp

namespace zef::regexp {

namespace {

constexpr Zef32s kGroupPatterns = 1024;  // patterns sharing one pass at most
constexpr Zef32s kGroupLiterals = 2048;  // and their distinct literals
constexpr Zef32s kHitBuffer = 2048;
constexpr std::size_t kAutomatonRoom = 96 * 1024;
constexpr Zef32s kHashSlots = 4096;
// The pass's frame is taken only with this much stack to spare below it.
constexpr std::uintptr_t kStackToSpare = 256 * 1024;

static_assert(kLeadingLiteralsMax == kCandidateLists, "one start list per leading literal");
static_assert(kShiftOrRoom <= kAutomatonRoom, "the shift-or filter's tables fit the pass's room");

// The start lists of a pass outlive its frame: they are kept in the capture
// records of the set's pattern objects above each pattern's capture count,
// which no search writes (the engine fills records 0 .. captureCount - 1
// only). So the searches run with the stack as they would without the pass,
// and the stack bound of a deep search is what it is in the pattern's own
// search. Each object's spare records begin with the StartCandidates of its
// pattern (the same for every slot that holds the object, since they hold the
// same pattern), then blocks of start offsets for any literal's list.
constexpr std::size_t kSlotRecordBytes = (sizeof(StartCandidates) + 63) & ~static_cast<std::size_t>(63);
constexpr std::size_t kBlockBytes = kCandidateBlockBytes;

unsigned char* spareRecords(ZefRegExpState* s, std::size_t* bytes) {
    const Zef32s used = s->captureCount < 1 ? 1 : s->captureCount;
    if (used >= kCaptureRecords) {
        *bytes = 0;
        return nullptr;
    }
    *bytes = static_cast<std::size_t>(kCaptureRecords - used) * sizeof(CaptureRecord);
    return reinterpret_cast<unsigned char*>(s->captureArea + used);
}

// Everything the pass needs besides the lists, in one frame.
struct PassFrame {
    SetLiteral literals[kGroupLiterals];
    Zef8u bytes[kGroupLiterals][kLeadingLiteralBytes];
    // Per literal: what its patterns ask of the byte before it (a
    // StartBefore); places where that does not hold are left off its list.
    Zef8u before[kGroupLiterals];
    // Per slot of the group: its literals (0 when it keeps its own scan);
    // `contained` when its one literal is not a leading one but one that
    // every match contains somewhere, which only tells whether it can match.
    Zef8u literalCount[kGroupPatterns];
    bool contained[kGroupPatterns];
    std::int16_t literalOf[kGroupPatterns][kLeadingLiteralsMax];
    bool listed[kGroupLiterals];      // per literal: some slot needs its places
    bool occurs[kGroupLiterals];      // and whether the subject holds it at all
    Zef8u* head[kGroupLiterals];              // per literal: the first block of its list
    CandidateWriter writer[kGroupLiterals];  // and where it goes on
    Zef32s openFrom[kGroupLiterals];  // the first start the list had no room for, or -1
    Zef32s blocks[kGroupLiterals];    // blocks the list has taken
    std::int16_t hashed[kHashSlots];  // literal by its bytes, to share one list
    LiteralHit hits[kHitBuffer];
    // Room for blocks: the spare records of the group's compiled objects,
    // each object once.
    unsigned char* chunk[kGroupPatterns];
    unsigned char* chunkEnd[kGroupPatterns];
    const ZefRegExpState* lender[kHashSlots];
    alignas(16) unsigned char room[kAutomatonRoom];
};

inline Zef8u upperByte(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }

Zef32u hashLiteral(const LeadingLiteral& l) {
    Zef32u h = 2166136261u ^ static_cast<Zef32u>(l.fold) ^ (static_cast<Zef32u>(l.before) << 8);
    for (Zef32s k = 0; k < l.length; ++k) h = (h ^ l.bytes[k]) * 16777619u;
    return h;
}

// The hash slot of `l`: where it is, or the free slot where it would go.
Zef32u slotOfLiteral(const PassFrame& f, const LeadingLiteral& l) {
    Zef32u h = hashLiteral(l) & (kHashSlots - 1);
    for (; f.hashed[h] >= 0; h = (h + 1) & (kHashSlots - 1)) {
        const SetLiteral& o = f.literals[f.hashed[h]];
        if (o.length == l.length && o.fold == l.fold && f.before[f.hashed[h]] == l.before &&
            std::memcmp(o.bytes, l.bytes, static_cast<size_t>(l.length)) == 0)
            break;
    }
    return h;
}

void searchSlot(const Zef8u* pSrc, Zef32s srcLen, ZefRegExpMultiResult& r, ZefRegExpState* pattern, Zef32s id,
                StartCandidates* candidates) {
    r.valid = 0;
    r.id = 0;
    r.status = 0;
    r.status = searchDriver(pSrc, srcLen, pattern, r.pMatches, &r.numFind, 0, candidates);
    r.id = id;
    r.valid = 1;
}

// Chooses the group of slots from `first` on that share one pass, runs the
// pass and leaves each member's start lists in the objects' spare capture
// records (see above); `member[g]` says which slots of the group have them.
// Returns the slot after the group.
__attribute__((noinline)) Zef32s passForGroup(const Zef8u* pSrc, Zef32s srcLen, const ZefRegExpMultiState* set,
                                              Zef32s first, bool* member) {
    PassFrame f;
    const Zef32s capacity = set->capacity;
    for (Zef32s h = 0; h < kHashSlots; ++h) {
        f.hashed[h] = -1;
        f.lender[h] = nullptr;
    }
    bool seen[256] = {};
    Zef32s classes = 1, total = 0, literals = 0, chunks = 0;
    Zef32s last = first;  // slots first .. last - 1 belong to the group
    for (; last < capacity && last - first < kGroupPatterns; ++last) {
        const Zef32s g = last - first;
        f.literalCount[g] = 0;
        ZefRegExpState* pattern = set->patterns[last];
        if (!pattern || pattern->magic != zefRegExpMagic) continue;
        std::size_t spare = 0;
        unsigned char* records = spareRecords(pattern, &spare);
        if (spare < kSlotRecordBytes) continue;  // no room for its lists' heads
        // Every compiled object lends its spare records once.
        std::uintptr_t key = reinterpret_cast<std::uintptr_t>(pattern);
        Zef32u at = static_cast<Zef32u>((key >> 4) * 2654435761u) & (kHashSlots - 1);
        while (f.lender[at] != nullptr && f.lender[at] != pattern) at = (at + 1) & (kHashSlots - 1);
        if (f.lender[at] == nullptr) {
            f.lender[at] = pattern;
            f.chunk[chunks] = records + kSlotRecordBytes;
            f.chunkEnd[chunks++] = records + spare;
        }
        LeadingLiteral lead[kLeadingLiteralsMax];
        Zef32s count = leadingLiterals(pattern, lead, kLeadingLiteralsMax);
        bool contained = false;
        if (count == 0) {
            // Without a leading literal, a literal that every match contains
            // still rules the pattern out where the subject lacks it.
            const RequiredLiteral required = requiredLiteral(pattern);
            if (required.length <= 0) continue;
            lead[0].length = required.length < kLeadingLiteralBytes ? required.length : kLeadingLiteralBytes;
            std::memcpy(lead[0].bytes, required.bytes, static_cast<size_t>(lead[0].length));
            lead[0].fold = required.fold ? 1 : 0;
            lead[0].before = kBeforeAny;
            count = 1;
            contained = true;
        }
        // A single byte occurs everywhere: its list would fill the room
        // others need, and it would make the nibble filter look at one byte
        // for every literal. The pattern's own scan finds that byte as fast.
        bool single = false;
        for (Zef32s j = 0; j < count; ++j) single = single || lead[j].length < 2;
        if (single) continue;
        // The new literals must still fit the automaton's room, all or none.
        Zef32s newClasses = classes, newTotal = total, newLiterals = 0;
        bool newSeen[256];
        std::memcpy(newSeen, seen, sizeof seen);
        for (Zef32s j = 0; j < count; ++j) {
            if (f.hashed[slotOfLiteral(f, lead[j])] >= 0) continue;
            ++newLiterals;
            newTotal += lead[j].length;
            for (Zef32s k = 0; k < lead[j].length; ++k) {
                const Zef8u u = upperByte(lead[j].bytes[k]);
                if (!newSeen[u]) ++newClasses;
                newSeen[u] = true;
            }
        }
        const Zef32s after = literals + newLiterals;
        if (after > kGroupLiterals ||
            (after > kShiftOrLiterals && automatonRoom(after, newTotal, newClasses) > kAutomatonRoom))
            break;
        std::memcpy(seen, newSeen, sizeof seen);
        classes = newClasses;
        total = newTotal;
        for (Zef32s j = 0; j < count; ++j) {
            const Zef32u h = slotOfLiteral(f, lead[j]);
            if (f.hashed[h] < 0) {
                std::memcpy(f.bytes[literals], lead[j].bytes, static_cast<size_t>(lead[j].length));
                f.literals[literals] = {f.bytes[literals], lead[j].length, lead[j].fold, lead[j].before};
                f.before[literals] = static_cast<Zef8u>(lead[j].before);
                f.listed[literals] = false;
                f.hashed[h] = static_cast<std::int16_t>(literals++);
            }
            f.literalOf[g][j] = f.hashed[h];
            if (!contained) f.listed[f.hashed[h]] = true;
        }
        f.literalCount[g] = static_cast<Zef8u>(count);
        f.contained[g] = contained;
    }
    for (Zef32s g = 0; g < last - first; ++g) member[g] = false;
    if (last == first) return first;
    LiteralSet ls;
    if (literals == 0 || !buildLiteralSet(f.literals, literals, f.room, kAutomatonRoom, &ls) ||
        ls.maxPerPosition > kHitBuffer)
        return last;
    for (Zef32s l = 0; l < literals; ++l) {
        f.head[l] = nullptr;
        f.writer[l] = {nullptr, 0, -1};
        f.openFrom[l] = -1;
        f.occurs[l] = false;
        f.blocks[l] = 0;
    }
    // Every list is sure of a quarter of its even share of the room: a list
    // beyond that takes a block only while the others' unused assurances
    // still fit in what is left. So a frequent literal cannot leave the rare
    // ones without room (its patterns fall back to their own scans instead,
    // as they would have to anyway), and when the room suffices for all, no
    // list is cut short.
    Zef32s room = 0, lists = 0;
    for (Zef32s c = 0; c < chunks; ++c) room += static_cast<Zef32s>((f.chunkEnd[c] - f.chunk[c]) / kBlockBytes);
    for (Zef32s l = 0; l < literals; ++l) lists += f.listed[l];
    const Zef32s assured = lists > 0 ? room / (4 * lists) : 0;
    Zef32s unused = assured * lists;  // assured blocks not taken yet
    Zef32s taken = 0;
    Zef32s chunkAt = 0, open = 0;
    LiteralCursor cur{0, 0};
    while (cur.at < srcLen && open < literals) {
        const Zef32s got = scanLiteralSet(&ls, pSrc, srcLen, &cur, f.hits, kHitBuffer);
        for (Zef32s k = 0; k < got; ++k) {
            const Zef32s l = f.hits[k].literal;
            if (!f.listed[l]) {
                if (!f.occurs[l]) ++open;  // all there is to know about it
                f.occurs[l] = true;
                continue;
            }
            f.occurs[l] = true;
            // The pass reports only places whose byte before is what the
            // literal asks.
            if (f.openFrom[l] >= 0) continue;
            CandidateWriter& w = f.writer[l];
            if (candidateFits(&w, f.hits[k].at)) {
                appendCandidate(&w, f.hits[k].at);
                continue;
            }
            while (chunkAt < chunks && f.chunkEnd[chunkAt] - f.chunk[chunkAt] < static_cast<std::ptrdiff_t>(kBlockBytes))
                ++chunkAt;
            if (chunkAt == chunks || (f.blocks[l] >= assured && room - taken - 1 < unused)) {
                // No room left: from here on this literal's patterns try
                // every start again.
                f.openFrom[l] = f.hits[k].at;
                ++open;
                continue;
            }
            Zef8u* block = reinterpret_cast<Zef8u*>(f.chunk[chunkAt]);
            f.chunk[chunkAt] += kBlockBytes;
            if (f.blocks[l] < assured) --unused;
            ++taken;
            ++f.blocks[l];
            if (f.head[l] == nullptr) f.head[l] = block;
            startCandidateBlock(&w, block, f.hits[k].at);
        }
    }
    // Each member's starts: those of all its literals; where one list ran
    // out of room, every start from there on.
    for (Zef32s g = 0; g < last - first; ++g) {
        if (f.literalCount[g] == 0) continue;
        // A pattern whose contained literal occurs keeps its own scan; one
        // whose literal is absent cannot match, and gets no start at all.
        if (f.contained[g] && f.occurs[f.literalOf[g][0]]) continue;
        StartCandidates list;
        list.lists = f.contained[g] ? 0 : f.literalCount[g];
        list.openFrom = -1;
        for (Zef32s j = 0; j < list.lists; ++j) {
            const Zef32s l = f.literalOf[g][j];
            list.cursor[j] = candidateCursor(f.head[l]);
            if (f.openFrom[l] >= 0 && (list.openFrom < 0 || f.openFrom[l] < list.openFrom))
                list.openFrom = f.openFrom[l];
        }
        std::size_t spare = 0;
        std::memcpy(spareRecords(set->patterns[first + g], &spare), &list, sizeof list);
        member[g] = true;
    }
    return last;
}

void searchShared(const Zef8u* pSrc, Zef32s srcLen, ZefRegExpMultiResult* pResults,
                  const ZefRegExpMultiState* set) {
    bool member[kGroupPatterns];
    for (Zef32s first = 0; first < set->capacity;) {
        Zef32s last = passForGroup(pSrc, srcLen, set, first, member);
        const bool alone = last == first;  // not even this slot fits a pass
        if (alone) last = first + 1;
        for (Zef32s i = first; i < last; ++i) {
            ZefRegExpState* pattern = set->patterns[i];
            if (!pattern) continue;  // a free slot's record stays as the caller left it
            if (!alone && member[i - first]) {
                StartCandidates list;
                std::size_t spare = 0;
                std::memcpy(&list, spareRecords(pattern, &spare), sizeof list);
                searchSlot(pSrc, srcLen, pResults[i], pattern, set->ids[i], &list);
            } else {
                searchSlot(pSrc, srcLen, pResults[i], pattern, set->ids[i], nullptr);
            }
        }
        first = last;
    }
}

}  // namespace

}  // namespace zef::regexp

namespace zef::impl {

ZefStatus zefsRegExpMultiGetSize(Zef32u slotCount, Zef32s* pSize) {
    ZEF_REQUIRE_POINTERS(pSize);
    const Zef32s size = zef::regexp::setSize(slotCount);
    if (slotCount == 0 || size < 0) return zefStatusBadSize;
    *pSize = size;
    return zefStatusOk;
}

ZefStatus zefsRegExpMultiInit(ZefRegExpMultiState* pPatternSet, Zef32u slotCount) {
    ZEF_REQUIRE_POINTERS(pPatternSet);
    if (slotCount == 0 || zef::regexp::setSize(slotCount) < 0) return zefStatusBadSize;
    const Zef32s n = static_cast<Zef32s>(slotCount);
    auto* patterns = reinterpret_cast<ZefRegExpState**>(pPatternSet + 1);
    auto* ids = reinterpret_cast<Zef32s*>(patterns + n);
    pPatternSet->patterns = patterns;
    pPatternSet->ids = ids;
    zef::zeroFill_8u(reinterpret_cast<Zef8u*>(patterns), n * static_cast<Zef32s>(sizeof(*patterns)));
    zef::zeroFill_8u(reinterpret_cast<Zef8u*>(ids), n * static_cast<Zef32s>(sizeof(*ids)));
    pPatternSet->capacity = n;
    return zefStatusOk;
}

ZefStatus zefsRegExpMultiInitAlloc(ZefRegExpMultiState** ppPatternSet, Zef32u slotCount) {
    ZEF_REQUIRE_POINTERS(ppPatternSet);
    const Zef32s size = zef::regexp::setSize(slotCount);
    if (slotCount == 0 || size < 0) return zefStatusBadSize;
    auto* set = static_cast<ZefRegExpMultiState*>(zef::allocate(size));
    *ppPatternSet = set;
    if (!set) return zefStatusNullPointer;
    return zef::impl::zefsRegExpMultiInit(set, slotCount);
}

ZefStatus zefsRegExpMultiAdd(ZefRegExpState* pPattern, Zef32s id, ZefRegExpMultiState* pPatternSet) {
    ZEF_REQUIRE_POINTERS(pPattern, pPatternSet);
    if (id == 0) return zefStatusBadId;
    if (pPatternSet->capacity <= 0) return zefStatusSetFull;
    const Zef32s slot = zef::regexp::lowestFreeSlot(pPatternSet->patterns, pPatternSet->capacity);
    if (slot < 0) return zefStatusSetFull;
    pPatternSet->patterns[slot] = pPattern;
    pPatternSet->ids[slot] = id;
    return zefStatusOk;
}

namespace {

// The lowest slot holding id, or -1 (also for a set without slots).
Zef32s slotOf(const ZefRegExpMultiState* set, Zef32s id) {
    if (set->capacity <= 0) return -1;
    return zef::regexp::lowestSlotWithId(set->ids, set->capacity, id);
}

}  // namespace

ZefStatus zefsRegExpMultiDelete(Zef32s id, ZefRegExpMultiState* pPatternSet) {
    ZEF_REQUIRE_POINTERS(pPatternSet);
    if (id == 0) return zefStatusBadId;
    const Zef32s slot = slotOf(pPatternSet, id);
    if (slot < 0) return zefStatusIdNotFound;
    pPatternSet->patterns[slot] = nullptr;
    pPatternSet->ids[slot] = 0;
    return zefStatusOk;
}

ZefStatus zefsRegExpMultiModify(ZefRegExpState* pPattern, Zef32s id, ZefRegExpMultiState* pPatternSet) {
    ZEF_REQUIRE_POINTERS(pPattern, pPatternSet);
    if (id == 0) return zefStatusBadId;
    const Zef32s slot = slotOf(pPatternSet, id);
    if (slot < 0) return zefStatusIdNotFound;
    pPatternSet->patterns[slot] = pPattern;
    return zefStatusOk;
}

ZefStatus zefsRegExpMultiFind_8u(const Zef8u* pSrc, Zef32s srcLen, ZefRegExpMultiResult* pResults,
                                 const ZefRegExpMultiState* pPatternSet) {
    ZEF_REQUIRE_POINTERS(pSrc, pResults, pPatternSet);
    if (srcLen < 1) return zefStatusBadSize;
    // The shared pass pays for itself from two patterns on.
    Zef32s filled = 0;
    for (Zef32s i = 0; i < pPatternSet->capacity && filled < 2; ++i) filled += pPatternSet->patterns[i] != nullptr;
    if (filled >= 2 && zef::regexp::stackRoom() >= sizeof(zef::regexp::PassFrame) + zef::regexp::kStackToSpare) {
        zef::regexp::searchShared(pSrc, srcLen, pResults, pPatternSet);
        return zefStatusOk;
    }
    for (Zef32s i = 0; i < pPatternSet->capacity; ++i) {
        ZefRegExpState* pattern = pPatternSet->patterns[i];
        if (!pattern) continue;  // a free slot's record stays as the caller left it
        ZefRegExpMultiResult& r = pResults[i];
        r.valid = 0;
        r.id = 0;
        r.status = 0;
        r.status = zef::impl::zefsRegExpFind_8u(pSrc, srcLen, pattern, r.pMatches, &r.numFind);
        r.id = pPatternSet->ids[i];
        r.valid = 1;
    }
    return zefStatusOk;
}

}  // namespace zef::impl
