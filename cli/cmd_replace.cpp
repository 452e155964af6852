// cli/cmd_replace.cpp: zefs replace, template replacement line by line.
//
// Writes each file to standard output with the first match on every line
// (every match with -g; -i ignores case) replaced by the expansion of
// TEMPLATE ("$&" the match, "$1".. its groups, a backslash takes the next
// byte literally).
//
// Each line, with its line feed, is one subject of zefsRegExpReplace_8u, and
// one call replaces the whole line. Continuing a call where *pSrcLen says
// would start the next subject in the middle of the line, where `^`, `\b`
// and look-behind would see a line start that is not there; so when the
// destination or the record array turns out too small, the call is made
// again with both sized from how far the first one got. A line costs one
// search (two or three when it is long and full of matches), so the time
// stays linear in the line's length, and memory within a few times the
// longest line. A line that does not match passes through without a copy.
// Only a line whose subject or output would not fit a call (2 GiB), or
// whose matches would need records of more than 256 MB and four times its
// size, is replaced in pieces; a pattern that may look back before a match
// (an anchor, a word boundary, a look-behind) then gets a warning, since a
// piece's start looks like a line start to it.
// Exit status 0, or 2 for a bad pattern, template, file or option.
// Tested by tests/cli/replace.sh.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"
#include "line_reader.h"
#include "report.h"
#include "zefch.h"

const char kReplaceHelp[] =
    "usage: zefs replace [-g] [-i] [-s] PATTERN TEMPLATE FILE...\n"
    "Writes each FILE (\"-\": standard input) with the first match of PATTERN on\n"
    "every line replaced by TEMPLATE.\n"
    "  -g  replace every match of a line\n"
    "  -i  ignore case\n"
    "  -s  say nothing about files that cannot be read\n"
    "  --  the next argument is the PATTERN, even when it begins with '-'\n"
    "TEMPLATE: \"$&\" the whole match, \"$1\" to \"$999\" a group (one that took no\n"
    "part gives nothing), a backslash takes the next byte as it is (\"\\$\").\n"
    "Each line is one subject with its line feed, so '$' matches before it.\n";

namespace {

constexpr const char* kUsage = "[-g] [-i] [-s] PATTERN TEMPLATE FILE...";
constexpr std::size_t kMostPerCall = 0x7FFFFFFF;
// A line too long for one call is replaced in pieces of this size.
constexpr std::size_t kPiece = 1u << 30;
// The records of the first match: a pattern has at most 1000 groups.
constexpr std::size_t kFirstRecords = 4096;

// The offset of the first fault in a template that zefsRegExpReplaceInit
// refused: a '$' followed by neither '&' nor digits, or a group number 0.
Zef32s templateFault(const char* t) {
    for (const char* p = t; *p; ++p) {
        if (*p == '\\') {
            if (!*++p) break;
        } else if (*p == '$') {
            const char* q = p + 1;
            if (*q == '&') {
                p = q;
                continue;
            }
            bool nonZero = false;
            for (; *q >= '0' && *q <= '9'; ++q) nonZero |= *q != '0';
            if (!nonZero) return static_cast<Zef32s>(p - t);
            p = q - 1;
        }
    }
    return static_cast<Zef32s>(std::strlen(t));
}

// Whether a match of the pattern may depend on text before its start: an
// anchor (any '^', even one that negates a class), a word boundary, \A or
// \G, or a look-behind (any "(?<"). Only such a pattern gives other matches
// in a subject that starts in the middle of a line; the test errs on the
// side of yes.
bool mayLookBack(const char* re) {
    for (const char* p = re; *p; ++p) {
        if (*p == '^') return true;
        if (p[0] == '(' && p[1] == '?' && p[2] == '<') return true;
        if (*p == '\\' && p[1]) {
            ++p;
            if (*p == 'b' || *p == 'B' || *p == 'A' || *p == 'G') return true;
        }
    }
    return false;
}

// A byte buffer whose growth does not touch memory it never uses. A size
// the machine cannot give leaves the buffer as it was and says so.
struct Buffer {
    std::unique_ptr<Zef8u[]> data;
    std::size_t size = 0;
    bool reserve(std::size_t n) {
        if (n <= size) return true;
        Zef8u* more = new (std::nothrow) Zef8u[n];
        if (!more) return false;
        data.reset(more);
        size = n;
        return true;
    }
};

// Resizes a record array; false when the machine cannot give the memory.
bool resizeRecords(std::vector<ZefRegExpMatch>& records, std::size_t n) {
    try {
        records.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

class Replacer {
public:
    Replacer(ZefRegExpState* pattern, ZefRegExpReplaceState* tmpl, bool global, bool looksBack)
        : pattern_(pattern), tmpl_(tmpl), global_(global), looksBack_(looksBack) {
        dst_.reserve(1 << 16);
        records_.resize(kFirstRecords);
    }

    // Replaces in one subject (a line with its line feed). False on a
    // search error, which has been reported.
    bool line(const Zef8u* p, std::size_t n) {
        if (n > kMostPerCall) return inPieces(p, n);
        for (;;) {
            const Zef32s given = static_cast<Zef32s>(n);
            Zef32s srcLen, dstLen, count;
            if (!replace(p, given, &srcLen, &dstLen, &count)) return false;
            if (count == 0) {
                // Nothing matched anywhere in the line.
                std::fwrite(p, 1, n, stdout);
                return true;
            }
            if (srcLen == given) {
                std::fwrite(dst_.data.get(), 1, static_cast<std::size_t>(dstLen), stdout);
                return true;
            }
            // The call stopped early: the record array filled up (global) or
            // the destination did. Size them for the whole line and call again.
            const double part = srcLen > 0 ? static_cast<double>(n) / srcLen : 0;
            const bool recordsFull = global_ && static_cast<std::size_t>(count) == records_.size();
            if (recordsFull) {
                const double want = part > 0 ? count * part * 1.25 : 0;
                std::size_t next = records_.size() * 2;
                if (want > next) next = static_cast<std::size_t>(want);
                if (next > mostRecords(n) || !resizeRecords(records_, next)) return inPieces(p, n);
            }
            if (!recordsFull || 2 * static_cast<std::size_t>(dstLen) >= dst_.size) {
                const double want = part > 0 ? dstLen * part * 1.25 + 4096 : static_cast<double>(n) + 4096;
                std::size_t next = dst_.size * 2;
                if (want > next) next = want < 2.0 * kMostPerCall ? static_cast<std::size_t>(want) : 2 * kMostPerCall;
                if (dst_.size >= kMostPerCall || !dst_.reserve(next)) return inPieces(p, n);
            }
        }
    }

private:
    // The record array may take 256 MB, or four times a longer line; a long
    // line whose matches are denser than that (every empty match of `x*`,
    // a match every other byte) is replaced in pieces rather than with a
    // record array many times its size.
    static std::size_t mostRecords(std::size_t n) {
        constexpr std::size_t kAnyLine = (std::size_t{1} << 28) / sizeof(ZefRegExpMatch);
        std::size_t most = 4 * (n / sizeof(ZefRegExpMatch));
        if (most < kAnyLine) most = kAnyLine;
        return most < kMostPerCall / 2 ? most : kMostPerCall / 2;
    }

    // The way for a line too long for one call: pieces of the line, each
    // continued where the library stopped. A continued subject begins in the
    // middle of the line, which anchors and look-behind then take for a
    // line start; for a pattern that may look back, the warning says so.
    bool inPieces(const Zef8u* p, std::size_t len) {
        if (!warned_ && looksBack_) {
            zefs::warn("a line is replaced in pieces (it, its replacement or the records of its matches "
                       "would not fit one call): '^', '\\b' and look-behind take each piece's start for a "
                       "line start");
            warned_ = true;
        }
        bool replaced = false;  // without -g: the line's one replacement is done
        dst_.reserve(1 << 26);  // more room saves calls; without it the room there is serves
        while (len > 0) {
            if (replaced) {
                std::fwrite(p, 1, len, stdout);
                return true;
            }
            const Zef32s given = static_cast<Zef32s>(len < kPiece ? len : kPiece);
            Zef32s srcLen, dstLen, count;
            if (!replace(p, given, &srcLen, &dstLen, &count)) return false;
            if (count == 0) {
                // Nothing matches in the rest of the piece.
                std::fwrite(p, 1, static_cast<std::size_t>(given), stdout);
                p += given;
                len -= static_cast<std::size_t>(given);
                continue;
            }
            std::fwrite(dst_.data.get(), 1, static_cast<std::size_t>(dstLen), stdout);
            if (srcLen == 0) {
                // Not even the first piece of output fitted.
                const std::size_t more = dst_.size * 2 < kMostPerCall ? dst_.size * 2 : kMostPerCall;
                if (dst_.size >= kMostPerCall || !dst_.reserve(more)) {
                    zefs::fail("out of memory for the replacement of a line");
                    return false;
                }
                continue;
            }
            if (!global_ && count > 0) {
                // The match counts as replaced once the output goes past its start
                // (its expansion was written) or the whole piece is done.
                const Zef32s at = static_cast<Zef32s>(records_[0].start - p);
                replaced = srcLen == given || srcLen > at || dstLen > at;
            }
            p += srcLen;
            len -= static_cast<std::size_t>(srcLen);
        }
        return true;
    }

    // One call on the subject [p, p + given) with the whole destination and
    // record array; the library's counts come back through the pointers.
    bool replace(const Zef8u* p, Zef32s given, Zef32s* srcLen, Zef32s* dstLen, Zef32s* count) {
        *srcLen = given;
        *dstLen = static_cast<Zef32s>(dst_.size < kMostPerCall ? dst_.size : kMostPerCall);
        *count = static_cast<Zef32s>(records_.size());
        const ZefStatus st =
            zefsRegExpReplace_8u(p, srcLen, dst_.data.get(), dstLen, records_.data(), count, pattern_, tmpl_);
        return st >= 0 || searchFailed(st);
    }

    static bool searchFailed(ZefStatus st) {
        zefs::fail(std::string("the search failed: ") + zefs::statusText(st));
        return false;
    }

    ZefRegExpState* pattern_;
    ZefRegExpReplaceState* tmpl_;
    bool global_;
    bool looksBack_;
    bool warned_ = false;
    Buffer dst_;
    std::vector<ZefRegExpMatch> records_;
};

}  // namespace

int cmdReplace(int argc, char** argv) {
    std::string options;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
        if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        }
        for (const char* o = argv[i] + 1; *o; ++o) {
            if (*o == 's') zefs::silenceFileErrors(true);
            else if (*o == 'g' || *o == 'i') options += *o;
            else return zefs::usageError(std::string("unknown option -") + *o, kUsage);
        }
    }
    if (argc - i < 3) return zefs::usageError("", kUsage);
    const char* re = argv[i];
    const char* tmpl = argv[i + 1];

    ZefRegExpState* pattern = nullptr;
    Zef32s offset = 0;
    ZefStatus st = zefsRegExpInitAlloc(re, options.c_str(), &pattern, &offset);
    if (st != zefStatusOk) {
        zefs::patternError("pattern", re, st, offset);
        return 2;
    }
    Zef32s size = 0;
    zefsRegExpReplaceGetSize(tmpl, &size);
    // Doubles give the state the alignment of its pointer fields.
    std::vector<double> tmem(static_cast<std::size_t>(size) / sizeof(double) + 1);
    auto* state = reinterpret_cast<ZefRegExpReplaceState*>(tmem.data());
    st = zefsRegExpReplaceInit(tmpl, state);
    if (st != zefStatusOk) {
        zefs::patternError("template", tmpl, st, templateFault(tmpl));
        zefsRegExpFree(pattern);
        return 2;
    }

    Replacer r(pattern, state, options.find('g') != std::string::npos, mayLookBack(re));
    int status = 0;
    for (int f = i + 2; f < argc; ++f) {
        std::FILE* in = zefs::openInput(argv[f]);
        if (!in) {
            status = 2;
            continue;
        }
        zefs::LineReader reader(in);
        const Zef8u* line;
        std::size_t len;
        bool ok = true;
        while (ok && reader.next(&line, &len)) ok = r.line(line, len + (reader.newline() ? 1 : 0));
        if (!ok) status = 2;
        if (reader.error()) {
            zefs::fileErrno(argv[f], reader.errorNumber());
            status = 2;
        }
        zefs::closeInput(in);
    }
    zefsRegExpFree(pattern);
    if (std::fflush(stdout) != 0) return zefs::fail("cannot write the output");
    return status;
}
