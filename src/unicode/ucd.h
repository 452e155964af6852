// src/unicode/ucd.h: the read-only Unicode 5.1 data of the regular-expression
// engine and the look-ups the class parser and the matcher make in it.
//
// Tables generated from UnicodeData.txt, Scripts.txt and Blocks.txt by
// tools/gen_unicode_tables.py (ucd_scripts.cpp, ucd_blocks.cpp,
// ucd_pages.cpp; never edit those by hand), and the look-ups over them in
// ucd.cpp:
//
//   character properties  a two-stage table over every code point (see
//                         ucd_pages.h). Look-ups: categoryOf, isListed,
//                         lowercaseOf, categoryMatches, categoryTest.
//   scripts               kScripts: 77 scripts in the order a name is tried;
//                         the index into kScripts is what a script token
//                         stores. Look-ups: scriptByPrefix, scriptContains.
//   blocks                kBlocks: 171 blocks in code-point order, named "In"
//                         + the block name without spaces, hyphens and
//                         underscores. Look-up: blockByName.
//
// Plus the general-category names (categoryByName).
//
// The record table the two-stage table is derived from, and the look-ups
// only tests and benchmarks make, are in the test kit (unicode/ucd_testkit.h),
// which libzefch does not carry.
//
// Everything here is constant data and pure functions: no state, no
// allocation, safe from any thread. Every look-up accepts any Zef32s code
// point, negative or beyond 0x10FFFF ones included (they are simply not
// listed), and every name look-up reads exactly the bytes it is given.
//
// Tested by tests/unicode/ucd_test.cpp (counts, sample records, look-ups, an
// independent re-derivation from the data files) and
// tests/unicode/ucd_generator_test.cpp (regenerates and compares).
#pragma once

#include "zefch.h"

namespace zef::ucd {

// ---- General category codes ------------------------------------------------
// One bit above the low seven names the major class; a subcategory adds one
// of the low seven bits. A code of a major class alone (kCatL...) matches
// every subcategory of it; kCatLAmp (L&) matches Ll, Lu and Lt.
constexpr Zef32s kCatMinorMask = 0x7F;

constexpr Zef32s kCatL = 0x80;
constexpr Zef32s kCatLl = 0x81;
constexpr Zef32s kCatLu = 0x82;
constexpr Zef32s kCatLt = 0x84;
constexpr Zef32s kCatLm = 0x88;
constexpr Zef32s kCatLo = 0x90;
constexpr Zef32s kCatLAmp = 0x87;  // "L&": Ll, Lu, Lt together
constexpr Zef32s kCatM = 0x100;
constexpr Zef32s kCatMn = 0x101;
constexpr Zef32s kCatMc = 0x102;
constexpr Zef32s kCatMe = 0x104;
constexpr Zef32s kCatZ = 0x200;
constexpr Zef32s kCatZs = 0x201;
constexpr Zef32s kCatZl = 0x202;
constexpr Zef32s kCatZp = 0x204;
constexpr Zef32s kCatS = 0x400;
constexpr Zef32s kCatSm = 0x401;
constexpr Zef32s kCatSc = 0x402;
constexpr Zef32s kCatSk = 0x404;
constexpr Zef32s kCatSo = 0x408;
constexpr Zef32s kCatN = 0x800;
constexpr Zef32s kCatNd = 0x801;
constexpr Zef32s kCatNl = 0x802;
constexpr Zef32s kCatNo = 0x804;
constexpr Zef32s kCatP = 0x1000;
constexpr Zef32s kCatPd = 0x1001;
constexpr Zef32s kCatPs = 0x1002;
constexpr Zef32s kCatPe = 0x1004;
constexpr Zef32s kCatPi = 0x1008;
constexpr Zef32s kCatPf = 0x1010;
constexpr Zef32s kCatPc = 0x1020;
constexpr Zef32s kCatPo = 0x1040;
constexpr Zef32s kCatC = 0x2000;
constexpr Zef32s kCatCc = 0x2001;
constexpr Zef32s kCatCf = 0x2002;
constexpr Zef32s kCatCo = 0x2004;
constexpr Zef32s kCatCs = 0x2008;
constexpr Zef32s kCatCn = 0x2010;  // unassigned: every code point not listed

// ---- Character properties ------------------------------------------------------
// The general category of `cp`: from its range record, else from its record,
// else kCatCn. A code point the table does not list is unassigned and is
// tested exactly like a listed one, so categoryOf never fails. No listed
// character has the category Cn, hence categoryOf(cp) == kCatCn exactly when
// isListed(cp) is false. Constant time: meant for the matcher's inner loops.
Zef32s categoryOf(Zef32s cp);

// True when `cp` has a record or lies in one of the ten ranges (the base of a
// grapheme must be listed).
bool isListed(Zef32s cp);

// The positive test of a category token `code` (one of the kCat* constants,
// as the compiler writes it) against a character's category `category` (as
// categoryOf returns it): the major bits are equal and either `code` has no
// minor bit or it shares one with `category`. A negated token (\P{...}) is
// the complement of this answer, for listed and unlisted code points alike:
//   categoryMatches(kCatCn, categoryOf(unlisted)) is true, so \p{Cn} and \p{C}
//   match an unassigned code point, \P{Cn} and \P{C} do not, \P{Lu} does.
constexpr bool categoryMatches(Zef32s code, Zef32s category) {
    return (code & ~kCatMinorMask) == (category & ~kCatMinorMask) &&
           ((code & kCatMinorMask) == 0 || (code & category & kCatMinorMask) != 0);
}

// Convenience: the whole category test of one code point, `negated` as a
// token's negation word (0 positive, -1 negated; any non-zero inverts).
bool categoryTest(Zef32s code, Zef32s negated, Zef32s cp);

// The simple lowercase mapping of `cp` as UnicodeData gives it, or `cp`
// itself when it has none (code-point folding for case-insensitive matching
// compares lowercaseOf of both sides). Nothing inside the ten first/last
// ranges, and nothing unlisted, is mapped.
Zef32s lowercaseOf(Zef32s cp);

// ---- Scripts ------------------------------------------------------------------
// A script's range table: one (first, last) pair per line of Scripts.txt
// naming the script, ascending, disjoint, adjacent lines not merged.
struct ScriptPair {
    Zef32s first;
    Zef32s last;
};

struct Script {
    const char* name;          // zero-terminated, e.g. "Common", "Old_Italic"
    const ScriptPair* pairs;   // pairCount pairs
    Zef32s pairCount;          // Common 530, Latin 42, ...
};

// In the order a name is tried: Common, Latin, Greek, Cyrillic, ... Cham. A
// script token (zefTokScript) stores the index into this table in arg4 and
// kScripts[index].pairCount in arg3.
constexpr Zef32s kScriptCount = 77;
extern const Script kScripts[kScriptCount];

// For a parser that reads a script name straight from the pattern: the index
// of the script with the longest name that `text[0..room)` begins with, its
// length in *nameLen; -1 (and *nameLen untouched) when none. Longest, not
// first in table order: "Han" is a prefix of "Hanunoo", and taking the
// first would make \p{Hanunoo} unreachable. For every other name the two
// rules agree ("Hangul" is listed before "Han").
Zef32s scriptByPrefix(const char* text, Zef32s room, Zef32s* nameLen);

// Whether `cp` lies in one of the first `pairCount` pairs of script `index`.
// As a script token asks it: arg4 = index, arg3 = pairCount. With the whole
// table (pairCount as the compiler writes it) this is constant time; with
// fewer pairs a binary search of those pairs. A pairCount below 1 never
// matches; a pairCount above the table's own count is taken as the table's
// count, and an index outside 0..kScriptCount-1 never matches, so a damaged
// token cannot lead the matcher outside the table.
bool scriptContains(Zef32s index, Zef32s pairCount, Zef32s cp);

// Binary search of `count` ascending, disjoint pairs for the one holding
// `cp` (the search scriptContains falls back on; usable on any such list).
bool pairsContain(const ScriptPair* pairs, Zef32s count, Zef32s cp);

// ---- Blocks -------------------------------------------------------------------
// A block: its "In" name (zero-padded to 128 bytes) and its full range from
// Blocks.txt, e.g. {"InCJKUnifiedIdeographs", 0x4E00, 0x9FFF}.
struct Block {
    char name[128];
    Zef32s first;
    Zef32s last;
};

constexpr Zef32s kBlockCount = 171;
extern const Block kBlocks[kBlockCount];  // code-point order

// Index of the block whose name equals `name[0..len)` exactly (the name
// includes its "In" prefix; case-sensitive), or -1.
Zef32s blockByName(const char* name, Zef32s len);

// ---- General-category names -----------------------------------------------------
// The code of the general-category name `name[0..len)`: the seven single
// letters C L M N P S Z, the two-letter subcategories (Lu, Nd, Cn, ...) and
// "L&". -1 for anything else. Case-sensitive. (\pL uses the single letters;
// inside braces any of these names is accepted.)
Zef32s categoryByName(const char* name, Zef32s len);

}  // namespace zef::ucd
