// src/regexp/stack.cpp: the matcher's stack bound (stack.h).
//
// Nothing here reads a file or allocates through the core library: the main
// thread's stack is found from the process's auxiliary vector and its
// resource limit, any other thread's from the attributes the C library keeps
// for it.
//
// Tested by tests/regexp/stack_test.cpp.
#include "regexp/stack.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace zef::regexp {

namespace {

// Room a search takes below its entry frame before it asks the system: small
// enough for the smallest thread stack (16 KiB) with the search's own frames
// and the reserve below, large enough that ordinary searches never ask.
constexpr std::uintptr_t kProbeRoom = 4 * 1024;
// Kept free below the deepest check on a stack the system describes: the
// routines between two checks, the library calls they make, a signal frame
// (sanitizer runtimes included). An eighth of a large stack, at least this.
constexpr std::uintptr_t kMinReserve = 8 * 1024;
// Never taken below the kernel's limit, reserve or not: what one step between
// two checks may use, with a signal frame (the processor's full register
// state) on top.
constexpr std::uintptr_t kFloor = 4 * 1024;
// Assumed size of a main-thread stack whose limit is unlimited.
constexpr std::uintptr_t kUnlimitedMainStack = 8u * 1024 * 1024;

std::uintptr_t reserveFor(std::uintptr_t size) {
    const std::uintptr_t r = size / 8;
    return r > kMinReserve ? r : kMinReserve;
}

// The main thread's stack as the kernel set it up: the executable's name
// (AT_EXECFN) is the last thing copied to the top of the stack mapping, just
// below its end, and RLIMIT_STACK bounds the whole mapping from that end,
// the argument and environment strings included.
StackExtent mainStackExtent() {
    const unsigned long name = getauxval(AT_EXECFN);
    if (name == 0) return {0, 0};
    std::uintptr_t page = getauxval(AT_PAGESZ);
    if (page == 0 || (page & (page - 1)) != 0) page = 4096;
    const std::uintptr_t past = name + std::strlen(reinterpret_cast<const char*>(name)) + 1;
    const std::uintptr_t top = (past + page - 1) & ~(page - 1);
    std::uintptr_t size = kUnlimitedMainStack;
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
        rl.rlim_cur < static_cast<rlim_t>(top))
        size = static_cast<std::uintptr_t>(rl.rlim_cur) & ~(page - 1);
    if (size >= top) return {0, 0};
    return {top - size, top};
}

// The lowest frame a stack the system describes takes: its reserve above the
// kernel's limit.
std::uintptr_t exactLimit(const StackExtent& e) {
    const std::uintptr_t reserve = reserveFor(e.high - e.low);
    return e.high - e.low > reserve ? e.low + reserve : e.high;
}

}  // namespace

StackExtent threadStackExtent(std::uintptr_t here) {
    // The main thread first: asking for its attributes would make the C
    // library read /proc. No other stack lies within the main one's limit.
    const StackExtent m = mainStackExtent();
    if (m.high != 0 && here >= m.low && here < m.high) return m;
    if (syscall(SYS_gettid) == getpid()) return {0, 0};  // the main thread on a stack of its own making
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return {0, 0};
    void* addr = nullptr;
    size_t size = 0;
    const int got = pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(addr);
    if (got != 0 || here <= low || here - low > size) return {0, 0};  // a fiber, or the main thread off its stack
    return {low, low + size};
}

std::uintptr_t stackRoom() {
    const std::uintptr_t here = frameAddress();
    const StackExtent e = threadStackExtent(here);
    if (e.high == 0) return 0;
    const std::uintptr_t limit = e.low + reserveFor(e.high - e.low);
    return here > limit ? here - limit : 0;
}

namespace {

// The extent last found for the running thread's stack. Asking the system
// takes several KiB of stack itself (the C library's attribute query
// allocates, and its first call goes through lazy binding), so it must not
// wait until a search has nested deep: a thread with little room left at the
// call would overflow inside the question. A search asks at its entry when
// its frame lies outside the extent kept here, so each thread asks once; a
// frame inside it is on that same stack (stacks never overlap, and a reused
// stack block keeps its extent). Initial-exec, so that reading it never
// calls into the dynamic linker either.
__attribute__((tls_model("initial-exec"))) thread_local StackExtent tKnownStack = {0, 0};

}  // namespace

void initStackBound(StackBound* b) {
    b->entry = frameAddress();
    b->limit = b->entry > kProbeRoom ? b->entry - kProbeRoom : 0;
    b->exact = 0;
    StackExtent e = tKnownStack;
    if (!(b->entry > e.low && b->entry < e.high)) {
        // Not known yet: ask now, while the caller's room is all there is.
        e = threadStackExtent(b->entry);
        if (e.high != 0) tKnownStack = e;
    }
    if (e.high != 0) {
        // Deeper steps go down to the reserve. The probe room stays open even
        // where it reaches into the reserve (a 16 KiB thread has little
        // else), but never below the floor every check must leave.
        std::uintptr_t limit = exactLimit(e) < b->limit ? exactLimit(e) : b->limit;
        const std::uintptr_t floor = e.high - e.low > kFloor ? e.low + kFloor : e.high;
        b->limit = limit > floor ? limit : floor;
        b->exact = 1;
    }
    // Nothing describes this stack: the provisional bound stays, and the
    // first deeper step settles on the room every caller is told to leave.
}

__attribute__((noinline)) bool stackExhaustedSlow(StackBound* b, std::uintptr_t low) {
    if (!b->exact) {
        b->exact = 1;
        const StackExtent e = threadStackExtent(frameAddress());
        if (e.high != 0) {
            b->limit = exactLimit(e);
        } else {
            // Nothing describes this stack: stay within the room every caller
            // is told to leave free.
            b->limit = b->entry > kUnknownStackRoom ? b->entry - kUnknownStackRoom : 0;
        }
    }
    return low < b->limit;
}

}  // namespace zef::regexp
