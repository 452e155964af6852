// tests/fuzz/regexp_multi_fuzz.cpp: a set of up to 32 patterns from the input
// searched with zefsRegExpMultiFind_8u, each slot compared with that
// pattern's own search, under ASan and UBSan.
//
// Input: byte 0 the number of patterns - 1 (low five bits); then per pattern
// one settings byte (bit 0 i, 1 m, 2 g, 3 byte format, bits 4-5 the record
// room 1, 2, 5 or 40, bits 6-7 the match limit: 0, 1, 3 or the deepest the
// work bound allows, see match_work.h) and the pattern up to the next zero
// byte; the rest is the subject (at most 512 bytes). A pattern that does not
// compile stays in the set as an object that holds no pattern. Every object,
// the subject and each result array are heap blocks of exactly their size,
// so a read or write past one is caught.
//
// Checked: the set search returns zefStatusOk (zefStatusBadSize for an empty
// subject, with nothing written), every slot's record is valid with its
// identifier, and its status, count and records are those of the pattern's
// own search with the same room, records past the count untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "match_work.h"
#include "zefch.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr Zef32s kMaxPattern = 64;
constexpr Zef32s kMaxSubject = 512;
constexpr double kMaxPaths = 1e6;  // per search; a set of 32 runs 64 of them

const ZefRegExpMatch kUntouched = {reinterpret_cast<const Zef8u*>(uintptr_t{1}), -77};

struct Member {
    ZefRegExpState* object;
    Zef32s room;
    ZefRegExpMatch* records;  // the set's result array for this slot
    ZefRegExpMatch* own;      // and the one of the pattern's own search
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Zef32s count = 1 + (data[0] & 31);
    size_t at = 1;
    std::vector<Member> members;
    for (Zef32s i = 0; i < count && at < size; ++i) {
        const uint8_t settings = data[at++];
        size_t end = at;
        while (end < size && data[end] != 0 && end - at < static_cast<size_t>(kMaxPattern)) ++end;
        char pattern[kMaxPattern + 1];
        std::memcpy(pattern, data + at, end - at);
        pattern[end - at] = 0;
        at = end < size && data[end] == 0 ? end + 1 : end;
        char options[4];
        int o = 0;
        if (settings & 1) options[o++] = 'i';
        if (settings & 2) options[o++] = 'm';
        if (settings & 4) options[o++] = 'g';
        options[o] = 0;
        Zef32s objectSize = 0, offset = 0;
        check(zefsRegExpGetSize(pattern, &objectSize) == zefStatusOk);
        auto* object = static_cast<ZefRegExpState*>(std::malloc(static_cast<size_t>(objectSize)));
        std::memset(object, 0, static_cast<size_t>(objectSize));
        zefsRegExpInit(pattern, options, object, &offset);  // a failure leaves an object the search refuses
        zefsRegExpSetFormat((settings & 8) ? zefRegExpFormatByte : zefRegExpFormatUtf8, object);
        static const Zef32s kRooms[4] = {1, 2, 5, 40};
        const Zef32s room = kRooms[(settings >> 4) & 3];
        members.push_back({object, room, nullptr, nullptr});
        members.back().records = static_cast<ZefRegExpMatch*>(std::malloc(sizeof(ZefRegExpMatch) * room));
        members.back().own = static_cast<ZefRegExpMatch*>(std::malloc(sizeof(ZefRegExpMatch) * room));
        // Each search may take up to kMaxPaths paths; the limit follows.
        const Zef32s subjectLength = static_cast<Zef32s>(size - at < kMaxSubject ? size - at : kMaxSubject);
        const Zef32s deepest = zef::fuzz::maxLimit(subjectLength, kMaxPaths);
        const Zef32s limits[4] = {0, 1, 3, deepest};
        Zef32s limit = limits[settings >> 6];
        if (limit > deepest) limit = deepest;
        zefsRegExpSetMatchLimit(limit, object);
    }
    const Zef32s n = static_cast<Zef32s>(size - at < kMaxSubject ? size - at : kMaxSubject);
    Zef8u* subject = static_cast<Zef8u*>(std::malloc(n > 0 ? static_cast<size_t>(n) : 1));
    std::memcpy(subject, data + at, static_cast<size_t>(n));

    const Zef32s slots = static_cast<Zef32s>(members.size());
    if (slots > 0) {
        Zef32s setSize = 0;
        check(zefsRegExpMultiGetSize(static_cast<Zef32u>(slots), &setSize) == zefStatusOk);
        auto* set = static_cast<ZefRegExpMultiState*>(std::malloc(static_cast<size_t>(setSize)));
        check(zefsRegExpMultiInit(set, static_cast<Zef32u>(slots)) == zefStatusOk);
        for (Zef32s i = 0; i < slots; ++i) check(zefsRegExpMultiAdd(members[i].object, 100 + i, set) == zefStatusOk);
        auto* results = static_cast<ZefRegExpMultiResult*>(std::malloc(sizeof(ZefRegExpMultiResult) * slots));
        for (Zef32s i = 0; i < slots; ++i) {
            for (Zef32s k = 0; k < members[i].room; ++k) members[i].records[k] = members[i].own[k] = kUntouched;
            results[i] = {-1, -1, members[i].room, -99, members[i].records};
        }
        const ZefStatus st = zefsRegExpMultiFind_8u(subject, n, results, set);
        if (n < 1) {
            check(st == zefStatusBadSize);
            for (Zef32s i = 0; i < slots; ++i) check(results[i].valid == -1 && results[i].status == -99);
        } else {
            check(st == zefStatusOk);
            for (Zef32s i = 0; i < slots; ++i) {
                const Member& m = members[i];
                Zef32s own = m.room;
                const ZefStatus ownStatus = zefsRegExpFind_8u(subject, n, m.object, m.own, &own);
                check(results[i].valid == 1 && results[i].id == 100 + i);
                check(results[i].status == ownStatus);
                check(results[i].numFind == own);
                for (Zef32s k = 0; k < m.room; ++k)
                    check(m.records[k].start == m.own[k].start && m.records[k].length == m.own[k].length);
            }
        }
        std::free(results);
        std::free(set);
    }
    for (Member& m : members) {
        std::free(m.object);
        std::free(m.records);
        std::free(m.own);
    }
    std::free(subject);
    return 0;
}
