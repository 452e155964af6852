// tests/unicode/ucd_generator_test.cpp: the committed Unicode tables are
// exactly what tools/gen_unicode_tables.py makes from the Unicode 5.1 data
// files. Runs the generator into a temporary directory and compares every
// generated source byte for byte, and checks that damaged data is refused;
// skipped when the data folder is absent.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

const char* const kGenerated[] = {"ucd_properties.cpp", "ucd_scripts.cpp", "ucd_blocks.cpp", "ucd_pages.cpp"};

std::string sharedDir() {
    if (const char* env = std::getenv("ZEF_SHARED_DIR")) return env;
    return ZEF_SHARED_DIR;
}

bool readFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Index of the first differing line (1-based) for a readable failure.
int firstDifferentLine(const std::string& a, const std::string& b) {
    int line = 1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return line;
        if (a[i] == '\n') ++line;
    }
    return line;
}

TEST(UcdGenerator, CommittedTablesMatchARegeneration) {
    const std::string ucd = sharedDir() + "/ucd-5.1";
    struct stat st;
    if (stat((ucd + "/UnicodeData.txt").c_str(), &st) != 0) GTEST_SKIP() << "no Unicode data at " << ucd;

    char dirTemplate[] = "/tmp/zef_ucd_gen_XXXXXX";
    char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    const std::string out = dir;
    const std::string source = ZEF_SOURCE_DIR;
    const std::string command = "python3 " + quoted(source + "/tools/gen_unicode_tables.py") + " " +
                                quoted(ucd) + " " + quoted(out);
    const int rc = std::system(command.c_str());
    EXPECT_EQ(rc, 0) << command;

    for (const char* name : kGenerated) {
        std::string fresh, committed;
        const bool haveFresh = readFile(out + "/" + name, &fresh);
        EXPECT_TRUE(haveFresh) << name << " was not generated";
        ASSERT_TRUE(readFile(source + "/src/unicode/" + name, &committed)) << name << " is not committed";
        if (haveFresh) {
            EXPECT_TRUE(fresh == committed)
                << "src/unicode/" << name << " differs from a regeneration from line "
                << firstDifferentLine(fresh, committed)
                << "; remake it with python3 tools/gen_unicode_tables.py ../shared/ucd-5.1 src/unicode";
        }
        std::remove((out + "/" + name).c_str());
    }
    rmdir(dir);
}

// A data folder that is not Unicode 5.1 as expected (here: one character
// line missing, so the counts are off) makes the generator fail without
// writing any table, rather than commit a silently different one.
TEST(UcdGenerator, RefusesDataWithTheWrongCounts) {
    const std::string ucd = sharedDir() + "/ucd-5.1";
    std::string unicodeData, scripts, blocks;
    if (!readFile(ucd + "/UnicodeData.txt", &unicodeData) || !readFile(ucd + "/Scripts.txt", &scripts) ||
        !readFile(ucd + "/Blocks.txt", &blocks)) {
        GTEST_SKIP() << "no Unicode data at " << ucd;
    }
    char dirTemplate[] = "/tmp/zef_ucd_bad_XXXXXX";
    char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    const std::string in = std::string(dir) + "/in";
    const std::string out = std::string(dir) + "/out";
    ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
    // Drop the line of U+0041.
    const size_t at = unicodeData.find("\n0041;");
    ASSERT_NE(at, std::string::npos);
    const size_t end = unicodeData.find('\n', at + 1);
    unicodeData.erase(at, end - at);
    const std::pair<const char*, const std::string*> files[] = {
        {"UnicodeData.txt", &unicodeData}, {"Scripts.txt", &scripts}, {"Blocks.txt", &blocks}};
    for (const auto& f : files) {
        std::ofstream o(in + "/" + f.first, std::ios::binary);
        o << *f.second;
    }
    const std::string command = "python3 " + quoted(std::string(ZEF_SOURCE_DIR) + "/tools/gen_unicode_tables.py") +
                                " " + quoted(in) + " " + quoted(out) + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    for (const char* name : kGenerated) {
        struct stat st;
        EXPECT_NE(stat((out + "/" + name).c_str(), &st), 0) << name << " was written";
        std::remove((out + "/" + name).c_str());
    }
    for (const auto& f : files) std::remove((in + "/" + f.first).c_str());
    rmdir(out.c_str());
    rmdir(in.c_str());
    rmdir(dir);
}

}  // namespace
