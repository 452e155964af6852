// cli/cmd_find.cpp: zefs find, substring search through files.
//
//   zefs find [-c] [-n] [-o] NEEDLE [FILE...]
//
// Prints every line that holds NEEDLE (with -o, NEEDLE once for every
// occurrence, taken left to right without overlap; with -c, the number of
// such lines per file), prefixed with the file name when more than one file is
// searched and with the line number under -n. Without a FILE, or for "-", it
// reads standard input. Exit status as grep's: 0 when a line matched, 1 when
// none did, 2 on an error (bad options, a missing or unreadable file, a line
// longer than a search call can take, below 2 GiB).
//
// Files are read in chunks into one buffer that keeps the unfinished last line
// of the previous chunk, so an occurrence that spans two chunks is still found,
// and the size of a file does not matter; only the longest line has to fit in
// memory (the buffer grows for it). Each chunk's complete lines are searched as
// one string, not line by line: the substring search skips the lines without
// a hit at its own speed, and only the lines with a hit are cut out (the line
// feeds before and after the hit) and counted. Tested by tests/cli/find.sh.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_search.h"
#include "commands.h"
#include "files.h"
#include "report.h"
#include "zefch.h"

const char kFindHelp[] =
    "usage: zefs find [-c] [-n] [-o] [-s] NEEDLE [FILE...]\n"
    "Prints the lines of the FILEs (or standard input, also for \"-\") that hold the\n"
    "bytes NEEDLE (no pattern: every byte stands for itself).\n"
    "  -c  print only the number of such lines of each file\n"
    "  -n  put the line number before each line\n"
    "  -o  print NEEDLE once for each occurrence (left to right, not overlapping)\n"
    "  -s  say nothing about files that cannot be read\n"
    "  --  the next argument is the NEEDLE, even when it begins with '-'\n"
    "With more than one FILE each line starts with its file name. Exit status 0\n"
    "when a line was found, 1 when none was, 2 after an error.\n";

namespace {

struct FindOptions {
    bool countOnly = false;
    bool lineNumbers = false;
    bool onlyMatching = false;
    std::string needle;
    std::vector<std::string> files;
};

constexpr size_t kChunk = 1 << 16;
constexpr size_t kMaxSearch = 0x7FFFFFFF;

using zefs::countLines;
using zefs::findByte;
using zefs::findByteRev;
using zefs::findIn;

class FileSearch {
public:
    FileSearch(const FindOptions& o, const std::string& name, bool withName)
        : o_(o), name_(name), withName_(withName) {}

    // Searches the stream; 0 a line matched, 1 none, 2 an error.
    int run(std::FILE* f) {
        std::vector<Zef8u> buf(kChunk);
        size_t fill = 0;  // buf[0, fill) starts at the beginning of a line
        for (;;) {
            if (fill == buf.size()) buf.resize(buf.size() * 2);  // one line fills the buffer
            const size_t got = std::fread(buf.data() + fill, 1, buf.size() - fill, f);
            if (got == 0) {
                if (std::ferror(f)) {
                    zefs::fileErrno(name_, errno);
                    return 2;
                }
                // The last line, without a line feed.
                if (fill > 0 && !searchLines(buf.data(), fill)) return 2;
                break;
            }
            const size_t searched = fill;  // no line feed before here
            fill += got;
            const Zef32s nl = findByteRev(buf.data() + searched, got, '\n');
            if (nl < 0) {
                if (fill > kMaxSearch) return tooLong();
                continue;
            }
            const size_t complete = searched + static_cast<size_t>(nl) + 1;
            if (complete > kMaxSearch) return tooLong();
            if (!searchLines(buf.data(), complete)) return 2;
            std::memmove(buf.data(), buf.data() + complete, fill - complete);
            fill -= complete;
        }
        if (o_.countOnly) {
            if (withName_) std::printf("%s:", name_.c_str());
            std::printf("%llu\n", hits_);
        }
        return hits_ > 0 ? 0 : 1;
    }

private:
    int tooLong() {
        zefs::fileError(name_, "a line longer than " + std::to_string(kMaxSearch) + " bytes");
        return 2;
    }

    void prefix() {
        if (withName_) std::printf("%s:", name_.c_str());
        if (o_.lineNumbers) std::printf("%llu:", lineNo_);
    }

    // Whole lines [p, p + n): each ends with a line feed, but for the file's
    // last one. Reports each line that holds the needle.
    bool searchLines(const Zef8u* p, size_t n) {
        const size_t k = o_.needle.size();
        size_t pos = 0;      // the search goes on from here
        size_t counted = 0;  // line feeds before here are in lineNo_
        while (pos < n) {
            const Zef32s at = findIn(p + pos, n - pos, o_.needle);
            if (at < 0) break;
            const size_t hit = pos + static_cast<size_t>(at);
            const Zef32s before = findByteRev(p + counted, hit - counted, '\n');
            const size_t start = before < 0 ? counted : counted + static_cast<size_t>(before) + 1;
            const Zef32s after = findByte(p + hit, n - hit, '\n');
            const size_t end = after < 0 ? n : hit + static_cast<size_t>(after);  // the line feed, or n
            lineNo_ = linesBefore_ + countLines(p + counted, start - counted) + 1;
            linesBefore_ = lineNo_;  // the hit's line is done, its line feed included
            counted = end < n ? end + 1 : n;
            ++hits_;
            if (o_.onlyMatching && !o_.countOnly) {
                for (size_t h = hit; h + k <= end;) {
                    prefix();
                    std::fwrite(o_.needle.data(), 1, k, stdout);
                    std::fputc('\n', stdout);
                    const Zef32s next = findIn(p + h + k, end - h - k, o_.needle);
                    if (next < 0) break;
                    h += k + static_cast<size_t>(next);
                }
            } else if (!o_.countOnly) {
                prefix();
                std::fwrite(p + start, 1, end - start, stdout);
                std::fputc('\n', stdout);
            }
            pos = counted;
        }
        linesBefore_ += countLines(p + counted, n - counted);
        return true;
    }

    const FindOptions& o_;
    std::string name_;
    bool withName_;
    unsigned long long linesBefore_ = 0;  // complete lines before the search position
    unsigned long long lineNo_ = 0;       // the number of the line being reported
    unsigned long long hits_ = 0;
};

constexpr const char* kUsage = "[-c] [-n] [-o] [-s] NEEDLE [FILE...]";

// Returns -1 to go on, else the exit status.
int parseArguments(int argc, char** argv, FindOptions* o) {
    bool optionsDone = false, haveNeedle = false;
    for (int k = 0; k < argc; ++k) {
        const char* a = argv[k];
        if (!optionsDone && a[0] == '-' && a[1] != 0) {
            if (!std::strcmp(a, "--")) {
                optionsDone = true;
                continue;
            }
            for (const char* c = a + 1; *c; ++c) {
                switch (*c) {
                    case 'c': o->countOnly = true; break;
                    case 'n': o->lineNumbers = true; break;
                    case 'o': o->onlyMatching = true; break;
                    case 's': zefs::silenceFileErrors(true); break;
                    default: return zefs::usageError(std::string("unknown option '-") + *c + "'", kUsage);
                }
            }
            continue;
        }
        if (!haveNeedle) {
            o->needle = a;
            haveNeedle = true;
        } else {
            o->files.push_back(a);
        }
    }
    if (!haveNeedle) return zefs::usageError("no NEEDLE", kUsage);
    if (o->needle.empty()) return zefs::fail("the NEEDLE is empty");
    if (o->needle.find('\n') != std::string::npos)
        return zefs::fail("the NEEDLE holds a line feed; lines are searched one at a time");
    return -1;
}

}  // namespace

int cmdFind(int argc, char** argv) {
    FindOptions o;
    const int parsed = parseArguments(argc, argv, &o);
    if (parsed >= 0) return parsed;
    return searchFiles("find", o.files, [&](std::FILE* f, const std::string& name, bool withName) {
        return FileSearch(o, name, withName).run(f);
    });
}
