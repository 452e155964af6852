// tests/regexp/scan_support.h: what the tests of the automaton under the
// search share: a pattern compiled into zeroed memory of its exact size, and
// the bare scan (every start position tried, nothing skipped) that is their
// oracle.
#pragma once

#include <string>
#include <vector>

#include "regexp/engine.h"
#include "regexp/object.h"
#include "regexp/start.h"
#include "support/regexp_harness.h"
#include "zefch.h"

namespace zef::test {

struct Compiled {
    std::vector<unsigned char> memory;
    ZefRegExpState* state = nullptr;
    bool ok = false;
    Compiled(const std::string& pattern, const char* options) {
        Zef32s size = 0, offset = 0;
        if (zefsRegExpGetSize(pattern.c_str(), &size) != zefStatusOk) return;
        memory.assign(static_cast<size_t>(size), 0);
        state = reinterpret_cast<ZefRegExpState*>(memory.data());
        ok = zefsRegExpInit(pattern.c_str(), options, state, &offset) == zefStatusOk;
    }
};

inline const Zef8u* bytesOf(const std::string& s) { return reinterpret_cast<const Zef8u*>(s.data()); }

// The bare scan from `from`, rendered as renderCaptureArea does, or "none".
inline std::string bareScan(ZefRegExpState* s, const std::string& subject, size_t from) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    zef::regexp::MatchContext c;
    zef::regexp::initContext(&c, s, src);
    if (zef::regexp::scan(src + from, end, end, &c, zef::regexp::zefScanAnywhere, 0) != 0) return "none";
    return renderCaptureArea(s);
}

// Whether a walk by UTF-8 characters from the subject's start lands on q.
inline bool characterStart(const std::string& subject, size_t q) {
    const Zef8u* src = bytesOf(subject);
    size_t k = 0;
    while (k < q) k += static_cast<size_t>(zef::regexp::utf8Length(src + k, static_cast<Zef32s>(subject.size() - k)));
    return k == q;
}

}  // namespace zef::test
