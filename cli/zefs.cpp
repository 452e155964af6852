// cli/zefs.cpp: the zefs command-line tool, a thin user of the public API.
// Usage: zefs COMMAND [ARGS...]; "zefs help" lists the commands, "zefs COMMAND
// --help" explains one. Tested by the scripts in tests/cli/.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "report.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* help;  // its first line is the usage
    const char* summary;
};

const Command kCommands[] = {
    {"grep", cmdGrep, kGrepHelp, "lines that match a regular expression"},
    {"find", cmdFind, kFindHelp, "lines that hold a substring"},
    {"replace", cmdReplace, kReplaceHelp, "replace matches by a template"},
    {"split", cmdSplit, kSplitHelp, "the pieces of each line, cut at a separator"},
    {"convert", cmdConvert, kConvertHelp, "UTF-8 to UTF-16 and back"},
    {"case", cmdCase, kCaseHelp, "upper or lower case of a UTF-8 file"},
    {"hash", cmdHash, kHashHelp, "each file's hash"},
    {"version", cmdVersion, kVersionHelp, "the library's version and this machine's kernels"},
};

int usage(std::FILE* out) {
    std::fprintf(out, "usage: zefs COMMAND [ARGS...]   (zefs COMMAND --help for one command)\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    return out == stdout ? 0 : 2;
}

// "--help" among the options (before a "--") asks for the command's help.
bool wantsHelp(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) return false;
        if (!std::strcmp(argv[i], "--help")) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(stderr);
    if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) return usage(stdout);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        zefs::setCommand(c.name);
        if (wantsHelp(argc - 2, argv + 2)) {
            std::fputs(c.help, stdout);
            return 0;
        }
        return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "zefs: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
