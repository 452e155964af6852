// tests/regexp/engine_test.cpp: the position matcher and the scan through
// zefsRegExpFind_8u: single-character items and their folding rules, UTF-8
// decoding, repetition, anchors, the budget and the scan modes.
// Results are rendered by tests/regexp/harness.h ("off+len" per record).
#include <gtest/gtest.h>

#include <string>

#include "support/regexp_harness.h"

namespace {

using zef::test::search;

// The format decides where a scan may start as well as how bytes decode: `\xA9` on the bytes C3 A9
// gives 1+1 with B and "none" with U. A row that relies on either has to name the right one.
constexpr Zef32s B = zefRegExpFormatByte;
constexpr Zef32s U = zefRegExpFormatUtf8;

using Case = zef::test::SearchCase;
using zef::test::runCases;

// Columns are pattern, options, format, subject, expected records and the reason printed on a
// mismatch. Offsets and lengths count bytes, so U+00E9 (C3 A9) has length 2. Some subjects are
// split, as in "\xC3\xA9" "5", because a C++ hex escape takes every hex digit after it: joined,
// \xA95 would be one escape too large for a char.
const Case kItemCases[] = {
    {"", "", U, "abc", "0+0", "the empty pattern matches at the first position"},
    {"", "", U, "", "0+0", "also in an empty subject"},
    {"b", "", U, "abc", "1+1", "a character"},
    {"B", "i", U, "abc", "1+1", "ASCII folding under ignore-case"},
    {"\\[", "i", U, "{", "none", "folding applies only when the subject byte is a letter"},
    {"bc", "", U, "abcd", "1+2", "a string"},
    {"BC", "i", U, "xbcd", "1+2", "a string under ignore-case"},
    {"abc", "i", U, "xABCx", "1+3", "the leading-literal prefilter folds ASCII letters"},
    {"\\C", "", U, "\xC3\xA9", "0+1", "\\C takes one byte of a UTF-8 sequence"},
    {"\\d", "", U, "\xC3\xA9" "5", "2+1", "\\d does not match the bytes of a two-byte character"},
    {"\\D", "", U, "\xC3\xA9", "0+2", "\\D consumes the whole sequence"},
    {"\\D", "", B, "\xC3\xA9", "0+2", "in byte format too"},
    {".", "", U, "\xC3\xA9", "0+2", "'.' consumes a whole character"},
    {".", "", B, "\xC3\xA9", "0+2", "whatever the format"},
    {".", "", U, "\n", "none", "'.' does not match a line feed"},
    {".", "s", U, "\n", "0+1", "except with dot-all"},
    {"\\s", "", U, "\x0B", "none", "vertical tab is not white space"},
    {"\\s", "", U, "\x0B\x0C", "1+1", "form feed is"},
    {"\\w+", "", U, "a_9\xC3\xA9", "0+3", "word bytes are ASCII letters, digits and _"},
    {"\\W", "", U, "\xC3\xA9", "0+2", "\\W consumes a non-ASCII character whole"},
    {"\\D", "", U, "\xC3", "0+1", "a sequence cut off by the end is one byte"},
    {"\\D", "", U, "\xC0\x80", "0+1", "an overlong sequence is invalid: its lead byte alone"},
    {"\\D", "", U, "\xF4\x90\x80\x80", "0+4", "values above 0x10FFFF are not rejected"},
    {"\\D", "", U, "\xFE", "0+1", "0xFE never starts a sequence"},
    {"\\x{e9}", "", U, "e\xC3\xA9", "1+2", "a wide character is decoded"},
    {"\\x{212A}", "i", U, "xk", "1+1", "Kelvin sign folds to k and consumes one byte"},
    {"\\x{212A}", "i", U, "K", "0+1", "and to K"},
    {"\\x{e9}", "", U, "\xC1\xA9", "none", "an overlong form gives its own value (0x69)"},
    {"\\x{69}", "", U, "\xC1\xA9", "0+2", "and that value matches"},
    {"\\x{c3}", "", U, "\xC3(", "0+1", "a lead byte without continuation stands for itself"},
    {"[a-z]", "i", U, "Q", "0+1", "ranges fold ASCII letters"},
    {"[^a-z]", "i", U, "Q", "none", "and a negated class is the complement"},
    {"[\\x{e0}-\\x{ff}]", "", U, "\xC3\xA9", "0+2", "a range below 256 tests the decoded code point"},
    {"[\\xe9]", "", U, "\xC3\xA9", "none", "a class character member compares the raw first byte"},
    {"[\\xe9]", "", B, "\xE9", "0+1", "so it matches the byte itself"},
    {"[\\d]", "", U, "\xD9\xA0" "1", "2+1", "a class escape member tests the first byte"},
    {"[\\D]", "", U, "\xC3\xA9", "0+2", "a class consumes the whole character"},
    {"[[:^digit:]]", "", U, "1a", "1+1", "a negated POSIX member"},
    {"\\p{Lu}", "", U, "a\xC3\x89", "1+2", "a category: U+00C9 is Lu"},
    {"\\P{Lu}", "", U, "\xC3\x89" "a", "2+1", "negated"},
    {"\\p{Cn}", "", U, "a\xCD\xB8", "1+2", "U+0378 is unassigned: Cn"},
    {"\\p{C}", "", U, "a\xCD\xB8", "1+2", "and so in C"},
    {"\\P{Lu}", "", U, "\xCD\xB8", "0+2", "an unassigned code point is not Lu"},
    {"\\P{Cn}", "", U, "\xCD\xB8", "none", "\\P{Cn} is the complement of \\p{Cn}"},
    {"\\P{C}", "", U, "\xCD\xB8", "none", "and \\P{C} of \\p{C}"},
    {"\\P{Lo}", "", U, "\xE4\xB8\x80", "none", "U+4E00 lies in a range of category Lo"},
    {"\\p{L}", "", U, "\xE4\xB8\x80", "0+3", "the range's major category"},
    {"\\p{Greek}", "", U, "a\xCE\xB1", "1+2", "a script"},
    {"\\P{Greek}", "", U, "\xCE\xB1" "a", "2+1", "a negated script"},
    {"\\p{InGreekandCoptic}", "", U, "a\xCE\xB1", "1+2", "a block"},
    {"\\p{Any}", "", U, "\xF0\x9F\x98\x80", "0+4", "Any"},
    {"\\p{Lu}", "", U, "\xC9", "0+1", "an invalid byte stands for its value (U+00C9 is Lu)"},
    {"\\X", "", U, "e\xCC\x81x", "0+3", "a grapheme: base and combining mark"},
    {"\\X", "", U, "\xCC\x81x", "2+1", "a lone mark is no grapheme"},
    {"\\X", "", U, "\xFF", "none", "an invalid byte is no base character"},
    {"\\X+", "", U, "e\xCC\x81" "a\xCC\x81\xCC\x81" "b", "0+9", "graphemes repeat"},
    {"(?:\\X)+?x", "", U, "e\xCC\x81x", "0+4", "a lazy grapheme repeat"},
};

// Two ways of decoding show in these rows and must not be merged. `\D` takes only the lead byte of
// the overlong C0 80, while a wide character decodes C1 A9 without rejecting it: (0x01 << 6) |
// 0x29 = 0x69, which is why `\x{69}` matches both bytes and `\x{e9}` does not.
TEST(MatchItems, SingleCharacterItems) { runCases(kItemCases, std::size(kItemCases)); }

// A second record is group 1: "0+4 0+1" is the whole match, then the capture. Backing up goes by
// characters. `[^x]*\xC3` on C3 A9 C3 first runs to offset 3 as two items, gives back the lone C3,
// and matches it from offset 2, hence 0+3. `.*\xA9` on 61 C3 A9 retries at offsets 3, 1 and 0 but
// not at 2, so the A9 is never compared.
const Case kRepeatCases[] = {
    {"a*", "", U, "aaab", "0+3", "greedy takes the longest run"},
    {"a*?", "", U, "aaab", "0+0", "lazy takes nothing first"},
    {"a+?b", "", U, "aaab", "0+4", "lazy grows until the rest matches"},
    {"a{2,3}", "", U, "aaaa", "0+3", "bounded"},
    {"a{2,3}?", "", U, "aaaa", "0+2", "bounded lazy"},
    {"a{3}", "", U, "aab", "none", "too few"},
    {"x*?y?z", "", U, "z", "0+1", "the optional y does not let the lazy shortcut skip z"},
    {"x*?yz", "", U, "xxyz", "0+4", "the shortcut finds y"},
    {"a.*?c", "", U, "abcbc", "0+3", "lazy dot stops at the first c"},
    {"a.*c", "", U, "abcbc", "0+5", "greedy dot backtracks to the last c"},
    {"\\D*?\\x{e9}", "", U, "a\xC3\xA9", "0+3", "lazy items are whole characters"},
    {"\\D{2}", "", U, "\xC3\xA9\xC3\xA9", "0+4", "counts are in characters, not bytes"},
    {"[^x]*\xC3", "", B, "\xC3\xA9\xC3", "0+3", "a greedy run of characters steps back by whole characters"},
    {".*\\xA9", "", U, "a\xC3\xA9", "none", "a run steps back by whole characters, never into one"},
    {"(a)?\\1b", "", U, "b", "none", "a back reference to a group that took no part fails"},
    {"()\\1b", "", U, "b", "0+1 0+0", "an empty capture matches the empty string"},
    {"()\\1{3}b", "", U, "b", "0+1 0+0", "once, whatever the count"},
    {"(a)\\1*", "", U, "aaaa", "0+4 0+1", "a repeated back reference"},
    {"(a)\\1*?b", "", U, "aaab", "0+4 0+1", "lazy back reference"},
    {"(a)\\1{2}", "i", U, "aAa", "0+3 0+1", "back references fold under ignore-case"},
    {"(ab)\\1", "", U, "abab", "0+4 0+2", "a back reference of two bytes"},
    {"a{0}b", "", U, "ab", "1+1", "a zero count passes over the item"},
};

TEST(MatchItems, Repetition) { runCases(kRepeatCases, std::size(kRepeatCases)); }

// The expected lengths come from arithmetic on how the subject was built, not from a second engine
// run: the byte that ends the run sits right after `lead` and k letters. With the two-byte lead
// and k = 5, the match is 0+7.
TEST(MatchItems, LongRunsAgainstNaiveCount) {
    // Runs longer than the steps of the run search, ended by the one byte the
    // item does not take at every offset, after a two-byte character or not,
    // and with a maximum inside the run.
    // The subjects end in a long tail, so that they get the per-search tables.
    const std::string filler(300, '\x01');
    // k may equal n: the write then lands on the stopper that already follows the run, so the
    // index stays inside the string and n = 0 still tests an empty run.
    for (int n = 0; n < 48; ++n)
        for (int k = 0; k <= n; ++k)
            for (const char* lead : {"", "\xC3\xA9"}) {
                const std::string run(static_cast<size_t>(n), 'a');
                // For k < n a second stopper remains at the end of the letters. A run search that
                // misses the one at `at` ends there instead, and its length comes out n - k too
                // large.
                std::string nl = lead + run + "\n" + filler, quote = lead + run + "\"" + filler;
                // Counted in bytes, as the records are: the lead C3 A9 adds 2 although it is one
                // item to the matcher.
                const int at = static_cast<int>(std::string(lead).size()) + k;
                nl[static_cast<size_t>(at)] = '\n';
                quote[static_cast<size_t>(at)] = '"';
                const std::string whole = "0+" + std::to_string(at);
                EXPECT_EQ(search(".*", "", U, nl), whole) << nl;
                EXPECT_EQ(search("[^\"]*", "", U, quote), whole) << quote;
                // One longer than the greedy run, because the line feed is now part of the match.
                // `.` cannot take a line feed, so the lazy run cannot grow past the first one.
                EXPECT_EQ(search(".*?\n", "", U, nl), "0+" + std::to_string(at + 1)) << nl;
                // The maximum of 20 counts characters while the record counts bytes. Both bounded
                // searches therefore use subjects without the two-byte lead, where the two counts
                // agree; with it, 20 items would be 21 bytes.
                const int bounded = k < 20 ? k : 20;
                EXPECT_EQ(search("a{0,20}", "", B, run.substr(0, static_cast<size_t>(k)) + "\n" + filler),
                          "0+" + std::to_string(bounded));
                EXPECT_EQ(search("[^\"]{0,20}", "", U, quote.substr(std::string(lead).size())),
                          "0+" + std::to_string(bounded));
            }
    // A two-byte character inside a long run is one item and is never split.
    for (int k = 0; k < 40; ++k) {
        const std::string s =
            std::string(static_cast<size_t>(k), 'a') + "\xC3\xA9" + std::string(30, 'b') + "\n" + filler;
        // While k is below 20 the two-byte character falls among the first 20 items, so they span
        // 21 bytes: k = 19 takes 19 letters and then C3 A9. From k = 20 on the limit is reached
        // before it, and 20 items are 20 bytes.
        EXPECT_EQ(search(".{0,20}", "", U, s), "0+" + std::to_string(k < 20 ? 21 : 20)) << k;
        // The only A9 in the subject is the second byte of the character. Stepping back over both
        // bytes at once, the run offers the literal the C3 or the byte after the A9, but not the
        // A9.
        EXPECT_EQ(search(".*\\xA9", "", U, s), "none") << k;
        // Byte format lets other patterns start on the A9, where an empty `.*` would let the
        // literal match. The answer stays "none" because a pattern led by `.*` is tried only at
        // line starts.
        EXPECT_EQ(search(".*\\xA9", "", B, s), "none") << k;
    }
}

// A repetition tries the rest of the pattern only where the subject byte can
// begin it; these rests begin in ways only a walk over their tokens knows.
const Case kContinuationCases[] = {
    {"\\w+ing", "", U, "doing", "0+5", "a string after the repetition"},
    {"\\w+ING", "i", U, "doing", "0+5", "under ignore-case both cases of its first byte"},
    {"\\w+(?=ing)", "", U, "doing", "0+2", "what a lookahead must begin with"},
    {"\\w+(?!ing)", "", U, "doing", "0+5", "a negative lookahead tells nothing"},
    {"(a+|b)x", "", U, "aax", "0+3 0+2", "the rest after an alternative of an unquantified group"},
    {"(?:ba+)+c", "", U, "babac", "0+5", "a repeated group may begin again after its end"},
    {"(?:ba+){2}c", "", U, "babac", "0+5", "also with a fixed count"},
    {"a+(?:b|)c", "", U, "aac", "0+3", "an optional group, then what follows it"},
    {"a+(?i:b)", "", U, "aaB", "0+3", "options of a group that follows"},
    {"(a+)\\1", "", U, "aaaa", "0+4 0+2", "a back reference may begin with anything the capture holds"},
    {"a+?(?=(b))\\1", "", U, "aab", "0+3 2+1", "a lazy repetition"},
};

// Subjects this long get the engine's per-search tables (ASCII tables of
// repeated items, the bytes the rest after a repetition can begin with);
// appended to a case, it ends every run and holds no further match.
const std::string kLongTail = "\n" + std::string(300, '\x01');

TEST(MatchItems, ContinuationAfterRepetition) {
    runCases(kContinuationCases, std::size(kContinuationCases));
    for (const Case& c : kContinuationCases)
        EXPECT_EQ(search(c.pattern, c.options, c.format, c.subject + kLongTail), c.expected)
            << "/" << c.pattern << "/ with a long tail: " << c.why;
}

// Under `g` the records are successive matches, not captures: "1+1 4+1" for `^*a` means the `a` at
// offset 1 and the one at 4. The `^*` and `^?` rows guard the scan's shortcut for leading anchors:
// if an anchor with a zero minimum were taken as binding, the scan would try only the start or
// line starts and miss the `a` at offset 1.
const Case kAnchorCases[] = {
    {"^a", "m", U, "b\na", "2+1", "multiline ^ after a line feed"},
    {"^", "mg", U, "a\n", "0+0", "not after a final line feed"},
    {"$", "g", U, "a\nb", "3+0", "$ at the end"},
    {"a$", "", U, "a\n", "0+1", "$ before a final line feed"},
    {"a$", "", U, "a\nb", "none", "but not before an inner one"},
    {"a$", "m", U, "a\nb", "0+1", "unless multiline"},
    {"a\\Z", "m", U, "a\nb", "none", "\\Z ignores multiline"},
    {"a\\Z", "", U, "a\n", "0+1", "\\Z before a final line feed"},
    {"a\\z", "", U, "a\n", "none", "\\z only at the very end"},
    {"\\bx\\b", "", U, "ax x", "3+1", "a word boundary at the end of the subject"},
    {"\\bx", "", U, "x", "0+1", "and at the very start"},
    {"\\Bx", "", U, "ax", "1+1", "\\B inside a word"},
    {"\\Ga", "", U, "ba", "none", "\\G only at the start"},
    {"\\Aa", "", U, "ab", "0+1", "\\A at the start"},
    {".*b", "", U, "aa\nab", "3+2", "the implicit line-start anchor"},
    {"\\b*a", "", U, "xa", "1+1", "an anchor that may be taken zero times asserts nothing"},
    {"^*a", "", U, "ba", "1+1", "also a leading one: the scan goes on past the start"},
    {"^?a", "m", U, "ba", "1+1", "and past line starts under multiline"},
    {"^*a", "mg", U, "ba\nca", "1+1 4+1", "in global mode too"},
    {"x\\b{1}", "", U, "xy x", "3+1", "an anchor that must be taken is tested once"},
};

TEST(MatchItems, Anchors) { runCases(kAnchorCases, std::size(kAnchorCases)); }

// Position comes before the order of alternatives: `cat|dog` finds the `dog` at 3 ahead of the
// `cat` at 7, while `a|ab`, where both fit at 1, takes the first. The last-literal rows fail if
// the subject is cut after that literal. For `a$\n` on "a\nb" the cut would leave "a\n", where `$`
// holds before a final line feed and a false match appears; for `x(?=yz)y` it would hide the `z`
// that the lookahead needs.
const Case kScanCases[] = {
    {"\\x{e9}|\\xA9", "", U, "\xC3\xA9", "0+2", "UTF-8 format never starts inside a valid sequence"},
    {"\\xA9", "", U, "\xC3\xA9", "none", "so a continuation byte is never a start"},
    {"\\xA9", "", B, "\xC3\xA9", "1+1", "byte format tries every byte"},
    {"\\xA9", "", U, "\xC3" "a\xA9", "2+1", "an invalid lead byte is stepped over alone"},
    {"^b", "m", U, "a\n\xC3\xA9\nb", "5+1", "line starts step by characters"},
    {"^b", "", U, "a\nb", "none", "without multiline ^ is tried only at the start"},
    {"cat|dog", "", U, "hotdog catalogue", "3+3", "the earliest occurrence of any alternative"},
    {"cat|dog", "i", U, "hotDOG cat", "3+3", "also with ignore-case"},
    {"a|ab", "", U, "xab", "1+1", "the first alternative that matches wins"},
    {"x|a(?=b)", "", U, "ab", "0+1", "alternatives are tried at each position in order"},
    {"a$\\n", "", U, "a\nb", "none", "the last literal does not cut the subject for $"},
    {"x(?=yz)y", "", U, "xyz", "0+2", "nor for a lookahead"},
    {"(?=\\w*b)a", "", U, "ab", "0+1", "nor for a lookahead at the start"},
    {"ab+", "", U, "abbbc", "0+4", "a final literal with a repeat"},
    {"a.c", "", U, "abd", "none", "a missing final literal finds nothing"},
};

TEST(MatchScan, StartPositions) { runCases(kScanCases, std::size(kScanCases)); }

// The run is twice the default budget of 10000, so charging even one unit per item would show as a
// shorter match.
TEST(MatchBudget, ItemRunsCostNoBudget) {
    // A run of single items is counted in a loop; the default budget is enough.
    const std::string as(20000, 'a');
    EXPECT_EQ(search("a*", "", U, as), "0+20000");
    EXPECT_EQ(search("[ab]*", "", U, as), "0+20000");
    // The lazy run has to test `$` after each added item, and it holds only at the very end since
    // the subject has no line feed. Those 20000 retries must not nest either.
    EXPECT_EQ(search("a*?$", "", U, as), "0+20000");
}

TEST(MatchBudget, GroupIterationsNest) {
    // Every iteration of a group nests two calls, so the default budget of
    // 10000 stops the repetition after about 5000 iterations, silently.
    const std::string as(20000, 'a');
    // The result has two records, in the form "0+4990 4989+1". The first `+` precedes the length
    // of the whole match, and std::stoi stops at the blank, so the capture does not disturb the
    // number.
    const std::string r = search("(a)*", "", U, as);
    const size_t plus = r.find('+');
    const int len = std::stoi(r.substr(plus + 1));
    // A window rather than an exact count, since calls outside the group also use budget. The
    // upper bound matters as much as the lower: iterations that cost nothing would give 20000.
    EXPECT_GT(len, 4000) << r;
    EXPECT_LT(len, 5100) << r;
    // More budget, more iterations.
    const std::string as8(5000, 'a');
    // The last argument is the match limit. 5000 iterations at two calls each need about 10000,
    // which fits in 12000, so the whole subject is taken and the group keeps its last iteration,
    // 4999+1.
    EXPECT_EQ(search("(a)*", "", U, as8, 20, 12000), "0+5000 4999+1");
}

// Even the empty pattern on an empty subject, which gives 0+0 under the default budget, needs some
// budget. Running out is reported as no match, not as an error.
TEST(MatchBudget, LimitZeroMatchesNothing) {
    EXPECT_EQ(search("a", "", U, "a", 20, 0), "none");
    EXPECT_EQ(search("", "", U, "", 20, 0), "none");
}

// With enough budget the answer would be 0+3 with group 1 at 2+1. A limit of 3 cuts the three
// nested groups short at offset 0, and `b` does not fit there. At offset 1 the second alternative
// matches, and "-" marks group 1 as having taken no part.
TEST(MatchBudget, ExhaustionIsSilent) {
    // With a small limit the nested path fails and the scan goes on.
    EXPECT_EQ(search("(?:a)(?:b)(c)|b", "", U, "abc", 20, 3), "1+1 -");
}

}  // namespace
