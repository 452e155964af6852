// cli/commands.h: the subcommands of the zefs tool, one source each (cmd_*.cpp).
// Each takes the arguments after its name and returns the process exit status;
// each has a help text, which "zefs CMD --help" prints (main does that before
// the command runs, so no command parses --help itself).
#pragma once

int cmdVersion(int argc, char** argv);
int cmdReplace(int argc, char** argv);
int cmdGrep(int argc, char** argv);
int cmdFind(int argc, char** argv);
int cmdHash(int argc, char** argv);
int cmdCase(int argc, char** argv);
int cmdConvert(int argc, char** argv);
int cmdSplit(int argc, char** argv);

extern const char kVersionHelp[];
extern const char kReplaceHelp[];
extern const char kGrepHelp[];
extern const char kFindHelp[];
extern const char kHashHelp[];
extern const char kCaseHelp[];
extern const char kConvertHelp[];
extern const char kSplitHelp[];
