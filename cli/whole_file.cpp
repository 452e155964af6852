// cli/whole_file.cpp: see whole_file.h.
#include "whole_file.h"

#include <cstdio>
#include <cstring>

namespace zefs {

// Appends 64 KiB blocks until fread gives 0; a failed open leaves out untouched, a failed read
// leaves it partly filled.
bool readWholeFile(const char* path, std::string& out) {
    const bool useStdin = std::strcmp(path, "-") == 0;
    std::FILE* f = useStdin ? stdin : std::fopen(path, "rb");
    if (!f) return false;
    out.clear();
    char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, got);
    // Asked before fclose, after which the stream may not be used.
    const bool ok = !std::ferror(f);
    if (!useStdin) std::fclose(f);
    return ok;
}

}  // namespace zefs
