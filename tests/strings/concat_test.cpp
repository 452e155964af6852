// tests/strings/concat_test.cpp: zefsConcat*, zefsConcatC*, zefsSplitC*.
//
// Joins are compared with a plain std::string/vector join of the same list,
// splits with the naive split of tests/reference/concat_ref.h, for both
// widths, including what stays written when an element fails its check.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/concat_ref.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "zef_impl.h"
#include "zefch.h"

namespace {

using U16 = std::vector<Zef16u>;

// Widens one char to one unit, with no decoding. The tests pass ASCII text; where char is signed,
// a value above 127 would be sign-extended on the way.
U16 wide(const std::string& s) { return U16(s.begin(), s.end()); }

// An empty vector may hand out a null data(); the library rightly refuses a
// null pointer even for an empty string, so empty strings point here.
const Zef16u kNothing16 = 0;
// The result is for reading and stays valid while v is alive and unchanged. For an empty v it must
// be used with length 0, as it then points to a single unit that is not part of the string.
const Zef16u* at(const U16& v) { return v.empty() ? &kNothing16 : v.data(); }

// ---- Two strings -------------------------------------------------------------

TEST(Concat, TwoStrings) {
    struct Row {
        std::string a, b;
    };
    // The rows cover an empty string on either side and on both, and a pair long enough that the
    // copies cannot be done in a few single steps.
    const Row rows[] = {{"ab", "cde"}, {"", "xy"}, {"xy", ""}, {"", ""}, {std::string(100, 'p'), std::string(77, 'q')}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.a + "|" + r.b);
        const std::string want = r.a + r.b;
        // Two extra '#' follow the room for the join. Comparing the whole buffer with want + "##"
        // then checks the text and the untouched end in one step.
        std::string got8(want.size() + 2, '#');
        // std::string::data() is not null even for an empty string, so the 8-bit call needs no
        // counterpart of at().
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
    // The fourth row breaks two rules at once, a null first string and a negative first length,
    // and so fixes which status wins. The 8-bit and the 16-bit entry must give the same answer for
    // a row.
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
        // The row's pointers serve the 16-bit call as flags: where one is null, null is passed,
        // and otherwise the matching 16-bit array.
        EXPECT_EQ(zefsConcat_16u(r.s1 ? w : nullptr, r.l1, r.s2 ? w : nullptr, r.l2, r.dst ? d16 : nullptr), r.want);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(d16[k], '#');
    }
    // One check after the loop is enough for d, since a write made by any of the rows would still
    // be there.
    for (Zef8u c : d) EXPECT_EQ(c, '#');
}

TEST(Concat, SecondStringAtDestinationWhenFirstIsEmpty) {
    const Zef16u b[3] = {1, 2, 3};
    Zef16u d[4] = {9, 9, 9, 9};
    // The first string has a valid pointer but length 0, so nothing of it may be copied and the
    // second must start at d[0]. The last 9 shows that exactly three units are written.
    ASSERT_EQ(zefsConcat_16u(b, 0, b, 3, d), zefStatusOk);
    EXPECT_EQ(U16(d, d + 4), (U16{1, 2, 3, 9}));
}

// ---- Lists ----------------------------------------------------------------------

// The plain join: elements in order, `sep` between neighbours when given.
std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes in front of each element but the first, whether or not the element is
        // empty. {"a", "", "b"} with ',' therefore gives "a,,b".
        if (sep && i > 0) out += *sep;
        out += parts[i];
    }
    return out;
}

// Calls one of the four list joins on `parts` into a '#'-filled buffer.
ZefStatus joinWith(int width, bool withSep, const std::vector<std::string>& parts, std::vector<const void*> ptrs,
                   std::vector<Zef32s> lens, std::string* out) {
    // ptrs tells only which elements are to be passed as null; the real addresses come from parts
    // and wideParts, which must outlive the call. lens goes through as given, so a test can pass a
    // length that does not match its element.
    std::vector<U16> wideParts;
    for (const std::string& p : parts) wideParts.push_back(wide(p));
    std::size_t total = 0;
    // One unit per element is added for separators, one more than a join needs. For {"a", "", "b"}
    // the total is 5 and the join "a,,b" takes 4; with the two further units below, '#' remains
    // after the text in any valid join.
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
        // Narrows the 16-bit result so that callers can compare both widths with the same
        // std::string. The lists hold ASCII text, so their units survive unchanged.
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
                // The address of comma is just a non-null mark for joinWith, which never reads
                // through it. The same variable is used below as the separator of the plain join.
                std::vector<const void*> ptrs(parts.size(), &comma);
                std::vector<Zef32s> lens;
                for (const std::string& p : parts) lens.push_back(static_cast<Zef32s>(p.size()));
                std::string got;
                ASSERT_EQ(joinWith(width, withSep, parts, ptrs, lens, &got), zefStatusOk);
                const std::string want = join(parts, withSep ? &comma : nullptr);
                EXPECT_EQ(got.substr(0, want.size()), want) << width << (withSep ? " with separator" : "");
                // Searching from the end of the expected text finds the first unit that is no
                // longer '#'. npos means that the rest of the buffer kept its fill.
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
    // A list without elements is refused with zefStatusBadSize, the same status as a negative
    // count. An empty element inside a list is valid, as the {""} list above shows.
    EXPECT_EQ(zefsConcat_8u_D2L(list, len, 0, d), zefStatusBadSize);
    EXPECT_EQ(zefsConcatC_8u_D2L(list, len, -3, ',', d), zefStatusBadSize);
    const Zef16u w[1] = {'a'};
    const Zef16u* wl[1] = {w};
    Zef16u d16[2] = {'#', '#'};
    EXPECT_EQ(zefsConcat_16u_D2L(wl, len, 0, d16), zefStatusBadSize);
    EXPECT_EQ(zefsConcatC_16u_D2L(nullptr, len, 1, ',', d16), zefStatusNullPointer);
    // All 8-bit calls above share d and all of them must fail, so a single look at the end covers
    // them.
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
    // The last row makes the third element both null and negative in length, which shows that
    // within an element the pointer is checked before the length.
    for (const Row& r : {Row{true, 3, zefStatusNullPointer}, Row{false, -1, zefStatusNegativeLength},
                         Row{true, -1, zefStatusNullPointer}})
        for (int width : {8, 16})
            for (bool withSep : {false, true}) {
                std::vector<const void*> ptrs(parts.size(), &comma);
                if (r.nullThird) ptrs[2] = nullptr;
                // The other lengths are the true ones, 2 for "ab", 1 for "c" and 2 for "de", so
                // the third element alone can stop the join.
                std::vector<Zef32s> lens = {2, 1, r.thirdLen, 2};
                std::string got;
                EXPECT_EQ(joinWith(width, withSep, parts, ptrs, lens, &got), r.want);
                // The expected text ends at "c" with no comma after it: a separator is written
                // only once the element behind it has passed its check.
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
            // The source holds lowercase letters only, so the '|' separators cannot be confused
            // with copied text.
            for (int k = 0; k < len; ++k) src[static_cast<std::size_t>(k)] = static_cast<Zef8u>('a' + k % 26);
            const Zef8u* s = zef::test::place(gs, src, zef::test::Edge::Tail, align);
            // The same source is joined three times, the middle one with length 0, so two
            // separators stand next to each other. The result has 2 * len + 2 units: the text,
            // "||" and the text again.
            const Zef8u* list[3] = {s, s, s};
            const Zef32s lens[3] = {len, 0, len};
            // Multiplying by 7 modulo 16 still visits all 16 destination alignments, but in
            // another order than the source's: 1 goes with 7, 2 with 14, 3 with 5. Source and
            // destination thus meet at differing relative offsets.
            Zef8u* d = gd.tailAligned<Zef8u>(static_cast<std::size_t>(2 * len + 2), (align * 7) & 15);
            ASSERT_EQ(zefsConcatC_8u_D2L(list, lens, 3, '|', d), zefStatusOk);
            ASSERT_TRUE(gd.untouchedOutside(d, static_cast<std::size_t>(2 * len + 2)));
            ASSERT_EQ(std::string(d, d + 2 * len + 2),
                      std::string(s, s + len) + "||" + std::string(s, s + len));
        }
}

}  // namespace

// ---- Splitting -------------------------------------------------------------------

namespace split {

// Runs the split of `text` at `sep` with one destination per capacity (each
// a '#'-filled buffer a little larger than its capacity) and checks the
// pieces, lengths, count and status against the naive split.
template <typename T>
void checkAgainstReference(const std::string& textIn, char sepIn, const std::vector<Zef32s>& caps) {
    const std::vector<T> text(textIn.begin(), textIn.end());
    const T sep = static_cast<T>(sepIn);
    const zef::ref::SplitResult<T> want = zef::ref::split(text, sep, caps);
    std::vector<std::vector<T>> bufs;
    // The two extra units show writes past a capacity, and they give a destination of capacity 0 a
    // real address. The capacities must not be negative here, as the cast would turn them into
    // huge sizes.
    for (Zef32s c : caps) bufs.emplace_back(static_cast<std::size_t>(c) + 2, static_cast<T>('#'));
    std::vector<T*> dst;
    for (auto& b : bufs) dst.push_back(b.data());
    // The length array is in/out: capacities go in and piece lengths come out. The split works on
    // this copy so that caps can still be compared with afterwards.
    std::vector<Zef32s> lens = caps;
    Zef32s count = static_cast<Zef32s>(caps.size());
    // Stands in for an empty vector's data(), which may be null and would be refused as a null
    // source.
    static const T kNone = 0;
    const T* src = text.empty() ? &kNone : text.data();
    ZefStatus st;
    // The branch must be chosen at compile time, because dst.data() has type T** and fits only the
    // entry of its own width.
    if constexpr (sizeof(T) == 1)
        st = zefsSplitC_8u_D2L(src, static_cast<Zef32s>(text.size()), sep, dst.data(), lens.data(), &count);
    else
        st = zefsSplitC_16u_D2L(src, static_cast<Zef32s>(text.size()), sep, dst.data(), lens.data(), &count);
    SCOPED_TRACE("split [" + textIn + "] with " + std::to_string(caps.size()) + " destinations");
    EXPECT_EQ(st, want.status);
    // A wrong count ends this helper, since the comparison by piece would then add nothing but
    // noise. The calling test goes on with its next case.
    ASSERT_EQ(count, static_cast<Zef32s>(want.pieces.size()));
    for (std::size_t i = 0; i < caps.size(); ++i) {
        if (i < want.pieces.size()) {
            const std::vector<T>& p = want.pieces[i];
            EXPECT_EQ(lens[i], static_cast<Zef32s>(p.size())) << "piece " << i;
            EXPECT_TRUE(std::equal(p.begin(), p.end(), bufs[i].begin())) << "piece " << i;
            // Checks from the end of the piece, not from the capacity, so the unused part of a
            // destination must keep its fill too.
            for (std::size_t k = p.size(); k < bufs[i].size(); ++k) EXPECT_EQ(bufs[i][k], '#') << "piece " << i;
        } else {
            EXPECT_EQ(lens[i], caps[i]) << "unused destination " << i << " keeps its capacity";
            for (T c : bufs[i]) EXPECT_EQ(c, '#') << "unused destination " << i;
        }
    }
}

// The text is a C string and so cannot contain a unit of 0; SeparatorValuesAreCompared covers that
// value. The number of capacities is also the number of destinations.
struct Case {
    const char* text;
    std::vector<Zef32s> caps;
    const char* why;
};

// A separator ends the piece before it, and text after the last separator makes a piece only if
// there is some. So ",abc" gives "" and "abc", while "abc," gives just "abc" and leaves the second
// destination with its capacity of 8. With capacities 3 and 8, "abcde,x,y" gives "abc" and "x"; y
// has no destination, and that warning takes the place of the one for the cut piece.
const Case kCases[] = {
    {"a,b,,c", {8, 8, 8, 8, 8}, "adjacent separators give an empty piece; 4 pieces into 5"},
    {"a,b", {8}, "one destination: the first piece and the more-pieces warning"},
    {"abc,", {8, 8}, "a trailing separator gives no empty last piece"},
    {",abc", {8, 8}, "a leading separator gives an empty first piece"},
    {"", {8}, "an empty source gives no pieces"},
    {",", {8, 8}, "a lone separator: one empty piece"},
    {",,", {8, 8, 8}, "two separators: two empty pieces"},
    {"abcde", {3}, "a piece longer than its destination is cut to the capacity"},
    {"abcde,x", {3, 8}, "truncation warning when the text is used up"},
    {"abcde,x,y", {3, 8}, "more pieces replaces the truncation warning"},
    {"abc,d", {0, 8}, "a destination of capacity 0 receives nothing"},
    {"a,,", {8}, "a separator left over means more pieces"},
    {"no separator here", {32}, "one piece, the whole text"},
    {"x,y", {1, 1}, "pieces exactly as long as the capacity"},
};

TEST(Split, CasesMatchTheNaiveSplit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        checkAgainstReference<Zef8u>(c.text, ',', c.caps);
        checkAgainstReference<Zef16u>(c.text, ',', c.caps);
    }
}

TEST(Split, RandomTextMatchesTheNaiveSplit) {
    // The seed differs from run to run, so repeated runs cover more texts. It is part of the
    // trace, and putting it here in place of the random one repeats a failure.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int len = std::uniform_int_distribution<int>(0, 150)(rng);
        // Two of the ten characters are separators, so about one unit in five ends a piece and
        // adjacent separators are common. The index stops at 9, short of the literal's closing
        // zero.
        for (int k = 0; k < len; ++k) text += "ab;;cdefgh"[std::uniform_int_distribution<int>(0, 9)(rng)];
        // At least one destination is drawn, as a count of 0 is an argument error and not a split.
        // With at most 12 of them, the longer texts often have more pieces than fit.
        std::vector<Zef32s> caps(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 12)(rng)));
        // Starting at 0 brings in destinations that can receive nothing, and small capacities cut
        // many pieces short.
        for (Zef32s& c : caps) c = std::uniform_int_distribution<Zef32s>(0, 20)(rng);
        checkAgainstReference<Zef8u>(text, ';', caps);
        checkAgainstReference<Zef16u>(text, ';', caps);
    }
}

TEST(Split, SeparatorValuesAreCompared) {
    // A separator of 0 and of the top value of each width are ordinary units.
    const Zef8u text8[] = {'a', 0, 'b', 0xFF, 'c'};
    Zef8u b0[4], b1[4], b2[4];
    Zef8u* d8[] = {b0, b1, b2};
    Zef32s lens[] = {4, 4, 4}, count = 3;
    // The split at 0 leaves 'a' and the three units 'b', 0xFF, 'c'. The count drops from the 3
    // destinations offered to the 2 used.
    ASSERT_EQ(zefsSplitC_8u_D2L(text8, 5, 0, d8, lens, &count), zefStatusOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lens[0], 1);
    EXPECT_EQ(lens[1], 3);
    const Zef16u text16[] = {'a', 0xFFFF, 'b', 0x00FF, 'c'};
    Zef16u w0[4], w1[4], w2[4];
    Zef16u* d16[] = {w0, w1, w2};
    Zef32s lens16[] = {4, 4, 4}, count16 = 3;
    ASSERT_EQ(zefsSplitC_16u_D2L(text16, 5, 0xFFFF, d16, lens16, &count16), zefStatusOk);
    EXPECT_EQ(count16, 2);
    EXPECT_EQ(lens16[1], 3);  // 0x00FF is not 0xFFFF
}

TEST(Split, ArgumentChecks) {
    const Zef8u text[] = {'a', ',', 'b'};
    Zef8u b0[4] = {'#', '#', '#', '#'};
    Zef8u* dst[] = {b0};
    // The four flags say which pointers are passed, false meaning null. Rows with several faults
    // fix the order of the checks: pointers, then the source length, then the number of pieces.
    struct Row {
        bool src, dst, lens, count;
        Zef32s srcLen, pieces;
        ZefStatus want;
        const char* why;
    };
    const Row rows[] = {
        {false, true, true, true, 3, 1, zefStatusNullPointer, "null source"},
        {true, false, true, true, 3, 1, zefStatusNullPointer, "null destination array"},
        {true, true, false, true, 3, 1, zefStatusNullPointer, "null length array"},
        {true, true, true, false, 3, 1, zefStatusNullPointer, "null piece count"},
        {false, true, true, true, -1, 0, zefStatusNullPointer, "pointers before lengths and counts"},
        {true, true, true, true, -1, 0, zefStatusNegativeLength, "negative source length before the count"},
        {true, true, true, true, 3, 0, zefStatusBadSize, "no destinations"},
        {true, true, true, true, 0, -2, zefStatusBadSize, "a negative count, also for an empty source"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Fresh for each row and used by both calls. The 16-bit call relies on the failed 8-bit
        // call having left count and lens as they were, which the two checks between them confirm.
        Zef32s lens[] = {4}, count = r.pieces;
        EXPECT_EQ(zefsSplitC_8u_D2L(r.src ? text : nullptr, r.srcLen, ',', r.dst ? dst : nullptr,
                                    r.lens ? lens : nullptr, r.count ? &count : nullptr),
                  r.want);
        EXPECT_EQ(count, r.pieces);
        EXPECT_EQ(lens[0], 4);
        const Zef16u wtext[] = {'a', ',', 'b'};
        Zef16u w0[4] = {'#', '#', '#', '#'};
        Zef16u* wdst[] = {w0};
        EXPECT_EQ(zefsSplitC_16u_D2L(r.src ? wtext : nullptr, r.srcLen, ',', r.dst ? wdst : nullptr,
                                     r.lens ? lens : nullptr, r.count ? &count : nullptr),
                  r.want);
        EXPECT_EQ(count, r.pieces);
        EXPECT_EQ(w0[0], '#');
    }
    for (Zef8u c : b0) EXPECT_EQ(c, '#');
}

// A bad destination stops the split when it is reached: the pieces before it
// and their lengths are written, the count is not, and nothing after it.
TEST(Split, FailingDestinationLeavesTheEarlierPiecesWritten) {
    const std::string text = "ab,cd,ef,gh";
    struct Row {
        bool nullThird;
        Zef32s thirdCap;
        ZefStatus want;
    };
    // The two rows spoil the third destination in turn, by its pointer and by its capacity. Two
    // good pieces come before it and one good destination after it, so both sides of the stopping
    // point can be inspected.
    for (const Row& r : {Row{true, 4, zefStatusNullPointer}, Row{false, -1, zefStatusNegativeLength}}) {
        Zef8u b[4][4];
        std::memset(b, '#', sizeof b);
        Zef8u* dst[] = {b[0], b[1], r.nullThird ? nullptr : b[2], b[3]};
        Zef32s lens[] = {4, 4, r.thirdCap, 4}, count = 4;
        EXPECT_EQ(zefsSplitC_8u_D2L(reinterpret_cast<const Zef8u*>(text.data()), static_cast<Zef32s>(text.size()), ',',
                                    dst, lens, &count),
                  r.want);
        EXPECT_EQ(count, 4) << "the count is not updated";
        // The first two entries have changed from capacity 4 to piece length 2, although the call
        // as a whole reports an error. A caller cannot take the array as untouched after such a
        // failure.
        EXPECT_EQ(lens[0], 2);
        EXPECT_EQ(lens[1], 2);
        EXPECT_EQ(std::string(b[0], b[0] + 3), "ab#");
        EXPECT_EQ(std::string(b[1], b[1] + 3), "cd#");
        // The failing entry keeps the value passed in, even when that is the -1 that caused the
        // failure.
        EXPECT_EQ(lens[2], r.thirdCap);
        EXPECT_EQ(lens[3], 4);
        EXPECT_EQ(std::string(b[3], b[3] + 4), "####");
    }
    // A destination that is never reached is never checked.
    Zef8u one[4];
    Zef8u* dst[] = {one, nullptr};
    Zef32s lens[] = {4, -5}, count = 2;
    // The length of 3 leaves out the literal's closing zero. "abc" has no separator and is used up
    // by the first destination, so the null pointer and the -5 behind it do not matter.
    EXPECT_EQ(zefsSplitC_8u_D2L(reinterpret_cast<const Zef8u*>("abc"), 3, ',', dst, lens, &count), zefStatusOk);
    EXPECT_EQ(count, 1);
}

// The source against a guard page at every alignment: the search and the
// copies read nothing past it; each piece lands exactly in its buffer.
TEST(Split, StaysInsideItsBuffers) {
    zef::test::GuardedBuffer gs(1 << 12), gd(1 << 12);
    for (int len = 0; len <= 80; ++len)
        for (unsigned align = 0; align < 16; align += 3) {
            std::vector<Zef8u> text(static_cast<std::size_t>(len));
            // Commas stand at the indices 6, 13, 20 and so on, so the first piece is "abcdef" once
            // the text has more than six units. Shorter texts have no comma, and the search must
            // run up to the very end.
            for (int k = 0; k < len; ++k) text[static_cast<std::size_t>(k)] = k % 7 == 6 ? ',' : 'a' + k % 26;
            const Zef8u* s = zef::test::place(gs, text, zef::test::Edge::Tail, align);
            // One destination for the whole text, against the guard: the
            // first piece (up to the first comma) fills its start.
            Zef8u* d = gd.tailAligned<Zef8u>(static_cast<std::size_t>(len), align);
            Zef8u* dst[] = {d};
            Zef32s lens[] = {len}, count = 1;
            const ZefStatus st = zefsSplitC_8u_D2L(s, len, ',', dst, lens, &count);
            // Both statuses are right, depending on len: up to 7 units there is one piece and
            // nothing left over, and from 8 on text remains behind the first comma.
            ASSERT_TRUE(st == zefStatusOk || st == zefStatusMorePieces);
            // lens[0] now holds the length of the piece and no longer the capacity. The check
            // therefore also covers the unused rest of the destination, not just the memory around
            // it.
            ASSERT_TRUE(gd.untouchedOutside(d, static_cast<std::size_t>(lens[0])));
        }
}

}  // namespace split

// ---- Argument checks of all eight, derived from one valid call each ----------------

TEST(ConcatSplit, ArgumentCheckTable) {
    using namespace zef::test::args;
    static const Zef8u s8[4] = {'a', ',', 'b', 'c'};
    static const Zef16u s16[4] = {'a', ',', 'b', 'c'};
    static const Zef8u* const l8[2] = {s8, s8};
    static const Zef16u* const l16[2] = {s16, s16};
    static const Zef32s lens[2] = {4, 4};
    static Zef8u d8a[8], d8b[8];
    static Zef16u d16a[8], d16b[8];
    static Zef8u* const dst8[2] = {d8a, d8b};
    static Zef16u* const dst16[2] = {d16a, d16b};
    // The output sizes follow from the valid call: two strings of 4 units need 8, and 9 with a
    // separator between them. The list count is given as Val and not as Len, because a bad count
    // is answered with zefStatusBadSize and not with zefStatusNegativeLength. For the splits, Buf
    // describes two capacities of 8, matching the arrays above, and one piece count of 2.
    const zef::test::ArgRow rows[] = {
        zef::test::argRow("zefsConcat_8u", zef::impl::zefsConcat_8u, In(s8), Len(4), In(s8), Len(4), Out<Zef8u>(8)),
        zef::test::argRow("zefsConcat_16u", zef::impl::zefsConcat_16u, In(s16), Len(4), In(s16), Len(4), Out<Zef16u>(8)),
        zef::test::argRow("zefsConcat_8u_D2L", zef::impl::zefsConcat_8u_D2L, In(l8), In(lens), Val<Zef32s>(2), Out<Zef8u>(8)),
        zef::test::argRow("zefsConcat_16u_D2L", zef::impl::zefsConcat_16u_D2L, In(l16), In(lens), Val<Zef32s>(2), Out<Zef16u>(8)),
        zef::test::argRow("zefsConcatC_8u_D2L", zef::impl::zefsConcatC_8u_D2L, In(l8), In(lens), Val<Zef32s>(2), Val<Zef8u>(','),
               Out<Zef8u>(9)),
        zef::test::argRow("zefsConcatC_16u_D2L", zef::impl::zefsConcatC_16u_D2L, In(l16), In(lens), Val<Zef32s>(2),
               Val<Zef16u>(','), Out<Zef16u>(9)),
        // The capacities and the piece count are in/out: a bad call keeps them.
        zef::test::argRow("zefsSplitC_8u_D2L", zef::impl::zefsSplitC_8u_D2L, In(s8), Len(4), Val<Zef8u>(','), In(dst8),
               Buf<Zef32s>(2, 8), Buf<Zef32s>(1, 2)),
        zef::test::argRow("zefsSplitC_16u_D2L", zef::impl::zefsSplitC_16u_D2L, In(s16), Len(4), Val<Zef16u>(','), In(dst16),
               Buf<Zef32s>(2, 8), Buf<Zef32s>(1, 2)),
    };
    for (const auto& r : rows) r.check();
}
