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
    // The options whose value may be the next argument (which is then no
    // option itself, even when it reads "--help"): short letters, long names.
    const char* valueLetters;
    const char* const* valueNames;
};

// grep's, as its option table has them (cmd_grep.cpp).
const char* const kGrepValueNames[] = {"regexp",  "file", "max-count",   "after-context", "before-context",
                                       "context", "jobs", "match-limit", nullptr};
const char* const kSplitValueNames[] = {nullptr};
const char* const kConvertValueNames[] = {"chunk", nullptr};
const char* const kNoValueNames[] = {nullptr};

const Command kCommands[] = {
    {"grep", cmdGrep, kGrepHelp, "lines that match a regular expression", "efmABCj", kGrepValueNames},
    {"find", cmdFind, kFindHelp, "lines that hold a substring", "", kNoValueNames},
    {"replace", cmdReplace, kReplaceHelp, "replace matches by a template", "", kNoValueNames},
    {"split", cmdSplit, kSplitHelp, "the pieces of each line, cut at a separator", "d", kSplitValueNames},
    {"convert", cmdConvert, kConvertHelp, "UTF-8 to UTF-16 and back", "", kConvertValueNames},
    {"case", cmdCase, kCaseHelp, "upper or lower case of a UTF-8 file", "", kNoValueNames},
    {"hash", cmdHash, kHashHelp, "each file's hash", "", kNoValueNames},
    {"version", cmdVersion, kVersionHelp, "the library's version and this machine's kernels", "", kNoValueNames},
};

int usage(std::FILE* out) {
    std::fprintf(out, "usage: zefs COMMAND [ARGS...]   (zefs COMMAND --help for one command)\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    return out == stdout ? 0 : 2;
}

// Whether option argument `a` leaves its value to the next argument.
bool takesNext(const Command& c, const char* a) {
    if (a[0] != '-' || a[1] == 0) return false;
    if (a[1] == '-') {
        if (std::strchr(a, '=')) return false;
        for (const char* const* n = c.valueNames; *n; ++n)
            if (!std::strcmp(a + 2, *n)) return true;
        return false;
    }
    // A cluster of short options: the first that takes a value takes the rest.
    for (const char* l = a + 1; *l; ++l)
        if (std::strchr(c.valueLetters, *l)) return l[1] == 0;
    return false;
}

// "--help" as an option (before a "--", and not the value of another
// option) asks for the command's help.
bool wantsHelp(const Command& c, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) return false;
        if (!std::strcmp(argv[i], "--help")) return true;
        if (takesNext(c, argv[i])) ++i;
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
        if (wantsHelp(c, argc - 2, argv + 2)) {
            std::fputs(c.help, stdout);
            return 0;
        }
        return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "zefs: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
