/* src/core/zefcore.c: libzefcore.so, the stand-in core library that gives zefCH
 * its heap memory. A thin layer over the C allocator; programs may interpose
 * their own zefMalloc/zefFree, which libzefch.so then calls instead. */
#include <stdlib.h>

__attribute__((visibility("default"))) void* zefMalloc(size_t size) { return malloc(size); }

__attribute__((visibility("default"))) void zefFree(void* p) { free(p); }
