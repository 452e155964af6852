// tests/support/argcheck.h: table-driven argument-check tests.
//
// Every operation checks its required pointers in argument order
// (zefStatusNullPointer), then its lengths (zefStatusNegativeLength), and a
// failed check writes nothing. One row of a table describes a valid call; the
// row then derives every bad call from it and checks each:
//
//   - each required pointer null in turn                 -> zefStatusNullPointer
//   - each required pointer null, every length negative  -> zefStatusNullPointer
//     (a null pointer beats a negative length)
//   - each length negative in turn (-1 and INT32_MIN)    -> zefStatusNegativeLength
//
// Before every bad call the outputs are poisoned (and the in/out buffers and
// lengths set to their given contents); after it they must be unchanged.
//
// Usage: describe each argument with one of the wrappers below, in argument
// order, and put one row per operation in a table.
//
//   using namespace zef::test::args;
//   const Zef8u src[4] = {'a', 'b', 'c', 'd'};
//   const zef::test::ArgRow rows[] = {
//       argRow("zefsFind_8u", zef::impl::zefsFind_8u, In(src), Len(4), In(src), Len(2), Out<Zef32s>()),
//       argRow("zefsFindC_8u", zef::impl::zefsFindC_8u, In(src), Len(4), Val<Zef8u>('a'), Out<Zef32s>()),
//       argRow("zefsTrimC_8u_I", zef::impl::zefsTrimC_8u_I, Buf<Zef8u>(8), LenPtr(8), Val<Zef8u>(' ')),
//   };
//   for (const auto& r : rows) r.check();
//
// Wrappers:
//   In(p)           a required input pointer (read only): nulled in turn
//   Opt(p)          a pointer that may be null: passed as given, never nulled
//   Out<T>(n = 1)   a required output of n T's: nulled in turn, poisoned, must stay so
//   Buf<T>(n, fill) a required in/out buffer of n T's holding `fill`: nulled in
//                   turn, must keep its contents
//   Len(v)          a Zef32s length by value: made negative in turn
//   LenPtr(v)       a required pointer to an in/out Zef32s length holding v:
//                   nulled in turn, its length made negative in turn, must keep v
//   Val<T>(v)       any other argument, passed as given
//
// A row's own checks (sizes, enumerations) are not derived: test them beside
// the table. Rows compare only statuses and untouched memory; what a valid
// call returns is the business of the family's other tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zefch.h"

namespace zef::test {

// Which bad call is being made.
struct ArgCase {
    int nullAt = -1;      // index of the pointer made null, or -1
    int negativeAt = -1;  // index of the length made negative, or -1
    bool allNegative = false;
    Zef32s negative = -1;  // the negative value used
    bool pointerNull(int i) const { return nullAt == i; }
    bool lengthNegative(int i) const { return allNegative || negativeAt == i; }
};

namespace args {

constexpr unsigned char kPoison = 0xC7;

template <typename T>
struct In {
    const T* p;
    explicit In(const T* ptr) : p(ptr) {}
    static constexpr bool kPointer = true, kLength = false;
    const T* get(const ArgCase& c, int i) const { return c.pointerNull(i) ? nullptr : p; }
    void reset() const {}
    bool untouched() const { return true; }
};

template <typename T>
struct Opt {
    T* p;
    explicit Opt(T* ptr) : p(ptr) {}
    static constexpr bool kPointer = false, kLength = false;
    T* get(const ArgCase&, int) const { return p; }
    void reset() const {}
    bool untouched() const { return true; }
};

template <typename T>
struct Out {
    std::shared_ptr<std::vector<unsigned char>> mem;
    explicit Out(std::size_t n = 1) : mem(std::make_shared<std::vector<unsigned char>>(n * sizeof(T), kPoison)) {}
    static constexpr bool kPointer = true, kLength = false;
    T* get(const ArgCase& c, int i) const { return c.pointerNull(i) ? nullptr : reinterpret_cast<T*>(mem->data()); }
    void reset() const { std::fill(mem->begin(), mem->end(), kPoison); }
    bool untouched() const {
        for (unsigned char b : *mem)
            if (b != kPoison) return false;
        return true;
    }
};

template <typename T>
struct Buf {
    std::shared_ptr<std::vector<T>> mem;
    T fill;
    explicit Buf(std::size_t n, T f = T(0x41)) : mem(std::make_shared<std::vector<T>>(n ? n : 1, f)), fill(f) {}
    static constexpr bool kPointer = true, kLength = false;
    T* get(const ArgCase& c, int i) const { return c.pointerNull(i) ? nullptr : mem->data(); }
    void reset() const { std::fill(mem->begin(), mem->end(), fill); }
    bool untouched() const {
        for (const T& v : *mem)
            if (std::memcmp(&v, &fill, sizeof(T)) != 0) return false;
        return true;
    }
};

struct Len {
    Zef32s v;
    explicit Len(Zef32s value) : v(value) {}
    static constexpr bool kPointer = false, kLength = true;
    Zef32s get(const ArgCase& c, int i) const { return c.lengthNegative(i) ? c.negative : v; }
    void reset() const {}
    bool untouched() const { return true; }
};

struct LenPtr {
    std::shared_ptr<Zef32s> mem;
    Zef32s v;
    explicit LenPtr(Zef32s value) : mem(std::make_shared<Zef32s>(value)), v(value) {}
    static constexpr bool kPointer = true, kLength = true;
    mutable Zef32s expected = 0;
    Zef32s* get(const ArgCase& c, int i) const {
        *mem = expected = c.lengthNegative(i) ? c.negative : v;
        return c.pointerNull(i) ? nullptr : mem.get();
    }
    void reset() const {}
    bool untouched() const { return *mem == expected; }
};

template <typename T>
struct Val {
    T v;
    explicit Val(T value) : v(value) {}
    static constexpr bool kPointer = false, kLength = false;
    T get(const ArgCase&, int) const { return v; }
    void reset() const {}
    bool untouched() const { return true; }
};

}  // namespace args

// One operation's table row: its name and the derived bad calls.
struct ArgRow {
    std::string name;
    std::function<void()> check;
};

namespace detail {

inline std::string describe(const ArgCase& c) {
    std::string s;
    if (c.nullAt >= 0) s += "argument " + std::to_string(c.nullAt + 1) + " null";
    if (c.allNegative) s += std::string(s.empty() ? "" : ", ") + "every length " + std::to_string(c.negative);
    if (c.negativeAt >= 0) s += "argument " + std::to_string(c.negativeAt + 1) + " = " + std::to_string(c.negative);
    return s;
}

template <typename F, typename Tuple, std::size_t... I>
void runRow(const std::string& name, F fn, const Tuple& a, std::index_sequence<I...>) {
    constexpr bool pointer[] = {std::tuple_element_t<I, Tuple>::kPointer...};
    constexpr bool length[] = {std::tuple_element_t<I, Tuple>::kLength...};
    auto call = [&](const ArgCase& c, ZefStatus expected) {
        (std::get<I>(a).reset(), ...);
        const ZefStatus got = fn(std::get<I>(a).get(c, static_cast<int>(I))...);
        EXPECT_EQ(got, expected) << name << ": " << describe(c);
        const bool untouched[] = {std::get<I>(a).untouched()...};
        for (std::size_t i = 0; i < sizeof...(I); ++i)
            EXPECT_TRUE(untouched[i]) << name << ": " << describe(c) << " wrote argument " << i + 1;
    };
    bool anyLength = false;
    for (bool l : length) anyLength = anyLength || l;
    for (int i = 0; i < static_cast<int>(sizeof...(I)); ++i) {
        if (!pointer[i]) continue;
        ArgCase c;
        c.nullAt = i;
        call(c, zefStatusNullPointer);
        if (anyLength) {
            c.allNegative = true;
            call(c, zefStatusNullPointer);
        }
    }
    for (int i = 0; i < static_cast<int>(sizeof...(I)); ++i) {
        if (!length[i]) continue;
        for (Zef32s neg : {Zef32s(-1), Zef32s(INT32_MIN)}) {
            ArgCase c;
            c.negativeAt = i;
            c.negative = neg;
            call(c, zefStatusNegativeLength);
        }
    }
}

}  // namespace detail

// A row for operation `fn` called with the described arguments.
template <typename R, typename... P, typename... A>
ArgRow argRow(const char* name, R (*fn)(P...), A... a) {
    static_assert(sizeof...(P) == sizeof...(A), "one wrapper per argument");
    std::tuple<A...> t(std::move(a)...);
    return {name, [n = std::string(name), fn, t]() { detail::runRow(n, fn, t, std::index_sequence_for<A...>{}); }};
}

}  // namespace zef::test
