// tests/support/guard.cpp: the guard-page buffer of guard.h.
#include "support/guard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace zef::test {

// Places the usable pages between two inaccessible ones, so that an access just past either end
// faults. The header's placement templates take their address from prepare(), and
// untouchedOutside() then looks for bytes that lost the poison.
GuardedBuffer::GuardedBuffer(std::size_t bytes) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 4097 bytes become 8192.
    size_ = (bytes + page_ - 1) / page_ * page_;
    if (size_ == 0) size_ = page_;
    void* m = mmap(nullptr, size_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(m);
    data_ = base_ + page_;
    if (mprotect(base_, page_, PROT_NONE) != 0 || mprotect(data_ + size_, page_, PROT_NONE) != 0) std::abort();
}

GuardedBuffer::~GuardedBuffer() { munmap(base_, size_ + 2 * page_); }

// Refilling wipes earlier contents, so a buffer holds one placement at a time.
unsigned char* GuardedBuffer::prepare() {
    std::memset(data_, kPoison, size_);
    return data_;
}

bool GuardedBuffer::untouchedOutside(const void* p, std::size_t bytes) const {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (const unsigned char* q = data_; q < data_ + size_; ++q) {
        if (q >= b && q < b + bytes) continue;
        if (*q != kPoison) return false;
    }
    return true;
}

}  // namespace zef::test
