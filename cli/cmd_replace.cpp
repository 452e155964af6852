// cli/cmd_replace.cpp: zefs replace [-g] [-i] PATTERN TEMPLATE FILE...
//
// Writes each file to standard output with the first match on every line (every
// match with -g; -i ignores case) replaced by the expansion of TEMPLATE ("$&"
// the match, "$1".. its groups, a backslash escapes the next byte). Works line
// by line, so files of any size pass through a fixed amount of memory: each
// line goes through zefsRegExpReplace_8u, and whenever the destination fills
// up it is written out and the replacement goes on where *pSrcLen says.
// Exit status 0, or 2 for a bad pattern, template, file or option.
// Tested by tests/cli/replace.sh.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "zefch.h"

namespace {


// A line longer than this is replaced in pieces of this size.
constexpr size_t kMaxPiece = 1u << 26;
// A pattern has at most 1000 capture records per match.
constexpr size_t kRecords = 4000;

struct Replacer {
    ZefRegExpState* pattern;
    ZefRegExpReplaceState* tmpl;
    bool global;
    std::vector<Zef8u> dst = std::vector<Zef8u>(1u << 16);
    std::vector<ZefRegExpMatch> records = std::vector<ZefRegExpMatch>(kRecords);

    // Replaces in one line (with its line feed). Returns false on a search error.
    bool line(const Zef8u* p, size_t len) {
        bool replaced = false;  // without -g: the line's one replacement is done
        while (len > 0) {
            if (replaced) {
                std::fwrite(p, 1, len, stdout);
                return true;
            }
            const Zef32s given = static_cast<Zef32s>(len < kMaxPiece ? len : kMaxPiece);
            Zef32s srcLen = given;
            Zef32s dstLen = static_cast<Zef32s>(dst.size());
            Zef32s count = static_cast<Zef32s>(records.size());
            const ZefStatus st =
                zefsRegExpReplace_8u(p, &srcLen, dst.data(), &dstLen, records.data(), &count, pattern, tmpl);
            if (st < 0) {
                std::fprintf(stderr, "zefs replace: search failed (status %d)\n", st);
                return false;
            }
            std::fwrite(dst.data(), 1, static_cast<size_t>(dstLen), stdout);
            if (srcLen == 0) {
                // Not even the first piece fitted: a larger destination.
                if (dst.size() > (1u << 30)) return false;
                dst.resize(dst.size() * 2);
                continue;
            }
            if (!global && count > 0) {
                // The match counts as replaced once the output goes past its start
                // (its expansion was written) or the whole piece is done.
                const Zef32s at = static_cast<Zef32s>(records[0].start - p);
                replaced = srcLen == given || srcLen > at || dstLen > at;
            }
            p += srcLen;
            len -= static_cast<size_t>(srcLen);
        }
        return true;
    }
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
            if (*o != 'g' && *o != 'i') {
                std::fprintf(stderr, "zefs replace: unknown option -%c\n", *o);
                return 2;
            }
            options += *o;
        }
    }
    if (argc - i < 3) {
        std::fprintf(stderr, "usage: zefs replace [-g] [-i] PATTERN TEMPLATE FILE...\n");
        return 2;
    }
    const char* re = argv[i];
    const char* tmpl = argv[i + 1];

    Zef32s size = 0, offset = 0;
    zefsRegExpGetSize(re, &size);
    std::vector<unsigned char> object(static_cast<size_t>(size));
    auto* pattern = reinterpret_cast<ZefRegExpState*>(object.data());
    ZefStatus st = zefsRegExpInit(re, options.c_str(), pattern, &offset);
    if (st != zefStatusOk) {
        std::fprintf(stderr, "zefs replace: bad pattern (status %d at offset %d)\n", st, offset);
        return 2;
    }
    zefsRegExpReplaceGetSize(tmpl, &size);
    std::vector<unsigned char> tmem(static_cast<size_t>(size));
    auto* state = reinterpret_cast<ZefRegExpReplaceState*>(tmem.data());
    if (zefsRegExpReplaceInit(tmpl, state) != zefStatusOk) {
        std::fprintf(stderr, "zefs replace: bad template (a '$' needs '&' or a group number from 1)\n");
        return 2;
    }

    Replacer r{pattern, state, options.find('g') != std::string::npos};
    int status = 0;
    char* line = nullptr;
    size_t cap = 0;
    for (int f = i + 2; f < argc; ++f) {
        std::FILE* in = !std::strcmp(argv[f], "-") ? stdin : std::fopen(argv[f], "rb");
        if (!in) {
            std::fprintf(stderr, "zefs replace: cannot open %s\n", argv[f]);
            status = 2;
            continue;
        }
        ssize_t n;
        while ((n = getline(&line, &cap, in)) > 0)
            if (!r.line(reinterpret_cast<const Zef8u*>(line), static_cast<size_t>(n))) status = 2;
        if (in != stdin) std::fclose(in);
    }
    std::free(line);
    return status;
}
