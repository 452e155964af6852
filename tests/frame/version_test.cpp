// tests/frame/version_test.cpp: the version record and the record sizes that
// callers depend on.
#include <cstring>

#include <gtest/gtest.h>

#include "zefch.h"

namespace {

TEST(Version, RecordHoldsTheReleaseIdentity) {
    const ZefLibraryVersion* v = zefchGetLibVersion();
    // Stops the test on null, before the fields are read.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, zefchGetLibVersion()) << "one static record";
    EXPECT_EQ(v->major, 8);
    EXPECT_EQ(v->minor, 2);
    EXPECT_EQ(v->update, 1);
    EXPECT_EQ(v->revision, 44077);
    // Compares all four bytes, so both zeros after k2 count; a string compare would stop at the
    // first.
    EXPECT_EQ(std::memcmp(v->cpuTarget, "k2\0\0", 4), 0);
    EXPECT_STREQ(v->name, "zefCH SSE2 (k2)");
    EXPECT_STREQ(v->versionText, "8.2.1 (r44077)");
    EXPECT_STREQ(v->buildDate, "Oct  9 2014") << "two spaces: the day is right-aligned";
}

TEST(Version, RecordSizesMatchThePlatform) {
    const bool wide = sizeof(void*) == 8;
    EXPECT_EQ(sizeof(ZefLibraryVersion), wide ? 48u : 32u);
    // A pointer and a 32-bit length: 8 + 4 pads to 16, 4 + 4 stays 8.
    EXPECT_EQ(sizeof(ZefRegExpMatch), wide ? 16u : 8u);
    // Four 32-bit fields, then a pointer: 16 + 8 or 16 + 4.
    EXPECT_EQ(sizeof(ZefRegExpMultiResult), wide ? 24u : 20u);
}

}  // namespace
