// tests/unicode/case_table_test.cpp: ZefCaseMappingTable. The committed table is
// the generator's output; its shape and totals are those of the mapping; and
// the mapping's known peculiarities hold.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "unicode/case_table.h"

namespace {

// Checks the case mapping table against a fresh run of its generator, by its shape and totals over
// all 65536 units, and against hand-written mappings and ranges. The tests other than the
// regeneration decode entries through word(), which walks the three stages; hasLower() and
// hasUpper() read its flag bits, and lower() and upper() apply its offset. A unit without the flag
// maps to itself.
const zef::ZefCaseMappingTable& T = zef::kCaseMappingTable;

// c must be below 65536, as stage1 is indexed by its top 10 bits. The stage1 entry is already the
// start of a 64-entry block, so the low 6 bits can be ORed in: U+0041 reads stage2[stage1[1] | 1].
// This works only while stage1 entries are multiples of 64, which ShapeAndTotals checks.
Zef32s word(unsigned c) { return T.stage3[T.stage2[T.stage1[c >> 6] | (c & 63)]]; }
bool hasLower(unsigned c) { return word(c) & (1 << 21); }
bool hasUpper(unsigned c) { return word(c) & (1 << 20); }
// The signed offset from bit 22 up is added here and subtracted in upper(), so one word can serve
// both units of a pair. U+0178 has offset -121: 376 - 121 = 255, U+00FF, and back 255 + 121 = 376.
// The mask keeps the result to 16 bits.
unsigned lower(unsigned c) { return hasLower(c) ? (c + (word(c) >> 22)) & 0xFFFF : c; }
unsigned upper(unsigned c) { return hasUpper(c) ? (c - (word(c) >> 22)) & 0xFFFF : c; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CaseTable, CommittedTableIsTheGeneratorsOutput) {
    char tmpl[] = "/tmp/zef_case_table_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the shell redirection opens the file again.
    close(fd);
    const std::string src = ZEF_SOURCE_DIR;
    const std::string cmd = "python3 '" + src + "/tools/gen_case_table.py' > '" + tmpl + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string generated = readFile(tmpl);
    std::remove(tmpl);
    // readFile() gives an empty string for a file it cannot open, so without this check two
    // unreadable files would compare equal.
    ASSERT_FALSE(generated.empty());
    EXPECT_EQ(generated, readFile(src + "/src/unicode/case_table.cpp"))
        << "regenerate with: python3 tools/gen_case_table.py > src/unicode/case_table.cpp";
}

TEST(CaseTable, ShapeAndTotals) {
    EXPECT_LE(T.stage2Blocks, 122);
    // 256 words is the most that one-byte stage2 entries can index; the 64-byte comparison of
    // whole blocks below relies on that entry size.
    EXPECT_LE(T.stage3Count, 256);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(T.stage1[i] % 64, 0) << i;
        // Together with the multiple of 64 above, this keeps word() inside stage2: the highest
        // index is stage2Blocks * 64 - 1.
        ASSERT_LT(T.stage1[i] / 64, T.stage2Blocks) << i;
    }
    for (int i = 0; i < T.stage2Blocks * 64; ++i) ASSERT_LT(T.stage2[i], T.stage3Count) << i;
    // The stored blocks are distinct (shared, not repeated).
    for (int a = 0; a < T.stage2Blocks; ++a)
        for (int b = a + 1; b < T.stage2Blocks; ++b)
            ASSERT_NE(std::memcmp(T.stage2 + 64 * a, T.stage2 + 64 * b, 64), 0) << a << " " << b;
    int lowers = 0, uppers = 0;
    for (unsigned c = 0; c < 65536; ++c) {
        lowers += hasLower(c);
        uppers += hasUpper(c);
        // A word has a single offset, so a unit with both flags must lie midway between its two
        // partners: U+01F2 goes to U+01F3 and U+01F1.
        if (hasLower(c) && hasUpper(c)) {
            EXPECT_TRUE(c == 0x01C5 || c == 0x01C8 || c == 0x01CB || c == 0x01F2) << std::hex << c;
        }
        EXPECT_EQ(word(c) & 0xFFFFF, 0) << "bits 0-19 are unused, U+" << std::hex << c;
    }
    EXPECT_EQ(lowers, 704);
    EXPECT_EQ(uppers, 673);
}

TEST(CaseTable, MappedUnitsLieInTheirRanges) {
    // Both ends are inclusive. A range may also hold unmapped units, such as U+0400; only mapped
    // units outside the ranges fail.
    const unsigned ranges[][2] = {{0x0000, 0x05FF}, {0x1000, 0x10FF}, {0x1E00, 0x1FFF},
                                  {0x2100, 0x21FF}, {0x2400, 0x24FF}, {0xFF00, 0xFFFF}};
    for (unsigned c = 0; c < 65536; ++c) {
        if (!hasLower(c) && !hasUpper(c)) continue;
        bool inside = false;
        for (const auto& r : ranges) inside |= c >= r[0] && c <= r[1];
        EXPECT_TRUE(inside) << std::hex << c;
    }
}

// Reciprocal pairs go both ways, one-way mappings do not come back.
TEST(CaseTable, PairsAreReciprocal) {
    int oneWayLower = 0, oneWayUpper = 0;
    for (unsigned c = 0; c < 65536; ++c) {
        // U+0130 counts here: it lowercases to U+0069, which uppercases to U+0049. A titlecase
        // letter such as U+01C5 counts in both totals.
        if (hasLower(c) && upper(lower(c)) != c) ++oneWayLower;
        if (hasUpper(c) && lower(upper(c)) != c) ++oneWayUpper;
    }
    // Only the 43 one-way lowercase and 12 one-way uppercase mappings fail to
    // come back (the titlecase letters among them).
    EXPECT_EQ(oneWayLower, 43);
    EXPECT_EQ(oneWayUpper, 12);
}

struct Mapping {
    // A result equal to c states that the unit must not change in that direction.
    unsigned c, lower, upper;
};

const Mapping kPeculiar[] = {
    {0x018E, 0x0258, 0x018E},  // to U+0258, not U+01DD
    {0x0258, 0x0258, 0x018E},
    {0x01DD, 0x01DD, 0x01DD},  // no uppercase
    {0x10A0, 0x10D0, 0x10A0},  // Georgian capitals lowercase ...
    {0x10C5, 0x10F5, 0x10C5},
    {0x10D0, 0x10D0, 0x10D0},  // ... their small letters do not uppercase
    {0x00B5, 0x00B5, 0x00B5},
    {0x03C2, 0x03C2, 0x03C2},
    {0x0345, 0x0345, 0x0345},
    {0x1E9B, 0x1E9B, 0x1E9B},
    {0x1FBE, 0x1FBE, 0x1FBE},
    {0x2126, 0x2126, 0x2126},  // Ohm, Kelvin, Angstrom signs have no lowercase
    {0x212A, 0x212A, 0x212A},
    {0x212B, 0x212B, 0x212B},
    {0x0130, 0x0069, 0x0130},
    {0x0131, 0x0131, 0x0049},
    {0x017F, 0x017F, 0x0053},
    {0x00FF, 0x00FF, 0x0178},
    {0x0178, 0x00FF, 0x0178},
    {0x01C4, 0x01C6, 0x01C4},
    {0x01C5, 0x01C6, 0x01C4},  // titlecase: both ways, offset +1
    {0x01C6, 0x01C6, 0x01C4},
    {0x01F2, 0x01F3, 0x01F1},
    {0x03D0, 0x03D0, 0x0392},
    {0x03F1, 0x03F1, 0x03A1},
    {0x1FFC, 0x1FF3, 0x1FFC},
    {0x1FEC, 0x1FE5, 0x1FEC},
    {0x0049, 0x0069, 0x0049},
    {0x0069, 0x0069, 0x0049},
};

TEST(CaseTable, PeculiarMappings) {
    for (const Mapping& m : kPeculiar) {
        EXPECT_EQ(lower(m.c), m.lower) << std::hex << "lowercase of U+" << m.c;
        EXPECT_EQ(upper(m.c), m.upper) << std::hex << "uppercase of U+" << m.c;
    }
}

TEST(CaseTable, UnmappedRanges) {
    // The last range is the surrogates, so both halves of a UTF-16 pair must stay unmapped.
    const unsigned ranges[][2] = {{0x01F6, 0x01F9}, {0x0218, 0x0233}, {0x0400, 0x0400}, {0x040D, 0x040D},
                                  {0x0450, 0x0450}, {0x045D, 0x045D}, {0x048A, 0x048F}, {0x04EC, 0x04ED},
                                  {0x0500, 0x052F}, {0x13A0, 0x13FF}, {0x1C80, 0x1CBF}, {0x1E9E, 0x1E9E},
                                  {0x2C00, 0x2D2F}, {0xA640, 0xA7FF}, {0xAB70, 0xABBF}, {0xD800, 0xDFFF}};
    for (const auto& r : ranges)
        for (unsigned c = r[0]; c <= r[1]; ++c) {
            // Tests the flags rather than the mapped values, so a flag with offset 0 fails too.
            EXPECT_FALSE(hasLower(c)) << std::hex << c;
            EXPECT_FALSE(hasUpper(c)) << std::hex << c;
        }
}

}  // namespace
