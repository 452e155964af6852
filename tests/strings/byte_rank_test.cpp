// tests/strings/byte_rank_test.cpp: kByteRank, the byte-frequency ranking the
// substring search picks its filter bytes by. The committed table is the
// generator's output: re-derived from the weights it records, always; measured
// again from its inputs wherever those are the same files (same length and
// digest), as on the machines that build the library. And it is a ranking.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "strings/byte_rank.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The generator's output with `args`, or "" when it failed.
std::string generate(const std::string& args) {
    char tmpl[] = "/tmp/zef_byte_rank_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return "";
    close(fd);
    const std::string src = ZEF_SOURCE_DIR;
    const std::string cmd = "python3 '" + src + "/tools/gen_byte_rank.py' " + args + " > '" + tmpl + "'";
    const int rc = std::system(cmd.c_str());
    std::string out = rc == 0 ? readFile(tmpl) : "";
    std::remove(tmpl);
    return out;
}

// The lines of the file that name its inputs.
std::string inputLines(const std::string& file) {
    std::istringstream in(file);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("//   input ", 0) == 0) out += line + "\n";
    return out;
}

const std::string kTable = std::string(ZEF_SOURCE_DIR) + "/src/strings/byte_rank.cpp";
const char kRemake[] = "regenerate with: python3 tools/gen_byte_rank.py > src/strings/byte_rank.cpp";

TEST(ByteRank, CommittedTableFollowsFromItsWeights) {
    const std::string committed = readFile(kTable);
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(generate("--from-table '" + kTable + "'"), committed) << kRemake;
}

TEST(ByteRank, CommittedTableIsTheGeneratorsOutput) {
    const std::string committed = readFile(kTable);
    const std::string corpus = std::string(ZEF_SHARED_DIR) + "/bench-corpus";
    const std::string measured = generate("--corpus '" + corpus + "'");
    ASSERT_FALSE(measured.empty()) << "the generator could not read its inputs";
    if (inputLines(measured) != inputLines(committed))
        GTEST_SKIP() << "this machine's inputs differ from those the table was measured on:\n" << inputLines(measured);
    EXPECT_EQ(measured, committed) << kRemake;
}

TEST(ByteRank, IsAPermutation) {
    bool seen[256] = {};
    for (int b = 0; b < 256; ++b) {
        ASSERT_FALSE(seen[zef::kByteRank[b]]) << "rank " << int(zef::kByteRank[b]) << " given twice";
        seen[zef::kByteRank[b]] = true;
    }
}

TEST(ByteRank, OrdersWhatTypicalDataHolds) {
    // What any text or program is full of ranks above what neither holds much of.
    for (int common : {int(' '), int('e'), int('t'), 0x00})
        for (int rare : {int('Q'), int('~'), 0x7F, 0x16})
            EXPECT_GT(zef::kByteRank[common], zef::kByteRank[rare]) << common << " against " << rare;
}

TEST(ByteRank, RatesWhatTextNeverHoldsBelowItsRareLetters) {
    // Needles are mostly text searched in text: a byte that programs hold
    // often but text never does filters English text better than a capital
    // letter that shows every thousand bytes. (Ranked the other way, the
    // search filtered prose by 'P' and ran at a third of its pace.)
    for (int textless : {0x01, 0x02})
        for (int letter : {int('P'), int('T')})
            EXPECT_LT(zef::kByteRank[textless], zef::kByteRank[letter]) << textless << " against " << letter;
}

}  // namespace
