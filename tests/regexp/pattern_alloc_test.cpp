// tests/regexp/pattern_alloc_test.cpp: zefsRegExpInitAlloc and zefsRegExpFree
// against a zefMalloc/zefFree pair of this executable, which replaces the
// core library's: it counts the calls, remembers sizes and can fail.
#include <gtest/gtest.h>

#include <cstdlib>

#include "regexp/object.h"
#include "zefch.h"

namespace {
int gMallocCalls = 0;
int gFreeCalls = 0;
size_t gLastSize = 0;
void* gLastBlock = nullptr;
void* gLastFreed = nullptr;
bool gFailNext = false;

// The counters are shared by all tests here, so each test, and each case in a loop, must start
// with this call for its exact counts to hold.
void resetCounts() {
    gMallocCalls = gFreeCalls = 0;
    gLastSize = 0;
    gLastBlock = gLastFreed = nullptr;
    gFailNext = false;
}
}  // namespace

extern "C" void* zefMalloc(size_t size) {
    ++gMallocCalls;
    gLastSize = size;
    // The failure is one-shot: the flag clears itself, and the call still counts and records its
    // size, but gLastBlock keeps its earlier value.
    if (gFailNext) {
        gFailNext = false;
        return nullptr;
    }
    gLastBlock = std::malloc(size);
    return gLastBlock;
}

// A call with null would be counted too, so a free count of 0 means no call at all.
extern "C" void zefFree(void* p) {
    ++gFreeCalls;
    gLastFreed = p;
    std::free(p);
}

namespace {

TEST(RegExpInitAlloc, AllocatesTheReportedSizeOnce) {
    resetCounts();
    ZefRegExpState* state = nullptr;
    // An unlikely start value shows that a successful compile leaves the offset untouched.
    Zef32s offset = -5;
    ASSERT_EQ(zefsRegExpInitAlloc("a(b)c", "i", &state, &offset), zefStatusOk);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(gMallocCalls, 1);
    // The pattern has five bytes at 20 each, so the request is 40052 + 100 = 40152 bytes.
    EXPECT_EQ(gLastSize, 40052u + 5 * 20);
    EXPECT_EQ(state->magic, zefRegExpMagic);
    // One more than the single group in the pattern.
    EXPECT_EQ(state->captureCount, 2);
    EXPECT_EQ(offset, -5);
    zefsRegExpFree(state);
    EXPECT_EQ(gFreeCalls, 1);
    EXPECT_EQ(gLastFreed, static_cast<void*>(state));
}

TEST(RegExpInitAlloc, ReleasesTheBlockWhenCompilationFails) {
    struct Case { const char* pattern; const char* options; Zef32s* offset; ZefStatus status; };
    Zef32s offset = 0;
    const Case cases[] = {
        {"a(b", nullptr, &offset, zefStatusRegExpBadGroup},
        {"a", "Z", &offset, zefStatusRegExpBadOption},
        {"a", nullptr, nullptr, zefStatusNullPointer},  // Init's own check, after the allocation
    };
    for (const Case& c : cases) {
        resetCounts();
        ZefRegExpState* state = reinterpret_cast<ZefRegExpState*>(&offset);  // must become null
        EXPECT_EQ(zefsRegExpInitAlloc(c.pattern, c.options, &state, c.offset), c.status) << c.pattern;
        EXPECT_EQ(state, nullptr);
        EXPECT_EQ(gMallocCalls, 1);
        EXPECT_EQ(gFreeCalls, 1);
        // The caller gets null back, so the address recorded in zefMalloc is the only way to tell
        // that the right block was released.
        EXPECT_EQ(gLastFreed, gLastBlock);
    }
}

TEST(RegExpInitAlloc, ReportsAFailedAllocationAsNullPointer) {
    resetCounts();
    gFailNext = true;
    // Any non-null address serves here; it shows that the null seen below was written by the call.
    ZefRegExpState* state = reinterpret_cast<ZefRegExpState*>(&gMallocCalls);
    Zef32s offset = 0;
    EXPECT_EQ(zefsRegExpInitAlloc("abc", nullptr, &state, &offset), zefStatusNullPointer);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(gMallocCalls, 1);
    // No block was obtained, so the cleanup path must not call zefFree even with null.
    EXPECT_EQ(gFreeCalls, 0);
}

TEST(RegExpInitAlloc, ChecksThePlaceThenThePatternBeforeAllocating) {
    resetCounts();
    Zef32s offset = 0;
    ZefRegExpState* state = reinterpret_cast<ZefRegExpState*>(&offset);
    EXPECT_EQ(zefsRegExpInitAlloc(nullptr, nullptr, nullptr, &offset), zefStatusNullPointer);
    EXPECT_EQ(zefsRegExpInitAlloc(nullptr, nullptr, &state, &offset), zefStatusNullPointer);
    // Both calls return the same status as a failed allocation, so the zero count is what proves
    // that the arguments were rejected first.
    EXPECT_EQ(gMallocCalls, 0);
    EXPECT_EQ(gFreeCalls, 0);
}

}  // namespace
