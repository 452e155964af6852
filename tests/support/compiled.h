// tests/support/compiled.h: a compiled pattern in memory of the size the
// library reports, for tests that need a real pattern to search with.
//
//   zef::test::CompiledPattern p("(a)(b)?", "g");
//   zefsRegExpFind_8u(text, n, p.get(), matches, &count);
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "zef_impl.h"

namespace zef::test {

struct CompiledPattern {
    std::vector<unsigned char> mem;
    explicit CompiledPattern(const char* re, const char* options = "") {
        Zef32s size = 0, offset = 0;
        EXPECT_EQ(zef::impl::zefsRegExpGetSize(re, &size), zefStatusOk);
        mem.resize(static_cast<size_t>(size));
        EXPECT_EQ(zef::impl::zefsRegExpInit(re, options, get(), &offset), zefStatusOk) << re;
    }
    ZefRegExpState* get() { return reinterpret_cast<ZefRegExpState*>(mem.data()); }
};

}  // namespace zef::test
