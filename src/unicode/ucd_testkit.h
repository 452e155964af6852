// src/unicode/ucd_testkit.h: the Unicode 5.1 data and look-ups that only
// tests, benchmarks and fuzzers use, part of the test kit (the zefch_testkit
// library, never linked into libzefch):
//
//   - the character property table itself, kCharRecords and kRangeRecords
//     (generated into ucd_properties.cpp by tools/gen_unicode_tables.py, like
//     the two-stage table that the engine reads instead), with the plain
//     searches over it, findRecord and findRange;
//   - look-ups the engine does not make: uppercaseOf, scriptOf, scriptByName,
//     and lookupPropertyName, the order in which a braced property name is
//     tried, stated on exact names. The class parser reads the name straight
//     from the pattern instead (a script by its longest prefix, "Co" only
//     before '}'), because its error offsets depend on where the name ends.
//
// They serve as the independent side of the tests: the two-stage answers of
// unicode/ucd.h must equal the searches of the records here.
//
// Tested by tests/unicode/ucd_test.cpp; timed by bench/unicode/ucd_bench.cpp.
#pragma once

#include "unicode/ucd.h"
#include "zefch.h"

namespace zef::ucd {

// ---- Character property table ---------------------------------------------------
// One record per code point that UnicodeData lists on its own line. A record
// holds at most one case mapping: the simple lowercase mapping in `lower`
// when the character has one (titlecase letters keep only that), otherwise
// the simple uppercase mapping in `upper`; a missing mapping is 0.
// Examples: 'A' = {0x41, Lu, 0, 0x61}, 'a' = {0x61, Ll, 0x41, 0},
// U+01C5 = {0x1C5, Lt, 0, 0x1C6}.
struct CharRecord {
    Zef32s codePoint;
    Zef32s category;
    Zef32s upper;
    Zef32s lower;
};

// The code points UnicodeData gives as first/last pairs. They have no case
// mappings, and no record lies inside them.
struct RangeRecord {
    Zef32s first;
    Zef32s last;
    Zef32s category;
};

constexpr Zef32s kCharRecordCount = 19316;
constexpr Zef32s kRangeRecordCount = 10;
extern const CharRecord kCharRecords[kCharRecordCount];    // ascending code points
extern const RangeRecord kRangeRecords[kRangeRecordCount];  // ascending, disjoint

// The record of `cp`, or null when UnicodeData does not list it individually
// (code points inside the ten ranges have no record either).
const CharRecord* findRecord(Zef32s cp);

// The range record containing `cp`, or null.
const RangeRecord* findRange(Zef32s cp);

// The simple uppercase mapping of `cp`, or `cp` itself when it has none.
Zef32s uppercaseOf(Zef32s cp);

// The index of the script whose ranges contain `cp`, or -1 when none does
// (unassigned code points). Script ranges are disjoint. Constant time.
Zef32s scriptOf(Zef32s cp);

// Index of the script named exactly (case-sensitively) `name[0..len)`, or -1.
// Names need no terminator.
Zef32s scriptByName(const char* name, Zef32s len);

// ---- Braced property names, in the order they are tried ------------------------
// For \p{name}: `name[0..len)` is the name between "{" (and a "^") and "}".
// Tried in this order, each by exact, case-sensitive comparison:
//   1. "Any"                 -> kAny       (code range 0..0x10FFFF)
//   2. a general category    -> kCategory  (value = category code)
//   3. a block name ("In...")-> kBlock     (value = block index,
//                                           first/last = its range)
//   4. a script name         -> kScript    (value = script index, first/last
//                                           unused; pairCount its pair count)
// None of them                -> kNone.
// The rule that "Co" counts as a category only when "}" follows it directly
// is the caller's: it decides where the name ends; no script or block name
// equals a category name, so with exact names the order never changes the
// answer, it only fixes which is tried first.
enum class PropertyKind : Zef32s { kNone = 0, kAny, kCategory, kBlock, kScript };

struct PropertyName {
    PropertyKind kind;
    Zef32s value;      // category code, block index or script index
    Zef32s first;      // code range (kAny, kBlock)
    Zef32s last;
    Zef32s pairCount;  // kScript: kScripts[value].pairCount
};

PropertyName lookupPropertyName(const char* name, Zef32s len);

}  // namespace zef::ucd
