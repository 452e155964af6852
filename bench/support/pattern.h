// bench/support/pattern.h: a compiled pattern in memory of its own, for the
// benchmarks that search or replace with one.
#pragma once

#include <vector>

#include "zefch.h"

namespace zef::bench {

// A compiled pattern in its own memory, or null when it does not compile.
struct Pattern {
    std::vector<unsigned char> mem;
    ZefRegExpState* get() { return mem.empty() ? nullptr : reinterpret_cast<ZefRegExpState*>(mem.data()); }
    Pattern(const char* re, const char* options) {
        Zef32s size = 0, offset = 0;
        if (zefsRegExpGetSize(re, &size) != zefStatusOk) return;
        mem.resize(static_cast<size_t>(size));
        if (zefsRegExpInit(re, options, get(), &offset) != zefStatusOk) mem.clear();
    }
};

}  // namespace zef::bench
