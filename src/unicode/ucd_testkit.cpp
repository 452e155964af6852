// src/unicode/ucd_testkit.cpp: the test kit's Unicode look-ups (see
// unicode/ucd_testkit.h): plain searches of the generated record table
// (ucd_properties.cpp), and the name and mapping look-ups that only tests and
// benchmarks make. Linked into tests, benchmarks and fuzzers, not into
// libzefch.
#include "unicode/ucd_testkit.h"

#include <cstring>

#include "unicode/ucd_pages.h"

namespace zef::ucd {

const RangeRecord* findRange(Zef32s cp) {
    // Ten disjoint ascending ranges: a linear pass that stops at the first
    // range starting above cp is as fast as anything cleverer.
    for (const RangeRecord& r : kRangeRecords) {
        if (cp < r.first) return nullptr;
        if (cp <= r.last) return &r;
    }
    return nullptr;
}

const CharRecord* findRecord(Zef32s cp) {
    Zef32s lo = 0;
    Zef32s hi = kCharRecordCount;  // search [lo, hi)
    while (lo < hi) {
        const Zef32s mid = lo + (hi - lo) / 2;
        const Zef32s c = kCharRecords[mid].codePoint;
        if (c == cp) return &kCharRecords[mid];
        if (c < cp) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return nullptr;
}

Zef32s uppercaseOf(Zef32s cp) { return cp + pageProperty(cp).upperDelta; }

Zef32s scriptOf(Zef32s cp) { return pageScript(cp); }

Zef32s scriptByName(const char* name, Zef32s len) {
    // An exact name is the longest script name that fits in len bytes, so
    // the prefix search the class parser uses answers this too.
    Zef32s n = 0;
    const Zef32s s = scriptByPrefix(name, len, &n);
    return s >= 0 && n == len ? s : -1;
}

PropertyName lookupPropertyName(const char* name, Zef32s len) {
    PropertyName out{PropertyKind::kNone, 0, 0, 0, 0};
    if (name == nullptr || len < 1) return out;
    if (len == 3 && std::memcmp(name, "Any", 3) == 0) {
        out.kind = PropertyKind::kAny;
        out.last = 0x10FFFF;
        return out;
    }
    const Zef32s category = categoryByName(name, len);
    if (category >= 0) {
        out.kind = PropertyKind::kCategory;
        out.value = category;
        return out;
    }
    const Zef32s block = blockByName(name, len);
    if (block >= 0) {
        out.kind = PropertyKind::kBlock;
        out.value = block;
        out.first = kBlocks[block].first;
        out.last = kBlocks[block].last;
        return out;
    }
    const Zef32s script = scriptByName(name, len);
    if (script >= 0) {
        out.kind = PropertyKind::kScript;
        out.value = script;
        out.pairCount = kScripts[script].pairCount;
    }
    return out;
}

}  // namespace zef::ucd
