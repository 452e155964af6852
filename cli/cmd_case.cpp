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
#include "whole_file.h"
#include "zefch.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: zefs case --upper|--lower [--latin] FILE\n");
    return 2;
}

// Decodes, converts and re-encodes the file piece by piece. A sequence cut by
// the end of a piece stays unconsumed and is carried into the next one, so no
// character (and no surrogate pair) is ever split.
int convertFull(const char* file, bool upper) {
    const bool useStdin = std::strcmp(file, "-") == 0;
    std::FILE* in = useStdin ? stdin : std::fopen(file, "rb");
    if (!in) {
        std::fprintf(stderr, "zefs case: %s: %s\n", file, std::strerror(errno));
        return 2;
    }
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
            std::fprintf(stderr, "zefs case: %s: %s\n", file, std::strerror(errno));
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
    if (!useStdin) std::fclose(in);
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
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "zefs case: unknown option '%s'\n", argv[i]);
            return usage();
        } else if (file) {
            return usage();
        } else {
            file = argv[i];
        }
    }
    if (!direction || !file) return usage();
    if (!latin) return convertFull(file, direction > 0);
    std::string text;
    if (!zefs::readWholeFile(file, text)) {
        std::fprintf(stderr, "zefs case: %s: %s\n", file, std::strerror(errno));
        return 2;
    }
    if (text.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "zefs case: %s: 2 GiB or larger, too long for one string\n", file);
        return 2;
    }
    Zef8u* p = reinterpret_cast<Zef8u*>(&text[0]);
    const Zef32s n = static_cast<Zef32s>(text.size());
    if (direction > 0) zefsUppercaseLatin_8u_I(p, n);
    else zefsLowercaseLatin_8u_I(p, n);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
