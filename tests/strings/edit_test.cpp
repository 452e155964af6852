// tests/strings/edit_test.cpp: zefsInsert*, zefsRemove* and zefsReplaceC*.
//
// Every operation is compared with the naive loops of reference/edit_ref.h
// over all positions of short strings, with the result ending against a guard
// page and poison before it; the argument checks run from one table per
// operation (each pointer null in turn, each length and position out of range
// in turn), and a failed call must leave every output as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "reference/edit_ref.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "zefch.h"

namespace {

using zef::test::GuardedBuffer;

// The exports of one width, so that every test runs for both.
template <typename T>
struct Ops;

template <>
struct Ops<Zef8u> {
    static constexpr auto insert = zefsInsert_8u;
    static constexpr auto insertI = zefsInsert_8u_I;
    static constexpr auto remove = zefsRemove_8u;
    static constexpr auto removeI = zefsRemove_8u_I;
    static constexpr auto replaceC = zefsReplaceC_8u;
};

template <>
struct Ops<Zef16u> {
    static constexpr auto insert = zefsInsert_16u;
    static constexpr auto insertI = zefsInsert_16u_I;
    static constexpr auto remove = zefsRemove_16u;
    static constexpr auto removeI = zefsRemove_16u_I;
    static constexpr auto replaceC = zefsReplaceC_16u;
};

template <typename T>
std::vector<T> units(const std::string& s) {
    return zef::ref::unitsOf<T>(s, 0x41);
}

// n units without a period a wrong offset could hide behind; room is reserved
// so that an empty one still has a non-null pointer.
template <typename T>
std::vector<T> pattern(std::size_t n, unsigned seed) {
    std::vector<T> v;
    v.reserve(n + 1);
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<T>((i * 37u + seed * 11u) % 97u + (sizeof(T) == 1 ? 1u : 0x3100u));
    return v;
}

template <typename T>
T* placeUnits(GuardedBuffer& g, std::size_t n) {
    return g.tail<T>(n);
}

template <typename T>
class Editing : public ::testing::Test {};
using Widths = ::testing::Types<Zef8u, Zef16u>;
TYPED_TEST_SUITE(Editing, Widths);

TYPED_TEST(Editing, InsertCases) {
    using T = TypeParam;
    struct Case {
        const char* src;
        const char* ins;
        Zef32s pos;
        const char* want;
    };
    const Case cases[] = {
        {"abc", "XY", 1, "aXYbc"},
        {"abc", "XY", 3, "abcXY"},  // at the end
        {"abc", "XY", 0, "XYabc"},
        {"abc", "", 1, "abc"},      // nothing to insert: still the source, not an unwritten buffer
        {"", "XY", 0, "XY"},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        const std::vector<T> src = units<T>(c.src), ins = units<T>(c.ins), want = units<T>(c.want);
        std::vector<T> dst(want.size() + 2, T(0x7E));
        ASSERT_EQ(Ops<T>::insert(src.data(), Zef32s(src.size()), ins.data(), Zef32s(ins.size()), dst.data(), c.pos), zefStatusOk);
        EXPECT_EQ(std::vector<T>(dst.begin(), dst.begin() + Zef32s(want.size())), want) << c.src << " + " << c.ins;
        EXPECT_EQ(dst[want.size()], T(0x7E)) << "wrote past the result";
    }
}

TYPED_TEST(Editing, InsertMatchesTheReferenceAtEveryPosition) {
    using T = TypeParam;
    GuardedBuffer gs(8192), gi(8192), gd(8192);
    for (std::size_t srcLen : {0u, 1u, 2u, 7u, 8u, 15u, 16u, 17u, 40u, 64u, 65u, 100u})
        for (std::size_t insLen : {0u, 1u, 3u, 16u, 33u, 70u})
            for (std::size_t pos = 0; pos <= srcLen; ++pos) {
                const std::vector<T> src = pattern<T>(srcLen, 1), ins = pattern<T>(insLen, 2);
                const std::vector<T> want = zef::ref::inserted(src, ins, pos);
                T* s = placeUnits<T>(gs, srcLen);
                T* i = placeUnits<T>(gi, insLen);
                T* d = placeUnits<T>(gd, want.size());  // the result ends at the guard
                std::memcpy(s, src.data(), srcLen * sizeof(T));
                std::memcpy(i, ins.data(), insLen * sizeof(T));
                ASSERT_EQ(Ops<T>::insert(s, Zef32s(srcLen), i, Zef32s(insLen), d, Zef32s(pos)), zefStatusOk);
                ASSERT_EQ(std::vector<T>(d, d + want.size()), want) << srcLen << "+" << insLen << " at " << pos;
                ASSERT_TRUE(gd.untouchedOutside(d, want.size() * sizeof(T)));
                ASSERT_EQ(std::vector<T>(s, s + srcLen), src) << "the source changed";
            }
}

// One buffer as source and destination, and the in-place form: the tail moves
// up by more and by less than its own length.
TYPED_TEST(Editing, InsertIntoTheSameBufferAndInPlace) {
    using T = TypeParam;
    for (std::size_t srcLen : {0u, 1u, 5u, 16u, 31u, 64u, 65u, 130u})
        for (std::size_t insLen : {0u, 1u, 4u, 17u, 64u, 100u})
            for (std::size_t pos = 0; pos <= srcLen; ++pos) {
                const std::vector<T> src = pattern<T>(srcLen, 3), ins = pattern<T>(insLen, 4);
                const std::vector<T> want = zef::ref::inserted(src, ins, pos);
                std::vector<T> same(want.size() + 1, T(0x7E));
                std::copy(src.begin(), src.end(), same.begin());
                ASSERT_EQ(Ops<T>::insert(same.data(), Zef32s(srcLen), ins.data(), Zef32s(insLen), same.data(), Zef32s(pos)),
                          zefStatusOk);
                ASSERT_EQ(std::vector<T>(same.begin(), same.end() - 1), want) << "pDst == pSrc, " << srcLen << "+" << insLen << " at " << pos;
                ASSERT_EQ(same.back(), T(0x7E));

                std::vector<T> buf(want.size() + 1, T(0x7E));
                std::copy(src.begin(), src.end(), buf.begin());
                Zef32s len = Zef32s(srcLen);
                ASSERT_EQ(Ops<T>::insertI(ins.data(), Zef32s(insLen), buf.data(), &len, Zef32s(pos)), zefStatusOk);
                ASSERT_EQ(len, Zef32s(want.size()));
                ASSERT_EQ(std::vector<T>(buf.begin(), buf.end() - 1), want) << "in place, " << srcLen << "+" << insLen << " at " << pos;
                ASSERT_EQ(buf.back(), T(0x7E));
            }
}

TYPED_TEST(Editing, RemoveCases) {
    using T = TypeParam;
    struct Case {
        const char* src;
        Zef32s pos, remLen;
        const char* want;
    };
    const Case cases[] = {
        {"abcd", 1, 2, "ad"},
        {"abcd", 1, 0, "abcd"},  // removing nothing copies the whole source
        {"abcd", 0, 4, ""},
        {"abcd", 2, 2, "ab"},    // the last units: nothing after them to move
        {"abcd", 4, 0, "abcd"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const std::vector<T> src = units<T>(c.src), want = units<T>(c.want);
        std::vector<T> dst(src.size() + 1, T(0x7E));
        ASSERT_EQ(Ops<T>::remove(src.data(), Zef32s(src.size()), dst.data(), c.pos, c.remLen), zefStatusOk);
        EXPECT_EQ(std::vector<T>(dst.begin(), dst.begin() + Zef32s(want.size())), want) << c.src;
        EXPECT_EQ(dst[want.size()], T(0x7E)) << c.src << ": wrote past the result";

        std::vector<T> buf = src;
        buf.push_back(T(0x7E));
        Zef32s len = Zef32s(src.size());
        ASSERT_EQ(Ops<T>::removeI(buf.data(), &len, c.pos, c.remLen), zefStatusOk);
        EXPECT_EQ(len, Zef32s(want.size()));
        EXPECT_EQ(std::vector<T>(buf.begin(), buf.begin() + len), want) << c.src << " in place";
        EXPECT_EQ(buf[src.size()], T(0x7E));
    }
}

TYPED_TEST(Editing, RemoveMatchesTheReferenceEverywhere) {
    using T = TypeParam;
    GuardedBuffer gs(8192), gd(8192);
    for (std::size_t srcLen : {0u, 1u, 2u, 15u, 16u, 17u, 63u, 64u, 65u, 140u})
        for (std::size_t pos = 0; pos <= srcLen; ++pos)
            for (std::size_t remLen = 0; pos + remLen <= srcLen; remLen += 1 + remLen / 3) {
                const std::vector<T> src = pattern<T>(srcLen, 5);
                const std::vector<T> want = zef::ref::removed(src, pos, remLen);
                T* s = placeUnits<T>(gs, srcLen);
                T* d = placeUnits<T>(gd, want.size());
                std::memcpy(s, src.data(), srcLen * sizeof(T));
                ASSERT_EQ(Ops<T>::remove(s, Zef32s(srcLen), d, Zef32s(pos), Zef32s(remLen)), zefStatusOk);
                ASSERT_EQ(std::vector<T>(d, d + want.size()), want) << srcLen << " at " << pos << " less " << remLen;
                ASSERT_TRUE(gd.untouchedOutside(d, want.size() * sizeof(T)));

                // In place, on a buffer that ends at the guard.
                Zef32s len = Zef32s(srcLen);
                std::memcpy(s, src.data(), srcLen * sizeof(T));
                ASSERT_EQ(Ops<T>::removeI(s, &len, Zef32s(pos), Zef32s(remLen)), zefStatusOk);
                ASSERT_EQ(len, Zef32s(want.size()));
                ASSERT_EQ(std::vector<T>(s, s + want.size()), want) << "in place: " << srcLen << " at " << pos << " less " << remLen;
                // Nothing beyond the new length is cleared or moved.
                for (std::size_t k = want.size(); k < srcLen; ++k)
                    ASSERT_EQ(s[k], src[k]) << "in place cleared or moved beyond the new length at " << k;
            }
}

TYPED_TEST(Editing, ReplaceCMatchesTheReferenceAtEveryAlignment) {
    using T = TypeParam;
    GuardedBuffer gs(4096), gd(4096);
    const T from = T(sizeof(T) == 1 ? 'x' : 0x4178), to = T(sizeof(T) == 1 ? 'Y' : 0x7859);
    for (std::size_t len = 0; len <= 80; ++len)
        for (unsigned sa = 0; sa < 16; sa += sizeof(T))
            for (unsigned da = 0; da < 16; da += sizeof(T)) {
                std::vector<T> src = pattern<T>(len, unsigned(len));
                for (std::size_t i = 0; i < len; i += 1 + (i * 7 + len) % 4) src[i] = from;  // runs and gaps
                const std::vector<T> want = zef::ref::replacedUnit(src, from, to);
                T* s = zef::test::place(gs, src, zef::test::Edge::Tail, sa);
                T* d = gd.headAligned<T>(len, da);
                ASSERT_EQ(Ops<T>::replaceC(s, d, Zef32s(len), from, to), zefStatusOk);
                ASSERT_EQ(std::vector<T>(d, d + len), want) << "len=" << len << " sa=" << sa << " da=" << da;
                ASSERT_TRUE(gd.untouchedOutside(d, len * sizeof(T))) << "len=" << len;
                // In place, the buffer against the trailing guard.
                ASSERT_EQ(Ops<T>::replaceC(s, s, Zef32s(len), from, to), zefStatusOk);
                ASSERT_EQ(std::vector<T>(s, s + len), want) << "in place, len=" << len << " sa=" << sa;
            }
}

TYPED_TEST(Editing, ReplaceCWithTheSameUnitsCopiesUnchanged) {
    using T = TypeParam;
    const std::vector<T> src = units<T>("xaxbxxcxxxdxxxxexxxxxfxxxxxxgxxx");
    std::vector<T> dst(src.size(), T(0));
    const T x = src[0];
    ASSERT_EQ(Ops<T>::replaceC(src.data(), dst.data(), Zef32s(src.size()), x, x), zefStatusOk);
    EXPECT_EQ(dst, src);
    std::vector<T> untouched(4, T(0x7E));
    ASSERT_EQ(Ops<T>::replaceC(src.data(), untouched.data(), 0, x, T(1)), zefStatusOk);
    EXPECT_EQ(untouched, std::vector<T>(4, T(0x7E))) << "len 0 writes nothing";
}

// ---- Argument checks --------------------------------------------------------

// A call, and what it must return.
struct ArgCase {
    const char* what;
    std::function<ZefStatus()> call;
    ZefStatus want;
};

template <typename T>
struct ArgBuffers {
    std::vector<T> src = units<T>("abcdef");
    std::vector<T> ins = units<T>("XY");
    std::vector<T> dst = std::vector<T>(16, T(0x7E));
    std::vector<T> buf = units<T>("abcdef????????");
    Zef32s len = 6;

    bool untouched() const {
        return dst == std::vector<T>(16, T(0x7E)) && buf == units<T>("abcdef????????") && len == 6;
    }
};

template <typename T>
void runArgCases(ArgBuffers<T>& b, const std::vector<ArgCase>& cases) {
    for (const ArgCase& c : cases) {
        EXPECT_EQ(c.call(), c.want) << c.what;
        EXPECT_TRUE(b.untouched()) << c.what << ": a failed call wrote";
    }
}

// Argument checks: every bad call argcheck.h derives from a valid one (each
// pointer null in turn, also with the lengths negative, each length or
// position negative in turn, *pLen negative in the in-place forms; nothing
// written), then the operations' own checks, which the table cannot derive.
TYPED_TEST(Editing, ArgumentChecks) {
    using T = TypeParam;
    using namespace zef::test::args;
    using zef::test::argRow;
    ArgBuffers<T> b;
    const T* src = b.src.data();
    const T* ins = b.ins.data();
    const zef::test::ArgRow rows[] = {
        argRow("insert", Ops<T>::insert, In(src), Len(6), In(ins), Len(2), Out<T>(16), Len(1)),
        argRow("insert_I", Ops<T>::insertI, In(ins), Len(2), Buf<T>(14, T('?')), LenPtr(6), Len(1)),
        argRow("remove", Ops<T>::remove, In(src), Len(6), Out<T>(16), Len(1), Len(2)),
        argRow("remove_I", Ops<T>::removeI, Buf<T>(14, T('?')), LenPtr(6), Len(1), Len(2)),
        argRow("replaceC", Ops<T>::replaceC, In(src), Out<T>(16), Len(6), Val<T>(T('a')), Val<T>(T('b'))),
    };
    for (const auto& r : rows) r.check();

    T* dst = b.dst.data();
    T* buf = b.buf.data();
    Zef32s* len = &b.len;
    const ZefStatus kNull = zefStatusNullPointer, kNeg = zefStatusNegativeLength;
    const std::vector<ArgCase> cases = {
        // Insert: a null pIns even with insLen 0; pos within 0..srcLen.
        {"insert null with insLen 0", [=] { return Ops<T>::insert(src, 6, nullptr, 0, dst, 1); }, kNull},
        {"insert pos beyond", [=] { return Ops<T>::insert(src, 6, ins, 2, dst, 7); }, kNeg},
        {"insert pos beyond, insLen 0", [=] { return Ops<T>::insert(src, 6, ins, 0, dst, 7); }, kNeg},
        // Insert in place: pos within 0..*pLen.
        {"insert_I pos beyond", [=] { return Ops<T>::insertI(ins, 2, buf, len, 7); }, kNeg},
        {"insert_I pos beyond, insLen 0", [=] { return Ops<T>::insertI(ins, 0, buf, len, 7); }, kNeg},
        // Remove: pos + remLen <= srcLen, without overflow.
        {"remove past the end", [=] { return Ops<T>::remove(src, 6, dst, 5, 2); }, kNeg},
        {"remove pos beyond", [=] { return Ops<T>::remove(src, 6, dst, 7, 0); }, kNeg},
        {"remove srcLen negative", [=] { return Ops<T>::remove(src, -1, dst, 0, 0); }, kNeg},
        {"remove sum beyond Zef32s", [=] { return Ops<T>::remove(src, 6, dst, INT32_MAX, 1); }, kNeg},
        {"remove sum beyond Zef32s, both large", [=] { return Ops<T>::remove(src, 6, dst, INT32_MAX, INT32_MAX); }, kNeg},
        // Remove in place: pos + remLen <= *pLen, without overflow.
        {"remove_I past the end", [=] { return Ops<T>::removeI(buf, len, 6, 1); }, kNeg},
        {"remove_I sum beyond Zef32s", [=] { return Ops<T>::removeI(buf, len, 1, INT32_MAX); }, kNeg},
    };
    runArgCases(b, cases);
}

// A length that would no longer fit in a Zef32s is refused before anything
// moves (checked without such a buffer: the refusal comes first).
TYPED_TEST(Editing, InPlaceInsertRefusesALengthBeyondZef32s) {
    using T = TypeParam;
    std::vector<T> buf = units<T>("abcd"), ins = units<T>("XY");
    Zef32s len = INT32_MAX - 1;
    EXPECT_EQ(Ops<T>::insertI(ins.data(), 2, buf.data(), &len, INT32_MAX - 1), zefStatusBadSize);
    EXPECT_EQ(len, INT32_MAX - 1);
    EXPECT_EQ(buf, units<T>("abcd"));
}

}  // namespace
