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

// Every match of a global search by the bare scan, each from where the last
// ended, with the retry after an empty match the driver makes; as the
// harness renders the public entry's records.
inline std::string bareGlobal(ZefRegExpState* s, const std::string& subject) {
    const Zef8u* src = bytesOf(subject);
    const Zef8u* end = src + subject.size();
    zef::regexp::MatchContext c;
    zef::regexp::initContext(&c, s, src);
    std::vector<ZefRegExpMatch> all;
    auto take = [&]() {
        const auto r = c.captures[0];
        all.push_back(ZefRegExpMatch{src + r.offset, r.length});
    };
    const Zef8u* p = src;
    while (p <= end) {
        if (zef::regexp::scan(p, end, end, &c, zef::regexp::zefScanAnywhere, 0) != 0) break;
        take();
        const Zef8u* at = src + c.captures[0].offset;
        if (c.captures[0].length > 0) {
            p = at + c.captures[0].length;
            continue;
        }
        if (at == end) break;
        const Zef32s step = c.format == zefRegExpFormatUtf8 ? zef::regexp::utf8Length(at, static_cast<Zef32s>(end - at)) : 1;
        c.rejectEmpty = 1;
        c.retryEnd = at + step;
        if (zef::regexp::scan(at, at, end, &c, zef::regexp::zefScanStartOnly, 0) == 0) take();
        c.rejectEmpty = 0;
        c.retryEnd = nullptr;
        p = at + step;
    }
    return render(src, all.data(), static_cast<Zef32s>(all.size()), zefStatusOk);
}

inline std::string globalSearch(ZefRegExpState* s, const std::string& subject) {
    std::vector<ZefRegExpMatch> m(subject.size() * 2 + 4);
    Zef32s count = static_cast<Zef32s>(m.size());
    const ZefStatus st = zefsRegExpFind_8u(bytesOf(subject), static_cast<Zef32s>(subject.size()), s, m.data(), &count);
    return render(bytesOf(subject), m.data(), count, st);
}

// One search's context and start plan over `subject`, as the driver makes
// them (with `tables`, the per-search tables of a long subject). Not to be
// copied: the plan points at the context.
struct Planned {
    zef::regexp::MatchContext c;
    zef::regexp::StartPlan plan;
    Planned(ZefRegExpState* s, const std::string& subject, bool tables = false) {
        const Zef8u* src = bytesOf(subject);
        zef::regexp::initContext(&c, s, src, tables);
        zef::regexp::planStarts(&plan, &c, s, src + subject.size(), nullptr);
    }
    Planned(const Planned&) = delete;
    Planned& operator=(const Planned&) = delete;
};

}  // namespace zef::test
