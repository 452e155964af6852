// cli/cmd_case.cpp: zefs case, case conversion of a UTF-8 file.
//
//   zefs case --upper|--lower [--latin | --strict] FILE
//
// Writes FILE converted to standard output ("-" reads standard input). With
// --latin only the 26 basic Latin letters change, byte for byte, which leaves
// every other UTF-8 sequence intact. Without it the text is decoded to UTF-16,
// converted through the library's full 16-bit case mapping (one unit to one
// unit, no context) and encoded again; a byte that begins no valid sequence
// decodes as the character of its value (so it comes out re-encoded), and an
// incomplete sequence at the very end is copied as it is; a warning counts
// such places (text_check.h), and --strict stops before the first. The file is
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
#include "text_check.h"
#include "zefch.h"

const char kCaseHelp[] =
    "usage: zefs case --upper|--lower [--latin | --strict] [-s] FILE\n"
    "Writes the UTF-8 FILE (\"-\": standard input) in upper or lower case.\n"
    "  --upper, --lower  the direction\n"
    "  --latin           change only the 26 basic Latin letters, byte for byte\n"
    "                    (every other byte stays as it is)\n"
    "  --strict          stop at the first invalid UTF-8 place (exit 2)\n"
    "  -s                say nothing about a file that cannot be read\n"
    "Without --latin every character goes through the library's 16-bit case\n"
    "mapping, one character to one (no context: final sigma and sharp s stay).\n"
    "Invalid UTF-8 is converted as the library decodes it (a stray byte as the\n"
    "character of its value, an encoded surrogate as a lone surrogate), with a\n"
    "warning that counts the invalid places and gives the first one's offset.\n";

namespace {

constexpr const char* kUsage = "--upper|--lower [--latin | --strict] [-s] FILE";
int usage(const std::string& why = "") { return zefs::usageError(why, kUsage); }

// Decodes, converts and re-encodes the file piece by piece. A sequence cut by
// the end of a piece stays unconsumed and is carried into the next one, so no
// character (and no surrogate pair) is ever split. Invalid places are
// counted for the warning, or under `strict` end the output before them.
int convertFull(const char* file, bool upper, bool strict) {
    std::FILE* in = zefs::openInput(file);
    if (!in) return 2;
    constexpr std::size_t kPiece = 1 << 16;
    std::vector<Zef8u> bytes(kPiece + 4), out(3 * (kPiece + 4));
    std::vector<Zef16u> units(kPiece + 4);
    std::size_t have = 0;  // bytes in `bytes`, the carried ones first
    unsigned long long offset = 0;  // of bytes[0] in the input
    zefs::InvalidInput seen;
    bool ok = true, stopped = false;
    for (;;) {
        const std::size_t got = std::fread(bytes.data() + have, 1, kPiece, in);
        have += got;
        const bool last = got == 0;
        if (last && std::ferror(in)) {
            zefs::fileErrno(file, errno);
            ok = false;
            break;
        }
        std::size_t take = have;
        if (strict) {
            const zefs::ScanEnd e = seen.utf8(bytes.data(), have, have, !last, true, offset);
            if (e.invalid) take = e.valid, stopped = true;
        }
        Zef32s srcLen = static_cast<Zef32s>(take), unitLen = static_cast<Zef32s>(units.size());
        zefsConvertUTF_8u16u(bytes.data(), &srcLen, units.data(), &unitLen, 0);
        if (upper) zefsUppercase_16u_I(units.data(), unitLen);
        else zefsLowercase_16u_I(units.data(), unitLen);
        Zef32s unitsIn = unitLen, outLen = static_cast<Zef32s>(out.size());
        zefsConvertUTF_16u8u(units.data(), &unitsIn, out.data(), &outLen, 0);
        std::fwrite(out.data(), 1, static_cast<std::size_t>(outLen), stdout);
        if (!strict) seen.utf8(bytes.data(), static_cast<std::size_t>(srcLen), have, !last, false, offset);
        const std::size_t rest = have - static_cast<std::size_t>(srcLen);
        offset += static_cast<unsigned long long>(srcLen);
        if (stopped) {
            zefs::fileError(file, "invalid UTF-8 at byte offset " + std::to_string(offset) +
                                      " (--strict: the output stops before it)");
            ok = false;
            break;
        }
        if (last) {
            // The file ended inside a sequence: nothing can complete it.
            seen.utf8(bytes.data() + srcLen, rest, rest, false, false, offset);
            std::fwrite(bytes.data() + srcLen, 1, rest, stdout);
            break;
        }
        std::memmove(bytes.data(), bytes.data() + srcLen, rest);
        have = rest;
    }
    zefs::closeInput(in);
    if (ok && seen.count() > 0)
        zefs::warn(zefs::displayName(file) + ": " + seen.summary("UTF-8") + ", converted as they are");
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
    bool latin = false, strict = false;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--upper") || !std::strcmp(argv[i], "--lower")) {
            const int d = argv[i][2] == 'u' ? 1 : -1;
            if (direction && direction != d) return usage();
            direction = d;
        } else if (!std::strcmp(argv[i], "--latin")) {
            latin = true;
        } else if (!std::strcmp(argv[i], "--strict")) {
            strict = true;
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
    if (latin && strict) return usage("--strict goes with the full conversion (--latin reads no UTF-8)");
    if (!latin) return convertFull(file, direction > 0, strict);
    return convertLatin(file, direction > 0);
}
