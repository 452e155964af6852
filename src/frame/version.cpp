// src/frame/version.cpp: zefchGetLibVersion, the one static version record.
// Tested by tests/frame/version_test.cpp.
#include "zef_impl.h"

namespace {

// The build date is part of the release's identity, not the compiler's
// __DATE__, so a rebuild reports the same record.
const ZefLibraryVersion kVersion = {
    8, 2, 1, 44077, {'k', '2', '\0', '\0'}, "zefCH SSE2 (k2)", "8.2.1 (r44077)", "Oct  9 2014",
};

}  // namespace

namespace zef::impl {

const ZefLibraryVersion* zefchGetLibVersion(void) { return &kVersion; }

}  // namespace zef::impl
