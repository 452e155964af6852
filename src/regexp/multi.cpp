// src/regexp/multi.cpp: multi-pattern sets (zefsRegExpMultiGetSize,
// zefsRegExpMultiInit, zefsRegExpMultiInitAlloc, zefsRegExpMultiAdd,
// zefsRegExpMultiDelete, zefsRegExpMultiModify, zefsRegExpMultiFind_8u;
// zefsRegExpMultiFree is zefsRegExpFree's slot twin).
//
// A set is two parallel slot arrays in one block: pattern addresses (null in a
// free slot) and identifiers (0 in a free slot). Add takes the lowest free
// slot; Delete and Modify act on the lowest slot with the identifier. Searching
// a set is a plain loop of single-pattern searches; no work is shared.
//
// Tested by tests/regexp/multi_test.cpp; timed by bench/regexp/replace_bench.cpp.
#include "regexp/multi.h"

#include <emmintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "frame/checks.h"
#include "frame/memory.h"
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

// Lowest i < n with a[i] == key. Entries before the first 16-byte boundary go
// one by one, then one compare covers 16 bytes (four identifiers, or as many
// addresses as fit), then the last few one by one again.
template <typename T>
Zef32s lowestEqual(const T* a, Zef32s n, T key) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "slot entries are 32 or 64 bits wide");
    constexpr Zef32s kPerBlock = 16 / sizeof(T);
    constexpr int kEntryMask = (1 << sizeof(T)) - 1;  // the byte-mask bits of one entry
    Zef32s i = 0;
    if (n >= 4 && (reinterpret_cast<std::uintptr_t>(a) & 3) == 0) {
        for (; i < n && (reinterpret_cast<std::uintptr_t>(a + i) & 15) != 0; ++i)
            if (a[i] == key) return i;
        alignas(16) unsigned char pattern[16];
        for (Zef32s k = 0; k < kPerBlock; ++k) std::memcpy(pattern + k * sizeof(T), &key, sizeof(T));
        const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
        for (; i + kPerBlock <= n; i += kPerBlock) {
            const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(a + i));
            const int equal = _mm_movemask_epi8(_mm_cmpeq_epi32(block, wanted));
            if (equal == 0) continue;
            for (Zef32s k = 0; k < kPerBlock; ++k)
                if (((equal >> (k * sizeof(T))) & kEntryMask) == kEntryMask) return i + k;
        }
    }
    for (; i < n; ++i)
        if (a[i] == key) return i;
    return -1;
}

}  // namespace

Zef32s lowestSlotWithId(const Zef32s* ids, Zef32s n, Zef32s id) { return lowestEqual(ids, n, id); }

Zef32s lowestFreeSlot(ZefRegExpState* const* patterns, Zef32s n) {
    return lowestEqual<ZefRegExpState*>(patterns, n, nullptr);
}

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
