// tests/regexp/compiler_test.cpp: the pattern compiler and the class and
// property parser, through a text dump of the compiled object (header words,
// then one line per token; see regexp/dump.h), and every syntax error with the
// offset it reports.
//
// Each object is compiled into memory of exactly the size zefsRegExpGetSize
// reports, so the ASan build catches any write beyond it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "regexp/dump.h"
#include "regexp/object.h"
#include "zefch.h"

namespace {

struct Compiled {
    ZefStatus status = zefStatusOk;
    Zef32s offset = -1;
    std::string dump;  // the listing on success
};

Compiled compile(const std::string& pattern, const char* options) {
    Zef32s size = 0;
    Compiled c;
    EXPECT_EQ(zefsRegExpGetSize(pattern.c_str(), &size), zefStatusOk);
    std::vector<unsigned char> mem(static_cast<size_t>(size), 0xEE);
    auto* state = reinterpret_cast<ZefRegExpState*>(mem.data());
    c.status = zefsRegExpInit(pattern.c_str(), options, state, &c.offset);
    if (c.status == zefStatusOk) {
        c.dump = zef::regexp::dump(state);
    } else {
        EXPECT_NE(state->magic, zefRegExpMagic) << pattern;
    }
    return c;
}

struct DumpCase {
    const char* pattern;
    const char* options;
    const char* dump;
};

// Listing: "captures=<captureCount> last=<lastLiteral> prefilter=<mode>
// flags=<flags>", then "<index> <kind> <arguments>". Repeats print min..max
// with inf for the unbounded maximum; Char prints a3=<arg3> when it is set.
const DumpCase kDumpCases[] = {
    {"", "",  // the empty pattern: no tokens
     "captures=1 last=-1 prefilter=0 flags=0\n"},
    {"abc", "",  // one literal run is one string
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 String \"abc\"\n"},
    {"abc+", "",  // the quantifier takes the last byte of the run; it is the last literal
     "captures=1 last=1 prefilter=1 flags=0\n"
     "0 String \"ab\"\n"
     "1 Char 'c'\n"
     "2 Repeat 1..inf\n"},
    {"(a)(?:b)", "",  // a capture is kept, a one-character non-capturing group is dropped
     "captures=2 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=1 cap=1\n"
     "1 Char 'a'\n"
     "2 End id=1 opt=0 hint=0\n"
     "3 Char 'b'\n"},
    {"(?=x)", "",  // lookarounds get negative identifiers
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Lookahead id=-1 n=1\n"
     "1 Char 'x'\n"
     "2 End id=-1 opt=0 hint=0\n"},
    {".*x", "",  // a leading .* gets the line-start anchor
     "captures=1 last=3 prefilter=0 flags=0\n"
     "0 Anchor line\n"
     "1 ClassEscape .\n"
     "2 Repeat 0..inf\n"
     "3 Char 'x'\n"},
    {".+?x", "",  // a lazy .+? does not
     "captures=1 last=2 prefilter=0 flags=0\n"
     "0 ClassEscape .\n"
     "1 LazyRepeat 1..inf\n"
     "2 Char 'x'\n"},
    {"(?:.+)x", "",  // nor does the grouped form lose it
     "captures=1 last=5 prefilter=0 flags=0\n"
     "0 Anchor line\n"
     "1 Group id=1 n=2\n"
     "2 ClassEscape .\n"
     "3 Repeat 1..inf\n"
     "4 End id=1 opt=0 hint=1\n"
     "5 Char 'x'\n"},
    {"[a]", "",  // a one-character class is that character
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"},
    {"[ab]", "",  // a class header counts its members
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char 'a'\n"
     "2 Char 'b'\n"},
    {"a b c", "x",  // extended mode: white space ends the runs
     "captures=1 last=2 prefilter=1 flags=8\n"
     "0 Char 'a' a3=8\n"
     "1 Char 'b' a3=8\n"
     "2 Char 'c' a3=8\n"},
    {"a b c", "",  // without it white space is literal
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 String \"a b c\"\n"},
    {"a#c\nb", "x",  // a comment runs to the line feed
     "captures=1 last=1 prefilter=1 flags=8\n"
     "0 Char 'a' a3=8\n"
     "1 Char 'b' a3=8\n"},
    {"a\\.b", "",  // an escaped byte begins a new run
     "captures=1 last=1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 String \".b\"\n"},
    {"a{,3}", "",  // {,n} is 0..n
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 0..3\n"},
    {"a{}", "",  // {} is 0..0
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 0..0\n"},
    {"a{x}", "",  // a brace that is no quantifier is literal
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 String \"a{x}\"\n"},
    {"a{2,}b{3}", "",  // {m,} and {m}
     "captures=1 last=2 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 2..inf\n"
     "2 Char 'b'\n"
     "3 Repeat 3..3\n"},
    {"a{,}", "",  // {,} is 0..inf
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 0..inf\n"},
    {"\\d\\d\\d", "",  // equal class escapes merge into one with a counted repeat
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape d\n"
     "1 Repeat 3..3\n"},
    {"\\d\\d+", "",  // a quantifier merges into the repeat
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape d\n"
     "1 Repeat 2..inf\n"},
    {"\\d*\\d", "",  // an escape after its repeat is absorbed
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape d\n"
     "1 Repeat 1..inf\n"},
    {"\\d+?\\d", "",  // absorbed into a lazy repeat too
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape d\n"
     "1 LazyRepeat 2..inf\n"},
    {"[a\\d]\\d", "",  // a class member never merges
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char 'a'\n"
     "2 ClassEscape d\n"
     "3 ClassEscape d\n"},
    {"\\w\\W", "",  // different escapes stay apart
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape w\n"
     "1 ClassEscape W\n"},
    {"...", "",  // dots merge
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape .\n"
     "1 Repeat 3..3\n"},
    {".*.", "",  // a dot after .* is absorbed
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Anchor line\n"
     "1 ClassEscape .\n"
     "2 Repeat 1..inf\n"},
    {"..*", "",  // and .* after a dot merges
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape .\n"
     "1 Repeat 1..inf\n"},
    {"(?:ab)", "",  // a fixed sequence group is dropped
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 String \"ab\"\n"},
    {"(?:ab)+", "",  // unless a quantifier needs it
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Group id=1 n=1\n"
     "1 String \"ab\"\n"
     "2 End id=1 opt=0 hint=0\n"
     "3 Repeat 1..inf\n"},
    {"(?:a)*", "",  // a one-character group is dropped even then
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 0..inf\n"},
    {"(?:a*)", "",  // kept: a repeat in it; the end hint is 1
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Group id=1 n=2\n"
     "1 Char 'a'\n"
     "2 Repeat 0..inf\n"
     "3 End id=1 opt=0 hint=1\n"},
    {"(a*)+", "",  // the hint turns -1 when the group is repeated
     "captures=2 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=2 cap=1\n"
     "1 Char 'a'\n"
     "2 Repeat 0..inf\n"
     "3 End id=1 opt=0 hint=-1\n"
     "4 Repeat 1..inf\n"},
    {"(a*?)", "",  // a lazy repeat gives no hint
     "captures=2 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=2 cap=1\n"
     "1 Char 'a'\n"
     "2 LazyRepeat 0..inf\n"
     "3 End id=1 opt=0 hint=0\n"},
    {"(?:[ab])", "",  // a class in a group is three tokens: kept
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Group id=1 n=3\n"
     "1 Class n=2\n"
     "2 Char 'a'\n"
     "3 Char 'b'\n"
     "4 End id=1 opt=0 hint=0\n"},
    {"(?i)", "",  // an option setting alone
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 SetFlags 4\n"},
    {"(?x)", "",  // (?x) writes nothing
     "captures=1 last=-1 prefilter=0 flags=0\n"},
    {"(?x) a b", "",  // but changes how the rest is read
     "captures=1 last=1 prefilter=1 flags=0\n"
     "0 Char 'a' a3=8\n"
     "1 Char 'b' a3=8\n"},
    {"(a(?x) b) c", "",  // until the end of the enclosing group
     "captures=2 last=4 prefilter=0 flags=0\n"
     "0 Capture id=1 n=2 cap=1\n"
     "1 Char 'a'\n"
     "2 Char 'b'\n"
     "3 End id=1 opt=0 hint=0\n"
     "4 String \" c\"\n"},
    {"(?-x)", "x",  // nor does (?-x)
     "captures=1 last=-1 prefilter=0 flags=8\n"},
    {"(?i)a(?-i)b", "",  // option settings carry their bits
     "captures=1 last=3 prefilter=0 flags=0\n"
     "0 SetFlags 4\n"
     "1 Char 'a' a3=4\n"
     "2 SetFlags 0\n"
     "3 Char 'b'\n"},
    {"(?i:a|b)c", "",  // a flag group's bar carries the group's bits and id
     "captures=1 last=5 prefilter=0 flags=0\n"
     "0 FlagGroup id=1 n=3 opt=4\n"
     "1 Char 'a'\n"
     "2 Alt id=1 opt=4\n"
     "3 Char 'b'\n"
     "4 End id=1 opt=0 hint=0\n"
     "5 Char 'c'\n"},
    {"(?is-m:a)", "m",  // set and clear in one group
     "captures=1 last=-1 prefilter=0 flags=2\n"
     "0 FlagGroup id=1 n=1 opt=5\n"
     "1 Char 'a'\n"
     "2 End id=1 opt=2 hint=0\n"},
    {"(?#x)a", "",  // a comment group writes nothing and gives its number back
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 'a'\n"},
    {"()(?)a", "",  // an empty (?) is ignored
     "captures=2 last=2 prefilter=0 flags=0\n"
     "0 Capture id=1 n=0 cap=1\n"
     "1 End id=1 opt=0 hint=0\n"
     "2 Char 'a'\n"},
    {"(?<=ab|cd)x", "",  // lookbehind alternatives of one length
     "captures=1 last=5 prefilter=0 flags=0\n"
     "0 Lookbehind id=-1 n=3 len=2\n"
     "1 String \"ab\"\n"
     "2 Alt id=-1 opt=0\n"
     "3 String \"cd\"\n"
     "4 End id=-1 opt=0 hint=0\n"
     "5 Char 'x'\n"},
    {"(?<=a{2})", "",  // a counted repeat in a lookbehind
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Lookbehind id=-1 n=2 len=2\n"
     "1 Char 'a'\n"
     "2 Repeat 2..2\n"
     "3 End id=-1 opt=0 hint=0\n"},
    {"(?<=(?:ab){2}c)", "",  // a repeated group in a lookbehind
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Lookbehind id=-1 n=5 len=5\n"
     "1 Group id=2 n=1\n"
     "2 String \"ab\"\n"
     "3 End id=2 opt=0 hint=0\n"
     "4 Repeat 2..2\n"
     "5 Char 'c'\n"
     "6 End id=-1 opt=0 hint=0\n"},
    {"(?<=a(?=bcd)b)", "",  // a nested lookahead has no width
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Lookbehind id=-1 n=5 len=2\n"
     "1 Char 'a'\n"
     "2 Lookahead id=-2 n=1\n"
     "3 String \"bcd\"\n"
     "4 End id=-2 opt=0 hint=0\n"
     "5 Char 'b'\n"
     "6 End id=-1 opt=0 hint=0\n"},
    {"(?<!\\d\\d)", "",  // merged escapes have their width
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 NegLookbehind id=-1 n=2 len=2\n"
     "1 ClassEscape d\n"
     "2 Repeat 2..2\n"
     "3 End id=-1 opt=0 hint=0\n"},
    {"(?<=\\x{100}[ab]\\pL)", "",  // wide characters, classes and properties count one each
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Lookbehind id=-1 n=5 len=3\n"
     "1 WideChar 0x100\n"
     "2 Class n=2\n"
     "3 Char 'a'\n"
     "4 Char 'b'\n"
     "5 Category 0x80\n"
     "6 End id=-1 opt=0 hint=0\n"},
    {"(?=a)*b", "",  // a lookaround repeated zero or more times is dropped
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 'b'\n"},
    {"(?=a)+b", "",  // repeated one or more times it is kept without the repeat
     "captures=1 last=3 prefilter=0 flags=0\n"
     "0 Lookahead id=-1 n=1\n"
     "1 Char 'a'\n"
     "2 End id=-1 opt=0 hint=0\n"
     "3 Char 'b'\n"},
    {"(?=a)?(b)", "",  // the dropped lookaround leaves a gap in the group numbers
     "captures=2 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=2 n=1 cap=1\n"
     "1 Char 'b'\n"
     "2 End id=2 opt=0 hint=0\n"},
    {"(a)\\1", "",  // a back reference
     "captures=2 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=1 cap=1\n"
     "1 Char 'a'\n"
     "2 End id=1 opt=0 hint=0\n"
     "3 Backref 1\n"},
    {"\\12", "",  // no twelfth group: octal 12
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 10\n"},
    {"\\81", "",  // neither: the digits are read again
     "captures=1 last=1 prefilter=1 flags=0\n"
     "0 Char 0\n"
     "1 String \"81\"\n"},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12", "",  // with twelve groups \12 is a back reference
     "captures=13 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=1 cap=1\n"
     "1 Char 'a'\n"
     "2 End id=1 opt=0 hint=0\n"
     "3 Capture id=2 n=1 cap=2\n"
     "4 Char 'b'\n"
     "5 End id=2 opt=0 hint=0\n"
     "6 Capture id=3 n=1 cap=3\n"
     "7 Char 'c'\n"
     "8 End id=3 opt=0 hint=0\n"
     "9 Capture id=4 n=1 cap=4\n"
     "10 Char 'd'\n"
     "11 End id=4 opt=0 hint=0\n"
     "12 Capture id=5 n=1 cap=5\n"
     "13 Char 'e'\n"
     "14 End id=5 opt=0 hint=0\n"
     "15 Capture id=6 n=1 cap=6\n"
     "16 Char 'f'\n"
     "17 End id=6 opt=0 hint=0\n"
     "18 Capture id=7 n=1 cap=7\n"
     "19 Char 'g'\n"
     "20 End id=7 opt=0 hint=0\n"
     "21 Capture id=8 n=1 cap=8\n"
     "22 Char 'h'\n"
     "23 End id=8 opt=0 hint=0\n"
     "24 Capture id=9 n=1 cap=9\n"
     "25 Char 'i'\n"
     "26 End id=9 opt=0 hint=0\n"
     "27 Capture id=10 n=1 cap=10\n"
     "28 Char 'j'\n"
     "29 End id=10 opt=0 hint=0\n"
     "30 Capture id=11 n=1 cap=11\n"
     "31 Char 'k'\n"
     "32 End id=11 opt=0 hint=0\n"
     "33 Capture id=12 n=1 cap=12\n"
     "34 Char 'l'\n"
     "35 End id=12 opt=0 hint=0\n"
     "36 Backref 12\n"},
    {"\\1234", "",  // three digits at most
     "captures=1 last=1 prefilter=1 flags=0\n"
     "0 Char 'S'\n"
     "1 Char '4'\n"},
    {"(?(1)a|b)", "",  // a conditional on a group number
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Conditional id=1 n=4\n"
     "1 Backref 1\n"
     "2 Char 'a'\n"
     "3 Alt id=1 opt=0\n"
     "4 Char 'b'\n"
     "5 End id=1 opt=0 hint=0\n"},
    {"(?(12)a|b)", "",  // a number without its group compiles
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Conditional id=1 n=4\n"
     "1 Backref 12\n"
     "2 Char 'a'\n"
     "3 Alt id=1 opt=0\n"
     "4 Char 'b'\n"
     "5 End id=1 opt=0 hint=0\n"},
    {"(?(?=a)ab|c)", "",  // a conditional on a lookahead
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Conditional id=1 n=6\n"
     "1 Lookahead id=-2 n=1\n"
     "2 Char 'a'\n"
     "3 End id=-2 opt=0 hint=0\n"
     "4 String \"ab\"\n"
     "5 Alt id=1 opt=0\n"
     "6 Char 'c'\n"
     "7 End id=1 opt=0 hint=0\n"},
    {"(?(?<!a)b)", "",  // or a lookbehind
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Conditional id=1 n=4\n"
     "1 NegLookbehind id=-2 n=1 len=1\n"
     "2 Char 'a'\n"
     "3 End id=-2 opt=0 hint=0\n"
     "4 Char 'b'\n"
     "5 End id=1 opt=0 hint=0\n"},
    {".*abc", "",  // the last literal after .*
     "captures=1 last=3 prefilter=0 flags=0\n"
     "0 Anchor line\n"
     "1 ClassEscape .\n"
     "2 Repeat 0..inf\n"
     "3 String \"abc\"\n"},
    {"a|b+c", "",  // a top-level bar: -2
     "captures=1 last=-2 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Alt id=0 opt=0\n"
     "2 Char 'b'\n"
     "3 Repeat 1..inf\n"
     "4 Char 'c'\n"},
    {"(a|b)c", "",  // a nested bar does not count
     "captures=2 last=5 prefilter=0 flags=0\n"
     "0 Capture id=1 n=3 cap=1\n"
     "1 Char 'a'\n"
     "2 Alt id=1 opt=0\n"
     "3 Char 'b'\n"
     "4 End id=1 opt=0 hint=0\n"
     "5 Char 'c'\n"},
    {"ab+", "",  // the repeated byte is the last literal
     "captures=1 last=1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 'b'\n"
     "2 Repeat 1..inf\n"},
    {"ab*", "",  // but not with a minimum of 0
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 'b'\n"
     "2 Repeat 0..inf\n"},
    {"a\\n+", "",  // nor when it came from an escape
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 10\n"
     "2 Repeat 1..inf\n"},
    {"a(b)", "",  // a group at the end: no last literal
     "captures=2 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Capture id=1 n=1 cap=1\n"
     "2 Char 'b'\n"
     "3 End id=1 opt=0 hint=0\n"},
    {"ab", "",  // leading literal
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 String \"ab\"\n"},
    {"a*?b", "",  // a leading literal that may be absent
     "captures=1 last=2 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 LazyRepeat 0..inf\n"
     "2 Char 'b'\n"},
    {"a*b", "",  // 
     "captures=1 last=2 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 0..inf\n"
     "2 Char 'b'\n"},
    {"a+b", "",  // a leading literal repeated at least once
     "captures=1 last=2 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 1..inf\n"
     "2 Char 'b'\n"},
    {"ab|cd|e", "",  // an alternation of literals
     "captures=1 last=-2 prefilter=2 flags=0\n"
     "0 String \"ab\"\n"
     "1 Alt id=0 opt=0\n"
     "2 String \"cd\"\n"
     "3 Alt id=0 opt=0\n"
     "4 Char 'e'\n"},
    {"a|(b)", "",  // not only literals
     "captures=2 last=-2 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Alt id=0 opt=0\n"
     "2 Capture id=1 n=1 cap=1\n"
     "3 Char 'b'\n"
     "4 End id=1 opt=0 hint=0\n"},
    {"a(b|c)", "",  // any bar cancels the leading literal
     "captures=2 last=-1 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Capture id=1 n=3 cap=1\n"
     "2 Char 'b'\n"
     "3 Alt id=1 opt=0\n"
     "4 Char 'c'\n"
     "5 End id=1 opt=0 hint=0\n"},
    {"a|", "",  // an empty alternative
     "captures=1 last=-2 prefilter=0 flags=0\n"
     "0 Char 'a'\n"
     "1 Alt id=0 opt=0\n"},
    {"^abc$", "",  // anchors
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Anchor ^\n"
     "1 String \"abc\"\n"
     "2 Anchor $\n"},
    {"\\A\\B\\G\\Z\\b\\z", "",  // escape anchors
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Anchor A\n"
     "1 Anchor B\n"
     "2 Anchor G\n"
     "3 Anchor Z\n"
     "4 Anchor b\n"
     "5 Anchor z\n"},
    {"\\C\\X", "",  // one code unit, one grapheme
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 AnyByte\n"
     "1 Grapheme\n"},
    {"\\a\\e\\f\\n\\r\\t\\v", "",  // character escapes
     "captures=1 last=6 prefilter=1 flags=0\n"
     "0 Char 7\n"
     "1 Char 27\n"
     "2 Char 12\n"
     "3 Char 10\n"
     "4 Char 13\n"
     "5 Char 9\n"
     "6 Char 11\n"},
    {"\\cA\\c?\\c[\\cz\\c\x01""", "",  // control escapes; below 32 the code is negative
     "captures=1 last=4 prefilter=1 flags=0\n"
     "0 Char 1\n"
     "1 Char 127\n"
     "2 Char 27\n"
     "3 Char 26\n"
     "4 Char -63\n"},
    {"\\x41\\x{20AC}\\xg\\x{}", "",  // hexadecimal escapes
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'A'\n"
     "1 WideChar 0x20AC\n"
     "2 Char 0\n"
     "3 Char 'g'\n"
     "4 WideChar 0x0\n"},
    {"\\x{FFFFFFFF}", "",  // eight digits, whatever the value
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 WideChar 0xFFFFFFFF\n"},
    {"\\0\\07\\077\\0777", "",  // \0 takes two more octal digits
     "captures=1 last=4 prefilter=1 flags=0\n"
     "0 Char 0\n"
     "1 Char 7\n"
     "2 Char '?'\n"
     "3 Char '?'\n"
     "4 Char '7'\n"},
    {"\\123", "",  // octal from the digits
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 'S'\n"},
    {"\\Qa.b\\E+", "",  // a quoted string repeats only its last byte
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 String \"a.\"\n"
     "1 Char 'b'\n"
     "2 Repeat 1..inf\n"},
    {"\\Qab\\E+", "",  // a quoted pair becomes two characters
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 'b'\n"
     "2 Repeat 1..inf\n"},
    {"\\Q\\E\\Ea", "",  // empty quotes and a lone \E are nothing
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 'a'\n"},
    {"\\Qa*", "",  // a quote may run to the end
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 String \"a*\"\n"},
    {"ab(?#c)+", "",  // a comment before a quantifier
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 'b'\n"
     "2 Repeat 1..inf\n"},
    {"ab +", "x",  // extended: the quantifier repeats b
     "captures=1 last=-1 prefilter=1 flags=8\n"
     "0 Char 'a' a3=8\n"
     "1 Char 'b'\n"
     "2 Repeat 1..inf\n"},
    {"(?:ab) +", "x",  // extended: the group is kept for the quantifier
     "captures=1 last=-1 prefilter=0 flags=8\n"
     "0 Group id=1 n=1\n"
     "1 String \"ab\"\n"
     "2 End id=1 opt=8 hint=0\n"
     "3 Repeat 1..inf\n"},
    {"\\d \\d", "x",  // extended: merging looks past white space
     "captures=1 last=-1 prefilter=0 flags=8\n"
     "0 ClassEscape d\n"
     "1 Repeat 2..2\n"},
    {"a* *", "x",  // a quantifier after white space merges into the repeat
     "captures=1 last=-1 prefilter=0 flags=8\n"
     "0 Char 'a' a3=8\n"
     "1 Repeat 0..inf\n"},
    {"\\p{Lu}\\pL\\p{^Lu}\\PL", "",  // categories
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Category 0x82\n"
     "1 Category 0x80\n"
     "2 Category 0x82 neg\n"
     "3 Category 0x80 neg\n"},
    {"\\p{L&}\\p{Cn}\\p{Co}", "",  // L& and the two-letter C names
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Category 0x87\n"
     "1 Category 0x2010\n"
     "2 Category 0x2004\n"},
    {"\\p{Greek}\\P{Latin}\\p{^Han}\\p{Hangul}", "",  // scripts
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Script #2 pairs=51\n"
     "1 Script #1 pairs=42 neg\n"
     "2 Script #35 pairs=15 neg\n"
     "3 Script #24 pairs=12\n"},
    {"\\p{Han}\\p{Hanunoo}\\p{Hangul}", "",  // the longest script name wins
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Script #35 pairs=15\n"
     "1 Script #42 pairs=2\n"
     "2 Script #24 pairs=12\n"},
    {"\\p{Common}\\p{Coptic}", "",  // scripts that begin like Co
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Script #0 pairs=530\n"
     "1 Script #54 pairs=6\n"},
    {"\\p{InGreekandCoptic}\\p{InCyrillicSupplement}\\P{InBasicLatin}", "",  // blocks
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 CodeRange 0x370..0x3FF\n"
     "1 CodeRange 0x500..0x52F\n"
     "2 CodeRange 0x0..0x7F neg\n"},
    {"\\p{Any}\\P{Any}", "",  // any code point
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 CodeRange 0x0..0x10FFFF\n"
     "1 CodeRange 0x0..0x10FFFF neg\n"},
    {"\\p{Inherited}", "",  // a script that begins with In
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Script #40 pairs=22\n"},
    {"[]a]", "",  // a leading ] is a member
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char ']'\n"
     "2 Char 'a'\n"},
    {"[^]a]", "",  // also after ^
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class ^ n=2\n"
     "1 Char ']'\n"
     "2 Char 'a'\n"},
    {"[-a]", "",  // a leading - is literal
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char '-'\n"
     "2 Char 'a'\n"},
    {"[a-]", "",  // so is a trailing one
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char 'a'\n"
     "2 Char '-'\n"},
    {"[a-\\d]", "",  // a class escape cancels a pending range
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=3\n"
     "1 Char 'a'\n"
     "2 Char '-'\n"
     "3 ClassEscape d\n"},
    {"[a-z0-9_]", "",  // ranges
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=3\n"
     "1 Range 'a'..'z'\n"
     "2 Range '0'..'9'\n"
     "3 Char '_'\n"},
    {"[]-a]", "",  // a range from the leading ]
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 Range ']'..'a'\n"},
    {"[^a]", "",  // a negated class keeps its header
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class ^ n=1\n"
     "1 Char 'a'\n"},
    {"[\\d]", "",  // a single class escape stands alone
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 ClassEscape d\n"},
    {"[\\w\\S]", "",  // class escapes as members
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 ClassEscape w\n"
     "2 ClassEscape S\n"},
    {"[.a]", "",  // a leading dot that does not close
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char '.'\n"
     "2 Char 'a'\n"},
    {"[[:digit:]]", "",  // POSIX names become ranges
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 Range '0'..'9'\n"},
    {"[[:^digit:]]", "",  // negated POSIX members
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 Range '0'..'9' neg\n"},
    {"[[:alnum:][:blank:][:space:]]", "",  // several POSIX names
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=7\n"
     "1 Range 'a'..'z'\n"
     "2 Range 'A'..'Z'\n"
     "3 Range '0'..'9'\n"
     "4 Char 32\n"
     "5 Char 9\n"
     "6 Range 9..13\n"
     "7 Char 32\n"},
    {"[[:punct:][:xdigit:]]", "",  // 
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=7\n"
     "1 Range '!'..'/'\n"
     "2 Range ':'..'@'\n"
     "3 Range '['..'`'\n"
     "4 Range '{'..255\n"
     "5 Range 'a'..'f'\n"
     "6 Range 'A'..'F'\n"
     "7 Range '0'..'9'\n"},
    {"[[:word:][:^word:]]", "",  // word is a class escape
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 ClassEscape w\n"
     "2 ClassEscape W\n"},
    {"[[.alpha.][=upper=]]", "",  // the other delimiters
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=3\n"
     "1 Range 'a'..'z'\n"
     "2 Range 'A'..'Z'\n"
     "3 Range 'A'..'Z'\n"},
    {"[[:alpha]", "",  // an unclosed name is plain text
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=7\n"
     "1 Char '['\n"
     "2 Char ':'\n"
     "3 Char 'a'\n"
     "4 Char 'l'\n"
     "5 Char 'p'\n"
     "6 Char 'h'\n"
     "7 Char 'a'\n"},
    {"[[:]]", "",  // [: followed by ] is plain
     "captures=1 last=3 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char '['\n"
     "2 Char ':'\n"
     "3 Char ']'\n"},
    {"[a-[:digit:]]", "",  // a POSIX name cancels a pending range
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=3\n"
     "1 Char 'a'\n"
     "2 Char '-'\n"
     "3 Range '0'..'9'\n"},
    {"[a-\\pL]", "",  // so does a property
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=3\n"
     "1 Char 'a'\n"
     "2 Char '-'\n"
     "3 Category 0x80\n"},
    {"[\\pL\\P{Greek}\\p{InArrows}]", "",  // property members
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=3\n"
     "1 Category 0x80\n"
     "2 Script #2 pairs=51 neg\n"
     "3 CodeRange 0x2190..0x21FF\n"},
    {"[\\x{41}]", "",  // \x{} is always wide in a class
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 WideChar 0x41\n"},
    {"[\\x41-\\x{100}]", "",  // a range from a byte to a wide character
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 Range 'A'..256\n"},
    {"[\\8\\9]", "",  // \8 is 0 and the digit is read again
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=4\n"
     "1 Char 0\n"
     "2 Char '8'\n"
     "3 Char 0\n"
     "4 Char '9'\n"},
    {"[\\1\\18\\0123]", "",  // up to three octal digits
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=5\n"
     "1 Char 1\n"
     "2 Char 1\n"
     "3 Char '8'\n"
     "4 Char 10\n"
     "5 Char '3'\n"},
    {"[\\b\\]\\a\\e\\f\\n\\r\\t\\v]", "",  // class character escapes
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=9\n"
     "1 Char 8\n"
     "2 Char ']'\n"
     "3 Char 7\n"
     "4 Char 27\n"
     "5 Char 12\n"
     "6 Char 10\n"
     "7 Char 13\n"
     "8 Char 9\n"
     "9 Char 11\n"},
    {"[\\cA\\c[]", "",  // control escapes in a class
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char 1\n"
     "2 Char 27\n"},
    {"[\\A\\B\\C\\G\\X\\Z\\\\\\-\\^]", "",  // other escapes are literal
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=9\n"
     "1 Char 'A'\n"
     "2 Char 'B'\n"
     "3 Char 'C'\n"
     "4 Char 'G'\n"
     "5 Char 'X'\n"
     "6 Char 'Z'\n"
     "7 Char '\\'\n"
     "8 Char '-'\n"
     "9 Char '^'\n"},
    {"[a-\\Qbc\\E]", "",  // a quoted byte ends a range
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Range 'a'..'b'\n"
     "2 Char 'c'\n"},
    {"[a-\\Q\\E]", "",  // empty quotes cancel it
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char 'a'\n"
     "2 Char '-'\n"},
    {"[\\Q]\\E]", "",  // a quoted ] alone
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char ']'\n"},
    {"[\\Q\\E\\Ea]", "",  // 
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"},
    {"[ ]", "x",  // white space is a member even in extended mode
     "captures=1 last=-1 prefilter=1 flags=8\n"
     "0 Char 32\n"},
    {"[\xC3""\xA9""]", "",  // UTF-8 is decoded: a byte-sized character
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 233\n"},
    {"[\xE2""\x82""\xAC""]", "",  // and a wide one keeps its class
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 WideChar 0x20AC\n"},
    {"[\xC3""]", "",  // a lone lead byte is itself
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 195\n"},
    {"[\xC0""\x81""]", "",  // an overlong sequence is its bytes
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 Char 192\n"
     "2 Char 129\n"},
    {"[\xF4""\x8F""\xBF""\xBF""\xF8""\x88""\x80""\x80""\x80""]", "",  // four and five byte sequences
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=2\n"
     "1 WideChar 0x10FFFF\n"
     "2 WideChar 0x200000\n"},
    {"[\xE2""\x82""\xAC""-\xE2""\x82""\xAF""]", "",  // a range of wide characters
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class n=1\n"
     "1 Range 8364..8367\n"},
    {"[^\\d]\\d", "",  // a negated class never merges with what follows
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 Class ^ n=1\n"
     "1 ClassEscape d\n"
     "2 ClassEscape d\n"},
    {"(?>a+)b", "",  // atomic group
     "captures=1 last=4 prefilter=0 flags=0\n"
     "0 Atomic id=-1 n=2\n"
     "1 Char 'a'\n"
     "2 Repeat 1..inf\n"
     "3 End id=-1 opt=0 hint=0\n"
     "4 Char 'b'\n"},
    {"(?<!ab)", "",  // negative lookbehind
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 NegLookbehind id=-1 n=1 len=2\n"
     "1 String \"ab\"\n"
     "2 End id=-1 opt=0 hint=0\n"},
    {"(?!a)", "",  // negative lookahead
     "captures=1 last=-1 prefilter=0 flags=0\n"
     "0 NegLookahead id=-1 n=1\n"
     "1 Char 'a'\n"
     "2 End id=-1 opt=0 hint=0\n"},
    {"((a)|b)", "",  // bars carry the innermost group's id
     "captures=3 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=5 cap=1\n"
     "1 Capture id=2 n=1 cap=2\n"
     "2 Char 'a'\n"
     "3 End id=2 opt=0 hint=0\n"
     "4 Alt id=1 opt=0\n"
     "5 Char 'b'\n"
     "6 End id=1 opt=0 hint=0\n"},
    {"(a|(b|c)|d)", "",  // 
     "captures=3 last=-1 prefilter=0 flags=0\n"
     "0 Capture id=1 n=9 cap=1\n"
     "1 Char 'a'\n"
     "2 Alt id=1 opt=0\n"
     "3 Capture id=2 n=3 cap=2\n"
     "4 Char 'b'\n"
     "5 Alt id=2 opt=0\n"
     "6 Char 'c'\n"
     "7 End id=2 opt=0 hint=0\n"
     "8 Alt id=1 opt=0\n"
     "9 Char 'd'\n"
     "10 End id=1 opt=0 hint=0\n"},
    {"(?:(?:a|b)|c)d", "",  // a group with a bar is never dropped
     "captures=1 last=9 prefilter=0 flags=0\n"
     "0 Group id=1 n=7\n"
     "1 Group id=2 n=3\n"
     "2 Char 'a'\n"
     "3 Alt id=2 opt=0\n"
     "4 Char 'b'\n"
     "5 End id=2 opt=0 hint=0\n"
     "6 Alt id=1 opt=0\n"
     "7 Char 'c'\n"
     "8 End id=1 opt=0 hint=0\n"
     "9 Char 'd'\n"},
    {"a\\E{2}", "",  // 
     "captures=1 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Repeat 2..2\n"},
    {"\xE9""+", "",  // bytes above 127 are literal bytes outside classes
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 233\n"
     "1 Repeat 1..inf\n"},
    {"\\\xE9""", "",  // escaped high byte
     "captures=1 last=0 prefilter=1 flags=0\n"
     "0 Char 233\n"},
    // Mended: a (?x) inside a non-capturing group that is dropped ends with
    // the group, as it does when the group is kept.
    {"(?:(?x)a b) c", "",
     "captures=1 last=2 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 'b'\n"
     "2 String \" c\"\n"},
    {"(?:(?x)a b)(#)", "",
     "captures=2 last=-1 prefilter=1 flags=0\n"
     "0 Char 'a'\n"
     "1 Char 'b'\n"
     "2 Capture id=1 n=1 cap=1\n"
     "3 Char '#'\n"
     "4 End id=1 opt=0 hint=0\n"},
};

TEST(RegExpCompiler, CompilesToTheExpectedTokens) {
    for (const DumpCase& c : kDumpCases) {
        const Compiled got = compile(c.pattern, c.options);
        ASSERT_EQ(got.status, zefStatusOk) << c.pattern << " at " << got.offset;
        EXPECT_EQ(got.dump, c.dump) << "pattern: " << c.pattern << " options: " << c.options;
    }
}

struct ErrorCase {
    const char* pattern;
    const char* options;
    ZefStatus status;
    Zef32s offset;
};

const ErrorCase kErrorCases[] = {
    {"a", "I", zefStatusRegExpBadOption, 0},  // an options letter that is not one of g i m s x
    {"a)", "", zefStatusRegExpBadGroup, 1},  // a ) with no open group
    {"(a))", "", zefStatusRegExpBadGroup, 3},  // 
    {"(?#x", "", zefStatusRegExpBadGroup, 4},  // a comment group never closed
    {"[\\Qa]", "", zefStatusRegExpBadClass, 5},  // \Q in a class never closed by \E
    {"(a", "", zefStatusRegExpBadGroup, 2},  // a group still open at the end
    {"(?", "", zefStatusRegExpBadGroup, 2},  // (? at the end
    {"(?a)", "", zefStatusRegExpBadGroup, 2},  // (? followed by a byte that starts nothing
    {"(?P<n>a)", "", zefStatusRegExpBadGroup, 2},  // 
    {"(?<x)", "", zefStatusRegExpBadGroup, 3},  // (?< followed by neither = nor !
    {"(?<", "", zefStatusRegExpBadGroup, 3},  // 
    {"(?i+)", "", zefStatusRegExpBadGroup, 3},  // an inline option byte that is not i m s x -
    {"(?ig:a)", "", zefStatusRegExpBadGroup, 3},  // 
    {"(?(0)a)", "", zefStatusRegExpBadBackref, 4},  // condition number 0
    {"(?(00)a)", "", zefStatusRegExpBadBackref, 4},  // 
    {"(?()a)", "", zefStatusRegExpBadBackref, 4},  // an empty condition
    {"(?(1x)a)", "", zefStatusRegExpBadGroup, 4},  // digits not followed by )
    {"(?(1234)a)", "", zefStatusRegExpBadGroup, 6},  // a fourth digit
    {"(?(x)a)", "", zefStatusRegExpBadGroup, 3},  // neither a digit nor ?
    {"(?(?:a)b)", "", zefStatusRegExpBadGroup, 8},  // a condition that is no lookaround
    {"(?(1)*a)", "", zefStatusRegExpBadGroup, 7},  // a yes-branch that starts with a repeat
    {"(?(?=a)*b)", "", zefStatusRegExpBadGroup, 9},  // a repeated lookaround condition is removed, so nothing is left to test
    {"(?(1)a|b|c)", "", zefStatusRegExpBadGroup, 10},  // more than one bar in a conditional
    {"(a)(?<=\\1)", "", zefStatusRegExpBadGroup, 9},  // a back reference in a lookbehind
    {"(?<=a+)", "", zefStatusRegExpBadGroup, 6},  // a repeat of variable count in a lookbehind
    {"(?<=a?)", "", zefStatusRegExpBadGroup, 6},  // 
    {"(?<=(?:a|bc))", "", zefStatusRegExpBadGroup, 12},  // nested alternatives of different lengths
    {"(?<=a|bc)", "", zefStatusRegExpBadGroup, 8},  // alternatives of different lengths
    {"(?<=ab|c|de)", "", zefStatusRegExpBadGroup, 11},  // a third alternative of another length
    {"\\x{12", "", zefStatusRegExpBadEscape, 3},  // \x{ without }
    {"\\x{123456789}", "", zefStatusRegExpBadEscape, 3},  // more than eight digits
    {"\\pX", "", zefStatusRegExpBadEscape, 2},  // a property letter that is no category
    {"\\p", "", zefStatusRegExpBadEscape, 2},  // \p at the end
    {"\\p{Foo}", "", zefStatusRegExpBadEscape, 3},  // an unknown property name
    {"\\p{Lu", "", zefStatusRegExpBadEscape, 5},  // a name not closed
    {"\\p{Lux}", "", zefStatusRegExpBadEscape, 5},  // a category followed by more name
    {"\\p{Hanx}", "", zefStatusRegExpBadEscape, 6},  // a script followed by more name
    {"\\P{^L}", "", zefStatusRegExpBadEscape, 3},  // a double negation
    {"\\p{}", "", zefStatusRegExpBadEscape, 3},  // an empty name
    {"\\p{InNoSuchBlock}", "", zefStatusRegExpBadEscape, 3},  // 
    {"\\1", "", zefStatusRegExpBadBackref, 1},  // a back reference to a group that does not exist
    {"(a)\\2", "", zefStatusRegExpBadBackref, 4},  // 
    {"*x", "", zefStatusRegExpBadQuantifier, 0},  // a quantifier with nothing before it
    {"(*)", "", zefStatusRegExpBadQuantifier, 1},  // right after (
    {"(?:+)", "", zefStatusRegExpBadQuantifier, 3},  // right after (?:
    {"(?=?)", "", zefStatusRegExpBadQuantifier, 3},  // right after (?=
    {"a|*", "", zefStatusRegExpBadQuantifier, 2},  // right after |
    {"(?i)*", "", zefStatusRegExpBadQuantifier, 4},  // right after (?flags)
    {"x**", "", zefStatusRegExpBadQuantifier, 2},  // a quantifier after a quantifier
    {"x*+", "", zefStatusRegExpBadQuantifier, 2},  // 
    {"x?*", "", zefStatusRegExpBadQuantifier, 2},  // 
    {"x{2}*", "", zefStatusRegExpBadQuantifier, 4},  // 
    {"x*??", "", zefStatusRegExpBadQuantifier, 3},  // 
    {"x{1,70000}", "", zefStatusRegExpBadQuantifier, 4},  // n above 65535
    {"x{70000,1}", "", zefStatusRegExpBadQuantifier, 2},  // n is checked before m
    {"x{70000}", "", zefStatusRegExpBadQuantifier, 2},  // m above 65535
    {"x{70000,}", "", zefStatusRegExpBadQuantifier, 2},  // 
    {"x{2,1}", "", zefStatusRegExpBadQuantifier, 2},  // n below m
    {"[a", "", zefStatusRegExpBadClass, 2},  // a class not closed
    {"[]", "", zefStatusRegExpBadClass, 2},  // a leading ] does not close
    {"[:alpha:]", "", zefStatusRegExpBadClass, 1},  // a class beginning with a delimiter that recurs
    {"[.a.]", "", zefStatusRegExpBadClass, 1},  // 
    {"[[:foo:]]", "", zefStatusRegExpBadClass, 1},  // a POSIX name not in the table
    {"[[::]]", "", zefStatusRegExpBadClass, 1},  // an empty POSIX name
    {"[a[:digit", "", zefStatusRegExpBadClass, 9},  // 
    {"[z-a]", "", zefStatusRegExpBadClass, 3},  // a range whose ends are out of order
    {"[a--]", "", zefStatusRegExpBadClass, 3},  // a pending range completed by - below its start
    {"[z-\\x41]", "", zefStatusRegExpBadClass, 6},  // upper end from \x: its last byte
    {"[z-\\x{41}]", "", zefStatusRegExpBadClass, 8},  // upper end from \x{}: its last byte
    {"[z-\\cA]", "", zefStatusRegExpBadClass, 4},  // upper end from \c: the c
    {"[z-\\101]", "", zefStatusRegExpBadClass, 6},  // upper end from octal: the last digit
    {"[z-\\n]", "", zefStatusRegExpBadClass, 4},  // upper end from \n: the letter
    {"[z-\\]]", "", zefStatusRegExpBadClass, 3},  // upper end from an escaped literal: the backslash
    {"[\\Q\\E]", "", zefStatusRegExpBadGroup, 5},  // an empty class
    {"[^]", "", zefStatusRegExpBadClass, 3},  // [^] has no end
    {"[^]a", "", zefStatusRegExpBadClass, 4},  // 
    {"[\\^]", "", zefStatusRegExpBadGroup, 3},  // a positive class whose only member is ^
    {"[\\x{12]", "", zefStatusRegExpBadEscape, 6},  // \x{ without } in a class: after the digits
    {"[\\p{Foo}]", "", zefStatusRegExpBadEscape, 4},  // a malformed property in a class
    {"\\", "", zefStatusRegExpBadEscape, 1},  // a lone backslash at the end
    {"a\\", "", zefStatusRegExpBadEscape, 2},  // 
    {"\\c", "", zefStatusRegExpBadEscape, 2},  // \c at the end
    {"[\\", "", zefStatusRegExpBadEscape, 2},  // the same inside a class
    {"[\\c", "", zefStatusRegExpBadEscape, 3},  // 
    {"[a\\c", "", zefStatusRegExpBadEscape, 4},  // 
    {"a)(", "", zefStatusRegExpBadGroup, 1},  // the first error met is reported
    {"(?<x)\\1", "", zefStatusRegExpBadGroup, 3},  // a second-pass error before a later one
    {"x**)", "", zefStatusRegExpBadGroup, 3},  // a first-pass error comes before a second-pass one
};

TEST(RegExpCompiler, ReportsEachErrorWithItsOffset) {
    for (const ErrorCase& c : kErrorCases) {
        const Compiled got = compile(c.pattern, c.options);
        EXPECT_EQ(got.status, c.status) << c.pattern;
        EXPECT_EQ(got.offset, c.offset) << c.pattern;
    }
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(RegExpCompiler, EnforcesTheGroupLimits) {
    struct Case { std::string pattern; ZefStatus status; Zef32s offset; };
    const Case cases[] = {
        // The nesting depth may reach 999, not 1000.
        {repeat("(", 1000), zefStatusRegExpBadGroup, 999},
        {repeat("(", 999) + repeat(")", 999) + "(", zefStatusRegExpBadGroup, 1999},
        // 1000 capturing groups pass the first pass, 1001 do not ...
        {repeat("(a)", 1000) + "(", zefStatusRegExpBadGroup, 3000},
        // ... but only 999 groups can be kept, so the 1000th fails in the second.
        {repeat("(a)", 1000), zefStatusRegExpBadGroup, 2997},
        // Removed groups give their numbers back; an empty one is kept.
        {repeat("(?:a)", 500) + "(?:)" + repeat("(b)", 999), zefStatusRegExpBadGroup, 5498},
    };
    for (const Case& c : cases) {
        const Compiled got = compile(c.pattern, nullptr);
        EXPECT_EQ(got.status, c.status) << c.pattern.substr(0, 40);
        EXPECT_EQ(got.offset, c.offset) << c.pattern.substr(0, 40);
    }
}

// Large and deep patterns compile in a thread with a small stack: nothing in
// the compiler recurses on the pattern's nesting.
struct LargeCase {
    std::string pattern;
    const char* options;
    Zef32s tokens;
    Zef32s captures;
};

void* compileLargeCases(void* arg) {
    const auto* cases = static_cast<const std::vector<LargeCase>*>(arg);
    for (const LargeCase& c : *cases) {
        Zef32s size = 0;
        EXPECT_EQ(zefsRegExpGetSize(c.pattern.c_str(), &size), zefStatusOk);
        std::vector<unsigned char> mem(static_cast<size_t>(size));
        auto* state = reinterpret_cast<ZefRegExpState*>(mem.data());
        Zef32s offset = -1;
        EXPECT_EQ(zefsRegExpInit(c.pattern.c_str(), c.options, state, &offset), zefStatusOk)
            << c.pattern.substr(0, 40) << " at " << offset;
        EXPECT_EQ(state->tokenCount, c.tokens) << c.pattern.substr(0, 40);
        EXPECT_EQ(state->captureCount, c.captures) << c.pattern.substr(0, 40);
    }
    return nullptr;
}

TEST(RegExpCompiler, CompilesLargeAndDeepPatternsInBoundedStack) {
    const std::vector<LargeCase> cases = {
        {std::string(100000, 'a'), nullptr, 1, 1},
        {repeat("\\d", 50000), nullptr, 2, 1},
        {repeat("[a-z]", 20000), nullptr, 40000, 1},
        {repeat("a|", 50000), nullptr, 100000, 1},
        {repeat("a b ", 25000), "x", 50000, 1},
        {repeat("(", 999) + "a" + repeat(")", 999), nullptr, 1999, 1000},
        {repeat("(?:", 999) + "a" + repeat(")", 999), nullptr, 1, 1},
        {repeat("(?:", 998) + "a+" + repeat(")+", 998), nullptr, 2 + 3 * 998, 1},
        {repeat("(a)", 999), nullptr, 3 * 999, 1000},
        {repeat("(?<=", 998) + "a" + repeat(")", 998), nullptr, 1 + 2 * 998, 1},
        {repeat("(?<=(?:", 499) + "ab" + repeat(")c)", 499), nullptr, 4 + 5 * 498, 1},
        {repeat("(?>", 999) + "a" + repeat(")", 999), nullptr, 1999, 1},
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, compileLargeCases, const_cast<std::vector<LargeCase>*>(&cases)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Compiling keeps its per-depth state out of the C stack, so it runs on the
// smallest threads: 16 KiB is the least a thread may be given here. The thread
// only calls zefsRegExpInit into memory prepared beforehand; the result is
// checked afterwards against the same pattern compiled on the main thread
// (which also binds the entry, so the thread does not pay for the lookup).
struct SmallStackCompile {
    const std::string* pattern;
    std::vector<unsigned char> mem;
    ZefStatus status = 0;
    Zef32s offset = -1;
};

void* compileOnSmallStack(void* arg) {
    auto* jobs = static_cast<std::vector<SmallStackCompile>*>(arg);
    for (SmallStackCompile& j : *jobs)
        j.status = zefsRegExpInit(j.pattern->c_str(), nullptr, reinterpret_cast<ZefRegExpState*>(j.mem.data()),
                                  &j.offset);
    return nullptr;
}

TEST(RegExpCompiler, CompilesOnSmallThreadStacks) {
    const std::vector<std::string> patterns = {
        "(a)*",
        "((a)|b)+$",
        "(?:a|b)*c",
        repeat("(", 999) + "a" + repeat(")", 999),         // the deepest nesting allowed
        repeat("(", 1000),                                   // one too deep: fails at 999
        repeat("(?:", 998) + "a+" + repeat(")+", 998),       // kept groups, each repeated
        repeat("(?<=", 998) + "a" + repeat(")", 998),        // nested lookbehinds
        repeat("(?<=(?:", 499) + "ab" + repeat(")c)", 499),  // lookbehind bodies measured through groups
        repeat("(?i:", 300) + "x" + repeat(")", 300),        // option scopes saved by depth
        "[[:alpha:]\\p{Greek}\\x{20AC}a-z]+(?<=ab|cd)\\p{InGreekandCoptic}(x)(?(1)y|z)",
    };
    std::vector<Compiled> expected;
    for (const std::string& p : patterns) expected.push_back(compile(p, nullptr));
    for (Zef32s stackSize : {16 * 1024, 32 * 1024}) {
        std::vector<SmallStackCompile> jobs(patterns.size());
        for (size_t k = 0; k < patterns.size(); ++k) {
            Zef32s size = 0;
            ASSERT_EQ(zefsRegExpGetSize(patterns[k].c_str(), &size), zefStatusOk);
            jobs[k].pattern = &patterns[k];
            jobs[k].mem.assign(static_cast<size_t>(size), 0xEE);
        }
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, static_cast<size_t>(stackSize)), 0) << stackSize;
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attr, compileOnSmallStack, &jobs), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        for (size_t k = 0; k < jobs.size(); ++k) {
            const SmallStackCompile& j = jobs[k];
            const std::string shown = j.pattern->substr(0, 40) + " on " + std::to_string(stackSize) + " bytes";
            EXPECT_EQ(j.status, expected[k].status) << shown;
            if (j.status == zefStatusOk) {
                EXPECT_EQ(zef::regexp::dump(reinterpret_cast<const ZefRegExpState*>(j.mem.data())), expected[k].dump)
                    << shown;
            } else {
                EXPECT_EQ(j.offset, expected[k].offset) << shown;
            }
        }
    }
}

}  // namespace
