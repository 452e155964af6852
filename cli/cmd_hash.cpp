// cli/cmd_hash.cpp: zefs hash, the library's string hashes of files.
//
// Prints one line per file: the hash as 8 hex digits, two spaces, the name.
// Files are read in chunks, whatever their size, and each hash is taken
// through the library's own functions, chunk by chunk, with the chunk
// results combined by the hash's recurrence:
//   --sj2 (default)  h = 31 h + c over every byte: the hash of A then B is
//                    h(A) * 31^|B| + h(B), so every chunk is hashed alone;
//   --xor            h = (h << 1) xor c: a byte moves out of the 32 bits
//                    after 32 more, so only the file's last 32 bytes count
//                    and only they are hashed;
//   --mscs           h = 33 h xor c from 5381, a hash of zero-terminated
//                    text: it ends at the first zero byte. Its steps mix a
//                    product and an exclusive or, so chunk results cannot be
//                    combined: the text before the first zero byte is hashed
//                    in one call (at most 2 GiB - 1 bytes), straight from a
//                    mapping of a regular file. A file with a zero byte
//                    gets a warning that the rest did not count.
// Exit status 0, or 2 when an option is bad or a file cannot be read (the
// others are still hashed). Tested by tests/cli/hash.sh.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>

#include "commands.h"
#include "files.h"
#include "report.h"
#include "zefch.h"

const char kHashHelp[] =
    "usage: zefs hash [--sj2|--xor|--mscs] [-s] FILE...\n"
    "Prints each FILE's hash (\"-\": standard input) as 8 hex digits and the name.\n"
    "  --sj2   h = 31*h + c: depends on every byte (the default)\n"
    "  --xor   h = (h << 1) xor c: depends only on the last 32 bytes of the file\n"
    "  --mscs  h = 33*h xor c from 5381: depends on the bytes before the first zero\n"
    "          byte only (a hash of zero-terminated text); a file holding a zero\n"
    "          byte gets a warning\n"
    "  -s      say nothing about files that cannot be read\n"
    "Files are read in chunks; each hash is the library's own (zefsHashSJ2_8u32u,\n"
    "zefsHash_8u32u, zefsHashMSCS_8u32u) of the whole file as one string.\n";

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr const char* kUsage = "[--sj2|--xor|--mscs] [-s] FILE...";

enum class Kind { Sj2, Xor, Mscs };

Zef32u power31(std::size_t n) {
    Zef32u result = 1, base = 31;
    for (; n; n >>= 1, base *= base)
        if (n & 1) result *= base;
    return result;
}

// Reads what is left of `in` into buf[0, size), at most size bytes; the
// count read, or -1 after a read error.
long long readSome(std::FILE* in, Zef8u* buf, std::size_t size) {
    const std::size_t got = std::fread(buf, 1, size, in);
    if (got < size && std::ferror(in)) return -1;
    return static_cast<long long>(got);
}

bool readFailed(std::string* why) {
    *why = std::strerror(errno);
    return false;
}

constexpr const char* kTooLong = "the text before the first zero byte is 2 GiB or longer, too long for one string";

void warnZero(const std::string& name, std::size_t offset) {
    zefs::warn(zefs::displayName(name) + ": a zero byte at offset " + std::to_string(offset) +
               " ends the text; --mscs does not hash the bytes after it");
}

// The multiply-by-33 hash of a regular file through a read-only mapping;
// *mapped stays false where the file cannot be mapped (not a regular file,
// empty, or too large for the address space), for the caller to read it.
bool mscsMapped(std::FILE* in, const std::string& name, Zef32u* out, std::string* why, bool* mapped) {
    struct stat st;
    const int fd = fileno(in);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return true;
    if (static_cast<unsigned long long>(st.st_size) > SIZE_MAX) return true;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return true;
    const auto* p = static_cast<const Zef8u*>(map);
    const void* zero = std::memchr(p, 0, size);
    const std::size_t len = zero ? static_cast<std::size_t>(static_cast<const Zef8u*>(zero) - p) : size;
    bool ok = true;
    if (len > 0x7FFFFFFFu) {
        *why = kTooLong;
        ok = false;
    } else {
        if (zero) warnZero(name, len);
        static const Zef8u kEmpty = 0;
        zefsHashMSCS_8u32u(len ? p : &kEmpty, static_cast<Zef32s>(len), out);
    }
    munmap(map, size);
    *mapped = true;
    return ok;
}

// The hash of one stream; false with the reason when it cannot be taken.
bool hashStream(std::FILE* in, Kind kind, const std::string& name, Zef32u* out, std::string* why) {
    std::vector<Zef8u> buf(kChunk);
    if (kind == Kind::Sj2) {
        Zef32u h = 0;
        for (;;) {
            const long long got = readSome(in, buf.data(), buf.size());
            if (got < 0) return readFailed(why);
            if (got == 0) break;
            Zef32u part = 0;
            zefsHashSJ2_8u32u(buf.data(), static_cast<Zef32s>(got), &part);
            h = h * power31(static_cast<std::size_t>(got)) + part;
        }
        *out = h;
        return true;
    }
    if (kind == Kind::Xor) {
        // The last 32 bytes, kept at the end of each chunk read.
        constexpr std::size_t kTail = 32;
        std::size_t have = 0;
        for (;;) {
            const long long got = readSome(in, buf.data() + have, buf.size() - have);
            if (got < 0) return readFailed(why);
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
            if (have > kTail) {
                std::memmove(buf.data(), buf.data() + have - kTail, kTail);
                have = kTail;
            }
        }
        zefsHash_8u32u(buf.data(), static_cast<Zef32s>(have), out);
        return true;
    }
    // The text before the first zero byte, as one string: a regular file
    // through a mapping of it (so it need not be copied into memory), a
    // stream in a buffer.
    bool mapped = false;
    if (in != stdin && !mscsMapped(in, name, out, why, &mapped)) return false;
    if (mapped) return true;
    std::vector<Zef8u> text;
    for (;;) {
        const long long got = readSome(in, buf.data(), buf.size());
        if (got < 0) return readFailed(why);
        if (got == 0) break;
        const void* zero = std::memchr(buf.data(), 0, static_cast<std::size_t>(got));
        const std::size_t keep = zero ? static_cast<std::size_t>(static_cast<const Zef8u*>(zero) - buf.data())
                                      : static_cast<std::size_t>(got);
        if (text.size() + keep > 0x7FFFFFFFu) {
            *why = kTooLong;
            return false;
        }
        text.insert(text.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(keep));
        if (zero) {
            warnZero(name, text.size());
            break;
        }
    }
    static const Zef8u kEmpty = 0;
    zefsHashMSCS_8u32u(text.empty() ? &kEmpty : text.data(), static_cast<Zef32s>(text.size()), out);
    return true;
}

}  // namespace

int cmdHash(int argc, char** argv) {
    Kind kind = Kind::Sj2;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
        if (!std::strcmp(argv[i], "--sj2")) kind = Kind::Sj2;
        else if (!std::strcmp(argv[i], "--xor")) kind = Kind::Xor;
        else if (!std::strcmp(argv[i], "--mscs")) kind = Kind::Mscs;
        else if (!std::strcmp(argv[i], "-s")) zefs::silenceFileErrors(true);
        else if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        } else {
            return zefs::usageError(std::string("unknown option '") + argv[i] + "'", kUsage);
        }
    }
    if (i == argc) return zefs::usageError("no FILE", kUsage);
    int status = 0;
    for (; i < argc; ++i) {
        std::FILE* in = zefs::openInput(argv[i]);
        if (!in) {
            status = 2;
            continue;
        }
        Zef32u h = 0;
        std::string why;
        const bool ok = hashStream(in, kind, argv[i], &h, &why);
        zefs::closeInput(in);
        if (!ok) {
            zefs::fileError(argv[i], why);
            status = 2;
            continue;
        }
        std::printf("%08x  %s\n", static_cast<unsigned>(h), argv[i]);
    }
    return std::fflush(stdout) == 0 ? status : 2;
}
