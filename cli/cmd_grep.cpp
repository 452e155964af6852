// cli/cmd_grep.cpp: zefs grep, line-oriented regular-expression search.
//
//   zefs grep [-i] [-o] [-c] [-n] [--byte] [--match-limit N] PATTERN [FILE...]
//   zefs grep [options] -e PATTERN [-e PATTERN...] [FILE...]
//
// With -e, a line matches when any of the patterns matches it; the patterns
// are searched together as one multi-pattern set, and -o prints the matches
// of all of them in the order they occur (where two overlap, the earlier one,
// or at one place the longer one).
// Prints the lines that match (or, with -o, every match on its own line; with
// -c, the number of matching lines per file), prefixed with the file name when
// more than one file is searched and with the line number under -n. Without a
// FILE, or for "-", it reads standard input. Exit status as grep's: 0 when a
// line matched, 1 when none did, 2 on an error (a bad pattern, reported with
// its offset and a caret under the pattern; an unreadable file; bad options).
// Files are read in blocks, so their size does not matter; one line must fit
// in a search call (below 2 GiB).
//
// The search itself is one Searcher per pattern (compile, then test a line or
// list its matches), so more patterns can be combined without touching the
// file loop. Tested by tests/cli/grep.sh.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"
#include "line_reader.h"
#include "report.h"
#include "zefch.h"

const char kGrepHelp[] =
    "usage: zefs grep [-i] [-o] [-c] [-n] [--byte] [--match-limit N] PATTERN [FILE...]\n"
    "       zefs grep [options] -e PATTERN [-e PATTERN...] [FILE...]\n"
    "Prints the lines of the FILEs (or standard input) that match PATTERN.\n";

namespace {

struct GrepOptions {
    bool ignoreCase = false;
    bool onlyMatching = false;
    bool countOnly = false;
    bool lineNumbers = false;
    bool byteFormat = false;
    long long matchLimit = -1;  // -1: the library's default
    std::vector<std::string> patterns;
    bool explicitPatterns = false;  // given with -e: every operand is a file
    std::vector<std::string> files;
};

// One compiled pattern and the work arrays its searches use.
class Searcher {
public:
    Searcher() = default;
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;
    ~Searcher() {
        if (pattern_) zefsRegExpFree(pattern_);
        if (global_) zefsRegExpFree(global_);
    }

    // Compiles `text`; on failure prints the error with a caret and returns false.
    bool compile(const std::string& text, const GrepOptions& o) {
        const std::string opts = o.ignoreCase ? "i" : "";
        if (!compileOne(text, opts, &pattern_, o)) return false;
        return !o.onlyMatching || compileOne(text, opts + "g", &global_, o);
    }

    // Whether the line matches anywhere; -1 when the search failed.
    int matches(const Zef8u* line, Zef32s len) {
        // With room for every record, a match reports how many the pattern has.
        Zef32s count = static_cast<Zef32s>(first_.size());
        const ZefStatus s = zefsRegExpFind_8u(line, len, pattern_, first_.data(), &count);
        if (s < 0) return searchFailed(s);
        if (count > 0) captureCount_ = count;
        return count > 0;
    }

    // After matches() returned 1 for the line: the whole-match records of
    // every match in it, in order. False when a search failed.
    bool listMatches(const Zef8u* line, Zef32s len, std::vector<ZefRegExpMatch>* out) {
        out->clear();
        // At most two matches per byte and one more: an empty match and the
        // one-byte retry at each position, and an empty match at the end.
        const size_t most = 2 * static_cast<size_t>(len) + 2;
        if (captureCount_ == 1 || len == 0) {
            // Without groups a global search reports each match's record 0; an
            // empty line holds a single empty match.
            if (len == 0) {
                out->push_back(first_[0]);
                return true;
            }
            records_.resize(most);
            Zef32s count = static_cast<Zef32s>(most);
            const ZefStatus s = zefsRegExpFind_8u(line, len, global_, records_.data(), &count);
            if (s < 0) return searchFailed(s) == 0;
            out->assign(records_.begin(), records_.begin() + count);
            return true;
        }
        // With groups a global search reports only the groups, but
        // replacement keeps every match's record 0 in its work array: replace
        // each match by nothing and read the records.
        if (!templateReady()) return false;
        records_.resize(most * static_cast<size_t>(captureCount_));
        dst_.resize(static_cast<size_t>(len) + 1);
        Zef32s srcLen = len;
        Zef32s dstLen = len + 1;
        Zef32s count = static_cast<Zef32s>(records_.size());
        const ZefStatus s = zefsRegExpReplace_8u(line, &srcLen, dst_.data(), &dstLen, records_.data(), &count,
                                                 global_, templateState());
        if (s < 0) return searchFailed(s) == 0;
        for (Zef32s k = 0; k + captureCount_ <= count; k += captureCount_)
            out->push_back(records_[static_cast<size_t>(k)]);
        return true;
    }

    // The compiled pattern (without the global option).
    ZefRegExpState* pattern() const { return pattern_; }

private:
    bool compileOne(const std::string& text, const std::string& opts, ZefRegExpState** out, const GrepOptions& o) {
        Zef32s offset = 0;
        const ZefStatus s = zefsRegExpInitAlloc(text.c_str(),
                                                opts.c_str(), out, &offset);
        if (s != zefStatusOk) {
            zefs::patternError("pattern", text, s, offset);
            return false;
        }
        if (o.byteFormat) zefsRegExpSetFormat(zefRegExpFormatByte, *out);
        if (o.matchLimit >= 0) zefsRegExpSetMatchLimit(static_cast<Zef32s>(o.matchLimit), *out);
        return true;
    }

    static int searchFailed(ZefStatus s) {
        std::fprintf(stderr, "zefs grep: search failed (status %d)\n", static_cast<int>(s));
        return -1;
    }

    bool templateReady() {
        if (!templateState_.empty()) return true;
        Zef32s size = 0;
        if (zefsRegExpReplaceGetSize(nullptr, &size) < 0) return false;
        // Doubles give the state the alignment of its pointer fields.
        templateState_.resize(static_cast<size_t>(size) / sizeof(double) + 1);
        if (zefsRegExpReplaceInit(nullptr, templateState()) < 0) {
            templateState_.clear();
            return false;
        }
        return true;
    }
    ZefRegExpReplaceState* templateState() {
        return reinterpret_cast<ZefRegExpReplaceState*>(templateState_.data());
    }

    ZefRegExpState* pattern_ = nullptr;
    ZefRegExpState* global_ = nullptr;
    Zef32s captureCount_ = 1;
    std::vector<ZefRegExpMatch> first_ = std::vector<ZefRegExpMatch>(1000);  // the most records a pattern has
    std::vector<ZefRegExpMatch> records_;
    std::vector<Zef8u> dst_;
    std::vector<double> templateState_;
};

// The patterns of one grep: a single Searcher, or several searched together
// through a multi-pattern set.
class Patterns {
public:
    Patterns() = default;
    Patterns(const Patterns&) = delete;
    Patterns& operator=(const Patterns&) = delete;
    ~Patterns() {
        if (set_) zefsRegExpMultiFree(set_);
    }

    bool compile(const GrepOptions& o) {
        for (const std::string& text : o.patterns) {
            searchers_.push_back(std::make_unique<Searcher>());
            if (!searchers_.back()->compile(text, o)) return false;
        }
        if (searchers_.size() == 1) return true;
        const Zef32u n = static_cast<Zef32u>(searchers_.size());
        if (zefsRegExpMultiInitAlloc(&set_, n) != zefStatusOk) {
            std::fprintf(stderr, "zefs grep: out of memory\n");
            return false;
        }
        for (Zef32u i = 0; i < n; ++i)
            if (zefsRegExpMultiAdd(searchers_[i]->pattern(), static_cast<Zef32s>(i + 1), set_) != zefStatusOk)
                return false;
        results_.resize(n);
        records_.resize(static_cast<size_t>(n) * kRecordsPerPattern);
        return true;
    }

    // Whether any pattern matches the line; -1 when a search failed.
    int matches(const Zef8u* line, Zef32s len) {
        if (!set_ || len == 0) {
            // A set cannot search an empty line: ask each pattern.
            for (const auto& s : searchers_) {
                const int m = s->matches(line, len);
                if (m != 0) return m;
            }
            return 0;
        }
        for (size_t i = 0; i < results_.size(); ++i)
            results_[i] = {0, 0, kRecordsPerPattern, 0, records_.data() + i * kRecordsPerPattern};
        zefsRegExpMultiFind_8u(line, len, results_.data(), set_);
        int any = 0;
        for (const ZefRegExpMultiResult& r : results_) {
            if (r.status < 0) {
                std::fprintf(stderr, "zefs grep: search failed (status %d)\n", static_cast<int>(r.status));
                return -1;
            }
            if (r.numFind > 0) any = 1;
        }
        return any;
    }

    // After matches() returned 1: every pattern's matches in the order they
    // occur, without overlaps. False when a search failed.
    bool listMatches(const Zef8u* line, Zef32s len, std::vector<ZefRegExpMatch>* out) {
        if (searchers_.size() == 1) return searchers_[0]->listMatches(line, len, out);
        std::vector<ZefRegExpMatch> all, one;
        for (const auto& s : searchers_) {
            const int m = s->matches(line, len);
            if (m < 0) return false;
            if (m == 0) continue;
            if (!s->listMatches(line, len, &one)) return false;
            all.insert(all.end(), one.begin(), one.end());
        }
        std::sort(all.begin(), all.end(), [](const ZefRegExpMatch& a, const ZefRegExpMatch& b) {
            return a.start != b.start ? a.start < b.start : a.length > b.length;
        });
        out->clear();
        const Zef8u* free = line;  // the first byte no printed match covers
        for (const ZefRegExpMatch& r : all) {
            if (r.length <= 0 || r.start < free) continue;
            out->push_back(r);
            free = r.start + r.length;
        }
        return true;
    }

private:
    // A pattern has at most 1000 capture records per match.
    static constexpr Zef32s kRecordsPerPattern = 1000;

    std::vector<std::unique_ptr<Searcher>> searchers_;
    ZefRegExpMultiState* set_ = nullptr;
    std::vector<ZefRegExpMultiResult> results_;
    std::vector<ZefRegExpMatch> records_;
};

void printPrefix(const GrepOptions& o, const std::string& name, bool withName, unsigned long long lineNo) {
    if (withName) std::printf("%s:", name.c_str());
    if (o.lineNumbers) std::printf("%llu:", lineNo);
}

// Searches one stream; returns 0 a line matched, 1 none, 2 an error.
int grepStream(std::FILE* f, const std::string& name, bool withName, const GrepOptions& o, Patterns& searcher) {
    zefs::LineReader reader(f);
    const Zef8u* line;
    size_t len;
    unsigned long long lineNo = 0, hits = 0;
    std::vector<ZefRegExpMatch> found;
    while (reader.next(&line, &len)) {
        ++lineNo;
        if (len > 0x7FFFFFFE) {
            std::fprintf(stderr, "zefs grep: %s:%llu: line too long\n", name.c_str(), lineNo);
            return 2;
        }
        const Zef32s n = static_cast<Zef32s>(len);
        const int m = searcher.matches(line, n);
        if (m < 0) return 2;
        if (m == 0) continue;
        ++hits;
        if (o.countOnly) continue;
        if (!o.onlyMatching) {
            printPrefix(o, name, withName, lineNo);
            std::fwrite(line, 1, len, stdout);
            std::fputc('\n', stdout);
            continue;
        }
        if (!searcher.listMatches(line, n, &found)) return 2;
        for (const ZefRegExpMatch& r : found) {
            if (r.length <= 0) continue;  // grep -o prints no empty matches
            printPrefix(o, name, withName, lineNo);
            std::fwrite(r.start, 1, static_cast<size_t>(r.length), stdout);
            std::fputc('\n', stdout);
        }
    }
    if (reader.error()) {
        zefs::fileErrno(name, reader.errorNumber());
        return 2;
    }
    if (o.countOnly) {
        if (withName) std::printf("%s:", name.c_str());
        std::printf("%llu\n", hits);
    }
    return hits > 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: zefs grep [-i] [-o] [-c] [-n] [--byte] [--match-limit N] PATTERN [FILE...]\n"
                 "       zefs grep [options] -e PATTERN [-e PATTERN...] [FILE...]\n");
    return 2;
}

// Parses the arguments; returns -1 to go on, else the exit status.
int parseArguments(int argc, char** argv, GrepOptions* o) {
    bool optionsDone = false;
    for (int k = 0; k < argc; ++k) {
        const char* a = argv[k];
        if (!optionsDone && a[0] == '-' && a[1] != 0) {
            if (!std::strcmp(a, "--")) {
                optionsDone = true;
            } else if (!std::strcmp(a, "--byte")) {
                o->byteFormat = true;
            } else if (!std::strcmp(a, "--match-limit")) {
                if (++k == argc) return usage();
                char* endp = nullptr;
                errno = 0;
                const long long v = std::strtoll(argv[k], &endp, 10);
                if (errno || *argv[k] == 0 || *endp != 0 || v < 0 || v > 2147483647LL) {
                    std::fprintf(stderr, "zefs grep: bad match limit '%s' (0 to 2147483647)\n", argv[k]);
                    return 2;
                }
                o->matchLimit = v;
            } else if (!std::strcmp(a, "-e")) {
                if (++k == argc) return usage();
                o->patterns.push_back(argv[k]);
                o->explicitPatterns = true;
            } else if (a[1] != '-') {
                for (const char* c = a + 1; *c; ++c) {
                    switch (*c) {
                        case 'i': o->ignoreCase = true; break;
                        case 'o': o->onlyMatching = true; break;
                        case 'c': o->countOnly = true; break;
                        case 'n': o->lineNumbers = true; break;
                        default:
                            std::fprintf(stderr, "zefs grep: unknown option '-%c'\n", *c);
                            return usage();
                    }
                }
            } else {
                std::fprintf(stderr, "zefs grep: unknown option '%s'\n", a);
                return usage();
            }
            continue;
        }
        o->files.push_back(a);
    }
    // Without -e the first operand is the pattern, wherever the options stand.
    if (!o->explicitPatterns && !o->files.empty()) {
        o->patterns.push_back(o->files.front());
        o->files.erase(o->files.begin());
    }
    if (o->patterns.empty()) return usage();
    return -1;
}

}  // namespace

int cmdGrep(int argc, char** argv) {
    GrepOptions o;
    const int parsed = parseArguments(argc, argv, &o);
    if (parsed >= 0) return parsed;
    Patterns searcher;
    if (!searcher.compile(o)) return 2;
    return searchFiles("grep", o.files, [&](std::FILE* f, const std::string& name, bool withName) {
        return grepStream(f, name, withName, o, searcher);
    });
}
