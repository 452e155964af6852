// src/strings/ascii.h: the ASCII letter and word-byte tests and the folding
// of "A".."Z" and "a".."z" by 32, in one place for the Latin comparisons
// (strings/compare.cpp, kernels/compare_sse2.cpp), the matching engine
// (regexp/engine.cpp) and the literal helpers (regexp/literal.cpp). Only
// the 26 Latin letters fold; every other value, 128 and up included, is its
// own. The functions take any unsigned unit, so 16-bit units above 0xFF are
// never letters.
#pragma once

namespace zef::ascii {

constexpr bool isUpper(unsigned c) { return c - 'A' < 26u; }
constexpr bool isLower(unsigned c) { return c - 'a' < 26u; }
// One test: OR 0x20 maps "A".."Z" onto "a".."z" and nothing else there.
constexpr bool isLetter(unsigned c) { return (c | 0x20) - 'a' < 26u; }
constexpr bool isDigit(unsigned c) { return c - '0' < 10u; }

static_assert(isLetter('A') && isLetter('z') && !isLetter('@') && !isLetter('[') && !isLetter('`') &&
                  !isLetter('{') && !isLetter(0xC1) && !isLetter(0xE1) && !isLetter(0x141),
              "the letters are the 52 of ASCII");
// A byte of \w in byte matching: a letter, a digit or "_".
constexpr bool isWordByte(unsigned c) { return isLetter(c) || isDigit(c) || c == '_'; }

// isWordByte of one byte as a table look-up: one load, where the three
// range tests take several instructions, for the scans that ask it of
// every byte they pass.
struct WordByteTable {
    bool in[256];
    constexpr WordByteTable() : in() {
        for (unsigned b = 0; b < 256; ++b) in[b] = isWordByte(b);
    }
};
inline constexpr WordByteTable kWordBytes{};
inline bool wordByte(unsigned char b) { return kWordBytes.in[b]; }

constexpr unsigned toLower(unsigned c) { return isUpper(c) ? c + 32 : c; }
constexpr unsigned toUpper(unsigned c) { return isLower(c) ? c - 32 : c; }

}  // namespace zef::ascii
