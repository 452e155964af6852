// bench/support/corpus.h: the benchmark texts, read at run time from the
// corpus folder (ZEF_CORPUS environment variable, else the build-time path).
#pragma once

#include <string>

namespace zef::bench {

// The whole file, or an empty string (and a message on stderr) when it is missing.
const std::string& corpus(const char* fileName);

// `bytes` bytes of the file, repeated as often as needed, cut at the end.
std::string corpusPrefix(const char* fileName, std::size_t bytes);

}  // namespace zef::bench
