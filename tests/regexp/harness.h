// tests/regexp/harness.h: runs one search through the public entry and renders
// its records as text, so that tables of cases can state results briefly.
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

// Compiles `pattern` with `options`; aborts the test (ADD_FAILURE, null) when it
// does not compile. The object is freed by the returned holder.
struct Pattern {
    ZefRegExpState* state = nullptr;
    Zef32s errorOffset = -1;
    ZefStatus status = 0;
    Pattern(const std::string& pattern, const char* options);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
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
