// tests/regexp/groups_test.cpp: alternation, groups with a record (capturing,
// non-capturing, flag and conditional groups) and their repetition, atomic
// groups, lookahead, lookbehind and option tokens, through zefsRegExpFind_8u.
// Results are rendered by tests/regexp/harness.h ("off+len" per record).
#include <gtest/gtest.h>

#include "support/regexp_harness.h"

namespace {

using Case = zef::test::SearchCase;
using zef::test::runCases;
using zef::test::search;

// Rows with U run in UTF-8 format: a two-byte character counts as one for the pattern, but records
// still count bytes. For "(?<=\\x{e9})b" on the bytes C3 A9 62, the lookbehind steps back one
// character, which is two bytes, and the match is reported at 2+1.
constexpr Zef32s U = zefRegExpFormatUtf8;
// In byte format each byte is a character, so the '.' of "(?<=.)b" steps back over A9 alone. The
// expected record is still 2+1, since offsets are in bytes under both formats.
constexpr Zef32s B = zefRegExpFormatByte;

// Each result lists the whole match first, then a record for every group in the pattern, even one
// left unset: "(a)(b)?" on "ac" ends in "-". No row passes "g", so only the leftmost match is
// reported: "(?<!a)b" on "ab b" gives 3+1. In "(a*)*b" on "aab" the group takes 0+2, then an empty
// iteration at 2 overwrites it with 2+0. In the row for "c-1aa", the group first tries longer
// paths, such as "c" then "-1"; when (-) fails after them, its record must return to 0+1 so that
// (-) can take 1+1. A subject such as "\xC3\xA9" "b" is split because a hex escape would otherwise
// swallow the b.
const Case kGroupCases[] = {
    {"(a|b)+", "", U, "ab", "0+2 1+1", "a repeated group reports its last iteration"},
    {"(a?)*", "", U, "b", "0+0 0+0", "an empty iteration ends the repetition"},
    {"(a)|b", "", U, "b", "0+1 -", "a group in an alternative not taken is unset"},
    {"(a)(b)?", "", U, "ac", "0+1 0+1 -", "an optional group that did not match"},
    {"(?:a|ab)(c|bcd)", "", U, "abcd", "0+4 1+3", "the first alternative that leads to a match wins"},
    {"(a|ab)(c|bcd)(d*)", "", U, "abcd", "0+4 0+1 1+3 4+0", "captures of every group"},
    {"(a)*?b", "", U, "aab", "0+3 1+1", "a lazy group reports its last iteration"},
    {"(a){0}b", "", U, "b", "0+1 -", "a group repeated {0,0} is passed over"},
    {"(a){2}", "", U, "aaa", "0+2 1+1", "an exact count"},
    {"(a){2,}?", "", U, "aaa", "0+2 1+1", "a lazy minimum"},
    {"(ab|a)*c", "", U, "abac", "0+4 2+1", "iterations with different alternatives"},
    {"(a+)+b", "", U, "aaab", "0+4 0+3", "a repeated group of a repeated item"},
    {"(a*)*b", "", U, "aab", "0+3 2+0", "the empty iteration after the run"},
    {"((a)|b)+", "", U, "ab", "0+2 1+1 0+1", "an inner group keeps its last match"},
    {"(a)|(b)", "", U, "b", "0+1 - 0+1", "each alternative starts with the groups unset"},
    {"(?:(a)|b)+", "", U, "ab", "0+2 0+1", "a group set in an earlier iteration stays"},
    {"(?:(a)|(b))+", "", U, "ab", "0+2 0+1 1+1", "groups of different iterations"},
    {"(a)?(?(1)b|c)", "", U, "ab", "0+2 0+1", "a conditional on a group that matched"},
    {"(a)?(?(1)b|c)", "", U, "c", "0+1 -", "the no-branch"},
    {"(a)?(?(1)b|c)", "", U, "ac", "1+1 -", "at 0 the yes-branch fails and nothing else is tried"},
    {"(?(?=a)ab|cd)", "", U, "xcdab", "1+2", "a lookahead condition"},
    {"(?(?<=x)a|b)", "", U, "ba xa", "0+1", "a lookbehind condition"},
    {"(?(1)a)", "", U, "b", "0+0", "a condition on a missing group takes the empty no-branch"},
    {"(?>a+)a", "", U, "aaa", "none", "an atomic group never gives text back"},
    {"(?>a|ab)c", "", U, "abc", "none", "an atomic group keeps its first alternative"},
    {"(?>a|ab)c", "", U, "ac", "0+2", "which can match"},
    {"(?>a)*b", "", U, "aab", "0+3", "a repeated atomic group"},
    {"(?>a)*?b", "", U, "aab", "0+3", "a lazy repeated atomic group"},
    {"(?>a){2}", "", U, "aaa", "0+2", "an exact count of an atomic group"},
    {"(?>a*)*b", "", U, "aab", "0+3", "an atomic group that can match empty ends the repetition"},
    {"(?=(a))a", "", U, "a", "0+1 0+1", "captures set inside a positive lookahead stay"},
    {"(?=(a))ab|ac", "", U, "ac", "0+2 -", "and are restored when the path is given up"},
    {"(?>(a))b|ac", "", U, "ac", "0+2 -", "as are those of an atomic group"},
    {"(?>(a))c|(a)b", "", U, "ab", "0+2 - 0+1", "another alternative sees them unset"},
    {"(?:(?>(a))x|a)b", "", U, "ab", "0+2 -", "an atomic group backtracked past inside a group"},
    {"(?!(a)b)a", "", U, "ac", "0+1 -", "a negative lookahead never sets a group"},
    {"(?<=ab)c", "", U, "abc", "2+1", "a lookbehind"},
    {"(?<!a)b", "", U, "b", "0+1", "a negative lookbehind at the subject start holds"},
    {"(?<!a)b", "", U, "ab b", "3+1", "and fails after its text"},
    {"(?<=a)b", "", U, "b", "none", "a positive lookbehind at the start fails"},
    {"(?<=\\x{e9})b", "", U, "\xC3\xA9" "b", "2+1", "lookbehind counts characters"},
    {"(?<=.)b", "", B, "\xC3\xA9" "b", "2+1", "whatever the format"},
    {"(?<=ab|cd)x", "", U, "cdx", "2+1", "lookbehind alternatives of the same length"},
    {"a(?=b)", "", U, "acab", "2+1", "a lookahead consumes nothing"},
    {"a(?!b)", "", U, "abac", "2+1", "a negative lookahead"},
    {"(?=a|b)\\w", "", U, "cb", "1+1", "lookahead alternatives"},
    {"(?i:a)b", "", U, "Ab", "0+2", "a flag group's options apply to its body"},
    {"(?i:a)b", "", U, "AB", "none", "and end at its end token"},
    {"a(?i)b|c", "", U, "C", "0+1", "a bar carries the options in effect at it"},
    {"a(?i)b", "", U, "aB", "0+2", "an option token"},
    {"(?:a(?i)b)c", "", U, "aBC", "none", "options set inside a group end with it"},
    {"(?i)a|b", "", U, "B", "0+1", "options set at the start reach later alternatives"},
    // Former bugs.
    {"((?-i:[^a]{1,2})|ba)+(-)", "", U, "c-1aa", "0+2 0+1 1+1", "a group entered again inside a repeated group gives its record back"},
    {"(a)|\\1b", "", U, "b", "none", "a back reference in the next alternative sees the group unset"},
    {"(?:(a)|b)\\1", "", U, "bx", "none", "a group that took no part fails its back reference"},
};

// The row count comes from the array itself, so a new row runs without any other change; this
// needs the array, since std::size does not accept a pointer. The widest result here has four
// records, well inside the 20 that runCases provides. Each row is checked with EXPECT, so one that
// differs does not keep the later ones from running.
TEST(MatchGroups, Table) { runCases(kGroupCases, std::size(kGroupCases)); }

}  // namespace
