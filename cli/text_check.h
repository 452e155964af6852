// cli/text_check.h: finding the invalid places of UTF-8 and UTF-16 input.
//
// The library converts any input without complaint: a byte that begins no
// UTF-8 sequence becomes the character of its value, an encoded surrogate a
// lone surrogate, a form beyond U+10FFFF a made-up pair, a lone surrogate of
// UTF-16 its own 3-byte form. convert and case use these scanners to tell the
// user (a warning with the count and the first offset) or, with --strict, to
// stop before the first such place. A place is what the library takes as one
// character: the scanners step over input exactly as the conversion does.
// Tested through tests/cli/convert.sh and tests/cli/case.sh.
#pragma once

#include <cstddef>
#include <string>

#include "zefch.h"

namespace zefs {

// Where a scan of a part of the input stopped.
struct ScanEnd {
    std::size_t valid;  // the bytes (or units) before the first invalid place, or all scanned
    bool invalid;       // an invalid place starts at `valid`
};

// The invalid places seen so far in one input, counted from its start.
class InvalidInput {
public:
    // Scans the places that start in UTF-8 p[0, n), looking ahead as far as
    // p[avail - 1]; p[0] lies at byte offset `base` of the input. A sequence
    // cut by `avail` ends the scan when `more` (its rest follows in the
    // next part), else it is invalid. With `stopAtFirst` the scan stops at
    // the first invalid place.
    ScanEnd utf8(const Zef8u* p, std::size_t n, std::size_t avail, bool more, bool stopAtFirst,
                 unsigned long long base);
    // The same for UTF-16 units u[0, n) (bytes exchanged when `swap`); a
    // high surrogate that is the last unit pairs with the next part when `more`.
    ScanEnd utf16(const Zef16u* u, std::size_t n, bool swap, bool more, bool stopAtFirst, unsigned long long base);

    unsigned long long count() const { return count_; }
    // "3 invalid UTF-8 sequences, the first at byte offset 17".
    std::string summary(const char* what) const;

private:
    void note(unsigned long long offset);
    unsigned long long count_ = 0;
    unsigned long long first_ = 0;
};

}  // namespace zefs
