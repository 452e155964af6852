// tests/regexp/compiler_pcre2_test.cpp: the rewrites the compiler makes
// (merged dots and class escapes, absorbed repeats, dropped groups, resolved
// repeated lookarounds, the implicit line-start anchor, split literal runs,
// the octal and back-reference readings) must not change what a pattern
// matches. Each pattern here means the same in both languages, so the first
// match and every capture record found by zefCH must equal PCRE2's, on
// subjects chosen to make the rewritten parts decide.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "zefch.h"

namespace {

const char* const kPatterns[] = {
    // merged dots and class escapes
    "...", "..*", ".*.", ".+?.", ".{2}.{3}", "..?", "\\d\\d\\d", "\\d*\\d", "\\d+?\\d", "\\d\\d+", "\\w\\w?\\w",
    "\\s\\s*x", "[\\d]\\d", "\\d(?=x)*\\d", ".(?:.).",
    // dropped and kept non-capturing groups
    "(?:ab)+", "(?:a)*b", "(?:a*)b", "a(?:bc)d", "(?:(?:a|b)|c)d", "(?:ab){2}", "(?:[ab])+c",
    // split runs and quantifier bounds
    "ab+", "abc+", "a{2,3}", "a{0}b", "x*", "ab{2}c?", "\\Qa.b\\E+", "ab(?#c)+", "a\\.b",
    // lookarounds resolved by a quantifier
    "(?=a)*b", "(?=a)+ab", "(?!a)?b", "(?<=a)*b",
    // lookbehinds, back references, octal
    "(?<=ab|cd)x", "(?<=a{2})b", "(?<=(?:ab){2})c", "(a)\\1", "(a|b)\\1", "\\12", "\\101\\x42",
    // groups, captures, options
    "(a*)+b", "((a)|b)+", "(a|ab)(c|bcd)(d*)", "(a)?(?(1)b|c)", "(?i)ab(?-i)c", "(?i:a|b)c", "(?x) a b + c",
    "(?:(?x) a b )c", "(?>a+)b", "a(?!b)",
    // leading .* and anchors
    "(?:.*)x", ".*x", ".+x", "\\bab\\b", "^ab$", "(?m)^ab$",
    // classes
    "[a-c]+", "[^a]+", "[[:digit:]]+", "[a-]+", "\\w+\\W", "[\\d.]+", "[]a]+", "[^]a]+",
};

const char* const kSubjects[] = {
    "", "a", "ab", "abc", "aab", "xaaab", "12345", "1a2b33", "abcd", "abab", "ababx", "cdx", "aabx", "aa",
    "AbC", "abC", "ABc", "bc", "ac", "a.bbb", "a.b", "ab ab", "x ab", "abbbc", "\n\nx\nyx", "aaab", "\nxx",
    "123.45", "AB", "ab\nab", "abcdd", "  x", "1x2", "]]a", "abbc", "aabbcc", "ba",
};

// "start+length" of each record, "-" for a group that took no part, or "none".
std::string zefResult(ZefRegExpState* state, const std::string& subject) {
    ZefRegExpMatch records[16];
    Zef32s count = 16;
    const auto* s = reinterpret_cast<const Zef8u*>(subject.data());
    const ZefStatus st = zefsRegExpFind_8u(s, static_cast<Zef32s>(subject.size()), state, records, &count);
    if (st != zefStatusOk) return "status " + std::to_string(st);
    if (count == 0) return "none";
    std::string r;
    for (Zef32s i = 0; i < count; ++i) {
        if (i) r += ' ';
        r += records[i].length < 0 ? std::string("-")
                                   : std::to_string(records[i].start - s) + "+" + std::to_string(records[i].length);
    }
    return r;
}

std::string pcre2Result(pcre2_code* code, pcre2_match_data* md, const std::string& subject, Zef32s groups) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return "none";
    if (rc < 0) return "error " + std::to_string(rc);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    std::string r;
    for (Zef32s i = 0; i < groups; ++i) {
        if (i) r += ' ';
        const bool set = i < rc && ov[2 * i] != PCRE2_UNSET;
        r += set ? std::to_string(ov[2 * i]) + "+" + std::to_string(ov[2 * i + 1] - ov[2 * i]) : std::string("-");
    }
    return r;
}

TEST(RegExpCompilerAgainstPcre2, RewritesKeepTheMeaning) {
    for (const char* pattern : kPatterns) {
        ZefRegExpState* state = nullptr;
        Zef32s offset = -1;
        ASSERT_EQ(zefsRegExpInitAlloc(pattern, nullptr, &state, &offset), zefStatusOk) << pattern << " at " << offset;
        ASSERT_EQ(zefsRegExpSetFormat(zefRegExpFormatByte, state), zefStatusOk);
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error,
                                         &errorOffset, nullptr);
        ASSERT_NE(code, nullptr) << pattern;
        uint32_t captures = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
        for (const char* subject : kSubjects) {
            EXPECT_EQ(zefResult(state, subject), pcre2Result(code, md, subject, static_cast<Zef32s>(captures) + 1))
                << "/" << pattern << "/ on \"" << subject << "\"";
        }
        pcre2_match_data_free(md);
        pcre2_code_free(code);
        zefsRegExpFree(state);
    }
}

}  // namespace
