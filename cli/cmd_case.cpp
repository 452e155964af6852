// cli/cmd_case.cpp: zefs case, case conversion of a UTF-8 file.
//
//   zefs case --upper|--lower [--latin] FILE
//
// Writes FILE converted to standard output ("-" reads standard input). With
// --latin only the 26 basic Latin letters change, byte for byte, which leaves
// every other UTF-8 sequence intact. Without it the text is decoded to UTF-16,
// converted through the library's full 16-bit case mapping (one unit to one
// unit, no context) and encoded again; a byte that begins no valid sequence
// decodes as the character of its value (so it comes out re-encoded), and an
// incomplete sequence at the very end is copied as it is. The file is
// converted in pieces, so its size does not matter. Exit status 0, or 2 for
// bad arguments or an unreadable file. Tested by tests/cli/case.sh.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"
#include "report.h"
#include "zefch.h"

const char kCaseHelp[] =
    "usage: zefs case --upper|--lower [--latin] [-s] FILE\n"
    "Writes the UTF-8 FILE (\"-\": standard input) in upper or lower case.\n"
    "  --upper, --lower  the direction\n"
    "  --latin           change only the 26 basic Latin letters, byte for byte\n"
    "                    (every other byte stays as it is)\n"
    "  -s                say nothing about a file that cannot be read\n"
    "Without --latin every character goes through the library's 16-bit case\n"
    "mapping, one character to one (no context: final sigma and sharp s stay).\n";

namespace {

constexpr const char* kUsage = "--upper|--lower [--latin] [-s] FILE";
int usage(const std::string& why = "") { return zefs::usageError(why, kUsage); }

// Decodes, converts and re-encodes the file piece by piece. A sequence cut by
// the end of a piece stays unconsumed and is carried into the next one, so no
// character (and no surrogate pair) is ever split.
int convertFull(const char* file, bool upper) {
    std::FILE* in = zefs::openInput(file);
    if (!in) return 2;
    constexpr std::size_t kPiece = 1 << 16;
    std::vector<Zef8u> bytes(kPiece + 4), out(3 * (kPiece + 4));
    std::vector<Zef16u> units(kPiece + 4);
    std::size_t have = 0;  // bytes in `bytes`, the carried ones first
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(bytes.data() + have, 1, kPiece, in);
        have += got;
        const bool last = got == 0;
        if (last && std::ferror(in)) {
            zefs::fileErrno(file, errno);
            ok = false;
            break;
        }
        Zef32s srcLen = static_cast<Zef32s>(have), unitLen = static_cast<Zef32s>(units.size());
        zefsConvertUTF_8u16u(bytes.data(), &srcLen, units.data(), &unitLen, 0);
        if (upper) zefsUppercase_16u_I(units.data(), unitLen);
        else zefsLowercase_16u_I(units.data(), unitLen);
        Zef32s unitsIn = unitLen, outLen = static_cast<Zef32s>(out.size());
        zefsConvertUTF_16u8u(units.data(), &unitsIn, out.data(), &outLen, 0);
        std::fwrite(out.data(), 1, static_cast<std::size_t>(outLen), stdout);
        const std::size_t rest = have - static_cast<std::size_t>(srcLen);
        if (last) {
            // The file ended inside a sequence: nothing can complete it.
            std::fwrite(bytes.data() + srcLen, 1, rest, stdout);
            break;
        }
        std::memmove(bytes.data(), bytes.data() + srcLen, rest);
        have = rest;
    }
    zefs::closeInput(in);
    if (std::fflush(stdout) != 0) ok = false;
    return ok ? 0 : 2;
}

// Byte for byte, so any chunk boundary will do.
int convertLatin(const char* file, bool upper) {
    std::FILE* in = zefs::openInput(file);
    if (!in) return 2;
    std::vector<Zef8u> buf(1 << 16);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buf.data(), 1, buf.size(), in);
        if (got == 0) {
            if (std::ferror(in)) {
                zefs::fileErrno(file, errno);
                ok = false;
            }
            break;
        }
        const Zef32s n = static_cast<Zef32s>(got);
        if (upper) zefsUppercaseLatin_8u_I(buf.data(), n);
        else zefsLowercaseLatin_8u_I(buf.data(), n);
        if (std::fwrite(buf.data(), 1, got, stdout) != got) ok = false;
    }
    zefs::closeInput(in);
    if (std::fflush(stdout) != 0) ok = false;
    return ok ? 0 : 2;
}

}  // namespace

int cmdCase(int argc, char** argv) {
    int direction = 0;  // +1 upper, -1 lower
    bool latin = false;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--upper") || !std::strcmp(argv[i], "--lower")) {
            const int d = argv[i][2] == 'u' ? 1 : -1;
            if (direction && direction != d) return usage();
            direction = d;
        } else if (!std::strcmp(argv[i], "--latin")) {
            latin = true;
        } else if (!std::strcmp(argv[i], "-s")) {
            zefs::silenceFileErrors(true);
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return usage(std::string("unknown option '") + argv[i] + "'");
        } else if (file) {
            return usage("one FILE only");
        } else {
            file = argv[i];
        }
    }
    if (!direction || !file) return usage();
    if (!latin) return convertFull(file, direction > 0);
    return convertLatin(file, direction > 0);
}
