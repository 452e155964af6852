// tests/regexp/global_pcre2_test.cpp: global search after empty matches
// against PCRE2's own global loop (retry at the same place with
// PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, else advance one character), in
// UTF mode for the UTF-8 format. PCRE2's retry may take a longer match than
// one character; the patterns here are those where one character is all a
// non-empty match at that place can take, so both rules must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "support/regexp_harness.h"

namespace {

std::string pcre2Global(const std::string& pattern, const std::string& subject) {
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                   &err, &off, nullptr);
    if (!re) return "no compile";
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
    const PCRE2_SPTR s = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const PCRE2_SIZE n = subject.size();
    std::string out;
    PCRE2_SIZE start = 0;
    uint32_t options = 0;
    for (;;) {
        const int rc = pcre2_match(re, s, n, start, options, md, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0) break;
            // Nothing non-empty here: advance one UTF-8 character.
            ++start;
            while (start < n && (s[start] & 0xC0) == 0x80) ++start;
            options = 0;
            continue;
        }
        if (rc < 0) return "error " + std::to_string(rc);
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        if (!out.empty()) out += ' ';
        out += std::to_string(ov[0]) + "+" + std::to_string(ov[1] - ov[0]);
        start = ov[1];
        options = 0;
        if (ov[0] == ov[1]) {
            if (ov[0] == n) break;
            options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(re);
    return out.empty() ? "none" : out;
}

TEST(GlobalAgainstPcre2, EmptyMatchesAndTheRetry) {
    const char* const patterns[] = {
        "x*", "x*|\xC3\xA9", "x*|.", "x*|a$", "x*|a\\b", "x*|a\\B", "x*|a(?=b)", "x*|a(?!b)", "x*|(?<=a)b",
        "x*|(?<!a)b", "x*|(?>b?)b", "x*|a(?=\xC3\xA9)", "x*|a\\z", "x*|a(?=$)", "\\b",
        "x*|[\\x{e9}b]", "(?=a)|a", "x*|(?=a)a",
    };
    const char* const subjects[] = {
        "", "a", "ab", "a b", "ba", "\xC3\xA9", "\xC3\xA9" "a", "a\xC3\xA9", "b\xC3\xA9" "a\xC3\xA9" "b", "aab\n",
    };
    for (const char* p : patterns)
        for (const char* s : subjects)
            EXPECT_EQ(zef::test::search(p, "g", zefRegExpFormatUtf8, s, 40), pcre2Global(p, s))
                << "/" << p << "/g on \"" << s << "\"";
}

}  // namespace
