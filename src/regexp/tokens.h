// src/regexp/tokens.h: the compiled form of a pattern, a flat array of 20-byte
// tokens that the compiler (compiler.cpp, classes.cpp) writes and the matching
// engine walks directly, with no further translation.
//
// The array follows the pattern from left to right: a literal is one token, a
// quantifier is one token placed right after the item it repeats, a group is an
// opening token, its body and a zefTokGroupEnd, an alternation is a separator
// token between the alternatives, and a class is a header followed by its
// members. Words a kind does not name below are left unwritten by the compiler
// and must not be read.
//
// Tested through the token dump in tests/regexp/compiler_test.cpp.
#pragma once

#include <cstddef>

#include "zefch.h"

// One token: a kind and four argument words. arg4 never holds an address, so
// the record is 20 bytes on every target and a compiled object may be copied.
struct ZefRegExpToken {
    Zef32u kind;
    Zef32s arg1;
    Zef32s arg2;
    Zef32s arg3;
    Zef32s arg4;
};
static_assert(sizeof(ZefRegExpToken) == 20, "the token record is 20 bytes on every target");
static_assert(offsetof(ZefRegExpToken, arg4) == 16, "five packed 32-bit words");

// The kinds are K+0..K+26 with K = 0x10000000. The numbering carries meaning the
// engine and the compiler test with arithmetic: K+10..K+18 are the group openers
// (K+10..K+13 the lookarounds); Char/String, LazyRepeat/Repeat,
// Lookbehind/NegLookbehind and Capture/Group differ only in bit 0; Char and
// ClassEscape only in bit 2.
enum ZefTokKind : Zef32u {
    // One literal character 0..255. arg1 code (a control escape of a byte below
    // 32 may store a negative value: matching uses the low 8 bits); arg2 0 as a
    // class member; arg3: as a class member 0, or -1 from a negated POSIX name;
    // outside classes the option bits in effect when it can be the last literal.
    zefTokChar = 0x10000000,
    // Two or more literal bytes. arg2 length (>= 2); arg3 option bits in effect
    // (top-level literal); arg4 byte offset of the bytes from the object start.
    zefTokString = 0x10000001,
    // Back reference, also the condition of a conditional. arg1 capture number
    // 1..999; arg2 0.
    zefTokBackref = 0x10000002,
    // Class header '[...]'. arg1 0 positive, -1 negated; arg2 member token count.
    zefTokClass = 0x10000003,
    // \d \D \w \W \s \S, '.' outside a class, [:word:] inside. arg1 the letter,
    // or 46 for '.'; arg3 0 as a class member.
    zefTokClassEscape = 0x10000004,
    // ^ $ \A \B \G \Z \b \z and the implicit line start. arg1 the character
    // ('^' 94, '$' 36, 'A' 'B' 'G' 'Z' 'b' 'z') or 128 for the line start.
    zefTokAnchor = 0x10000005,
    // '|'. arg1 identifier of the innermost enclosing group (0 at top level);
    // arg2 option bits in effect at the bar.
    zefTokAlternative = 0x10000006,
    // Class range a-z and POSIX ranges. arg1 lowest code; arg2 highest code;
    // arg3 0, or -1 for a negated POSIX member.
    zefTokRange = 0x10000007,
    // Lazy quantifier *? +? ?? {m,n}?. arg1 minimum; arg2 maximum
    // (zefRepeatInfinite when unbounded).
    zefTokLazyRepeat = 0x10000008,
    // Greedy quantifier, and repeats made by merging. arg1 minimum; arg2 maximum.
    zefTokRepeat = 0x10000009,
    // (?<= . arg1 group identifier (< 0); arg2 body token count; arg3 fixed
    // length of the body in characters.
    zefTokLookbehind = 0x1000000A,
    // (?<! . arg1 group identifier (< 0); arg2 body token count; arg3 fixed length.
    zefTokNegLookbehind = 0x1000000B,
    // (?= . arg1 group identifier (< 0); arg2 body token count.
    zefTokLookahead = 0x1000000C,
    // (?! . arg1 group identifier (< 0); arg2 body token count.
    zefTokNegLookahead = 0x1000000D,
    // (?imsx-imsx: . arg1 group identifier (> 0); arg2 body token count;
    // arg3 option bits inside the group.
    zefTokFlagGroup = 0x1000000E,
    // (?( . arg1 group identifier (> 0); arg2 body token count. The next token
    // is a zefTokBackref or a lookaround opener (the condition).
    zefTokConditional = 0x1000000F,
    // '(' . arg1 group identifier (> 0); arg2 body token count; arg3 capture
    // number (1-based).
    zefTokCapture = 0x10000010,
    // (?: . arg1 group identifier (> 0); arg2 body token count.
    zefTokGroup = 0x10000011,
    // (?> . arg1 group identifier (< 0); arg2 body token count.
    zefTokAtomic = 0x10000012,
    // ')' of every kept group. arg1 the opener's identifier; arg2 option bits to
    // restore after the group; arg3 repeat hint: 1 when a capturing or
    // non-capturing body is one single-character item and one repeat, -1 when a
    // quantifier then follows the group, else 0.
    zefTokGroupEnd = 0x10000013,
    // (?imsx-imsx) without a body. arg1 the new option bits.
    zefTokSetFlags = 0x10000014,
    // \C: one code unit, whatever it is. No arguments.
    zefTokAnyByte = 0x10000015,
    // \x{...} outside a class; any character above 255 or any \x{...} inside.
    // arg1 code point; arg2 and arg3 0 inside a class.
    zefTokWideChar = 0x10000016,
    // \p / \P general category. arg1 category code; arg2 0 positive, -1 negated.
    zefTokCategory = 0x10000017,
    // \p{InBlock} and \p{Any}. arg1 lowest code point; arg2 highest code point;
    // arg3 0 positive, -1 negated.
    zefTokCodeRange = 0x10000018,
    // \p{Script}. arg1 1; arg2 0 positive, -1 negated; arg3 number of ranges;
    // arg4 script id (index into the script range tables of unicode/ucd.h).
    zefTokScript = 0x10000019,
    // \X: one extended grapheme. No arguments.
    zefTokGrapheme = 0x1000001A,
};

constexpr Zef32u zefTokBase = 0x10000000;
constexpr Zef32u zefTokKindCount = 27;

// Unbounded maximum of a repeat. Counts written in a pattern are at most 65535;
// counts that merging adds up saturate here.
constexpr Zef32s zefRepeatInfinite = 0x3FFFFFFF;

namespace zef::regexp {

inline bool isKind(Zef32u kind) { return kind - zefTokBase < zefTokKindCount; }
// K+10..K+18: every kind that opens a group.
inline bool isGroupOpen(Zef32u kind) { return kind - zefTokLookbehind <= zefTokAtomic - zefTokLookbehind; }
// K+10..K+13: the lookarounds.
inline bool isLookaround(Zef32u kind) { return kind - zefTokLookbehind <= zefTokNegLookahead - zefTokLookbehind; }
inline bool isRepeat(Zef32u kind) { return (kind | 1u) == zefTokRepeat; }
inline bool isLiteral(Zef32u kind) { return (kind | 1u) == zefTokString; }

}  // namespace zef::regexp
