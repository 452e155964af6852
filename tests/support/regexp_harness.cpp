// tests/support/regexp_harness.cpp: see regexp_harness.h.
#include "support/regexp_harness.h"

#include <gtest/gtest.h>

#include "regexp/object.h"

namespace zef::test {

// Compiles a pattern, runs one search and turns the result records into short text that case
// tables compare with. search() builds a Pattern, sets the format and any match limit on the
// compiled object, runs the search and hands the records to render(); runCases() does this for
// each row. `state` stays null unless both the size query and the initialisation succeed, which is
// what search() checks before going on.
Pattern::Pattern(const std::string& pattern, const char* options) {
    Zef32s size = 0;
    status = zefsRegExpGetSize(pattern.c_str(), &size);
    if (status == zefStatusOk) {
        mem.resize(static_cast<size_t>(size));
        auto* object = reinterpret_cast<ZefRegExpState*>(mem.data());
        status = zefsRegExpInit(pattern.c_str(), options, object, &errorOffset);
        if (status == zefStatusOk) state = object;
    }
    if (status != zefStatusOk)
        ADD_FAILURE() << "pattern " << pattern << " does not compile: status " << status << " at " << errorOffset;
}

std::string render(const Zef8u* subject, const ZefRegExpMatch* records, Zef32s count, ZefStatus status) {
    std::string out;
    if (count == 0) out = "none";
    for (Zef32s k = 0; k < count; ++k) {
        if (k) out += ' ';
        if (records[k].length < 0) {
            // A group that took no part should have a null start as well as a negative length;
            // "-?" makes a leftover pointer show up as a mismatch.
            out += records[k].start == nullptr ? "-" : "-?";
        } else {
            out += std::to_string(records[k].start - subject) + "+" + std::to_string(records[k].length);
        }
    }
    if (status != zefStatusOk) out += " !" + std::to_string(status);
    return out;
}

std::string search(const std::string& pattern, const char* options, Zef32s format, const std::string& subject,
                   Zef32s capacity, Zef32s matchLimit) {
    Pattern p(pattern, options);
    if (!p.state) return "not compiled";
    zefsRegExpSetFormat(format, p.state);
    // A negative limit, the default, leaves the object's limit as compiled; 0 is passed on.
    if (matchLimit >= 0) zefsRegExpSetMatchLimit(matchLimit, p.state);
    std::vector<ZefRegExpMatch> records(static_cast<size_t>(capacity) + 1);
    // A guard record after the capacity must stay untouched.
    records[static_cast<size_t>(capacity)] = {reinterpret_cast<const Zef8u*>(1), 12345};
    Zef32s count = capacity;
    // An empty subject still needs a valid address.
    const Zef8u* s = reinterpret_cast<const Zef8u*>(subject.data());
    const ZefStatus st = zefsRegExpFind_8u(s, static_cast<Zef32s>(subject.size()), p.state, records.data(), &count);
    if (records[static_cast<size_t>(capacity)].length != 12345) return "wrote past the capacity";
    // Other negative statuses end here, before the records are read. The match limit goes on with
    // a count of 0 and so reads "none !<status>".
    if (st < 0 && st != zefStatusRegExpMatchLimit) return "status " + std::to_string(st);
    return render(s, records.data(), st == zefStatusRegExpMatchLimit ? 0 : count, st);
}

void runCases(const SearchCase* cases, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const SearchCase& c = cases[k];
        EXPECT_EQ(search(c.pattern, c.options, c.format, c.subject), c.expected)
            << "pattern /" << c.pattern << "/" << c.options << " format " << c.format << ": " << c.why;
    }
}

std::string renderCaptureArea(const ZefRegExpState* s) {
    std::string out;
    for (Zef32s k = 0; k < s->captureCount; ++k) {
        if (k) out += ' ';
        // Capture records hold offsets, not pointers, so no subject is needed here: offset 2 with
        // length 3 gives "2+3".
        const zef::regexp::CaptureRecord cap = s->captureArea[k];
        out += cap.length < 0 ? "-" : std::to_string(cap.offset) + "+" + std::to_string(cap.length);
    }
    return out;
}

}  // namespace zef::test
