// cli/report.cpp: see report.h.
#include "report.h"

#include <cstdio>
#include <cstring>

namespace zefs {

namespace {

// Prints messages to stderr under the command name kept here, and hands back status 2 where a
// command should end with an error. Name and silence flag are shared by the whole process, so both
// are set before the first message. Only file errors heed the flag.
const char* gCommand = "";
bool gSilent = false;

void prefix() { std::fprintf(stderr, "zefs %s: ", gCommand); }

}  // namespace

// Keeps the pointer, not a copy, so the name must outlive every later message; main passes one
// from its constant command table.
void setCommand(const char* name) { gCommand = name; }
const char* command() { return gCommand; }
void silenceFileErrors(bool silent) { gSilent = silent; }

std::string displayName(const std::string& file) { return file == "-" ? "(standard input)" : file; }

void fileError(const std::string& file, const std::string& reason) {
    if (gSilent) return;
    prefix();
    std::fprintf(stderr, "%s: %s\n", displayName(file).c_str(), reason.c_str());
}

void fileErrno(const std::string& file, int err) { fileError(file, std::strerror(err)); }

int fail(const std::string& message) {
    prefix();
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
}

int usageError(const std::string& message, const char* usage) {
    // An empty message leaves just the usage line, and an empty usage drops the space after the
    // command name.
    if (!message.empty()) fail(message);
    std::fprintf(stderr, "usage: zefs %s%s%s\n", gCommand, *usage ? " " : "", usage);
    return 2;
}

void warn(const std::string& message) {
    prefix();
    std::fprintf(stderr, "warning: %s\n", message.c_str());
}

void patternError(const char* what, const std::string& text, ZefStatus status, Zef32s offset) {
    prefix();
    // The caret is placed by padding an empty string to offset columns after the two-space indent:
    // offset 4 gives six spaces, then the caret.
    std::fprintf(stderr, "%s at offset %d of the %s\n  %s\n  %*s^\n", statusText(status), static_cast<int>(offset),
                 what, text.c_str(), static_cast<int>(offset), "");
}

const char* statusText(ZefStatus status) {
    switch (status) {
        case zefStatusRegExpBadEscape: return "bad escape";
        case zefStatusRegExpBadClass: return "bad character class";
        case zefStatusRegExpBadBackref: return "bad back reference";
        case zefStatusRegExpBadGroup: return "bad group";
        case zefStatusRegExpBadQuantifier: return "bad quantifier";
        case zefStatusRegExpBadOption: return "bad option";
        case zefStatusRegExpMatchLimit: return "the match limit ran out";
        case zefStatusRegExpNotCompiled: return "the pattern is not compiled";
        // The library returns this status for a null argument too; the text names the failed
        // allocation.
        case zefStatusNullPointer: return "out of memory";
        case zefStatusBadSize: return "bad size";
        case zefStatusNegativeLength: return "negative length";
        default: return "error";
    }
}

}  // namespace zefs
