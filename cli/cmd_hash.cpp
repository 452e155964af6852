// cli/cmd_hash.cpp: zefs hash, the library's string hashes of whole files.
//
//   zefs hash [--sj2|--mscs] FILE...
//
// Prints one line per file: the hash as 8 hex digits, two spaces, the name.
// Each file is one 8-bit string. The default is the shift-xor hash
// (zefsHash_8u32u); --sj2 selects the multiply-by-31 hash, --mscs the
// multiply-by-33 one (which stops at the first zero byte). "-" reads standard
// input. Exit status 0, or 2 when an option is bad or a file cannot be read or
// is 2 GiB or larger (the others are still hashed). Tested by tests/cli/hash.sh.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "whole_file.h"
#include "zefch.h"

int cmdHash(int argc, char** argv) {
    ZefStatus (*hash)(const Zef8u*, Zef32s, Zef32u*) = zefsHash_8u32u;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (!std::strcmp(argv[i], "--sj2")) hash = zefsHashSJ2_8u32u;
        else if (!std::strcmp(argv[i], "--mscs")) hash = zefsHashMSCS_8u32u;
        else if (!std::strcmp(argv[i], "--")) { ++i; break; }
        else {
            std::fprintf(stderr, "zefs hash: unknown option '%s'\nusage: zefs hash [--sj2|--mscs] FILE...\n", argv[i]);
            return 2;
        }
    }
    if (i == argc) {
        std::fprintf(stderr, "usage: zefs hash [--sj2|--mscs] FILE...\n");
        return 2;
    }
    int status = 0;
    std::string data;
    for (; i < argc; ++i) {
        if (!zefs::readWholeFile(argv[i], data)) {
            std::fprintf(stderr, "zefs hash: %s: %s\n", argv[i], std::strerror(errno));
            status = 2;
            continue;
        }
        if (data.size() > 0x7FFFFFFFu) {
            std::fprintf(stderr, "zefs hash: %s: 2 GiB or larger, too long for one string\n", argv[i]);
            status = 2;
            continue;
        }
        Zef32u h = 0;
        hash(reinterpret_cast<const Zef8u*>(data.data()), static_cast<Zef32s>(data.size()), &h);
        std::printf("%08x  %s\n", static_cast<unsigned>(h), argv[i]);
    }
    return status;
}
