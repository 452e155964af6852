// cli/cmd_version.cpp: zefs version, the library's version record.
#include <cstdio>

#include "commands.h"
#include "zefch.h"

const char kVersionHelp[] =
    "usage: zefs version\n"
    "Prints the library's version record: its name, version, build date and\n"
    "target.\n";

int cmdVersion(int, char**) {
    const ZefLibraryVersion* v = zefchGetLibVersion();
    std::printf("%s %s, built %s (target %s)\n", v->name, v->versionText, v->buildDate, v->cpuTarget);
    return 0;
}
