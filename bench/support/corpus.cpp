// bench/support/corpus.cpp: loads the benchmark corpus once per file.
#include "support/corpus.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace zef::bench {

// Reads a file on the first request for its name and caches the result, even the empty string of a
// missing file, so later calls don't retry. Map nodes stay put on insertion, so returned
// references remain valid as other files load.
const std::string& corpus(const char* fileName) {
    static std::map<std::string, std::string> cache;
    auto it = cache.find(fileName);
    if (it != cache.end()) return it->second;
    const char* dir = std::getenv("ZEF_CORPUS");
    std::string path = std::string(dir ? dir : ZEF_CORPUS_DIR) + "/" + fileName;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    else std::fprintf(stderr, "corpus file %s not found\n", path.c_str());
    return cache.emplace(fileName, s.str()).first->second;
}

std::string corpusPrefix(const char* fileName, std::size_t bytes) {
    const std::string& all = corpus(fileName);
    std::string out;
    // Appending from an empty text would never lengthen the output, so the loop below would not
    // end.
    if (all.empty()) return std::string(bytes, 'x');
    while (out.size() < bytes) out.append(all, 0, bytes - out.size());
    return out;
}

}  // namespace zef::bench
