// cli/files.cpp: the file loop of files.h.
#include "files.h"

#include <cerrno>

#include "report.h"

namespace zefs {

std::FILE* openInput(const std::string& name) {
    if (name == "-") return stdin;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) fileErrno(name, errno);
    return f;
}

void closeInput(std::FILE* f) {
    // fclose on null is undefined, hence the test. Standard input stays open because "-" may be
    // named more than once.
    if (f && f != stdin) std::fclose(f);
}

}  // namespace zefs

int searchFiles(const char*, std::vector<std::string> files,
                const std::function<int(std::FILE* f, const std::string& name, bool withName)>& search) {
    if (files.empty()) files.push_back("-");
    // Counts the names given, including those that later fail to open, so one readable file out of
    // two still gets its name shown.
    const bool withName = files.size() > 1;
    // Kept apart from the error flag so that a later match cannot hide a failure: results 2, 0, 1
    // return 2, while 1, 0, 1 return 0.
    int status = 1;
    bool error = false;
    for (const std::string& name : files) {
        std::FILE* f = zefs::openInput(name);
        if (!f) {
            error = true;
            continue;
        }
        const int r = search(f, name == "-" ? "(standard input)" : name, withName);
        zefs::closeInput(f);
        if (r == 0) status = 0;
        if (r == 2) error = true;
    }
    std::fflush(stdout);
    return error ? 2 : status;
}
