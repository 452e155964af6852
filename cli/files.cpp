// cli/files.cpp: the file loop of files.h.
#include "files.h"

#include <cerrno>
#include <cstring>

int searchFiles(const char* command, std::vector<std::string> files,
                const std::function<int(std::FILE* f, const std::string& name, bool withName)>& search) {
    if (files.empty()) files.push_back("-");
    const bool withName = files.size() > 1;
    int status = 1;
    bool error = false;
    for (const std::string& name : files) {
        std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
        if (!f) {
            std::fprintf(stderr, "zefs %s: %s: %s\n", command, name.c_str(), std::strerror(errno));
            error = true;
            continue;
        }
        const int r = search(f, name == "-" ? "(standard input)" : name, withName);
        if (f != stdin) std::fclose(f);
        if (r == 0) status = 0;
        if (r == 2) error = true;
    }
    std::fflush(stdout);
    return error ? 2 : status;
}
