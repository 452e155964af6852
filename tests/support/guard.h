// tests/support/guard.h: buffers that sit against an unmapped page.
//
// A kernel that reads or writes one element past the end (or before the start)
// of a buffer placed here touches a PROT_NONE page and the test dies with
// SIGSEGV, instead of silently reading a neighbour's bytes.
//
//   zef::test::GuardedBuffer g(4096);
//   Zef8u* p = g.tail<Zef8u>(n);            // p[n] is unmapped
//   Zef8u* q = g.head<Zef8u>(n);            // q[-1] is unmapped
//   Zef8u* r = g.tailAligned<Zef8u>(n, 3);  // (r mod 16) == 3, the end within 15 bytes of the guard
//   Zef8u* s = g.headAligned<Zef8u>(n, 3);  // (s mod 16) == 3, the start within 15 bytes of the guard
//
// Every placement first fills the whole usable area with a poison byte, so a
// test can also check that nothing outside the buffer was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zef::test {

class GuardedBuffer {
public:
    static constexpr unsigned char kPoison = 0xA5;

    // Room for at least `bytes` bytes between two PROT_NONE pages.
    explicit GuardedBuffer(std::size_t bytes = 1 << 16);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    std::size_t capacity() const { return size_; }

    // n elements ending exactly at the trailing guard page.
    template <typename T>
    T* tail(std::size_t n) { return reinterpret_cast<T*>(prepare() + size_ - n * sizeof(T)); }

    // n elements starting exactly at the end of the leading guard page.
    template <typename T>
    T* head(std::size_t) { return reinterpret_cast<T*>(prepare()); }

    // n elements whose start has the given offset modulo 16, as close to the
    // trailing guard as that allows.
    template <typename T>
    T* tailAligned(std::size_t n, unsigned align) {
        unsigned char* end = prepare() + size_;
        std::uintptr_t p = reinterpret_cast<std::uintptr_t>(end) - n * sizeof(T);
        while ((p & 15u) != (align & 15u)) --p;
        return reinterpret_cast<T*>(p);
    }

    // n elements whose start has the given offset modulo 16, as close to the
    // leading guard as that allows.
    template <typename T>
    T* headAligned(std::size_t, unsigned align) { return reinterpret_cast<T*>(prepare() + (align & 15u)); }

    // True when no byte of the usable area outside [p, p + bytes) changed
    // since the last placement.
    bool untouchedOutside(const void* p, std::size_t bytes) const;

private:
    unsigned char* prepare();

    unsigned char* base_ = nullptr;  // the leading guard page
    unsigned char* data_ = nullptr;  // the usable area
    std::size_t size_ = 0;           // usable bytes, a whole number of pages
    std::size_t page_ = 0;
};

// A placement of a copy of `src` against a guard, ending at it or starting at it.
enum class Edge { Tail, Head };

template <typename T>
T* place(GuardedBuffer& g, const std::vector<T>& src, Edge edge, unsigned align) {
    T* p = edge == Edge::Tail ? g.tailAligned<T>(src.size(), align) : g.headAligned<T>(src.size(), align);
    if (!src.empty()) std::memcpy(p, src.data(), src.size() * sizeof(T));
    return p;
}

}  // namespace zef::test
