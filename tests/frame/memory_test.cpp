// tests/frame/memory_test.cpp: the allocation wrappers of src/frame/memory.h.
//
// This program defines its own zefMalloc and zefFree, which take the place of
// libzefcore's (the library reaches them through the dynamic linker, and the
// program's definitions come first), and records every call. So the test sees
// exactly what the wrappers hand to the core library and what they return.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/memory.h"

namespace {

struct Calls {
    std::vector<std::size_t> mallocSizes;
    std::vector<void*> freed;
    void* nextBlock = nullptr;  // what the next zefMalloc returns
};

Calls gCalls;

alignas(16) unsigned char gBlock[64];

}  // namespace

extern "C" {
void* zefMalloc(size_t size) {
    gCalls.mallocSizes.push_back(size);
    return gCalls.nextBlock;
}

void zefFree(void* p) { gCalls.freed.push_back(p); }
}

namespace {

class Wrappers : public ::testing::Test {
protected:
    void SetUp() override { gCalls = Calls{}; }
};

TEST_F(Wrappers, SizesBelowOneNeverReachTheCoreLibrary) {
    gCalls.nextBlock = gBlock;
    for (Zef32s size : {Zef32s(0), Zef32s(-1), Zef32s(INT32_MIN)}) {
        EXPECT_EQ(zef::allocate(size), nullptr) << size;
    }
    EXPECT_TRUE(gCalls.mallocSizes.empty());
    EXPECT_TRUE(gCalls.freed.empty());
}

TEST_F(Wrappers, AllocateReturnsWhatTheCoreLibraryGives) {
    gCalls.nextBlock = gBlock;
    EXPECT_EQ(zef::allocate(1), gBlock);
    EXPECT_EQ(zef::allocate(INT32_MAX), gBlock);
    gCalls.nextBlock = nullptr;  // a failed allocation comes back as null
    EXPECT_EQ(zef::allocate(40052), nullptr);
    EXPECT_EQ(gCalls.mallocSizes, (std::vector<std::size_t>{1, std::size_t(INT32_MAX), 40052}));
    EXPECT_TRUE(gCalls.freed.empty());
}

TEST_F(Wrappers, ReleasePassesThePointerUnchangedNullIncluded) {
    zef::release(nullptr);
    zef::release(gBlock);
    zef::release(gBlock + 3);
    EXPECT_EQ(gCalls.freed, (std::vector<void*>{nullptr, gBlock, gBlock + 3}));
    EXPECT_TRUE(gCalls.mallocSizes.empty());
}

}  // namespace
