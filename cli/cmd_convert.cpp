// cli/cmd_convert.cpp: zefs convert, UTF-8 <-> UTF-16 of a file of any size.
//
//   zefs convert --to-utf16 | --to-utf16le | --to-utf16be [--chunk N] [--strict] FILE
//   zefs convert --to-utf8 [--from-utf16be] [--chunk N] [--strict] FILE
//
// FILE may be "-" for standard input; the result goes to standard output.
// --to-utf16 writes the machine's byte order; --to-utf8 reads UTF-16LE unless
// --from-utf16be. The file is read N bytes at a time (64 KiB by default) and
// converted with the consumed/written counts: what a call leaves unconsumed
// (a UTF-8 sequence cut by the chunk end, an odd byte, a high surrogate that
// may pair with the first unit of the next chunk) is carried over, so no
// character is lost or split at a chunk boundary. Invalid input converts as
// the library converts it (invalid UTF-8 byte by byte; a sequence cut off by
// the end of the file the same way), and a warning at the end counts the
// invalid places (text_check.h); --strict stops before the first one and
// exits 2, with the output up to there written. Tested by tests/cli/convert.sh.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands.h"
#include "files.h"
#include "report.h"
#include "text_check.h"
#include "zefch.h"

const char kConvertHelp[] =
    "usage: zefs convert --to-utf16 | --to-utf16le | --to-utf16be [--chunk N] [--strict] [-s] FILE\n"
    "       zefs convert --to-utf8 [--from-utf16be] [--chunk N] [--strict] [-s] FILE\n"
    "Converts FILE (\"-\": standard input) between UTF-8 and UTF-16, to standard\n"
    "output.\n"
    "  --to-utf16        UTF-8 to UTF-16 in this machine's byte order\n"
    "  --to-utf16le/be   UTF-8 to UTF-16, little or big endian\n"
    "  --to-utf8         UTF-16 (little endian) to UTF-8\n"
    "  --from-utf16be    with --to-utf8: the input is big endian\n"
    "  --chunk N         read N bytes at a time (1 to 67108864, default 65536)\n"
    "  --strict          stop at the first invalid place of the input (exit 2)\n"
    "  -s                say nothing about a file that cannot be read\n"
    "Invalid input is converted as the library converts it, with a warning that\n"
    "counts the invalid places and gives the first one's byte offset: a byte that\n"
    "begins no UTF-8 sequence becomes the unit of its value, an encoded surrogate\n"
    "a lone surrogate, a lone surrogate of UTF-16 its own 3-byte form.\n";

namespace {

bool hostIsBigEndian() {
    const Zef16u one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

constexpr const char* kUsage = "--to-utf16[le|be] | --to-utf8 [--from-utf16be] [--chunk N] [--strict] [-s] FILE";
int fail(const char* what) { return zefs::fail(what); }

int readFailed(const char* file) {
    zefs::fileErrno(file, errno);
    return 2;
}

bool writeAll(const void* p, std::size_t bytes) { return std::fwrite(p, 1, bytes, stdout) == bytes; }

// What to do about invalid input: convert it as the library does and warn
// at the end, or stop before it.
struct Checking {
    const char* file;
    bool strict;
    zefs::InvalidInput seen;

    // The end of the conversion: the warning, or under --strict the error
    // for the invalid place at `offset` (`stopped`).
    int finish(bool stopped, unsigned long long offset, const char* what) {
        if (stopped) {
            zefs::fileError(file, std::string("invalid ") + what + " at byte offset " + std::to_string(offset) +
                                      " (--strict: the output stops before it)");
            return 2;
        }
        if (seen.count() > 0)
            zefs::warn(zefs::displayName(file) + ": " + seen.summary(what) + ", converted as they are");
        return 0;
    }
};

// UTF-8 in, UTF-16 out; `swap` stores the units byte-swapped.
int toUtf16(std::FILE* in, Checking& check, std::size_t chunk, bool swap) {
    std::vector<Zef8u> src(chunk + 8);
    std::vector<Zef16u> dst(chunk + 8);
    std::size_t have = 0;  // bytes in src, the carried-over ones first
    unsigned long long offset = 0;  // of src[0] in the input
    bool eof = false;
    while (!eof || have > 0) {
        if (!eof) {
            const std::size_t got = std::fread(src.data() + have, 1, chunk, in);
            if (got < chunk) {
                if (std::ferror(in)) return readFailed(check.file);
                eof = true;
            }
            have += got;
        }
        std::size_t take = have;
        bool stop = false;
        if (check.strict) {
            const zefs::ScanEnd e = check.seen.utf8(src.data(), have, have, !eof, true, offset);
            if (e.invalid) take = e.valid, stop = true;
        }
        // One unit per byte at the most, so the destination always has room.
        Zef32s sl = static_cast<Zef32s>(take), dl = static_cast<Zef32s>(dst.size());
        if (zefsConvertUTF_8u16u(src.data(), &sl, dst.data(), &dl, swap) != zefStatusOk) return fail("conversion failed");
        if (!writeAll(dst.data(), static_cast<std::size_t>(dl) * 2)) return fail("write error");
        if (!check.strict) check.seen.utf8(src.data(), static_cast<std::size_t>(sl), have, true, false, offset);
        std::memmove(src.data(), src.data() + sl, have - static_cast<std::size_t>(sl));
        have -= static_cast<std::size_t>(sl);
        offset += static_cast<unsigned long long>(sl);
        if (stop) return check.finish(true, offset, "UTF-8");
        if (eof && have > 0) {
            // The file ends inside a sequence: its bytes are invalid after all
            // and convert one by one, each to the unit of its value.
            check.seen.utf8(src.data(), have, have, false, false, offset);
            zefs::warn(zefs::displayName(check.file) + ": the input ends inside a UTF-8 sequence");
            for (std::size_t k = 0; k < have; ++k) {
                Zef16u u = src[k];
                if (swap) u = static_cast<Zef16u>((u << 8) | (u >> 8));
                if (!writeAll(&u, 2)) return fail("write error");
            }
            have = 0;
        }
    }
    return check.finish(false, 0, "UTF-8");
}

// UTF-16 in (byte-swapped when `swap`), UTF-8 out.
int toUtf8(std::FILE* in, Checking& check, std::size_t chunk, bool swap) {
    std::vector<Zef16u> src(chunk / 2 + 4);
    std::vector<Zef8u> dst(src.size() * 3);
    std::size_t have = 0;  // bytes in src
    unsigned long long offset = 0;  // of src[0] in the input, in bytes
    bool eof = false;
    while (!eof || have > 1) {
        if (!eof) {
            const std::size_t room = src.size() * 2 - have;
            const std::size_t want = chunk < room ? chunk : room;
            const std::size_t got = std::fread(reinterpret_cast<unsigned char*>(src.data()) + have, 1, want, in);
            if (got < want) {
                if (std::ferror(in)) return readFailed(check.file);
                eof = true;
            }
            have += got;
        }
        std::size_t units = have / 2;
        // A high surrogate at the end may pair with the next chunk's first
        // unit; the library would encode it alone, so it waits.
        if (!eof && units > 0) {
            Zef16u last = src[units - 1];
            if (swap) last = static_cast<Zef16u>((last << 8) | (last >> 8));
            if (last >= 0xD800 && last < 0xDC00) --units;
        }
        const zefs::ScanEnd e = check.seen.utf16(src.data(), units, swap, false, check.strict, offset);
        if (e.invalid) units = e.valid;
        Zef32s sl = static_cast<Zef32s>(units), dl = static_cast<Zef32s>(dst.size());
        if (zefsConvertUTF_16u8u(src.data(), &sl, dst.data(), &dl, swap) != zefStatusOk) return fail("conversion failed");
        if (!writeAll(dst.data(), static_cast<std::size_t>(dl))) return fail("write error");
        const std::size_t used = static_cast<std::size_t>(sl) * 2;
        std::memmove(src.data(), reinterpret_cast<unsigned char*>(src.data()) + used, have - used);
        have -= used;
        offset += used;
        if (e.invalid) return check.finish(true, offset, "UTF-16");
    }
    const int rc = check.finish(false, 0, "UTF-16");
    if (have == 1) {
        zefs::warn(zefs::displayName(check.file) +
                   ": the input has an odd number of bytes; the last byte is not a unit");
        return rc ? rc : 1;
    }
    return rc;
}

}  // namespace

int cmdConvert(int argc, char** argv) {
    enum { None, To16, To8 } mode = None;
    bool bigEndian = false, fromBig = false, strict = false;
    std::size_t chunk = 64 * 1024;
    const char* file = nullptr;
    for (int a = 0; a < argc; ++a) {
        const char* s = argv[a];
        if (!std::strcmp(s, "--to-utf16")) mode = To16, bigEndian = hostIsBigEndian();
        else if (!std::strcmp(s, "--to-utf16le")) mode = To16, bigEndian = false;
        else if (!std::strcmp(s, "--to-utf16be")) mode = To16, bigEndian = true;
        else if (!std::strcmp(s, "--to-utf8")) mode = To8;
        else if (!std::strcmp(s, "--from-utf16be")) fromBig = true;
        else if (!std::strcmp(s, "--strict")) strict = true;
        else if (!std::strcmp(s, "--chunk") && a + 1 < argc) {
            const long n = std::strtol(argv[++a], nullptr, 10);
            if (n < 1 || n > (1L << 26)) return fail("--chunk wants a size from 1 to 67108864");
            chunk = static_cast<std::size_t>(n);
        } else if (!std::strcmp(s, "-s")) {
            zefs::silenceFileErrors(true);
        } else if (s[0] == '-' && s[1] != '\0') {
            return zefs::usageError(std::string("unknown option '") + s + "'", kUsage);
        } else if (!file) {
            file = s;
        } else {
            return fail("one FILE only");
        }
    }
    if (mode == None || !file) return zefs::usageError(mode == None ? "no direction" : "no FILE", kUsage);
    if (fromBig && mode != To8) return fail("--from-utf16be goes with --to-utf8");
    std::FILE* in = zefs::openInput(file);
    if (!in) return 2;
    Checking check{file, strict, {}};
    // The library's flag means "the other byte order than the machine's".
    const bool host = hostIsBigEndian();
    const int rc =
        mode == To16 ? toUtf16(in, check, chunk, bigEndian != host) : toUtf8(in, check, chunk, fromBig != host);
    zefs::closeInput(in);
    if (std::fflush(stdout) != 0) return fail("write error");
    return rc;
}
