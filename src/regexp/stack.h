// src/regexp/stack.h: how deep the matcher may nest on the running thread's
// C stack, so that deep backtracking fails the path (as an exhausted match
// limit does) instead of overflowing.
//
// A search starts with a provisional bound a little below its entry frame,
// which almost every search stays above. Only a search that nests deeper asks
// the system once for the thread's real stack: the main thread's from the
// top of the mapping the kernel built it in (above the arguments and the
// environment, which count towards the stack limit too) and RLIMIT_STACK,
// any other thread's from its attributes. A stack the system cannot describe
// (a makecontext fiber, a coroutine) keeps the provisional bound, sized so
// that a stack with kMinimumStack bytes free at the call never overflows.
//
// Tested by tests/regexp/stack_test.cpp.
#pragma once

#include <cstdint>

namespace zef::regexp {

// All a search takes below its entry frame on a stack the system cannot
// describe.
constexpr std::uintptr_t kUnknownStackRoom = 32 * 1024;

// The least free stack a call needs on a stack the system cannot describe
// (documented in zefch.h): kUnknownStackRoom, the entry's own frames, the
// routines below the last check, the library calls they make, a signal frame.
constexpr std::uintptr_t kMinimumStack = 64 * 1024;

struct StackBound {
    std::uintptr_t limit;  // frames below this address are refused
    std::uintptr_t entry;  // the frame the search started from
    int exact;             // 1 once `limit` comes from the system (or cannot)
};

inline std::uintptr_t frameAddress() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Sets the provisional bound from the caller's current frame.
void initStackBound(StackBound* b);

// The refinement behind stackExhausted: true when `low`, the lowest address
// the next step would use, lies below the thread's real bound.
bool stackExhaustedSlow(StackBound* b, std::uintptr_t low);

// True when a step that needs `need` bytes below the current frame would go
// too deep: the path must fail.
inline bool stackExhausted(StackBound* b, std::uintptr_t need = 0) {
    const std::uintptr_t here = frameAddress();
    const std::uintptr_t low = here > need ? here - need : 0;
    return low < b->limit && stackExhaustedSlow(b, low);
}

// Bytes of the running thread's stack below the caller's frame that frames
// may still take (the reserve kept free below the deepest frame left out); 0
// on a stack the system cannot describe. Asks the system each time: for a
// caller about to take a large frame, not for every search.
std::uintptr_t stackRoom();

// What the system reports for the running thread's stack: the lowest address
// a frame may take (the kernel's limit, before any reserve) and the highest.
// Both 0 when the current frame lies on no stack the system can describe.
struct StackExtent {
    std::uintptr_t low;
    std::uintptr_t high;
};
StackExtent threadStackExtent(std::uintptr_t here);

}  // namespace zef::regexp
