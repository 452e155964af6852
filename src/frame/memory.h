// src/frame/memory.h: the only way the library reaches heap memory.
//
// zefMalloc/zefFree live in libzefcore.so and are called through the dynamic
// linker, so a program that defines its own pair replaces them. Only the two
// InitAlloc operations allocate, and only the free operations (and a failed
// zefsRegExpInitAlloc) release. Tested by tests/frame/memory_test.cpp.
#pragma once

#include <cstddef>

#include "zefch.h"

extern "C" {
void* zefMalloc(size_t size);
void zefFree(void* p);
}

namespace zef {

// Returns null without calling the core library for a size below 1; otherwise
// whatever zefMalloc gives, null included.
inline void* allocate(Zef32s size) {
    if (size < 1) return nullptr;
    return zefMalloc(static_cast<size_t>(size));
}

// Hands the pointer to zefFree unchanged, null included.
inline void release(void* p) { zefFree(p); }

}  // namespace zef
