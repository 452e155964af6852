// tests/fuzz/regexp_search_fuzz.cpp: compiles a pattern and searches a subject
// with it, both from the input, in both subject formats, single and global,
// under ASan and UBSan.
//
// Input: byte 0 options (bit 0 i, 1 m, 2 s, 3 x), byte 1 record capacity - 1
// (low five bits), byte 2 match limit (low five bits, lowered for longer
// subjects, see match_work.h), then the pattern up to the first zero byte, and the
// subject (the rest, any bytes; at most 256). The pattern is compiled twice,
// without and with g, each into a heap block of exactly the size
// zefsRegExpGetSize reports; the subject and the result array are heap blocks
// of exactly their length, so a read or write past one is caught.
//
// After each search: the status is one a search with a non-negative limit can
// give, the count lies within the array and agrees with the status, records
// past the count are untouched, every record is unset (null, -1) or lies
// within the subject, a single search in UTF-8 format starts at a character
// and finds what a bare scan of every start position finds, global matches
// come in order without overlapping and are those the bare scan finds match
// after match, the start plan with the automaton forced on finds what the
// bare scan finds, the bare scan with the matcher's failure memo on from the
// first call finds what it finds without (single and global), so does the
// scan with the single-path walk switched on whatever the subject's length
// (single and global, with and without the per-search tables), and the first
// global match is the single search's match. An
// ASCII subject gives the same results in both formats, and a copy of the
// object searched again gives the same records.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "regexp/bounds.h"
#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/single_path.h"
#include "regexp/start.h"
#include "match_work.h"
#include "zefch.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr Zef32s kMaxPattern = 128;
constexpr Zef32s kMaxSubject = 256;

// One search may take this many paths (see match_work.h).
constexpr double kMaxPaths = 2e7;

// A record the search never writes, so an overwritten one shows.
const ZefRegExpMatch kUntouched = {reinterpret_cast<const Zef8u*>(uintptr_t{1}), -77};

struct Result {
    ZefStatus status;
    Zef32s count;
    ZefRegExpMatch* records;  // heap block of exactly the capacity
    bool undecided = false;   // a reference that cannot tell the answer
};

// Length of the character at p (left >= 1 bytes): a shortest-form sequence
// of up to six bytes that the subject holds whole, or one byte.
Zef32s characterLength(const Zef8u* p, Zef32s left) {
    const Zef8u b = p[0];
    if (b < 0x80) return 1;
    Zef32s n = 0;
    while (n < 7 && (b & (0x80 >> n))) ++n;
    --n;  // continuation bytes
    if (n == 0 || n >= 6 || n >= left) return 1;
    uint64_t value = b & (0x7Fu >> (n + 1));
    for (Zef32s i = 1; i <= n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 1;
        value = (value << 6) | (p[i] & 0x3F);
    }
    static const uint64_t kShortestAbove[6] = {0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF};
    return value > kShortestAbove[n] ? n + 1 : 1;
}

bool startsCharacter(const Zef8u* src, Zef32s len, const Zef8u* q) {
    const Zef8u* s = src;
    while (s < q) s += characterLength(s, static_cast<Zef32s>(src + len - s));
    return s == q;
}

bool isUnset(const ZefRegExpMatch& r) { return r.start == nullptr && r.length == -1; }

bool sameRecord(const ZefRegExpMatch& a, const ZefRegExpMatch& b) { return a.start == b.start && a.length == b.length; }

void checkRecord(const ZefRegExpMatch& r, const Zef8u* src, Zef32s len) {
    if (isUnset(r)) return;
    check(r.start != nullptr && r.length >= 0);
    check(r.start >= src && r.start <= src + len);
    check(r.length <= src + len - r.start);
}

Result search(const Zef8u* src, Zef32s len, ZefRegExpState* re, Zef32s format, Zef32s capacity) {
    check(zefsRegExpSetFormat(format, re) == zefStatusOk);
    Result r;
    r.records = static_cast<ZefRegExpMatch*>(std::malloc(sizeof(ZefRegExpMatch) * static_cast<size_t>(capacity)));
    for (Zef32s k = 0; k < capacity; ++k) r.records[k] = kUntouched;
    r.count = capacity;
    r.status = zefsRegExpFind_8u(src, len, re, r.records, &r.count);
    check(r.status == zefStatusOk || r.status == zefStatusRegExpTruncated);
    check(r.count >= 0 && r.count <= capacity);
    for (Zef32s k = 0; k < r.count; ++k) checkRecord(r.records[k], src, len);
    for (Zef32s k = r.count; k < capacity; ++k) check(sameRecord(r.records[k], kUntouched));
    return r;
}

void checkSingle(const Result& r, const Zef8u* src, Zef32s len, Zef32s format, Zef32s capacity, Zef32s captures) {
    if (r.count == 0) {
        check(r.status == zefStatusOk);
        return;
    }
    check(r.count == (capacity < captures ? capacity : captures));
    check((r.status == zefStatusRegExpTruncated) == (r.count < captures));
    check(!isUnset(r.records[0]));  // the whole match always takes part
    if (format == zefRegExpFormatUtf8) check(startsCharacter(src, len, r.records[0].start));
}

// One character of a UTF-8 subject, from the encoding's rules: a lead byte
// and its continuation bytes in shortest form, else the byte alone.
Zef32s sequenceLength(const Zef8u* p, const Zef8u* end) {
    const Zef8u b = p[0];
    Zef32s n = 0;
    while (n < 8 && (b & (0x80 >> n))) ++n;
    if (n < 2 || n > 6 || end - p < n) return 1;
    std::uint64_t value = b & (0xFF >> (n + 1));
    for (Zef32s k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 1;
        value = value << 6 | (p[k] & 0x3F);
    }
    const std::uint64_t least[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    return value >= least[n] ? n : 1;
}

void checkGlobal(const Result& r, Zef32s captures, Zef32s format, const Zef8u* end) {
    const Zef32s perMatch = captures > 1 ? captures - 1 : 1;
    check((r.status == zefStatusRegExpTruncated) == (r.count % perMatch != 0));
    if (captures > 1) return;  // only the groups are reported: no record shows where a match lies
    for (Zef32s k = 0; k < r.count; ++k) {
        const ZefRegExpMatch& m = r.records[k];
        check(!isUnset(m));
        if (k == 0) continue;
        const ZefRegExpMatch& prev = r.records[k - 1];
        check(m.start >= prev.start + prev.length);
        // After an empty match only a match of one character may start at the
        // same place: a byte, or in UTF-8 format a whole sequence.
        if (m.start == prev.start) {
            check(prev.length == 0 && m.length >= 1);
            check(m.length <= (format == zefRegExpFormatUtf8 ? sequenceLength(m.start, end) : 1));
        }
    }
}

// Capture slot k of the object as the caller sees it.
ZefRegExpMatch recordOf(const ZefRegExpState* re, const Zef8u* src, Zef32s k) {
    const zef::regexp::CaptureRecord c = re->captureArea[k];
    if (c.length < 0) return {nullptr, -1};
    return {src + c.offset, c.length};
}

// The records a single search with this capacity reports after a scan that
// found a match or not.
Result singleResult(bool found, const Zef8u* src, const ZefRegExpState* re, Zef32s capacity) {
    Result r;
    r.records = static_cast<ZefRegExpMatch*>(std::malloc(sizeof(ZefRegExpMatch) * static_cast<size_t>(capacity)));
    r.count = 0;
    r.status = zefStatusOk;
    if (!found) return r;
    r.count = std::min(capacity, re->captureCount);
    if (r.count < re->captureCount) r.status = zefStatusRegExpTruncated;
    for (Zef32s k = 0; k < r.count; ++k) r.records[k] = recordOf(re, src, k);
    return r;
}

// A single search worked out the slow way: the bare scan tries the pattern at
// every start position, with none of the driver's last-literal cut, literal
// prefilters, anchored scan modes and start filter, which may only save work.
// Returns the records a single search with this capacity must report.
// With `memo` the matcher's failure memo is on from the first call (where
// the pattern allows it): it may only cut short calls that fail.
void memoFromTheStart(zef::regexp::MatchContext* ctx, Zef32s len) {
    zef::regexp::prepareMemo(ctx, len);
    zef::regexp::memoSwitchOn(&ctx->memo);
}

// How the reference scans run: bare, with the failure memo from the first
// call, or with the single-path walk wherever the pattern has one path
// (with the per-search tables, or without: the walk then asks each item).
enum Reference { kBare, kMemo, kPathTables, kPathPlain };

void prepareReference(zef::regexp::MatchContext* ctx, ZefRegExpState* re, const Zef8u* src, Zef32s len,
                      Reference how) {
    zef::regexp::initContext(ctx, re, src, how == kPathTables);
    if (how == kMemo) memoFromTheStart(ctx, len);
    if (how == kPathTables || how == kPathPlain) zef::regexp::planSinglePath(ctx);
}

Result slowSearch(const Zef8u* src, Zef32s len, ZefRegExpState* re, Zef32s format, Zef32s capacity,
                  Reference how = kBare) {
    check(zefsRegExpSetFormat(format, re) == zefStatusOk);
    zef::regexp::MatchContext ctx;
    prepareReference(&ctx, re, src, len, how);
    const bool found = zef::regexp::scan(src, src + len, src + len, &ctx, zef::regexp::zefScanAnywhere, 0) == 0;
    return singleResult(found, src, re, capacity);
}

// The single search's scan through the start plan with the automaton
// wherever the room allows it, whatever the driver would choose: the
// automaton may only pass over positions where the engine fails. With
// `bounds`, the match bounds come from the automaton alone wherever they are
// exact, whatever the subject's length or start filter: they must be the
// engine's.
Result automatonSearch(const Zef8u* src, Zef32s len, ZefRegExpState* re, Zef32s format, Zef32s capacity,
                       bool bounds) {
    check(zefsRegExpSetFormat(format, re) == zefStatusOk);
    zef::regexp::MatchContext ctx;
    zef::regexp::initContext(&ctx, re, src);
    zef::regexp::StartPlan plan;
    zef::regexp::planStarts(&plan, &ctx, re, src + len, nullptr);
    if (plan.lastStart != nullptr && zef::regexp::buildAutomaton(&plan, bounds) && bounds) {
        plan.bounds = plan.automaton->forward.exact && plan.mode == zef::regexp::zefScanAnywhere &&
                      zef::regexp::boundsMayBeExact(&plan, plan.first, src + len);
        plan.startWalk = true;
    }
    return singleResult(zef::regexp::findFrom(&plan, plan.first) == 0, src, re, capacity);
}

// A global search worked out from the rules rather than the driver's loop:
// the bare scan finds each match from where the last one ended. After an
// empty match at s the rules want, at s, the first path in the pattern's order
// that is not empty and consumes at most one character (a whole sequence in
// UTF-8 format), its assertions seeing the whole subject; then the search
// goes on one character after s. The bare matcher asked for the first
// non-empty path at s, free to consume the whole subject, finds that very
// path when it is one character long or less: every path before it was empty
// or failed, and a bound on where the match may end only refuses paths. When it
// is longer, a later and shorter path may be the one wanted, which this way
// cannot tell: the result is undecided.
Result slowGlobalSearch(const Zef8u* src, Zef32s len, ZefRegExpState* re, Zef32s format, Zef32s capacity,
                        Reference how = kBare) {
    check(zefsRegExpSetFormat(format, re) == zefStatusOk);
    zef::regexp::MatchContext ctx;
    prepareReference(&ctx, re, src, len, how);
    const Zef32s first = re->captureCount > 1 ? 1 : 0;
    const Zef32s perMatch = re->captureCount - first;
    Result r;
    r.records = static_cast<ZefRegExpMatch*>(std::malloc(sizeof(ZefRegExpMatch) * static_cast<size_t>(capacity)));
    r.count = 0;
    bool cut = false;  // the last match's records did not all fit
    auto take = [&]() {
        const Zef32s n = std::min(perMatch, capacity - r.count);
        for (Zef32s k = 0; k < n; ++k) r.records[r.count + k] = recordOf(re, src, first + k);
        r.count += n;
        cut = n < perMatch;
    };
    const Zef8u* const end = src + len;
    const Zef8u* p = src;
    while (r.count < capacity && p <= end) {
        if (zef::regexp::scan(p, end, end, &ctx, zef::regexp::zefScanAnywhere, 0) != 0) break;
        take();
        const Zef8u* s = src + re->captureArea[0].offset;
        const Zef32s length = re->captureArea[0].length;
        if (length > 0) {
            p = s + length;
            continue;
        }
        const Zef32s character = format == zefRegExpFormatUtf8 && s < end ? sequenceLength(s, end) : 1;
        if (r.count < capacity && s < end) {
            ctx.rejectEmpty = 1;
            zef::regexp::memoBeginRetry(&ctx.memo);
            const int found = zef::regexp::scan(s, s, end, &ctx, zef::regexp::zefScanStartOnly, 0);
            zef::regexp::memoEndRetry(&ctx.memo);
            ctx.rejectEmpty = 0;
            if (found == 0) {
                if (re->captureArea[0].length > character) {
                    r.undecided = true;
                    break;
                }
                take();
            }
        }
        p = s + character;
    }
    r.status = cut ? zefStatusRegExpTruncated : zefStatusOk;
    return r;
}

bool sameResult(const Result& a, const Result& b) {
    if (a.status != b.status || a.count != b.count) return false;
    for (Zef32s k = 0; k < a.count; ++k)
        if (!sameRecord(a.records[k], b.records[k])) return false;
    return true;
}

ZefRegExpState* compile(const char* pattern, const char* options, Zef32s limit, Zef32s* size) {
    check(zefsRegExpGetSize(pattern, size) == zefStatusOk);
    auto* re = static_cast<ZefRegExpState*>(std::malloc(static_cast<size_t>(*size)));
    Zef32s offset = -1;
    if (zefsRegExpInit(pattern, options, re, &offset) != zefStatusOk) {
        std::free(re);
        return nullptr;
    }
    check(zefsRegExpSetMatchLimit(limit, re) == zefStatusOk);
    return re;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const Zef32s capacity = 1 + (data[1] & 31);
    const uint8_t* rest = data + 3;
    const size_t restLen = size - 3;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(rest, 0, restLen));
    if (!zero) return 0;
    const Zef32s patternLen = static_cast<Zef32s>(zero - rest);
    const Zef32s len = static_cast<Zef32s>(restLen - static_cast<size_t>(patternLen) - 1);
    if (patternLen > kMaxPattern || len > kMaxSubject) return 0;
    const Zef32s limit = std::min(data[2] & 31, zef::fuzz::maxLimit(len, kMaxPaths));

    char options[6];
    char globalOptions[6];
    int n = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (data[0] & (1 << bit)) options[n++] = "imsx"[bit];
    options[n] = 0;
    std::memcpy(globalOptions, options, static_cast<size_t>(n));
    globalOptions[n] = 'g';
    globalOptions[n + 1] = 0;

    char* pattern = static_cast<char*>(std::malloc(static_cast<size_t>(patternLen) + 1));
    std::memcpy(pattern, rest, static_cast<size_t>(patternLen));
    pattern[patternLen] = 0;
    Zef32s objectSize = 0;
    ZefRegExpState* single = compile(pattern, options, limit, &objectSize);
    ZefRegExpState* global = single ? compile(pattern, globalOptions, limit, &objectSize) : nullptr;
    std::free(pattern);
    if (!single) return 0;
    check(global != nullptr);  // the g option never makes a valid pattern invalid
    const Zef32s captures = single->captureCount;
    check(global->captureCount == captures);

    // malloc(0) still gives a block ASan watches, so even the empty subject is guarded.
    Zef8u* src = static_cast<Zef8u*>(std::malloc(static_cast<size_t>(len)));
    std::memcpy(src, zero + 1, static_cast<size_t>(len));

    // The formats differ only in how the scan steps over non-ASCII bytes.
    bool ascii = true;
    for (Zef32s k = 0; k < len; ++k) ascii = ascii && src[k] < 0x80;

    const Zef32s formats[2] = {zefRegExpFormatByte, zefRegExpFormatUtf8};
    Result bytewise[2] = {};  // single and global in byte format
    for (int f = 0; f < 2; ++f) {
        const Result s = search(src, len, single, formats[f], capacity);
        checkSingle(s, src, len, formats[f], capacity, captures);
        const Result g = search(src, len, global, formats[f], capacity);
        checkGlobal(g, captures, formats[f], src + len);

        // A single search of plain literals separated by bars runs substring
        // searches that spend no budget, while the engine needs two nested
        // calls for any literal; otherwise the shortcuts change nothing.
        const bool budgetFree = single->prefilter == zefPrefilterLiteralAlternation && limit < 2;
        if (!budgetFree) {
            const Result slow = slowSearch(src, len, single, formats[f], capacity);
            check(sameResult(s, slow));
            const Result planned = automatonSearch(src, len, single, formats[f], capacity, false);
            check(sameResult(planned, slow));
            const Result bounded = automatonSearch(src, len, single, formats[f], capacity, true);
            check(sameResult(bounded, slow));
            for (const Reference how : {kMemo, kPathTables, kPathPlain}) {
                const Result other = slowSearch(src, len, single, formats[f], capacity, how);
                check(sameResult(other, slow));
                std::free(other.records);
            }
            std::free(planned.records);
            std::free(bounded.records);
            std::free(slow.records);
        }
        const Result slowGlobal = slowGlobalSearch(src, len, global, formats[f], capacity);
        check(slowGlobal.undecided || sameResult(g, slowGlobal));
        for (const Reference how : {kMemo, kPathTables, kPathPlain}) {
            const Result other = slowGlobalSearch(src, len, global, formats[f], capacity, how);
            check(other.undecided == slowGlobal.undecided && sameResult(other, slowGlobal));
            std::free(other.records);
        }
        std::free(slowGlobal.records);

        // The first global match is the single search's match (its groups
        // only, when the pattern has any).
        if (!budgetFree) check((s.count == 0) == (g.count == 0));
        const Zef32s from = captures > 1 ? 1 : 0;
        const Zef32s perMatch = captures - from;
        for (Zef32s k = 0; k < perMatch && k < g.count && from + k < s.count; ++k)
            check(sameRecord(g.records[k], s.records[from + k]));

        if (f == 0) {
            bytewise[0] = s;
            bytewise[1] = g;
            continue;
        }
        if (ascii) check(sameResult(s, bytewise[0]) && sameResult(g, bytewise[1]));
        std::free(s.records);
        std::free(g.records);
    }

    // A compiled object holds no addresses, so a copy of it searches the same;
    // and nothing the searches left in the scratch areas changes the result.
    auto* copy = static_cast<ZefRegExpState*>(std::malloc(static_cast<size_t>(objectSize)));
    std::memcpy(copy, single, static_cast<size_t>(objectSize));
    std::free(single);
    const Result again = search(src, len, copy, zefRegExpFormatByte, capacity);
    check(sameResult(bytewise[0], again));
    std::free(again.records);
    std::free(bytewise[0].records);
    std::free(bytewise[1].records);
    std::free(copy);

    std::free(src);
    std::free(global);
    return 0;
}
