// src/regexp/object.h: the layout of a compiled pattern, ZefRegExpState, one
// flat block of caller memory of 40052 + 20 x (pattern length) bytes:
//
//   bytes 0..31        eight header words
//   bytes 32..32031    groupArea: 1000 records of 32 bytes, the engine's
//                      per-group bookkeeping during a search
//   bytes 32032..40031 captureArea: 1000 capture records of 8 bytes; a search
//                      writes records 0 .. captureCount - 1 only, and a
//                      multi-pattern search keeps its lists of start places
//                      in the records above for the length of one call
//                      (multi.cpp)
//   bytes 40032..      tokens (tokenCount x 20 bytes), then the bytes of every
//                      zefTokString in token order
//
// Room is reserved for pattern length + 1 tokens; the compiler never needs
// more for tokens and string bytes together. Every word is 32 bits on every
// target and nothing inside holds an address, so the block may be copied.
//
// Written by the lifecycle operations (pattern.cpp) and the compiler; read by
// the matching engine and the search operations.
#pragma once

#include <cstddef>

#include "regexp/tokens.h"
#include "zefch.h"

// "rgEx" stored little-endian: present once the first compilation pass passed
// and the compilation finished; a failed compilation leaves something else.
constexpr Zef32u zefRegExpMagic = 0x78456772;

// One groupArea record. Its meaning belongs to the matching engine, which may
// view the eight words as it needs; compilation leaves the area untouched.
struct ZefRegExpGroupRecord {
    Zef32s words[8];
};
static_assert(sizeof(ZefRegExpGroupRecord) == 32, "group records are 32 bytes");

// Literal prefilter modes (the header word `prefilter`).
enum ZefPrefilter : Zef32s {
    zefPrefilterNone = 0,               // no literal hint
    zefPrefilterLeadingLiteral = 1,     // token 0 is a literal every match begins with
    zefPrefilterLiteralAlternation = 2, // the whole pattern is lit|lit|...|lit
};

namespace zef::regexp {

constexpr Zef32s kGroupRecords = 1000;    // group sequence numbers 0..999
constexpr Zef32s kCaptureRecords = 1000;  // capture slots 0..999
constexpr Zef32s kDefaultMatchLimit = 10000;

// One captureArea record: offset of the captured text from the subject start
// and its length; (-1, -1) for a group that took no part in the match. Copied
// out to the caller as a ZefRegExpMatch (pointer, length).
struct CaptureRecord {
    Zef32s offset;
    Zef32s length;
};
static_assert(sizeof(CaptureRecord) == 8, "capture records are 8 bytes");

}  // namespace zef::regexp

struct ZefRegExpState {
    Zef32u magic;         // zefRegExpMagic when compiled
    Zef32s flags;         // option bits of the options string (inline options never change it)
    Zef32s tokenCount;    // number of tokens
    Zef32s captureCount;  // capturing groups + 1 (slot 0 is the whole match), at most 1000
    Zef32s lastLiteral;   // index of the literal every match ends with, -1 none, -2 top-level '|'
    Zef32s matchLimit;    // the engine's budget; 10000 after compilation
    Zef32s format;        // zefRegExpFormatUtf8 (after compilation) or zefRegExpFormatByte
    Zef32s prefilter;     // a ZefPrefilter mode
    ZefRegExpGroupRecord groupArea[zef::regexp::kGroupRecords];
    zef::regexp::CaptureRecord captureArea[zef::regexp::kCaptureRecords];
    // The tokens follow here; reach them through zef::regexp::tokens().
};

namespace zef::regexp {

constexpr Zef32s kHeaderBytes = 32;
constexpr Zef32s kTokenOffset = 40032;
// Fixed part plus one token of room beyond the pattern length.
constexpr Zef32s kObjectBaseSize = kTokenOffset + static_cast<Zef32s>(sizeof(ZefRegExpToken));
constexpr Zef32s kBytesPerPatternByte = static_cast<Zef32s>(sizeof(ZefRegExpToken));

static_assert(offsetof(ZefRegExpState, groupArea) == kHeaderBytes, "eight header words");
static_assert(offsetof(ZefRegExpState, captureArea) == 32032, "groupArea is 1000 x 32 bytes");
static_assert(sizeof(ZefRegExpState) == kTokenOffset, "tokens begin at byte 40032");
static_assert(kObjectBaseSize == 40052, "object size is 40052 + 20 x pattern length");

inline Zef8u* bytes(ZefRegExpState* s) { return reinterpret_cast<Zef8u*>(s); }
inline const Zef8u* bytes(const ZefRegExpState* s) { return reinterpret_cast<const Zef8u*>(s); }

inline ZefRegExpToken* tokens(ZefRegExpState* s) {
    return reinterpret_cast<ZefRegExpToken*>(bytes(s) + kTokenOffset);
}
inline const ZefRegExpToken* tokens(const ZefRegExpState* s) {
    return reinterpret_cast<const ZefRegExpToken*>(bytes(s) + kTokenOffset);
}

// The bytes of a zefTokString token of this object (arg4 is their offset
// from the object start, arg2 their count).
inline const Zef8u* stringBytes(const ZefRegExpState* s, const ZefRegExpToken& t) {
    return bytes(s) + t.arg4;
}

// Object size for a pattern of `patternLength` bytes; the caller guarantees
// the result fits (patternLength <= (INT32_MAX - 40052) / 20).
constexpr Zef32s objectSize(Zef32s patternLength) {
    return kObjectBaseSize + kBytesPerPatternByte * patternLength;
}

}  // namespace zef::regexp
