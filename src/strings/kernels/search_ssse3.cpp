// src/strings/kernels/search_ssse3.cpp: the search kernels of processors with
// SSSE3 but not AVX2. Only the byte-set searches differ from the SSE2 tier:
// sets of more than four bytes are classified with two nibble tables and the
// SSSE3 byte shuffle (set_kernels.h), where SSE2 compares
// every vector with every member or looks bytes up one at a time. Everything
// else is the SSE2 kernel.
// Tested by tests/strings/search_test.cpp (every tier the processor can run).
#include <cstdint>

#include "strings/kernels/set_kernels.h"
#include "strings/kernels/search_kernels.h"

namespace zef::ssse3 {

using kernels::kSse2Search;

namespace {

// Up to this many members the SSE2 kernel's compares with each member win.
constexpr Zef32s kCompareBytes = 4;

Zef32s findCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    if (static_cast<std::size_t>(n) < kSsse3Width || m <= kCompareBytes) return kSse2Search.findCAny_8u(p, n, s, m);
    return firstMember(p, static_cast<std::size_t>(n), s, static_cast<std::size_t>(m));
}

Zef32s findRevCAny8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) {
    if (static_cast<std::size_t>(n) < kSsse3Width || m <= kCompareBytes) return kSse2Search.findRevCAny_8u(p, n, s, m);
    return lastMember(p, static_cast<std::size_t>(n), s, static_cast<std::size_t>(m));
}

// The rest is the SSE2 tier's (a table of constants cannot name another
// table's members without being initialised at run time).
Zef32s findC8(const Zef8u* p, Zef32s n, Zef8u c) { return kSse2Search.findC_8u(p, n, c); }
Zef32s findRevC8(const Zef8u* p, Zef32s n, Zef8u c) { return kSse2Search.findRevC_8u(p, n, c); }
Zef32s findC16(const Zef16u* p, Zef32s n, Zef16u c) { return kSse2Search.findC_16u(p, n, c); }
Zef32s findRevC16(const Zef16u* p, Zef32s n, Zef16u c) { return kSse2Search.findRevC_16u(p, n, c); }
ZefStatus find8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k, Zef32s* at) {
    return kSse2Search.findInto_8u(p, n, s, k, at);
}
ZefStatus findRev8(const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k, Zef32s* at) {
    return kSse2Search.findRevInto_8u(p, n, s, k, at);
}
ZefStatus find16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s k, Zef32s* at) {
    return kSse2Search.findInto_16u(p, n, s, k, at);
}
ZefStatus findRev16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s k, Zef32s* at) {
    return kSse2Search.findRevInto_16u(p, n, s, k, at);
}
Zef32s findCAny16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s m) { return kSse2Search.findCAny_16u(p, n, s, m); }
ZefStatus findCInto8(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* at) { return kSse2Search.findCInto_8u(p, n, c, at); }
ZefStatus findRevCInto8(const Zef8u* p, Zef32s n, Zef8u c, Zef32s* at) { return kSse2Search.findRevCInto_8u(p, n, c, at); }
ZefStatus findCInto16(const Zef16u* p, Zef32s n, Zef16u c, Zef32s* at) { return kSse2Search.findCInto_16u(p, n, c, at); }
ZefStatus findRevCInto16(const Zef16u* p, Zef32s n, Zef16u c, Zef32s* at) {
    return kSse2Search.findRevCInto_16u(p, n, c, at);
}
Zef32s findRevCAny16(const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s m) {
    return kSse2Search.findRevCAny_16u(p, n, s, m);
}

}  // namespace
}  // namespace zef::ssse3

namespace zef::kernels {

const SearchKernels kSsse3Search = {
    ssse3::findC8,    ssse3::findRevC8,    ssse3::findC16,    ssse3::findRevC16,
    ssse3::find8,     ssse3::findRev8,     ssse3::find16,     ssse3::findRev16,
    ssse3::findCAny8, ssse3::findRevCAny8, ssse3::findCAny16, ssse3::findRevCAny16,
    ssse3::findCInto8, ssse3::findRevCInto8, ssse3::findCInto16, ssse3::findRevCInto16,
};

}  // namespace zef::kernels
