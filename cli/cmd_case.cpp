// cli/cmd_case.cpp: zefs case, case conversion of a UTF-8 file.
//
//   zefs case --upper|--lower [--latin] FILE
//
// Writes FILE converted to standard output ("-" reads standard input). With
// --latin only the 26 basic Latin letters change, byte for byte, which leaves
// every other UTF-8 sequence intact. Exit status 0, or 2 for bad arguments or
// an unreadable file. Tested by tests/cli/case.sh.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "whole_file.h"
#include "zefch.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: zefs case --upper|--lower [--latin] FILE\n");
    return 2;
}

}  // namespace

int cmdCase(int argc, char** argv) {
    int direction = 0;  // +1 upper, -1 lower
    bool latin = false;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--upper") || !std::strcmp(argv[i], "--lower")) {
            const int d = argv[i][2] == 'u' ? 1 : -1;
            if (direction && direction != d) return usage();
            direction = d;
        } else if (!std::strcmp(argv[i], "--latin")) {
            latin = true;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "zefs case: unknown option '%s'\n", argv[i]);
            return usage();
        } else if (file) {
            return usage();
        } else {
            file = argv[i];
        }
    }
    if (!direction || !file) return usage();
    if (!latin) {
        std::fprintf(stderr, "zefs case: full conversion needs UTF-8 decoding, which this build lacks; use --latin\n");
        return 2;
    }
    std::string text;
    if (!zefs::readWholeFile(file, text)) {
        std::fprintf(stderr, "zefs case: %s: %s\n", file, std::strerror(errno));
        return 2;
    }
    if (text.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "zefs case: %s: 2 GiB or larger, too long for one string\n", file);
        return 2;
    }
    Zef8u* p = reinterpret_cast<Zef8u*>(&text[0]);
    const Zef32s n = static_cast<Zef32s>(text.size());
    if (direction > 0) zefsUppercaseLatin_8u_I(p, n);
    else zefsLowercaseLatin_8u_I(p, n);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
