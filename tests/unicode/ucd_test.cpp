// tests/unicode/ucd_test.cpp: the Unicode 5.1 tables of the regular-expression
// engine (src/unicode/ucd.h, and the record table of the test kit,
// src/unicode/ucd_testkit.h): their shape, the sample records, the look-ups
// against naive scans of the same tables, and a re-derivation of sample
// entries straight from the data files, independent of the generator.
#include "unicode/ucd_testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zef::ucd;

// ---- Shape of the tables ----------------------------------------------------

TEST(UcdTables, RecordsAreSortedAndOutsideTheRanges) {
    // Starting at 1 keeps i - 1 inside the table. The strict comparison rules out duplicate code
    // points as well as wrong order.
    for (Zef32s i = 1; i < kCharRecordCount; ++i) {
        ASSERT_LT(kCharRecords[i - 1].codePoint, kCharRecords[i].codePoint) << i;
    }
    // Both ends of a range are inclusive, so first may equal last. Neighbouring ranges may touch
    // but not share a code point: 0xDB7F is followed directly by 0xDB80.
    for (Zef32s i = 0; i < kRangeRecordCount; ++i) {
        ASSERT_LE(kRangeRecords[i].first, kRangeRecords[i].last);
        if (i > 0) {
            ASSERT_LT(kRangeRecords[i - 1].last, kRangeRecords[i].first);
        }
    }
    // Ranges and records must be disjoint because a category can come from either table.
    // naiveCategory asks the ranges first, so a record inside a range would be shadowed and its
    // own category would never show.
    for (const CharRecord& r : kCharRecords) {
        for (const RangeRecord& g : kRangeRecords) {
            ASSERT_FALSE(r.codePoint >= g.first && r.codePoint <= g.last) << std::hex << r.codePoint;
        }
        // At most one mapping per record, and no listed character is Cn.
        ASSERT_TRUE(r.upper == 0 || r.lower == 0) << std::hex << r.codePoint;
        // kCatCn is the answer for a code point found in neither table. A record carrying it would
        // be listed and yet look unlisted, which breaks the equivalence that
        // CategoryOfAgreesWithALinearScan relies on.
        ASSERT_NE(r.category, kCatCn) << std::hex << r.codePoint;
    }
}

TEST(UcdTables, RangeRecords) {
    // The three kCatCs ranges touch and share a category, but they must stay separate:
    // EveryUnicodeDataLine expects each First/Last pair of the data file to be a range of its own.
    // With too few rows here the rest would be zero-filled and fail the comparison; too many would
    // not compile.
    const RangeRecord expected[kRangeRecordCount] = {
        {0x3400, 0x4DB5, kCatLo},   {0x4E00, 0x9FC3, kCatLo},    {0xAC00, 0xD7A3, kCatLo},
        {0xD800, 0xDB7F, kCatCs},   {0xDB80, 0xDBFF, kCatCs},    {0xDC00, 0xDFFF, kCatCs},
        {0xE000, 0xF8FF, kCatCo},   {0x20000, 0x2A6D6, kCatLo},  {0xF0000, 0xFFFFD, kCatCo},
        {0x100000, 0x10FFFD, kCatCo},
    };
    for (Zef32s i = 0; i < kRangeRecordCount; ++i) {
        EXPECT_EQ(kRangeRecords[i].first, expected[i].first) << i;
        EXPECT_EQ(kRangeRecords[i].last, expected[i].last) << i;
        EXPECT_EQ(kRangeRecords[i].category, expected[i].category) << i;
    }
}

TEST(UcdTables, SampleRecords) {
    // In upper and lower, 0 stands for "no mapping", not for U+0000.
    struct Row {
        Zef32s cp, category, upper, lower;
    };
    const Row rows[] = {
        {0x41, kCatLu, 0, 0x61},          // A
        {0x61, kCatLl, 0x41, 0},          // a
        {0x1C5, kCatLt, 0, 0x1C6},        // titlecase keeps only the lowercase mapping
        {0x1C4, kCatLu, 0, 0x1C6},
        {0x1C6, kCatLl, 0x1C4, 0},
        {0x00, kCatCc, 0, 0},
        {0x20, kCatZs, 0, 0},
        {0x30, kCatNd, 0, 0},
        {0x5F, kCatPc, 0, 0},
        {0xB5, kCatLl, 0x39C, 0},         // micro sign uppercases to capital mu
        {0x130, kCatLu, 0, 0x69},         // capital I with dot above
        {0x131, kCatLl, 0x49, 0},         // dotless i
        {0x301, kCatMn, 0, 0},
        {0x20AC, kCatSc, 0, 0},           // euro sign
        {0x212A, kCatLu, 0, 0x6B},        // Kelvin sign lowercases to k
        {0x2028, kCatZl, 0, 0},
        {0x10400, kCatLu, 0, 0x10428},    // Deseret
        {0xE0001, kCatCf, 0, 0},          // language tag
        {0x33FF, kCatSo, 0, 0},           // just before the first range
    };
    for (const Row& r : rows) {
        // The sample points must lie outside the ranges, since findRecord searches the
        // single-character records. The null check is an ASSERT because the lines after it
        // dereference the pointer.
        const CharRecord* rec = findRecord(r.cp);
        ASSERT_NE(rec, nullptr) << std::hex << r.cp;
        EXPECT_EQ(rec->codePoint, r.cp);
        EXPECT_EQ(rec->category, r.category) << std::hex << r.cp;
        EXPECT_EQ(rec->upper, r.upper) << std::hex << r.cp;
        EXPECT_EQ(rec->lower, r.lower) << std::hex << r.cp;
    }
    // The record table runs from 0 to 0xE01EF. The ranges at 0xF0000 and 0x100000 lie beyond its
    // last entry, so the end of the records is not the end of the listed characters.
    EXPECT_EQ(kCharRecords[0].codePoint, 0);
    EXPECT_EQ(kCharRecords[kCharRecordCount - 1].codePoint, 0xE01EF);
}

TEST(UcdTables, ScriptsInTheirOrder) {
    // The position in this list is the script's index, which the look-ups return and other tests
    // spell as plain numbers (Han 35, Hanunoo 42, Coptic 54). Inserting or reordering a name
    // shifts those numbers too.
    const char* const names[kScriptCount] = {
        "Common", "Latin", "Greek", "Cyrillic", "Armenian", "Hebrew", "Arabic", "Syriac",
        "Thaana", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu",
        "Kannada", "Malayalam", "Sinhala", "Thai", "Lao", "Tibetan", "Myanmar", "Georgian",
        "Hangul", "Ethiopic", "Cherokee", "Canadian_Aboriginal", "Ogham", "Runic", "Khmer",
        "Mongolian", "Hiragana", "Katakana", "Bopomofo", "Han", "Yi", "Old_Italic", "Gothic",
        "Deseret", "Inherited", "Tagalog", "Hanunoo", "Buhid", "Tagbanwa", "Limbu", "Tai_Le",
        "Linear_B", "Ugaritic", "Shavian", "Osmanya", "Cypriot", "Braille", "Buginese",
        "Coptic", "New_Tai_Lue", "Glagolitic", "Tifinagh", "Syloti_Nagri", "Old_Persian",
        "Kharoshthi", "Balinese", "Cuneiform", "Phoenician", "Phags_Pa", "Nko", "Sundanese",
        "Lepcha", "Ol_Chiki", "Vai", "Saurashtra", "Kayah_Li", "Rejang", "Lycian", "Carian",
        "Lydian", "Cham",
    };
    for (Zef32s i = 0; i < kScriptCount; ++i) {
        EXPECT_STREQ(kScripts[i].name, names[i]) << i;
        const Script& s = kScripts[i];
        // ScriptsByNameAndContents also searches with pairCount - 1 pairs, which stays at zero or
        // above only because each script has at least one pair.
        ASSERT_GE(s.pairCount, 1) << s.name;
        for (Zef32s k = 0; k < s.pairCount; ++k) {
            ASSERT_LE(s.pairs[k].first, s.pairs[k].last) << s.name;
            if (k > 0) {
                // Pairs are sorted and do not overlap, but they may touch. Do not merge touching
                // pairs: ScriptLinesAndBlockLines looks for each data line as a pair of its own.
                ASSERT_LT(s.pairs[k - 1].last, s.pairs[k].first) << s.name;
            }
        }
    }
    // The counts 530 and 42 come back as literals in the scriptContains calls and in
    // PropertyNames, so a change to either table has to be carried through there as well.
    EXPECT_EQ(kScripts[0].pairCount, 530);
    EXPECT_EQ(kScripts[1].pairCount, 42);
    EXPECT_EQ(kScripts[0].pairs[0].first, 0x0000);
    EXPECT_EQ(kScripts[0].pairs[0].last, 0x001F);
    EXPECT_EQ(kScripts[1].pairs[0].first, 0x0041);
    EXPECT_EQ(kScripts[1].pairs[0].last, 0x005A);
}

TEST(UcdTables, Blocks) {
    struct Row {
        Zef32s index;
        const char* name;
        Zef32s first, last;
    };
    const Row rows[] = {
        {0, "InBasicLatin", 0x0000, 0x007F},
        {1, "InLatin1Supplement", 0x0080, 0x00FF},
        {7, "InGreekandCoptic", 0x0370, 0x03FF},
        {16, "InNKo", 0x07C0, 0x07FF},
        {kBlockCount - 1, "InSupplementaryPrivateUseAreaB", 0x100000, 0x10FFFF},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(kBlocks[r.index].name, r.name);
        EXPECT_EQ(kBlocks[r.index].first, r.first) << r.name;
        EXPECT_EQ(kBlocks[r.index].last, r.last) << r.name;
    }
    // 22 is the length of the name, passed separately from the text. The block ends at 0x9FFF
    // while the range record that starts at the same place ends at 0x9FC3, so a block can reach
    // past the characters listed in it.
    const Zef32s cjk = blockByName("InCJKUnifiedIdeographs", 22);
    ASSERT_GE(cjk, 0);
    EXPECT_EQ(kBlocks[cjk].first, 0x4E00);
    EXPECT_EQ(kBlocks[cjk].last, 0x9FFF);
    for (Zef32s i = 0; i < kBlockCount; ++i) {
        const Block& b = kBlocks[i];
        EXPECT_EQ(std::strncmp(b.name, "In", 2), 0) << b.name;
        // strcspn gives the length of the leading part that holds no space, hyphen or underscore.
        // It equals strlen exactly when none of them occurs; for "InNKo" both are 5.
        EXPECT_EQ(std::strcspn(b.name, " -_"), std::strlen(b.name)) << b.name;
        ASSERT_LE(b.first, b.last) << b.name;
        if (i > 0) {
            // Strict order means no code point lies in two blocks, although gaps between blocks
            // are allowed.
            ASSERT_LT(kBlocks[i - 1].last, b.first) << b.name;
        }
        // Zero padding up to the end of the name field.
        for (size_t k = std::strlen(b.name); k < sizeof b.name; ++k) ASSERT_EQ(b.name[k], 0) << b.name;
    }
}

// ---- Look-ups against naive scans of the same tables --------------------------

Zef32s naiveCategory(Zef32s cp) {
    // Asking the ranges before the records does not affect the result, because
    // RecordsAreSortedAndOutsideTheRanges proves the two disjoint.
    for (const RangeRecord& g : kRangeRecords) {
        if (cp >= g.first && cp <= g.last) return g.category;
    }
    for (const CharRecord& r : kCharRecords) {
        if (r.codePoint == cp) return r.category;
    }
    // Negative values and values past 0x10FFFF end here too, so the reference has an answer for
    // any input.
    return kCatCn;
}

// Every code point below 0x3000, then a sparse walk over the rest of the code
// space and past its end, with the edges of every range.
std::vector<Zef32s> probePoints() {
    std::vector<Zef32s> v;
    // Starting at -3 brings in negative input, which must be answered like an unassigned code
    // point.
    for (Zef32s cp = -3; cp < 0x3000; ++cp) v.push_back(cp);
    // The odd step of 97 makes successive probes fall on different offsets within any power-of-two
    // page, so the walk does not keep hitting the same slot. The bound lies 0x100 past the last
    // code point.
    for (Zef32s cp = 0x3000; cp < 0x110100; cp += 97) v.push_back(cp);
    for (const RangeRecord& g : kRangeRecords) {
        // Each range adds six probes around its ends. For 0x3400 to 0x4DB5 they are 0x33FF,
        // 0x3400, 0x3401, 0x4DB4, 0x4DB5 and 0x4DB6, which catches an end that is off by one.
        // Repeated probes do no harm.
        for (Zef32s d = -1; d <= 1; ++d) {
            v.push_back(g.first + d);
            v.push_back(g.last + d);
        }
    }
    // The smallest 32-bit value is written as -0x7FFFFFFF - 1 because the literal 0x80000000 is
    // unsigned, and a braced list in a range-for needs elements of one type.
    for (Zef32s cp : {0x10FFFF, 0x110000, 0x7FFFFFFF, -0x7FFFFFFF - 1}) v.push_back(cp);
    return v;
}

TEST(UcdLookup, CategoryOfAgreesWithALinearScan) {
    for (Zef32s cp : probePoints()) {
        ASSERT_EQ(categoryOf(cp), naiveCategory(cp)) << std::hex << cp;
        ASSERT_EQ(isListed(cp), naiveCategory(cp) != kCatCn) << std::hex << cp;
    }
}

// The constant-time answers (from the two-stage table) against the records
// and ranges themselves, for every code point and a margin on both sides.
TEST(UcdLookup, PageTableAgreesWithTheRecordsEverywhere) {
    // The expected values are built from findRange and findRecord, so this test is only as good as
    // those two searches; the data-file tests check them against the source. A code point inside a
    // range has no record and therefore maps to itself in both directions.
    auto check = [](Zef32s cp) {
        const RangeRecord* g = findRange(cp);
        const CharRecord* r = g != nullptr ? nullptr : findRecord(cp);
        const Zef32s category = g != nullptr ? g->category : r != nullptr ? r->category : kCatCn;
        // A zero mapping falls back to the code point. For 'A' the record has lower 0x61 and upper
        // 0, so the expected results are 0x61 and 0x41.
        const Zef32s lower = r != nullptr && r->lower != 0 ? r->lower : cp;
        const Zef32s upper = r != nullptr && r->upper != 0 ? r->upper : cp;
        ASSERT_EQ(categoryOf(cp), category) << std::hex << cp;
        ASSERT_EQ(isListed(cp), g != nullptr || r != nullptr) << std::hex << cp;
        ASSERT_EQ(lowercaseOf(cp), lower) << std::hex << cp;
        ASSERT_EQ(uppercaseOf(cp), upper) << std::hex << cp;
    };
    for (Zef32s cp = -300; cp < 0x110000 + 300; ++cp) {
        check(cp);
        // An ASSERT inside the lambda returns from the lambda alone. Without this check a broken
        // table would go on to report failures for more than a million code points.
        if (HasFatalFailure()) return;
    }
    // These values lie far outside the code space, where an index computed before a bounds check
    // would leave the tables.
    for (Zef32s cp : {0x7FFFFFFF, 0x7FFFFF80, -0x7FFFFFFF - 1, 0x3FFFFFFF, 0x1FFFFF}) {
        check(cp);
    }
}

TEST(UcdLookup, UnlistedCodePoints) {
    // U+0378 is unassigned in 5.1, U+FFFE/U+FFFF are noncharacters, U+10FFFE
    // lies just past the last private-use range.
    for (Zef32s cp : {0x378, 0xFFFE, 0xFFFF, 0x2A6D7, 0x10FFFE, 0x110000, -1}) {
        EXPECT_EQ(findRecord(cp), nullptr) << std::hex << cp;
        EXPECT_EQ(findRange(cp), nullptr) << std::hex << cp;
        EXPECT_EQ(categoryOf(cp), kCatCn) << std::hex << cp;
        EXPECT_FALSE(isListed(cp));
        // Case mapping hands back its input when there is nothing to map, even for -1 and
        // 0x110000, so a caller needs no listing check first.
        EXPECT_EQ(lowercaseOf(cp), cp);
        EXPECT_EQ(uppercaseOf(cp), cp);
    }
}

TEST(UcdLookup, CategoryTests) {
    struct Row {
        // negated is a flag with the values 0 and -1 in these rows; code may be a single category
        // or a whole group such as kCatL.
        Zef32s code, negated, cp;
        bool matches;
    };
    // kCatLAmp is narrower than kCatL: it takes 'a' and the titlecase 0x1C5 but not 0x4E00, which
    // is Lo, while kCatL takes 0x4E00 as well. The group kCatC includes unassigned code points, so
    // it matches 0x378, and its negation does not.
    const Row rows[] = {
        {kCatLu, 0, 'A', true},       {kCatLu, 0, 'a', false},    {kCatL, 0, 'a', true},
        {kCatLAmp, 0, 'a', true},     {kCatLAmp, 0, 0x1C5, true}, {kCatLAmp, 0, 0x4E00, false},
        {kCatLo, 0, 0x4E00, true},    {kCatL, 0, 0x4E00, true},   {kCatLo, -1, 0x4E00, false},
        {kCatCs, 0, 0xD800, true},    {kCatC, 0, 0xD800, true},   {kCatCo, 0, 0x10FFFD, true},
        {kCatN, 0, '7', true},        {kCatNd, -1, '7', false},   {kCatP, -1, '7', true},
        {kCatMn, 0, 0x301, true},     {kCatM, 0, 0x301, true},    {kCatZs, 0, ' ', true},
        // Unassigned code points are Cn, and negation is the complement.
        {kCatCn, 0, 0x378, true},     {kCatC, 0, 0x378, true},    {kCatCn, -1, 0x378, false},
        {kCatC, -1, 0x378, false},    {kCatLu, -1, 0x378, true},  {kCatLu, 0, 0x378, false},
        {kCatCn, 0, 'A', false},      {kCatCn, -1, 'A', true},    {kCatCn, 0, 0x4E00, false},
        {kCatCn, -1, 0x4E00, true},   {kCatCn, 0, 0x110000, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(categoryTest(r.code, r.negated, r.cp), r.matches)
            << std::hex << "code " << r.code << " neg " << r.negated << " cp " << r.cp;
    }
}

TEST(UcdLookup, CaseMappings) {
    struct Row {
        Zef32s cp, lower, upper;
    };
    // The mappings are not inverses of each other. 0x3C2 goes up to 0x3A3, which comes down to
    // 0x3C3. 0x1C5 is its own uppercase here because its record keeps the lowercase mapping alone.
    const Row rows[] = {
        {'A', 'a', 'A'},          {'a', 'a', 'A'},          {'0', '0', '0'},
        {0x1C5, 0x1C6, 0x1C5},    {0x212A, 'k', 0x212A},    {0x3A3, 0x3C3, 0x3A3},
        {0x3C2, 0x3C2, 0x3A3},    {0x4E00, 0x4E00, 0x4E00}, {0xE000, 0xE000, 0xE000},
        {0x10428, 0x10428, 0x10400},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(lowercaseOf(r.cp), r.lower) << std::hex << r.cp;
        EXPECT_EQ(uppercaseOf(r.cp), r.upper) << std::hex << r.cp;
    }
}

TEST(UcdLookup, ScriptsByNameAndContents) {
    for (Zef32s i = 0; i < kScriptCount; ++i) {
        const char* n = kScripts[i].name;
        // Getting i back for each name also proves the names distinct, since with a duplicate one
        // of the two entries would return the other's index.
        EXPECT_EQ(scriptByName(n, static_cast<Zef32s>(std::strlen(n))), i) << n;
    }
    struct Miss {
        const char* name;
        Zef32s len;
    };
    // The match is exact and case-sensitive over the given length. "Han" with length 2 is searched
    // as "Ha", and "Latin}" with length 6 includes the brace, so both miss.
    const Miss misses[] = {
        {"greek", 5}, {"GREEK", 5}, {"Gree", 4}, {"Greekx", 6}, {"Old Italic", 10},
        {"", 0},      {"Han", 2},   {"Hanx", 4}, {"Latin}", 6},
    };
    for (const Miss& m : misses) EXPECT_EQ(scriptByName(m.name, m.len), -1) << m.name;
    // A prefix of a longer name stands for itself: Han and Hanunoo both reach.
    EXPECT_EQ(scriptByName("Hanunoo", 7), 42);
    EXPECT_EQ(scriptByName("Hanunoo", 3), 35);
    EXPECT_EQ(scriptByName("Latin}", 5), 1);

    // Naive reference: a linear walk of the pairs, over the whole table (the
    // page look-up) and over all but the last pair (the search of a prefix).
    const std::vector<Zef32s> probes = probePoints();
    for (Zef32s i = 0; i < kScriptCount; ++i) {
        const Script& s = kScripts[i];
        for (Zef32s cp : probes) {
            bool in = false, inPrefix = false;
            for (Zef32s k = 0; k < s.pairCount; ++k) {
                const bool here = cp >= s.pairs[k].first && cp <= s.pairs[k].last;
                in = in || here;
                // A hit in the last pair counts for the whole table but not for the prefix. For a
                // script with one pair the prefix is empty, so inPrefix stays false for each
                // probe.
                inPrefix = inPrefix || (here && k < s.pairCount - 1);
            }
            // Both counts are tested because a full count and a shorter one are answered by
            // different methods that must agree with the same linear walk.
            ASSERT_EQ(scriptContains(i, s.pairCount, cp), in) << s.name << std::hex << " " << cp;
            ASSERT_EQ(scriptContains(i, s.pairCount - 1, cp), inPrefix) << s.name << std::hex << " " << cp;
        }
    }
    const Zef32s greek = scriptByName("Greek", 5);
    EXPECT_TRUE(scriptContains(greek, kScripts[greek].pairCount, 0x3B1));
    EXPECT_FALSE(scriptContains(greek, kScripts[greek].pairCount, 'a'));
    EXPECT_TRUE(scriptContains(1, 42, 'a'));
    EXPECT_TRUE(scriptContains(0, 530, ' '));
    // Damaged token words never reach outside the tables.
    EXPECT_FALSE(scriptContains(1, 0, 'a'));
    // A zero or negative pair count matches nothing.
    EXPECT_FALSE(scriptContains(1, -5, 'a'));
    // A count larger than the table acts as the full table, so 'a' is still found. A bad script
    // index, in the next two checks, gives false instead.
    EXPECT_TRUE(scriptContains(1, 0x7FFFFFFF, 'a'));
    EXPECT_FALSE(scriptContains(-1, 42, 'a'));
    EXPECT_FALSE(scriptContains(kScriptCount, 42, 'a'));
    // Fewer pairs than the table holds: only those are searched.
    EXPECT_TRUE(scriptContains(1, 1, 'A'));
    // The first Latin pair is 0x41 to 0x5A. 'a' is 0x61 and belongs to a later pair, which a count
    // of 1 leaves out.
    EXPECT_FALSE(scriptContains(1, 1, 'a'));
}

TEST(UcdLookup, ScriptsByPrefix) {
    struct Row {
        const char* text;
        Zef32s room;  // bytes readable
        Zef32s index, nameLen;
    };
    // The longest script name that fits in the readable bytes wins, and what follows it does not
    // matter. "Hanunoo}" with 8 bytes gives index 42, but with 5 bytes only "Hanun" is visible and
    // the result falls back to "Han". This differs from scriptByName, where "Hanx" is a miss.
    const Row rows[] = {
        {"Greek}", 6, 2, 5},
        {"Greekx}", 7, 2, 5},       // the name ends where the script name ends
        {"Han}", 4, 35, 3},
        {"Hangul}", 7, 24, 6},
        {"Hanunoo}", 8, 42, 7},     // longer than its prefix "Han"
        {"Hanunoo}", 5, 35, 3},     // only "Hanun" readable
        {"Hanx", 4, 35, 3},
        {"Ha", 2, -1, 0},
        {"Gree", 4, -1, 0},         // cut short by the end of the pattern
        {"greek}", 6, -1, 0},
        {"Old_Italic}", 11, 37, 10},
        {"Common}", 7, 0, 6},
        {"Cham}", 5, 76, 4},
        {"Latin", 0, -1, 0},
    };
    for (const Row& r : rows) {
        // len is reset for each row. As it starts at 0, the rows that miss pass whether the call
        // writes 0 or leaves it untouched.
        Zef32s len = 0;
        EXPECT_EQ(scriptByPrefix(r.text, r.room, &len), r.index) << r.text << " " << r.room;
        EXPECT_EQ(len, r.nameLen) << r.text << " " << r.room;
    }
    // Every script name followed by a brace finds itself.
    for (Zef32s i = 0; i < kScriptCount; ++i) {
        const std::string text = std::string(kScripts[i].name) + "}";
        Zef32s len = 0;
        // The room includes the brace, so the reported name length must be one less than the text.
        // This also shows that no shorter name, such as "Han" before "Hanunoo", is taken in place
        // of the full one.
        EXPECT_EQ(scriptByPrefix(text.c_str(), static_cast<Zef32s>(text.size()), &len), i) << text;
        EXPECT_EQ(len, static_cast<Zef32s>(text.size()) - 1) << text;
    }
}

// scriptOf for every code point against the pairs themselves.
TEST(UcdLookup, ScriptOfEveryCodePoint) {
    // -1 marks a code point with no script, the same value scriptOf returns for it. The table has
    // one slot per code point, and the pairs index it directly, so they must stay within 0 to
    // 0x10FFFF.
    std::vector<Zef32s> expected(0x110000, -1);
    for (Zef32s i = 0; i < kScriptCount; ++i) {
        for (Zef32s k = 0; k < kScripts[i].pairCount; ++k) {
            for (Zef32s cp = kScripts[i].pairs[k].first; cp <= kScripts[i].pairs[k].last; ++cp) {
                // scriptOf can return a single index, so the scripts must not overlap. This check
                // finds an overlap before a later script overwrites the slot of an earlier one.
                ASSERT_EQ(expected[cp], -1) << "two scripts at " << std::hex << cp;
                expected[cp] = i;
            }
        }
    }
    for (Zef32s cp = 0; cp < 0x110000; ++cp) {
        ASSERT_EQ(scriptOf(cp), expected[cp]) << std::hex << cp;
    }
    // Outside the code space there is no script at either end, not even "Common", whose full table
    // of 530 pairs is searched here.
    for (Zef32s cp : {-1, 0x110000, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        EXPECT_EQ(scriptOf(cp), -1) << cp;
        EXPECT_FALSE(scriptContains(0, 530, cp)) << cp;
    }
    EXPECT_EQ(scriptOf('a'), 1);
    EXPECT_EQ(scriptOf(0x3B1), 2);
    EXPECT_EQ(scriptOf(0x301), 40);    // combining acute accent: Inherited
    EXPECT_EQ(scriptOf(0x4E00), 35);   // Han
    EXPECT_EQ(scriptOf(0x378), -1);    // unassigned
}

TEST(UcdLookup, BlocksByName) {
    for (Zef32s i = 0; i < kBlockCount; ++i) {
        const char* n = kBlocks[i].name;
        EXPECT_EQ(blockByName(n, static_cast<Zef32s>(std::strlen(n))), i) << n;
    }
    // A block name must match in full: "InGreek" is merely the start of "InGreekandCoptic". Case
    // and the "In" prefix count as well.
    EXPECT_EQ(blockByName("InGreek", 7), -1);
    EXPECT_EQ(blockByName("inBasicLatin", 12), -1);
    EXPECT_EQ(blockByName("BasicLatin", 10), -1);
    // The length of 12 stops before the X, so the text searched is "InBasicLatin".
    EXPECT_EQ(blockByName("InBasicLatinX", 12), 0);
    EXPECT_EQ(blockByName("In", 2), -1);
    EXPECT_EQ(blockByName("", 0), -1);
}

TEST(UcdLookup, CategoryNames) {
    struct Row {
        const char* name;
        Zef32s code;
    };
    // Names are case-sensitive and must match as a whole, so "lu", "LU" and "Lux" miss. "Any" is
    // no category either; lookupPropertyName handles it as a kind of its own.
    const Row rows[] = {
        {"L", kCatL},   {"Lu", kCatLu}, {"L&", kCatLAmp}, {"Ll", kCatLl}, {"Lt", kCatLt},
        {"Lm", kCatLm}, {"Lo", kCatLo}, {"M", kCatM},     {"Mn", kCatMn}, {"Mc", kCatMc},
        {"Me", kCatMe}, {"Z", kCatZ},   {"Zs", kCatZs},   {"Zl", kCatZl}, {"Zp", kCatZp},
        {"S", kCatS},   {"Sm", kCatSm}, {"Sc", kCatSc},   {"Sk", kCatSk}, {"So", kCatSo},
        {"N", kCatN},   {"Nd", kCatNd}, {"Nl", kCatNl},   {"No", kCatNo}, {"P", kCatP},
        {"Pd", kCatPd}, {"Ps", kCatPs}, {"Pe", kCatPe},   {"Pi", kCatPi}, {"Pf", kCatPf},
        {"Pc", kCatPc}, {"Po", kCatPo}, {"C", kCatC},     {"Cc", kCatCc}, {"Cf", kCatCf},
        {"Co", kCatCo}, {"Cs", kCatCs}, {"Cn", kCatCn},
        {"lu", -1},     {"LU", -1},     {"Lx", -1},       {"X", -1},      {"Lux", -1},
        {"", -1},       {"&", -1},      {"Any", -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(categoryByName(r.name, static_cast<Zef32s>(std::strlen(r.name))), r.code) << r.name;
    }
    // The codes the compiler writes for the names, as decimal values.
    EXPECT_EQ(kCatL, 128);
    EXPECT_EQ(kCatLAmp, 135);
    EXPECT_EQ(kCatPo, 4160);
    EXPECT_EQ(kCatCn, 8208);
}

TEST(UcdLookup, PropertyNames) {
    struct Row {
        const char* name;
        PropertyKind kind;
        // What value holds depends on kind: a category code, a script index or a block index.
        // first and last are filled for kAny and kBlock rows, and pairCount for scripts. A
        // pairCount of -1 here means "take it from kScripts".
        Zef32s value, first, last, pairCount;
    };
    // A miss is zero in each number, and so is the value of "Common", so kind has to be read
    // first. "Inherited" is a script although it starts with "In" like a block name, and "Co" is a
    // category although "Common" and "Coptic" start with it.
    const Row rows[] = {
        {"Any", PropertyKind::kAny, 0, 0, 0x10FFFF, 0},
        {"Lu", PropertyKind::kCategory, kCatLu, 0, 0, 0},
        {"L", PropertyKind::kCategory, kCatL, 0, 0, 0},
        {"Co", PropertyKind::kCategory, kCatCo, 0, 0, 0},
        {"Coptic", PropertyKind::kScript, 54, 0, 0, -1},
        {"Common", PropertyKind::kScript, 0, 0, 0, 530},
        {"Latin", PropertyKind::kScript, 1, 0, 0, 42},
        {"Greek", PropertyKind::kScript, 2, 0, 0, -1},
        {"InGreekandCoptic", PropertyKind::kBlock, 7, 0x370, 0x3FF, 0},
        {"Inherited", PropertyKind::kScript, 40, 0, 0, -1},
        {"Foo", PropertyKind::kNone, 0, 0, 0, 0},
        {"any", PropertyKind::kNone, 0, 0, 0, 0},
        {"", PropertyKind::kNone, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const PropertyName p = lookupPropertyName(r.name, static_cast<Zef32s>(std::strlen(r.name)));
        EXPECT_EQ(p.kind, r.kind) << r.name;
        EXPECT_EQ(p.value, r.value) << r.name;
        EXPECT_EQ(p.first, r.first) << r.name;
        EXPECT_EQ(p.last, r.last) << r.name;
        // -1 appears in script rows alone, which is what makes r.value a valid index into
        // kScripts.
        const Zef32s pairs = r.pairCount >= 0 ? r.pairCount : kScripts[r.value].pairCount;
        EXPECT_EQ(p.pairCount, pairs) << r.name;
    }
}

// ---- Independent re-derivation from the data files ----------------------------

std::string ucdDir() {
    // The environment variable is read at run time and takes precedence over the macro of the same
    // name, which supplies the directory fixed at build time.
    if (const char* env = std::getenv("ZEF_SHARED_DIR")) return std::string(env) + "/ucd-5.1";
    return std::string(ZEF_SHARED_DIR) + "/ucd-5.1";
}

bool readLines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    // False means the file could not be opened; an empty file still returns true. Lines are
    // appended, so the caller passes an empty vector.
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) lines->push_back(line);
    return true;
}

std::vector<std::string> splitFields(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        // Empty fields are kept, because the callers pick fields by position: "a;;b" gives "a", ""
        // and "b".
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The text after the last separator is pushed even when empty, so n separators give n + 1
    // fields and an empty line gives one empty field.
    out.push_back(cur);
    return out;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    // A blank string has to leave here, since substr would throw if given npos as its start.
    if (a == std::string::npos) return "";
    // The end also drops '\r', which getline leaves behind when a file has CRLF line ends. For "
    // Greek \r" the result runs from index 1 to 5, "Greek".
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Conversion stops at the first character that is not a hex digit, and an empty string gives 0.
Zef32s hexValue(const std::string& s) { return static_cast<Zef32s>(std::strtol(s.c_str(), nullptr, 16)); }

TEST(UcdFromData, EveryUnicodeDataLine) {
    std::vector<std::string> lines;
    // Missing data skips the test rather than failing it, so a skipped run says nothing about the
    // tables.
    if (!readLines(ucdDir() + "/UnicodeData.txt", &lines)) GTEST_SKIP() << "no data at " << ucdDir();
    // The names are mapped here without categoryByName, so a mistake in that function cannot hide
    // one in the records. A category missing from this map makes at() throw.
    const std::map<std::string, Zef32s> codes = {
        {"Lu", kCatLu}, {"Ll", kCatLl}, {"Lt", kCatLt}, {"Lm", kCatLm}, {"Lo", kCatLo},
        {"Mn", kCatMn}, {"Mc", kCatMc}, {"Me", kCatMe}, {"Nd", kCatNd}, {"Nl", kCatNl},
        {"No", kCatNo}, {"Pc", kCatPc}, {"Pd", kCatPd}, {"Ps", kCatPs}, {"Pe", kCatPe},
        {"Pi", kCatPi}, {"Pf", kCatPf}, {"Po", kCatPo}, {"Sm", kCatSm}, {"Sc", kCatSc},
        {"Sk", kCatSk}, {"So", kCatSo}, {"Zs", kCatZs}, {"Zl", kCatZl}, {"Zp", kCatZp},
        {"Cc", kCatCc}, {"Cf", kCatCf}, {"Cs", kCatCs}, {"Co", kCatCo}, {"Cn", kCatCn},
    };
    Zef32s individual = 0;
    Zef32s rangeStart = -1;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const std::vector<std::string> f = splitFields(line, ';');
        // The field count is asserted before f[12] and f[13] are read below.
        ASSERT_EQ(f.size(), 15u) << line;
        const Zef32s cp = hexValue(f[0]);
        const Zef32s category = codes.at(f[2]);
        // Large ranges take two lines in the data file, one for each end. This line only remembers
        // its code point, for example 0x3400, and the Last line at 0x4DB5 then checks the range
        // record as a whole. Neither line is counted as an individual character.
        if (f[1].find(", First>") != std::string::npos) {
            rangeStart = cp;
            continue;
        }
        if (f[1].find(", Last>") != std::string::npos) {
            const RangeRecord* g = findRange(cp);
            ASSERT_NE(g, nullptr) << line;
            EXPECT_EQ(g->first, rangeStart) << line;
            EXPECT_EQ(g->last, cp) << line;
            EXPECT_EQ(g->category, category) << line;
            continue;
        }
        ++individual;
        const CharRecord* r = findRecord(cp);
        ASSERT_NE(r, nullptr) << line;
        EXPECT_EQ(r->category, category) << line;
        const Zef32s upper = f[12].empty() ? 0 : hexValue(f[12]);
        const Zef32s lower = f[13].empty() ? 0 : hexValue(f[13]);
        EXPECT_EQ(r->lower, lower) << line;
        // When a line has both mappings, the record keeps the lowercase one. 0x1C5 has 0x1C4 as
        // uppercase and 0x1C6 as lowercase, so upper is expected to be 0.
        EXPECT_EQ(r->upper, lower != 0 ? 0 : upper) << line;
    }
    // Each individual line has found its record by now, so equal counts mean that the table holds
    // no record without a line in the file.
    EXPECT_EQ(individual, kCharRecordCount);
}

TEST(UcdFromData, ScriptLinesAndBlockLines) {
    std::vector<std::string> scripts, blocks;
    if (!readLines(ucdDir() + "/Scripts.txt", &scripts) || !readLines(ucdDir() + "/Blocks.txt", &blocks)) {
        GTEST_SKIP() << "no data at " << ucdDir();
    }
    // Every line of Scripts.txt is one pair of its script's table.
    std::map<std::string, Zef32s> lineCount;
    for (const std::string& raw : scripts) {
        // Without a '#', find returns npos and substr keeps the whole line. Lines that hold just a
        // comment become empty and are skipped.
        const std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const std::vector<std::string> f = splitFields(line, ';');
        const std::string codes = trim(f[0]);
        const std::string name = trim(f[1]);
        const size_t dots = codes.find("..");
        // A line gives either a range or a single code point. With no dots, substr(0, npos) is the
        // whole text and last equals first; otherwise the + 2 steps over the dots, so "0041..005A"
        // gives 0x41 and 0x5A.
        const Zef32s first = hexValue(codes.substr(0, dots));
        const Zef32s last = dots == std::string::npos ? first : hexValue(codes.substr(dots + 2));
        const Zef32s index = scriptByName(name.c_str(), static_cast<Zef32s>(name.size()));
        ASSERT_GE(index, 0) << line;
        ++lineCount[name];
        const Script& s = kScripts[index];
        bool found = false;
        // The pair must match exactly, not merely cover the code points, so two touching lines
        // merged into one pair would fail here.
        for (Zef32s k = 0; k < s.pairCount; ++k) found = found || (s.pairs[k].first == first && s.pairs[k].last == last);
        EXPECT_TRUE(found) << line;
    }
    // Each name in the file was found in kScripts; an equal number of distinct names means that no
    // script in the table lacks lines.
    ASSERT_EQ(lineCount.size(), static_cast<size_t>(kScriptCount));
    for (const auto& entry : lineCount) {
        // Together with the search above and the strict order of the pairs, equal counts show that
        // the table has no pair beyond those in the file.
        EXPECT_EQ(kScripts[scriptByName(entry.first.c_str(), static_cast<Zef32s>(entry.first.size()))].pairCount,
                  entry.second)
            << entry.first;
    }

    // Blocks in file order, which is code-point order.
    Zef32s index = 0;
    for (const std::string& raw : blocks) {
        const std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const std::vector<std::string> f = splitFields(line, ';');
        const std::string codes = trim(f[0]);
        std::string name = "In";
        // Spaces, hyphens and underscores are dropped and the letter case is kept, so "Latin-1
        // Supplement" becomes "InLatin1Supplement".
        for (char c : trim(f[1])) {
            if (c != ' ' && c != '-' && c != '_') name += c;
        }
        // This has to be an ASSERT: a surplus line in the file would otherwise index past the end
        // of kBlocks.
        ASSERT_LT(index, kBlockCount) << line;
        EXPECT_EQ(kBlocks[index].name, name) << line;
        // Both bounds are cut at the dots, with no branch for a single code point as in the script
        // lines, so each block line must give a range.
        EXPECT_EQ(kBlocks[index].first, hexValue(codes.substr(0, codes.find("..")))) << line;
        EXPECT_EQ(kBlocks[index].last, hexValue(codes.substr(codes.find("..") + 2))) << line;
        ++index;
    }
    // The loop catches surplus lines; this catches blocks in the table that the file does not
    // have.
    EXPECT_EQ(index, kBlockCount);
}

}  // namespace
