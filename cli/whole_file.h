// cli/whole_file.h: reading a whole file (or standard input for "-") into memory,
// for the subcommands that hand one file to the library as one string.
#pragma once

#include <string>

namespace zefs {

// The file's bytes in `out`; false (with errno set) when it cannot be read.
bool readWholeFile(const char* path, std::string& out);

}  // namespace zefs
