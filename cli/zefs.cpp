// cli/zefs.cpp: the zefs command-line tool, a thin user of the public API.
// Usage: zefs COMMAND [ARGS...]; "zefs help" lists the commands.
// Tested by the scripts in tests/cli/.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command kCommands[] = {
    {"find", cmdFind, "find [-c] [-n] [-o] NEEDLE [FILE...]\n"
                      "                               print the lines of FILEs (or stdin) that hold NEEDLE"},
    {"convert", cmdConvert, "convert --to-utf16[le|be] | --to-utf8 [--from-utf16be] [--chunk N] FILE\n"
                            "                               convert a file between UTF-8 and UTF-16 (stdout)"},
    {"grep", cmdGrep, "grep [-i] [-o] [-c] [-n] [--byte] [--match-limit N] PATTERN [FILE...]\n"
                      "  zefs grep [options] -e PATTERN [-e PATTERN...] [FILE...]\n"
                      "                               print the lines of FILEs (or stdin) that match PATTERN"},
    {"split", cmdSplit, "split -d SEP [FILE...]       print the pieces of each line, cut at SEP"},
    {"case", cmdCase, "case --upper|--lower [--latin] FILE\n"
                      "                               convert a UTF-8 file's case to standard output"},
    {"hash", cmdHash, "hash [--sj2|--mscs] FILE...  print each file's hash (the whole file as one string)"},
    {"replace", cmdReplace, "replace [-g] [-i] PATTERN TEMPLATE FILE...\n"
                            "                               replace the first (-g every) match on each line"},
    {"version", cmdVersion, "version                      print the library's version record"},
};

int usage(std::FILE* out) {
    std::fprintf(out, "usage: zefs COMMAND [ARGS...]\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  zefs %s\n", c.usage);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(stderr);
    if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) return usage(stdout);
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "zefs: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
