// src/regexp/dump.h: a text listing of a compiled pattern, for tests and for
// looking at what the compiler made of a pattern. Part of the test kit
// (zefch_testkit): it builds std::string, so libzefch, which allocates
// nothing, does not carry it.
//
// The first line holds the header words, then one line per token: its index,
// its kind without the zefTok prefix and the arguments that kind defines, e.g.
//
//   captures=1 last=1 prefilter=1 flags=0
//   0 String "ab"
//   1 Char 'c' opt=0
//   2 Repeat 1..inf
//
// Tested by tests/regexp/compiler_test.cpp, which is written in it.
#pragma once

#include <string>

#include "regexp/object.h"

namespace zef::regexp {

std::string dumpToken(const ZefRegExpState* obj, const ZefRegExpToken& t);
std::string dump(const ZefRegExpState* obj);

}  // namespace zef::regexp
