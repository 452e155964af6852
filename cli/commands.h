// cli/commands.h: the subcommands of the zefs tool, one source each (cmd_*.cpp).
// Each takes the arguments after its name and returns the process exit status.
#pragma once

int cmdVersion(int argc, char** argv);
int cmdReplace(int argc, char** argv);
int cmdGrep(int argc, char** argv);
int cmdFind(int argc, char** argv);
int cmdHash(int argc, char** argv);
int cmdCase(int argc, char** argv);
int cmdConvert(int argc, char** argv);
int cmdSplit(int argc, char** argv);
