// tests/strings/concat_test.cpp: zefsConcat*, zefsConcatC* (and splitting).
//
// Joins are compared with a plain std::string/vector join of the same list,
// for both widths, with and without a separator, including what stays
// written when an element fails its check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/guard.h"
#include "zefch.h"

namespace {

using U16 = std::vector<Zef16u>;

U16 wide(const std::string& s) { return U16(s.begin(), s.end()); }

// An empty vector may hand out a null data(); the library rightly refuses a
// null pointer even for an empty string, so empty strings point here.
const Zef16u kNothing16 = 0;
const Zef16u* at(const U16& v) { return v.empty() ? &kNothing16 : v.data(); }

// ---- Two strings -------------------------------------------------------------

TEST(Concat, TwoStrings) {
    struct Row {
        std::string a, b;
    };
    const Row rows[] = {{"ab", "cde"}, {"", "xy"}, {"xy", ""}, {"", ""}, {std::string(100, 'p'), std::string(77, 'q')}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.a + "|" + r.b);
        const std::string want = r.a + r.b;
        std::string got8(want.size() + 2, '#');
        ASSERT_EQ(zefsConcat_8u(reinterpret_cast<const Zef8u*>(r.a.data()), static_cast<Zef32s>(r.a.size()),
                                reinterpret_cast<const Zef8u*>(r.b.data()), static_cast<Zef32s>(r.b.size()),
                                reinterpret_cast<Zef8u*>(&got8[0])),
                  zefStatusOk);
        EXPECT_EQ(got8, want + "##");  // nothing after the joined text
        const U16 a = wide(r.a), b = wide(r.b);
        U16 got16(want.size() + 2, '#');
        ASSERT_EQ(zefsConcat_16u(at(a), static_cast<Zef32s>(a.size()), at(b), static_cast<Zef32s>(b.size()),
                                 got16.data()),
                  zefStatusOk);
        EXPECT_EQ(got16, wide(want + "##"));
    }
}

TEST(Concat, TwoStringsArgumentChecks) {
    const Zef8u a[2] = {'a', 'b'};
    Zef8u d[4] = {'#', '#', '#', '#'};
    struct Row {
        const Zef8u *s1, *s2;
        Zef8u* dst;
        Zef32s l1, l2;
        ZefStatus want;
    };
    const Row rows[] = {
        {nullptr, a, d, 2, 2, zefStatusNullPointer},
        {a, nullptr, d, 2, 2, zefStatusNullPointer},
        {a, a, nullptr, 2, 2, zefStatusNullPointer},
        {nullptr, a, d, -1, 2, zefStatusNullPointer},  // pointers are checked before lengths
        {a, a, d, -1, 2, zefStatusNegativeLength},
        {a, a, d, 2, -1, zefStatusNegativeLength},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zefsConcat_8u(r.s1, r.l1, r.s2, r.l2, r.dst), r.want);
        const Zef16u w[2] = {'a', 'b'};
        Zef16u d16[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(zefsConcat_16u(r.s1 ? w : nullptr, r.l1, r.s2 ? w : nullptr, r.l2, r.dst ? d16 : nullptr), r.want);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(d16[k], '#');
    }
    for (Zef8u c : d) EXPECT_EQ(c, '#');
}

TEST(Concat, SecondStringAtDestinationWhenFirstIsEmpty) {
    const Zef16u b[3] = {1, 2, 3};
    Zef16u d[4] = {9, 9, 9, 9};
    ASSERT_EQ(zefsConcat_16u(b, 0, b, 3, d), zefStatusOk);
    EXPECT_EQ(U16(d, d + 4), (U16{1, 2, 3, 9}));
}

// ---- Lists ----------------------------------------------------------------------

// The plain join: elements in order, `sep` between neighbours when given.
std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (sep && i > 0) out += *sep;
        out += parts[i];
    }
    return out;
}

// Calls one of the four list joins on `parts` into a '#'-filled buffer.
ZefStatus joinWith(int width, bool withSep, const std::vector<std::string>& parts, std::vector<const void*> ptrs,
                   std::vector<Zef32s> lens, std::string* out) {
    std::vector<U16> wideParts;
    for (const std::string& p : parts) wideParts.push_back(wide(p));
    std::size_t total = 0;
    for (const std::string& p : parts) total += p.size() + 1;
    ZefStatus st;
    if (width == 8) {
        std::vector<const Zef8u*> p8;
        for (std::size_t i = 0; i < ptrs.size(); ++i)
            p8.push_back(ptrs[i] ? reinterpret_cast<const Zef8u*>(parts[i].data()) : nullptr);
        std::string buf(total + 2, '#');
        Zef8u* d = reinterpret_cast<Zef8u*>(&buf[0]);
        st = withSep ? zefsConcatC_8u_D2L(p8.data(), lens.data(), static_cast<Zef32s>(p8.size()), ',', d)
                     : zefsConcat_8u_D2L(p8.data(), lens.data(), static_cast<Zef32s>(p8.size()), d);
        *out = buf;
    } else {
        std::vector<const Zef16u*> p16;
        for (std::size_t i = 0; i < ptrs.size(); ++i) p16.push_back(ptrs[i] ? at(wideParts[i]) : nullptr);
        U16 buf(total + 2, '#');
        st = withSep ? zefsConcatC_16u_D2L(p16.data(), lens.data(), static_cast<Zef32s>(p16.size()), ',', buf.data())
                     : zefsConcat_16u_D2L(p16.data(), lens.data(), static_cast<Zef32s>(p16.size()), buf.data());
        out->assign(buf.begin(), buf.end());
    }
    return st;
}

TEST(Concat, ListsMatchThePlainJoin) {
    const std::vector<std::vector<std::string>> lists = {
        {"a", "", "b"},  // a,,b: separators also around empty elements
        {"only"},
        {""},
        {"", ""},
        {"abc", "de", "", "", "f", std::string(90, 'z'), "g"},
    };
    const char comma = ',';
    for (const auto& parts : lists)
        for (int width : {8, 16})
            for (bool withSep : {false, true}) {
                std::vector<const void*> ptrs(parts.size(), &comma);
                std::vector<Zef32s> lens;
                for (const std::string& p : parts) lens.push_back(static_cast<Zef32s>(p.size()));
                std::string got;
                ASSERT_EQ(joinWith(width, withSep, parts, ptrs, lens, &got), zefStatusOk);
                const std::string want = join(parts, withSep ? &comma : nullptr);
                EXPECT_EQ(got.substr(0, want.size()), want) << width << (withSep ? " with separator" : "");
                EXPECT_EQ(got.find_first_not_of('#', want.size()), std::string::npos) << "wrote past the join";
            }
}

TEST(Concat, ListArgumentChecks) {
    const Zef8u a[1] = {'a'};
    const Zef8u* list[1] = {a};
    const Zef32s len[1] = {1};
    Zef8u d[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(zefsConcat_8u_D2L(nullptr, len, 1, d), zefStatusNullPointer);
    EXPECT_EQ(zefsConcat_8u_D2L(list, nullptr, 1, d), zefStatusNullPointer);
    EXPECT_EQ(zefsConcat_8u_D2L(list, len, 1, nullptr), zefStatusNullPointer);
    EXPECT_EQ(zefsConcat_8u_D2L(nullptr, len, 0, d), zefStatusNullPointer);  // pointers before the count
    EXPECT_EQ(zefsConcat_8u_D2L(list, len, 0, d), zefStatusBadSize);
    EXPECT_EQ(zefsConcatC_8u_D2L(list, len, -3, ',', d), zefStatusBadSize);
    const Zef16u w[1] = {'a'};
    const Zef16u* wl[1] = {w};
    Zef16u d16[2] = {'#', '#'};
    EXPECT_EQ(zefsConcat_16u_D2L(wl, len, 0, d16), zefStatusBadSize);
    EXPECT_EQ(zefsConcatC_16u_D2L(nullptr, len, 1, ',', d16), zefStatusNullPointer);
    for (Zef8u c : d) EXPECT_EQ(c, '#');
    EXPECT_EQ(d16[0], '#');
}

// An element that fails its check stops the join; the elements before it (and
// the separators between them) stay written, nothing of it or after it.
TEST(Concat, FailingElementLeavesTheEarlierOnesWritten) {
    const std::vector<std::string> parts = {"ab", "c", "BAD", "de"};
    const char comma = ',';
    struct Row {
        bool nullThird;
        Zef32s thirdLen;
        ZefStatus want;
    };
    for (const Row& r : {Row{true, 3, zefStatusNullPointer}, Row{false, -1, zefStatusNegativeLength},
                         Row{true, -1, zefStatusNullPointer}})
        for (int width : {8, 16})
            for (bool withSep : {false, true}) {
                std::vector<const void*> ptrs(parts.size(), &comma);
                if (r.nullThird) ptrs[2] = nullptr;
                std::vector<Zef32s> lens = {2, 1, r.thirdLen, 2};
                std::string got;
                EXPECT_EQ(joinWith(width, withSep, parts, ptrs, lens, &got), r.want);
                const std::string written = withSep ? "ab,c" : "abc";
                EXPECT_EQ(got.substr(0, written.size()), written);
                EXPECT_EQ(got.find_first_not_of('#', written.size()), std::string::npos)
                    << "the separator before a failing element is not written";
            }
}

// The joins read and write exactly their buffers.
TEST(Concat, StaysInsideItsBuffers) {
    zef::test::GuardedBuffer gs(1 << 12), gd(1 << 12);
    for (int len = 0; len <= 70; ++len)
        for (unsigned align = 0; align < 16; ++align) {
            std::vector<Zef8u> src(static_cast<std::size_t>(len));
            for (int k = 0; k < len; ++k) src[static_cast<std::size_t>(k)] = static_cast<Zef8u>('a' + k % 26);
            const Zef8u* s = zef::test::place(gs, src, zef::test::Edge::Tail, align);
            const Zef8u* list[3] = {s, s, s};
            const Zef32s lens[3] = {len, 0, len};
            Zef8u* d = gd.tailAligned<Zef8u>(static_cast<std::size_t>(2 * len + 2), (align * 7) & 15);
            ASSERT_EQ(zefsConcatC_8u_D2L(list, lens, 3, '|', d), zefStatusOk);
            ASSERT_TRUE(gd.untouchedOutside(d, static_cast<std::size_t>(2 * len + 2)));
            ASSERT_EQ(std::string(d, d + 2 * len + 2),
                      std::string(s, s + len) + "||" + std::string(s, s + len));
        }
}

}  // namespace
