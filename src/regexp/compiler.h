// src/regexp/compiler.h: the pattern compiler behind zefsRegExpInit.
//
// Tested by tests/regexp/compiler_test.cpp (token dumps, every error with its
// offset) and tests/fuzz/regexp_compile_fuzz.cpp; timed by
// bench/regexp/compile_bench.cpp.
#pragma once

#include "regexp/object.h"
#include "zefch.h"

namespace zef::regexp {

// Longest pattern whose object size still fits in a positive Zef32s.
constexpr Zef32s kMaxPatternLength = (0x7FFFFFFF - kObjectBaseSize) / kBytesPerPatternByte;

// Reads an options string (null means none) into option bits. Returns
// zefStatusRegExpBadOption on a character other than g i m s x.
ZefStatus parseOptions(const char* pOptions, Zef32s* pFlags);

// Compiles `pattern` (length bytes, followed by a terminating zero) with the
// option bits `flags` into `obj`, which has room for an object of
// objectSize(length) bytes. On success fills the whole object header and
// returns zefStatusOk; on a syntax error writes the byte offset of the
// offending place to *pErrorOffset and returns its status, leaving `magic`
// different from zefRegExpMagic.
ZefStatus compile(const Zef8u* pattern, Zef32s length, Zef32s flags, ZefRegExpState* obj,
                  Zef32s* pErrorOffset);

}  // namespace zef::regexp
