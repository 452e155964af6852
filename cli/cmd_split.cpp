// cli/cmd_split.cpp: zefs split, the pieces of each line.
//
// Cuts every line of the FILEs (or standard input, also for "-") at the
// one-byte separator SEP with zefsSplitC_8u_D2L and prints one output line
// per input line: its pieces, each in brackets, separated by a space, so
// empty pieces show: "a,b,,c" gives "[a] [b] [] [c]". As the library does, a
// trailing separator gives no empty last piece and an empty line no pieces
// (an empty output line).
//
// Lines of any length, in memory within about three times the longest line:
// the pieces are taken in batches of destinations of a fixed size, and a
// piece that fills its destination (it may have been cut) is taken again
// alone, into a destination that holds the rest of the line. The batch goes
// on after the last piece while the library reports more.
// Tested by tests/cli/split.sh.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"
#include "line_reader.h"
#include "report.h"
#include "zefch.h"

const char kSplitHelp[] =
    "usage: zefs split -d SEP [-s] [FILE...]\n"
    "Prints the pieces of each line of the FILEs (or standard input), cut at the\n"
    "one-byte separator SEP (\"\\t\" for a tab), each piece in brackets:\n"
    "\"a,b,,c\" gives \"[a] [b] [] [c]\". A separator at the end of a line gives no\n"
    "empty last piece, an empty line no pieces.\n"
    "  -s  say nothing about files that cannot be read\n";

namespace {

constexpr const char* kUsage = "-d SEP [-s] [FILE...]";
constexpr Zef32s kBatch = 16;
constexpr std::size_t kRoom = 4096;  // each destination of a batch

class Splitter {
public:
    explicit Splitter(Zef8u sep) : sep_(sep), room_(kRoom * kBatch) {}

    // Prints the pieces of one line (without its line feed).
    bool line(const Zef8u* text, Zef32s len) {
        Zef32s at = 0;
        bool first = true;
        for (;;) {
            Zef8u* dst[kBatch];
            Zef32s lens[kBatch], count = kBatch;
            for (Zef32s i = 0; i < kBatch; ++i) {
                dst[i] = room_.data() + kRoom * static_cast<std::size_t>(i);
                lens[i] = static_cast<Zef32s>(kRoom);
            }
            static const Zef8u kNone = 0;
            ZefStatus st = zefsSplitC_8u_D2L(len > at ? text + at : &kNone, len - at, sep_, dst, lens, &count);
            if (st != zefStatusOk && st != zefStatusMorePieces && st != zefStatusPieceTruncated) return false;
            // The pieces before the first full destination are whole.
            Zef32s whole = 0;
            while (whole < count && static_cast<std::size_t>(lens[whole]) < kRoom) ++whole;
            for (Zef32s i = 0; i < whole; ++i) {
                print(dst[i], lens[i], first);
                at += lens[i] + 1;  // the piece and its separator
            }
            if (whole < count) {
                // Take that piece again, into room for all the rest of the line.
                const std::size_t rest = static_cast<std::size_t>(len - at);
                if (big_.size() < rest) big_.resize(rest);
                Zef8u* one[1] = {big_.data()};
                Zef32s oneLen[1] = {static_cast<Zef32s>(rest)};
                Zef32s oneCount = 1;
                st = zefsSplitC_8u_D2L(text + at, len - at, sep_, one, oneLen, &oneCount);
                if (st != zefStatusOk && st != zefStatusMorePieces) return false;
                print(big_.data(), oneLen[0], first);
                at += oneLen[0] + 1;
                if (at >= len) break;
                continue;
            }
            if (st != zefStatusMorePieces) break;
        }
        out_.push_back('\n');
        if (out_.size() >= kFlushAt) flush();
        return true;
    }

    // Writes out what the buffer holds.
    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }

private:
    // Output goes through one buffer, written out in large pieces: a line
    // of short pieces would otherwise cost three stdio calls a piece.
    void print(const Zef8u* piece, Zef32s len, bool& first) {
        if (!first) out_.push_back(' ');
        out_.push_back('[');
        if (static_cast<std::size_t>(len) < kFlushAt) {
            out_.insert(out_.end(), piece, piece + len);
        } else {
            flush();
            std::fwrite(piece, 1, static_cast<std::size_t>(len), stdout);
        }
        out_.push_back(']');
        first = false;
        if (out_.size() >= kFlushAt) flush();
    }

    static constexpr std::size_t kFlushAt = 1 << 16;

    Zef8u sep_;
    std::vector<Zef8u> room_;
    std::vector<Zef8u> big_;
    std::vector<Zef8u> out_;
};

// Splits every line of one stream; 0, or 2 after an error it reported.
int splitStream(std::FILE* in, const std::string& name, Splitter& splitter) {
    zefs::LineReader reader(in);
    const Zef8u* line;
    std::size_t len;
    while (reader.next(&line, &len)) {
        if (len > 0x7FFFFFFF) {
            zefs::fileError(name, "a line of 2 GiB or longer, too long for one string");
            return 2;
        }
        if (!splitter.line(line, static_cast<Zef32s>(len))) return zefs::fail("splitting failed");
    }
    if (reader.error()) {
        zefs::fileErrno(name, reader.errorNumber());
        return 2;
    }
    return 0;
}

}  // namespace

int cmdSplit(int argc, char** argv) {
    int a = 0;
    int sep = -1;
    for (; a < argc && argv[a][0] == '-' && argv[a][1]; ++a) {
        if (!std::strcmp(argv[a], "--")) {
            ++a;
            break;
        }
        if (!std::strcmp(argv[a], "-s")) {
            zefs::silenceFileErrors(true);
        } else if (!std::strncmp(argv[a], "-d", 2)) {
            // -d SEP, or -dSEP
            const char* s = argv[a] + 2;
            if (!*s) {
                if (++a == argc) return zefs::usageError("-d needs a SEP", kUsage);
                s = argv[a];
            }
            if (!std::strcmp(s, "\\t")) sep = '\t';
            else if (std::strlen(s) == 1) sep = static_cast<unsigned char>(s[0]);
            else return zefs::usageError("SEP must be one byte (or \\t)", kUsage);
        } else {
            return zefs::usageError(std::string("unknown option '") + argv[a] + "'", kUsage);
        }
    }
    if (sep < 0) return zefs::usageError("no -d SEP", kUsage);
    Splitter splitter(static_cast<Zef8u>(sep));
    std::vector<std::string> files(argv + a, argv + argc);
    if (files.empty()) files.push_back("-");
    int rc = 0;
    for (const std::string& name : files) {
        std::FILE* in = zefs::openInput(name);
        if (!in) {
            rc = 2;
            continue;
        }
        if (splitStream(in, name == "-" ? "(standard input)" : name, splitter)) rc = 2;
        splitter.flush();
        zefs::closeInput(in);
    }
    if (std::fflush(stdout) != 0) return zefs::fail("cannot write the output");
    return rc;
}
