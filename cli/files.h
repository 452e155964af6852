// cli/files.h: opening the input files, and the file loop the searching
// subcommands share.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zefs {

// Opens a file to read ("-": standard input); when it cannot, says so
// (fileErrno) and gives null. closeInput leaves standard input open.
std::FILE* openInput(const std::string& name);
void closeInput(std::FILE* f);

}  // namespace zefs

// Runs `search` on each named file ("-" or no name at all: standard input,
// shown as "(standard input)"), telling it whether output lines take the file
// name (more than one file). A file that cannot be opened is reported on
// stderr (zefs::fileError) and skipped. `search` returns 0 for a
// match, 1 for none, 2 for an error. The result is grep's exit status: 2 when
// any file failed, else 0 when any matched, else 1.
int searchFiles(const char* command, std::vector<std::string> files,
                const std::function<int(std::FILE* f, const std::string& name, bool withName)>& search);
