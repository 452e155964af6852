// tests/support/regexp_harness.h: a compiled pattern for tests, and one search
// through the public entry with its records rendered as text, so that tables
// of cases can state results briefly.
//
// A rendered result is the records separated by spaces: "off+len" for a record
// (offset of its start from the subject start, its length), "-" for a group
// that took no part; "none" when nothing matched. A status other than
// zefStatusOk is appended as " !<status>".
#pragma once

#include <string>
#include <vector>

#include "zefch.h"

namespace zef::test {

// A pattern compiled into memory of exactly the size zefsRegExpGetSize reports
// (so the ASan build catches a write beyond it):
//
//   zef::test::Pattern p("(a)(b)?", "g");
//   zefsRegExpFind_8u(text, n, p.get(), matches, &count);
//
// When the pattern does not compile the test fails (ADD_FAILURE) and `state`
// is null. Movable, not copyable: `state` points into `mem`.
struct Pattern {
    std::vector<unsigned char> mem;
    ZefRegExpState* state = nullptr;
    Zef32s errorOffset = -1;
    ZefStatus status = 0;
    explicit Pattern(const std::string& pattern, const char* options = "");
    Pattern(Pattern&&) = default;
    Pattern& operator=(Pattern&&) = default;
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
    ZefRegExpState* get() const { return state; }
};

std::string render(const Zef8u* subject, const ZefRegExpMatch* records, Zef32s count, ZefStatus status);

// Compiles and searches in one go. `format` is zefRegExpFormatByte or
// zefRegExpFormatUtf8; `capacity` is the size of the result array.
std::string search(const std::string& pattern, const char* options, Zef32s format, const std::string& subject,
                   Zef32s capacity = 20, Zef32s matchLimit = -1);

// One row of a table of searches: pattern, options, format, subject, the
// rendered result and why the row is there.
struct SearchCase {
    const char* pattern;
    const char* options;
    Zef32s format;
    std::string subject;
    const char* expected;
    const char* why;
};

// Runs every row with a result array of 20 records (EXPECT per row).
void runCases(const SearchCase* cases, size_t n);

// The capture records an engine scan left in the object, rendered as above
// ("off+len" or "-" each), for tests that drive the engine directly.
std::string renderCaptureArea(const ZefRegExpState* s);

}  // namespace zef::test
