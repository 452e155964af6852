// cli/cmd_split.cpp: zefs split, the pieces of each line.
//
//   zefs split -d SEP [FILE...]
//
// Cuts every line of the FILEs (or standard input, also for "-") at the
// one-byte separator SEP ("\t" for a tab) with zefsSplitC_8u_D2L and prints
// one output line per input line: its pieces, each in brackets, separated by
// a space, so empty pieces show: "a,b,,c" gives "[a] [b] [] [c]". As the
// library does, a trailing separator gives no empty last piece and an empty
// line no pieces (an empty output line). Lines of any length: the pieces are
// taken in batches of destinations, continuing after the last piece while
// the library reports more. Tested by tests/cli/split.sh.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/types.h>

#include "commands.h"
#include "zefch.h"

namespace {

constexpr Zef32s kBatch = 16;

int fail(const char* what) {
    std::fprintf(stderr, "zefs split: %s\n", what);
    return 2;
}

// Prints the pieces of one line (without its line feed).
bool splitLine(const Zef8u* line, Zef32s len, Zef8u sep, std::vector<Zef8u>& room) {
    // Every destination can hold the whole rest of the line, so no piece is
    // ever cut and the pieces tell exactly how far the library got.
    const std::size_t cap = static_cast<std::size_t>(len > 0 ? len : 1);
    if (room.size() < cap * kBatch) room.resize(cap * kBatch);
    Zef8u* dst[kBatch];
    for (Zef32s i = 0; i < kBatch; ++i) dst[i] = room.data() + cap * static_cast<std::size_t>(i);
    Zef32s at = 0;
    bool first = true;
    for (;;) {
        Zef32s lens[kBatch], count = kBatch;
        for (Zef32s& l : lens) l = static_cast<Zef32s>(cap);
        static const Zef8u kNone = 0;
        const ZefStatus st = zefsSplitC_8u_D2L(len > at ? line + at : &kNone, len - at, sep, dst, lens, &count);
        if (st != zefStatusOk && st != zefStatusMorePieces) return false;
        for (Zef32s i = 0; i < count; ++i) {
            std::printf("%s[", first ? "" : " ");
            std::fwrite(dst[i], 1, static_cast<std::size_t>(lens[i]), stdout);
            std::fputc(']', stdout);
            first = false;
            at += lens[i] + 1;  // the piece and its separator
        }
        if (st != zefStatusMorePieces) break;
    }
    std::fputc('\n', stdout);
    return true;
}

int splitFile(std::FILE* in, Zef8u sep) {
    std::vector<Zef8u> room;
    char* buf = nullptr;
    std::size_t bufSize = 0;
    ssize_t got;
    int rc = 0;
    while ((got = getline(&buf, &bufSize, in)) >= 0) {
        std::size_t n = static_cast<std::size_t>(got);
        if (n > 0 && buf[n - 1] == '\n') --n;
        if (n > 0x7FFFFFFF) {
            rc = fail("a line longer than 2 GiB");
            break;
        }
        if (!splitLine(reinterpret_cast<const Zef8u*>(buf), static_cast<Zef32s>(n), sep, room)) {
            rc = fail("split failed");
            break;
        }
    }
    std::free(buf);
    if (!rc && std::ferror(in)) rc = fail("read error");
    return rc;
}

}  // namespace

int cmdSplit(int argc, char** argv) {
    int a = 0;
    if (argc < 2 || std::strcmp(argv[0], "-d") != 0) return fail("usage: zefs split -d SEP [FILE...]");
    const char* s = argv[1];
    Zef8u sep;
    if (!std::strcmp(s, "\\t")) sep = '\t';
    else if (std::strlen(s) == 1) sep = static_cast<Zef8u>(s[0]);
    else return fail("SEP must be one byte (or \\t)");
    a = 2;
    if (a == argc) return splitFile(stdin, sep);
    int rc = 0;
    for (; a < argc; ++a) {
        std::FILE* in = std::strcmp(argv[a], "-") ? std::fopen(argv[a], "rb") : stdin;
        if (!in) {
            std::fprintf(stderr, "zefs split: cannot open %s\n", argv[a]);
            rc = 2;
            continue;
        }
        const int r = splitFile(in, sep);
        if (r) rc = r;
        if (in != stdin) std::fclose(in);
    }
    return rc;
}
