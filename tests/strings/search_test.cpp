// tests/strings/search_test.cpp: the search family (zefsFind*, zefsFindRev*,
// zefsFindC*, zefsFindCAny*, ...), its entries and the kernels of every tier
// the processor can run.
//
// The edge cases go through the entries as tables. The sweeps run every kernel
// on strings placed against an unmapped page (the string's last element right
// before it, or its first element right after it), at every length from 0 to
// kMaxLen and every start address modulo 16, with the substring or set placed
// against a guard of its own, and compare each answer with the plain loops of
// tests/reference/strings_ref.h. Hits are moved across every vector boundary.
// 16-bit strings are also placed at odd addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reference/strings_ref.h"
#include "strings/byte_rank.h"
#include "strings/kernels/cpu.h"
#include "strings/kernels/set_tables.h"
#include "strings/kernels/search_kernels.h"
#include "strings/kernels/set_kernels.h"
#include "support/argcheck.h"
#include "support/guard.h"
#include "support/tiers.h"
#include "zef_impl.h"

namespace {

using zef::kernels::SearchKernels;
using zef::test::Edge;
using zef::test::GuardedBuffer;

using Tier = zef::test::FamilyTier<SearchKernels>;
std::vector<Tier> runnableTiers() { return zef::test::runnableSearchTiers(); }

constexpr Zef32s kMaxLen = 100;  // every length up to here

// Every length to kMaxLen, then the lengths around the eight-vector steps
// (128 bytes of SSE2, 256 of AVX2, in bytes and in 16-bit elements), and
// around the first length whose element scan gets one after its head of single
// vectors (first vector, up to 15 or 31 bytes to a boundary, four more).
std::vector<Zef32s> sweepLengths(Zef32s from = 0) {
    std::vector<Zef32s> out;
    for (Zef32s n = from; n <= kMaxLen; ++n) out.push_back(n);
    for (Zef32s n : {127, 128, 129, 143, 207, 208, 209, 223, 255, 256, 257, 271, 383, 415, 416, 417, 447, 511, 512,
                     513, 700})
        if (n >= from) out.push_back(n);
    return out;
}

std::vector<Zef8u> bytesOf(const std::string& s) { return std::vector<Zef8u>(s.begin(), s.end()); }

// The same text as 16-bit elements, each byte b widened to `high` << 8 | b.
std::vector<Zef16u> widen(const std::string& s, Zef16u high = 0) {
    std::vector<Zef16u> out;
    for (unsigned char c : s) out.push_back(static_cast<Zef16u>(high << 8 | c));
    return out;
}

template <typename E>
void put(E* p, std::size_t i, E v) {
    std::memcpy(reinterpret_cast<unsigned char*>(p) + i * sizeof(E), &v, sizeof(E));
}

// A small deterministic generator, so that a failure repeats.
struct Lcg {
    std::uint32_t s;
    std::uint32_t next() { return (s = s * 1103515245u + 12345u) >> 8; }
};

// ---- Edge cases through the entries -----------------------------------------

struct SubCase {
    std::string src, sub;
    Zef32s first, last;
};

const SubCase kSubCases[] = {
    {"aaa", "aa", 0, 1},                // overlapping occurrences: first forwards, last backwards
    {"", "", -1, -1},                   // an empty substring is never found, not even in an empty string
    {"abc", "", -1, -1},                // nor in any other string
    {"ab", "abc", -1, -1},              // longer than the string
    {"", "a", -1, -1},
    {"abc", "abc", 0, 0},               // the whole string, both directions
    {"abcabc", "bc", 1, 4},
    {"abcabc", "c", 2, 5},
    {"xabcabcabx", "abcab", 1, 4},      // overlapping, longer than four
    {"ab", "b", 1, 1},                  // at the very end
    {std::string("a\0b\0b", 5), std::string("\0b", 2), 1, 3},  // 0 is an ordinary element
    {"\x80\xff\x80\xff", "\xff\x80", 1, 1},                   // compared as unsigned
    {"abcdefghabcdefgh", "abcdefgh", 0, 8},
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "aab", 31, 31},    // near misses before the hit
    {"baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "baa", 0, 0},
    {"abcd", "abce", -1, -1},
    {"abcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabce", "abcdabce", 36, 36},
};

TEST(SearchEntries, Substring) {
    for (const SubCase& c : kSubCases) {
        SCOPED_TRACE("src \"" + c.src + "\" sub \"" + c.sub + "\"");
        const std::vector<Zef8u> s = bytesOf(c.src), t = bytesOf(c.sub);
        const Zef8u dummy = 0;
        const Zef8u* sp = s.empty() ? &dummy : s.data();
        const Zef8u* tp = t.empty() ? &dummy : t.data();
        const Zef32s n = static_cast<Zef32s>(s.size()), k = static_cast<Zef32s>(t.size());
        Zef32s at = 99;
        EXPECT_EQ(zef::impl::zefsFind_8u(sp, n, tp, k, &at), zefStatusOk);
        EXPECT_EQ(at, c.first);
        at = 99;
        EXPECT_EQ(zef::impl::zefsFindRev_8u(sp, n, tp, k, &at), zefStatusOk);
        EXPECT_EQ(at, c.last);
        for (Zef16u high : {0x00, 0x01, 0xFF}) {
            const std::vector<Zef16u> w = widen(c.src, high), v = widen(c.sub, high);
            const Zef16u d16 = 0;
            const Zef16u* wp = w.empty() ? &d16 : w.data();
            const Zef16u* vp = v.empty() ? &d16 : v.data();
            at = 99;
            EXPECT_EQ(zef::impl::zefsFind_16u(wp, n, vp, k, &at), zefStatusOk);
            EXPECT_EQ(at, c.first) << "16-bit, high byte " << high;
            at = 99;
            EXPECT_EQ(zef::impl::zefsFindRev_16u(wp, n, vp, k, &at), zefStatusOk);
            EXPECT_EQ(at, c.last) << "16-bit, high byte " << high;
        }
    }
}

TEST(SearchEntries, SixteenBitElementsAreWhole) {
    // Matching bytes inside different elements are no match.
    const Zef16u src[] = {0x4142, 0x4341, 0x4142};
    const Zef16u sub[] = {0x4241};
    const Zef16u c = 0x4241;
    Zef32s at = 99;
    EXPECT_EQ(zef::impl::zefsFind_16u(src, 3, sub, 1, &at), zefStatusOk);
    EXPECT_EQ(at, -1);
    EXPECT_EQ(zef::impl::zefsFindC_16u(src, 3, c, &at), zefStatusOk);
    EXPECT_EQ(at, -1);
    EXPECT_EQ(zef::impl::zefsFindCAny_16u(src, 3, sub, 1, &at), zefStatusOk);
    EXPECT_EQ(at, -1);
    const Zef16u set[] = {0x0041, 0x4100, 0x4341};
    EXPECT_EQ(zef::impl::zefsFindCAny_16u(src, 3, set, 3, &at), zefStatusOk);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(zef::impl::zefsFindRevCAny_16u(src, 3, set, 2, &at), zefStatusOk);
    EXPECT_EQ(at, -1);
}

TEST(SearchEntries, Element) {
    const Zef8u text[] = {'a', 0, 'b', 0x80, 'a', 0};
    struct {
        Zef32s len;
        Zef8u ch;
        Zef32s first, last;
    } const cases[] = {
        {0, 'a', -1, -1},   // an empty string holds nothing
        {6, 'a', 0, 4},
        {6, 0, 1, 5},       // 0 is an ordinary value in a counted string
        {5, 0, 1, 1},
        {6, 0x80, 3, 3},    // unsigned
        {6, 'z', -1, -1},
        {1, 'a', 0, 0},
    };
    for (const auto& c : cases) {
        Zef32s at = 99;
        EXPECT_EQ(zef::impl::zefsFindC_8u(text, c.len, c.ch, &at), zefStatusOk);
        EXPECT_EQ(at, c.first) << "len " << c.len << " ch " << int(c.ch);
        at = 99;
        EXPECT_EQ(zef::impl::zefsFindRevC_8u(text, c.len, c.ch, &at), zefStatusOk);
        EXPECT_EQ(at, c.last) << "len " << c.len << " ch " << int(c.ch);
    }
}

TEST(SearchEntries, ReverseElementAtOddAndEvenAddresses) {
    // The same 16-bit text at an even and at an odd address, hits at the very
    // first and the very last element.
    alignas(16) unsigned char raw[2 * 64 + 2];
    for (int len : {1, 7, 8, 9, 16, 33, 64}) {
        for (int shift : {0, 1}) {
            Zef16u* p = reinterpret_cast<Zef16u*>(raw + shift);
            for (int i = 0; i < len; ++i) put<Zef16u>(p, i, 0x1234);
            Zef32s at = 99;
            put<Zef16u>(p, len - 1, 0xABCD);
            EXPECT_EQ(zef::impl::zefsFindRevC_16u(p, len, 0xABCD, &at), zefStatusOk);
            EXPECT_EQ(at, len - 1) << "len " << len << " shift " << shift;
            put<Zef16u>(p, len - 1, 0x1234);
            put<Zef16u>(p, 0, 0xABCD);
            EXPECT_EQ(zef::impl::zefsFindRevC_16u(p, len, 0xABCD, &at), zefStatusOk);
            EXPECT_EQ(at, 0) << "len " << len << " shift " << shift;
            EXPECT_EQ(zef::impl::zefsFindC_16u(p, len, 0xABCD, &at), zefStatusOk);
            EXPECT_EQ(at, 0) << "len " << len << " shift " << shift;
        }
    }
}

TEST(SearchEntries, Set) {
    const std::vector<Zef8u> text = bytesOf("the quick brown fox");
    struct {
        std::string set;
        Zef32s first, last;
    } const cases[] = {
        {"", -1, -1},        // an empty set holds nothing
        {"q", 4, 4},
        {"xq", 4, 18},
        {"qq", 4, 4},        // repeats do not matter
        {"zy", -1, -1},
        {"eht", 0, 2},
        {"abcdefghijklmnopqrstuvwxyz", 0, 18},
        {" ", 3, 15},
    };
    for (const auto& c : cases) {
        const std::vector<Zef8u> set = bytesOf(c.set);
        const Zef8u d = 0;
        const Zef8u* sp = set.empty() ? &d : set.data();
        const Zef32s m = static_cast<Zef32s>(set.size());
        Zef32s at = 99;
        EXPECT_EQ(zef::impl::zefsFindCAny_8u(text.data(), 19, sp, m, &at), zefStatusOk);
        EXPECT_EQ(at, c.first) << "set \"" << c.set << "\"";
        at = 99;
        EXPECT_EQ(zef::impl::zefsFindRevCAny_8u(text.data(), 19, sp, m, &at), zefStatusOk);
        EXPECT_EQ(at, c.last) << "set \"" << c.set << "\"";
        const std::vector<Zef16u> w = widen("the quick brown fox"), ws = widen(c.set);
        const Zef16u d16 = 0;
        at = 99;
        EXPECT_EQ(zef::impl::zefsFindCAny_16u(w.data(), 19, ws.empty() ? &d16 : ws.data(), m, &at), zefStatusOk);
        EXPECT_EQ(at, c.first) << "16-bit set \"" << c.set << "\"";
        at = 99;
        EXPECT_EQ(zef::impl::zefsFindRevCAny_16u(w.data(), 19, ws.empty() ? &d16 : ws.data(), m, &at), zefStatusOk);
        EXPECT_EQ(at, c.last) << "16-bit set \"" << c.set << "\"";
    }
    // An empty string holds nothing, whatever the set.
    Zef32s at = 99;
    EXPECT_EQ(zef::impl::zefsFindCAny_8u(text.data(), 0, text.data(), 5, &at), zefStatusOk);
    EXPECT_EQ(at, -1);
}

TEST(SearchEntries, LargeSetsAndLongStringsAgreeWithTheDirectMethod) {
    // A set of 300 elements (with repeats) and any length; a set of 2 and
    // strings of 65 elements and more.
    std::vector<Zef8u> set300(300);
    for (int j = 0; j < 300; ++j) set300[j] = static_cast<Zef8u>(0x80 + (j * 7) % 100);
    const Zef8u pair[] = {'q', 0xF0};
    std::vector<Zef8u> text(5000);
    Lcg r{7};
    for (Zef8u& b : text) b = static_cast<Zef8u>('a' + r.next() % 26);
    for (Zef32s len : {0, 1, 9, 10, 64, 65, 66, 200, 4999, 5000}) {
        for (const auto& [set, m] : {std::pair<const Zef8u*, Zef32s>{set300.data(), 300}, {pair, 2}}) {
            for (int hit : {-1, 0, 3, 64, 130, 4000}) {
                std::vector<Zef8u> t = text;
                if (hit >= 0 && hit < len) t[hit] = set[m - 1];
                Zef32s at = 99;
                EXPECT_EQ(zef::impl::zefsFindCAny_8u(t.data(), len, set, m, &at), zefStatusOk);
                EXPECT_EQ(at, zef::ref::findCAny(t.data(), len, set, m)) << "len " << len << " m " << m;
                EXPECT_EQ(zef::impl::zefsFindRevCAny_8u(t.data(), len, set, m, &at), zefStatusOk);
                EXPECT_EQ(at, zef::ref::findRevCAny(t.data(), len, set, m)) << "len " << len << " m " << m;
            }
        }
    }
}

TEST(SearchEntries, ZeroTerminated) {
    struct {
        const char* src;
        const char* sub;
        Zef32s found;
    } const subs[] = {
        {"", "", -1}, {"abc", "", -1}, {"", "a", -1}, {"abc", "abc", 0},
        {"aaa", "aa", 0}, {"abcabc", "ca", 2}, {"ab", "abc", -1}, {"hello world", "o w", 4},
    };
    for (const auto& c : subs) {
        const std::vector<Zef8u> s = bytesOf(std::string(c.src) + '\0'), t = bytesOf(std::string(c.sub) + '\0');
        Zef32s at = 99;
        EXPECT_EQ(zef::impl::zefsFind_Z_8u(s.data(), t.data(), &at), zefStatusOk);
        EXPECT_EQ(at, c.found) << c.src << " / " << c.sub;
        const std::vector<Zef16u> w = widen(std::string(c.src) + '\0', 0), v = widen(std::string(c.sub) + '\0', 0);
        at = 99;
        EXPECT_EQ(zef::impl::zefsFind_Z_16u(w.data(), v.data(), &at), zefStatusOk);
        EXPECT_EQ(at, c.found) << c.src << " / " << c.sub;
    }
    struct {
        const char* src;
        char ch;
        Zef32s found;
    } const elems[] = {
        {"", 0, 0},         // the terminator of an empty string
        {"abc", 0, 3},      // ch 0 finds the terminator
        {"abc", 'c', 2},
        {"abc", 'z', -1},   // the terminator is not reported for another ch
        {"", 'a', -1},
        {"abcabc", 'b', 1},
    };
    for (const auto& c : elems) {
        const std::vector<Zef8u> s = bytesOf(std::string(c.src) + '\0');
        Zef32s at = 99;
        EXPECT_EQ(zef::impl::zefsFindC_Z_8u(s.data(), static_cast<Zef8u>(c.ch), &at), zefStatusOk);
        EXPECT_EQ(at, c.found) << c.src << " / " << int(c.ch);
        const std::vector<Zef16u> w = widen(std::string(c.src) + '\0', 0);
        at = 99;
        EXPECT_EQ(zef::impl::zefsFindC_Z_16u(w.data(), static_cast<Zef16u>(c.ch), &at), zefStatusOk);
        EXPECT_EQ(at, c.found) << c.src << " / " << int(c.ch);
    }
    // Only a whole 0 element terminates a 16-bit string.
    const Zef16u w[] = {0x0100, 0x0001, 0x4100, 0};
    Zef32s at = 99;
    EXPECT_EQ(zef::impl::zefsFindC_Z_16u(w, 0, &at), zefStatusOk);
    EXPECT_EQ(at, 3);
    EXPECT_EQ(zef::impl::zefsFindC_Z_16u(w, 0x4100, &at), zefStatusOk);
    EXPECT_EQ(at, 2);
}

// ---- Argument checks ---------------------------------------------------------

TEST(SearchEntries, ArgumentChecks) {
    using namespace zef::test::args;
    using zef::test::argRow;
    const Zef8u s8[] = {'a', 'b', 0};
    const Zef16u s16[] = {'a', 'b', 0};
    const zef::test::ArgRow rows[] = {
        argRow("zefsFind_8u", zef::impl::zefsFind_8u, In(s8), Len(2), In(s8), Len(1), Out<Zef32s>()),
        argRow("zefsFind_16u", zef::impl::zefsFind_16u, In(s16), Len(2), In(s16), Len(1), Out<Zef32s>()),
        argRow("zefsFindRev_8u", zef::impl::zefsFindRev_8u, In(s8), Len(2), In(s8), Len(1), Out<Zef32s>()),
        argRow("zefsFindRev_16u", zef::impl::zefsFindRev_16u, In(s16), Len(2), In(s16), Len(1), Out<Zef32s>()),
        argRow("zefsFind_Z_8u", zef::impl::zefsFind_Z_8u, In(s8), In(s8), Out<Zef32s>()),
        argRow("zefsFind_Z_16u", zef::impl::zefsFind_Z_16u, In(s16), In(s16), Out<Zef32s>()),
        argRow("zefsFindC_8u", zef::impl::zefsFindC_8u, In(s8), Len(2), Val<Zef8u>('b'), Out<Zef32s>()),
        argRow("zefsFindC_16u", zef::impl::zefsFindC_16u, In(s16), Len(2), Val<Zef16u>('b'), Out<Zef32s>()),
        argRow("zefsFindRevC_8u", zef::impl::zefsFindRevC_8u, In(s8), Len(2), Val<Zef8u>('b'), Out<Zef32s>()),
        argRow("zefsFindRevC_16u", zef::impl::zefsFindRevC_16u, In(s16), Len(2), Val<Zef16u>('b'), Out<Zef32s>()),
        // ch 0 asks for the terminator: still no answer without pIndex.
        argRow("zefsFindC_Z_8u", zef::impl::zefsFindC_Z_8u, In(s8), Val<Zef8u>(0), Out<Zef32s>()),
        argRow("zefsFindC_Z_16u", zef::impl::zefsFindC_Z_16u, In(s16), Val<Zef16u>(0), Out<Zef32s>()),
        argRow("zefsFindCAny_8u", zef::impl::zefsFindCAny_8u, In(s8), Len(2), In(s8), Len(2), Out<Zef32s>()),
        argRow("zefsFindCAny_16u", zef::impl::zefsFindCAny_16u, In(s16), Len(2), In(s16), Len(2), Out<Zef32s>()),
        argRow("zefsFindRevCAny_8u", zef::impl::zefsFindRevCAny_8u, In(s8), Len(2), In(s8), Len(2), Out<Zef32s>()),
        argRow("zefsFindRevCAny_16u", zef::impl::zefsFindRevCAny_16u, In(s16), Len(2), In(s16), Len(2), Out<Zef32s>()),
        // Zero lengths are valid; a null pointer is refused all the same.
        argRow("zefsFind_8u, empty", zef::impl::zefsFind_8u, In(s8), Len(0), In(s8), Len(0), Out<Zef32s>()),
        argRow("zefsFindC_8u, empty", zef::impl::zefsFindC_8u, In(s8), Len(0), Val<Zef8u>('b'), Out<Zef32s>()),
        argRow("zefsFindCAny_16u, empty", zef::impl::zefsFindCAny_16u, In(s16), Len(0), In(s16), Len(0), Out<Zef32s>()),
    };
    for (const auto& r : rows) r.check();
}

// ---- Guard-page sweeps of the kernels ---------------------------------------

// A pass over the positions of a string of n elements: every one where the
// start is at a guard-sensitive alignment, otherwise a stride of them plus
// both ends, which keeps the sweep quick under the sanitizers.
std::vector<Zef32s> positions(Zef32s n, unsigned align, Zef32s sparse = 7) {
    std::vector<Zef32s> out;
    Zef32s step = (align == 0 || align == 1 || align == 15) ? 1 : sparse;
    if (n > kMaxLen) step = sparse * (n / kMaxLen + 1);  // the long lengths: a few dozen
    for (Zef32s i = 0; i < n; i += step) out.push_back(i);
    if (n > 0 && out.back() != n - 1) out.push_back(n - 1);
    return out;
}

template <typename E>
struct Ops;

// An element kernel and the form the entries jump to, which writes its
// answer: they must agree, else -2, which no search answers.
template <typename E, typename Plain, typename Into>
Zef32s agreed(Plain plain, Into into, const E* p, Zef32s n, E c) {
    const Zef32s r = plain(p, n, c);
    Zef32s at = -3;
    return into(p, n, c, &at) == zefStatusOk && at == r ? r : -2;
}

// A substring kernel writes its answer and returns zefStatusOk; else -2,
// which no search answers.
template <typename E, typename Into>
Zef32s written(Into into, const E* p, Zef32s n, const E* s, Zef32s k) {
    Zef32s at = -3;
    return into(p, n, s, k, &at) == zefStatusOk ? at : -2;
}

template <>
struct Ops<Zef8u> {
    static Zef32s findC(const Tier& t, const Zef8u* p, Zef32s n, Zef8u c) {
        return agreed(t.k->findC_8u, t.k->findCInto_8u, p, n, c);
    }
    static Zef32s findRevC(const Tier& t, const Zef8u* p, Zef32s n, Zef8u c) {
        return agreed(t.k->findRevC_8u, t.k->findRevCInto_8u, p, n, c);
    }
    static Zef32s find(const Tier& t, const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k) {
        return written(t.k->findInto_8u, p, n, s, k);
    }
    static Zef32s findRev(const Tier& t, const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s k) {
        return written(t.k->findRevInto_8u, p, n, s, k);
    }
    static Zef32s any(const Tier& t, const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) { return t.k->findCAny_8u(p, n, s, m); }
    static Zef32s anyRev(const Tier& t, const Zef8u* p, Zef32s n, const Zef8u* s, Zef32s m) { return t.k->findRevCAny_8u(p, n, s, m); }
    // Targets and fillers that differ only in the sign bit or are 0.
    static std::vector<Zef8u> targets() { return {'x', 0x00, 0x80, 0xFF}; }
    static std::vector<Zef8u> fillers(Zef8u c) {
        std::vector<Zef8u> f;
        for (Zef8u v : {Zef8u('a'), Zef8u(c ^ 0x80), Zef8u(c ^ 1), Zef8u(0), Zef8u(0xFF), Zef8u(0x7F)})
            if (v != c) f.push_back(v);
        return f;
    }
    static std::vector<Zef8u> alphabet(int k) { return k % 2 ? std::vector<Zef8u>{'a', 'b'} : std::vector<Zef8u>{0x00, 0xE1}; }
};

template <>
struct Ops<Zef16u> {
    static Zef32s findC(const Tier& t, const Zef16u* p, Zef32s n, Zef16u c) {
        return agreed(t.k->findC_16u, t.k->findCInto_16u, p, n, c);
    }
    static Zef32s findRevC(const Tier& t, const Zef16u* p, Zef32s n, Zef16u c) {
        return agreed(t.k->findRevC_16u, t.k->findRevCInto_16u, p, n, c);
    }
    static Zef32s find(const Tier& t, const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s k) {
        return written(t.k->findInto_16u, p, n, s, k);
    }
    static Zef32s findRev(const Tier& t, const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s k) {
        return written(t.k->findRevInto_16u, p, n, s, k);
    }
    static Zef32s any(const Tier& t, const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s m) { return t.k->findCAny_16u(p, n, s, m); }
    static Zef32s anyRev(const Tier& t, const Zef16u* p, Zef32s n, const Zef16u* s, Zef32s m) { return t.k->findRevCAny_16u(p, n, s, m); }
    // Fillers share one byte with the target, or are its bytes swapped.
    static std::vector<Zef16u> targets() { return {0x0141, 0x0000, 0x8000, 0xFFFF}; }
    static std::vector<Zef16u> fillers(Zef16u c) {
        std::vector<Zef16u> f;
        for (Zef16u v : {Zef16u(c ^ 0x0100), Zef16u(c ^ 0x0001), Zef16u(c << 8 | c >> 8), Zef16u(0), Zef16u(0xFFFF),
                         Zef16u(c & 0xFF), Zef16u(c & 0xFF00)})
            if (v != c) f.push_back(v);
        return f;
    }
    static std::vector<Zef16u> alphabet(int k) {
        return k % 2 ? std::vector<Zef16u>{0x0161, 0x6101} : std::vector<Zef16u>{0x0000, 0xE1E1};
    }
};

template <typename E>
std::vector<E> textOf(Zef32s n, const std::vector<E>& pool, std::uint32_t seed) {
    Lcg r{seed};
    std::vector<E> t(static_cast<std::size_t>(n));
    for (E& e : t) e = pool[r.next() % pool.size()];
    return t;
}

const Edge kEdges[] = {Edge::Tail, Edge::Head};
const char* edgeName(Edge e) { return e == Edge::Tail ? "tail" : "head"; }

template <typename E>
void sweepElement(const Tier& t) {
    GuardedBuffer g(4096);
    int round = 0;
    for (Zef32s n : sweepLengths())
        for (unsigned align = 0; align < 16; ++align)
            for (Edge edge : kEdges) {
                const std::vector<E> ts = Ops<E>::targets();
                const E c = ts[static_cast<std::size_t>(round++) % ts.size()];
                E* p = zef::test::place(g, textOf<E>(n, Ops<E>::fillers(c), static_cast<std::uint32_t>(n * 31 + align)), edge, align);
                auto check = [&](Zef32s where) {
                    ASSERT_EQ(Ops<E>::findC(t, p, n, c), zef::ref::findC(p, n, c))
                        << t.name << " n " << n << " align " << align << " " << edgeName(edge) << " hit " << where;
                    ASSERT_EQ(Ops<E>::findRevC(t, p, n, c), zef::ref::findRevC(p, n, c))
                        << t.name << " n " << n << " align " << align << " " << edgeName(edge) << " hit " << where;
                };
                check(-1);
                // Dense: a step that holds a hit picks it out of its eight
                // vectors, so each of them must take one.
                for (Zef32s i : positions(n, align, 1)) {
                    const E old = zef::ref::unitAt(p, static_cast<std::size_t>(i));
                    put(p, static_cast<std::size_t>(i), c);
                    check(i);
                    const Zef32s j = (i * 7 + 3) % n;  // and a second hit elsewhere
                    const E oldJ = zef::ref::unitAt(p, static_cast<std::size_t>(j));
                    put(p, static_cast<std::size_t>(j), c);
                    check(i);
                    put(p, static_cast<std::size_t>(j), oldJ);
                    put(p, static_cast<std::size_t>(i), old);
                }
            }
}

template <typename E>
void sweepSubstring(const Tier& t) {
    GuardedBuffer g(4096), gs(4096);
    for (Zef32s k : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 33}) {
        const std::vector<E> ab = Ops<E>::alphabet(k);
        const std::vector<E> needle = textOf<E>(k, ab, static_cast<std::uint32_t>(k));
        for (Zef32s n : sweepLengths(k))
            for (unsigned align = 0; align < 16; ++align)
                for (Edge edge : kEdges) {
                    // The substring against a guard too, at its own alignment.
                    const E* s = zef::test::place(gs, needle, edge == Edge::Tail ? Edge::Head : Edge::Tail, (align + static_cast<unsigned>(k)) & 15u);
                    const std::vector<E> text = textOf<E>(n, ab, static_cast<std::uint32_t>(n * 17 + align * 3 + k));
                    E* p = zef::test::place(g, text, edge, align);
                    auto check = [&](Zef32s where) {
                        ASSERT_EQ(Ops<E>::find(t, p, n, s, k), zef::ref::find(p, n, s, k))
                            << t.name << " k " << k << " n " << n << " align " << align << " " << edgeName(edge) << " at " << where;
                        ASSERT_EQ(Ops<E>::findRev(t, p, n, s, k), zef::ref::findRev(p, n, s, k))
                            << t.name << " k " << k << " n " << n << " align " << align << " " << edgeName(edge) << " at " << where;
                    };
                    check(-1);
                    for (Zef32s i : positions(n - k + 1, align)) {
                        std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<std::size_t>(i) * sizeof(E), needle.data(),
                                    needle.size() * sizeof(E));
                        check(i);
                        std::memcpy(p, text.data(), text.size() * sizeof(E));
                    }
                }
    }
}

// Sets of every size class and fillers that are near misses of their members.
template <typename E>
std::vector<E> setOf(Zef32s m);

template <>
std::vector<Zef8u> setOf<Zef8u>(Zef32s m) {
    std::vector<Zef8u> s;
    for (Zef32s j = 0; j < m; ++j) s.push_back(static_cast<Zef8u>((j * 37 + 0x81) % 200 + 3));  // repeats past 200
    return s;
}

template <>
std::vector<Zef16u> setOf<Zef16u>(Zef32s m) {
    std::vector<Zef16u> s;
    for (Zef32s j = 0; j < m; ++j) s.push_back(static_cast<Zef16u>(0x8041 + j * 0x0103));
    return s;
}

template <typename E>
std::vector<E> nonMembers(const std::vector<E>& set) {
    std::vector<E> out;
    auto add = [&](E v) {
        if (!zef::ref::member(v, set.data(), static_cast<Zef32s>(set.size()))) out.push_back(v);
    };
    for (E v : set) {
        add(static_cast<E>(v ^ 1));
        add(static_cast<E>(v ^ 0x10));
        add(static_cast<E>(v ^ 0x80));
        if constexpr (sizeof(E) == 2) {
            add(static_cast<E>(v ^ 0x0100));
            add(static_cast<E>(v << 8 | v >> 8));
        }
        if (out.size() > 40) break;
    }
    add(0);
    add(static_cast<E>(~E(0)));
    return out;
}

template <typename E>
void sweepSet(const Tier& t) {
    GuardedBuffer g(4096), gs(4096);
    for (Zef32s m : {1, 2, 3, 4, 5, 7, 8, 16, 17, 32, 33, 64, 300}) {
        const std::vector<E> set = setOf<E>(m);
        const std::vector<E> others = nonMembers(set);
        for (Zef32s n : sweepLengths())
            for (unsigned align = 0; align < 16; ++align)
                for (Edge edge : kEdges) {
                    const E* s = zef::test::place(gs, set, edge == Edge::Tail ? Edge::Head : Edge::Tail, (align * 5 + 3) & 15u);
                    E* p = zef::test::place(g, textOf<E>(n, others, static_cast<std::uint32_t>(n * 13 + align + m)), edge, align);
                    auto check = [&](Zef32s where) {
                        ASSERT_EQ(Ops<E>::any(t, p, n, s, m), zef::ref::findCAny(p, n, s, m))
                            << t.name << " m " << m << " n " << n << " align " << align << " " << edgeName(edge) << " hit " << where;
                        ASSERT_EQ(Ops<E>::anyRev(t, p, n, s, m), zef::ref::findRevCAny(p, n, s, m))
                            << t.name << " m " << m << " n " << n << " align " << align << " " << edgeName(edge) << " hit " << where;
                    };
                    check(-1);
                    // The reference costs n * m per call: large sets get fewer positions.
                    for (Zef32s i : positions(n, m > 17 ? 99 : align, m > 33 ? kMaxLen : m > 17 ? 13 : 7)) {
                        const E old = zef::ref::unitAt(p, static_cast<std::size_t>(i));
                        put(p, static_cast<std::size_t>(i), set[static_cast<std::size_t>((i * 11) % m)]);
                        check(i);
                        const Zef32s j = (i * 5 + 2) % n;
                        const E oldJ = zef::ref::unitAt(p, static_cast<std::size_t>(j));
                        put(p, static_cast<std::size_t>(j), set[static_cast<std::size_t>(m - 1)]);
                        check(i);
                        put(p, static_cast<std::size_t>(j), oldJ);
                        put(p, static_cast<std::size_t>(i), old);
                    }
                }
    }
}

TEST(SearchGuard, ElementEveryTier) {
    for (const Tier& t : runnableTiers()) {
        sweepElement<Zef8u>(t);
        sweepElement<Zef16u>(t);
    }
}

TEST(SearchGuard, SubstringEveryTier) {
    for (const Tier& t : runnableTiers()) {
        sweepSubstring<Zef8u>(t);
        sweepSubstring<Zef16u>(t);
    }
}

TEST(SearchGuard, SetEveryTier) {
    for (const Tier& t : runnableTiers()) {
        sweepSet<Zef8u>(t);
        sweepSet<Zef16u>(t);
    }
}

// The terminated forms read up to their terminator and no further: the
// terminator is the last element before the guard page.
template <typename E>
void sweepTerminated() {
    GuardedBuffer g(4096), gs(4096);
    const std::vector<E> ab = Ops<E>::alphabet(1);
    for (Zef32s n = 0; n <= kMaxLen; ++n)
        for (unsigned align = 0; align < 16; ++align)
            for (Edge edge : kEdges) {
                std::vector<E> text = textOf<E>(n, ab, static_cast<std::uint32_t>(n + align));
                text.push_back(0);
                const E* p = zef::test::place(g, text, edge, align);
                Zef32s at = 99;
                for (E c : {ab[0], ab[1], E(0), E(7)}) {
                    if constexpr (sizeof(E) == 1) ASSERT_EQ(zef::impl::zefsFindC_Z_8u(p, c, &at), zefStatusOk);
                    else ASSERT_EQ(zef::impl::zefsFindC_Z_16u(p, c, &at), zefStatusOk);
                    ASSERT_EQ(at, zef::ref::findCZ(p, c)) << "n " << n << " align " << align << " " << edgeName(edge);
                }
                for (Zef32s k : {0, 1, 2, 3, 5}) {
                    std::vector<E> sub = textOf<E>(k, ab, static_cast<std::uint32_t>(k + n));
                    sub.push_back(0);
                    const E* s = zef::test::place(gs, sub, Edge::Tail, (align + 3) & 15u);
                    if constexpr (sizeof(E) == 1) ASSERT_EQ(zef::impl::zefsFind_Z_8u(p, s, &at), zefStatusOk);
                    else ASSERT_EQ(zef::impl::zefsFind_Z_16u(p, s, &at), zefStatusOk);
                    ASSERT_EQ(at, zef::ref::findZ(p, s)) << "k " << k << " n " << n << " align " << align << " " << edgeName(edge);
                }
            }
}

TEST(SearchGuard, Terminated) {
    sweepTerminated<Zef8u>();
    sweepTerminated<Zef16u>();
}

// ---- Byte sets as nibble tables ----------------------------------------------

// Sets whose shape matters to the nibble tables: the same low nibbles under
// several high nibbles, a full column (every low nibble under one high
// nibble), both halves of the byte range, high nibbles h and h + 8 together
// and apart.
std::vector<std::vector<Zef8u>> nibbleShapedSets() {
    std::vector<std::vector<Zef8u>> sets;
    auto add = [&](std::vector<Zef8u> s) { sets.push_back(std::move(s)); };
    add({0x01, 0x11, 0x21, 0x31, 0x81, 0xF1});          // one column, six high nibbles
    add({0x00, 0x80, 0xFF, 0x7F, 0x0F, 0xF0});          // the corners
    std::vector<Zef8u> all, column, eight, nine, text;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<Zef8u>(b));
    add(all);
    for (int l = 0; l < 16; ++l) column.push_back(static_cast<Zef8u>(0x40 | l));
    add(column);                                         // a full column
    for (int h = 0; h < 16; h += 2) eight.push_back(static_cast<Zef8u>(h << 4 | h));  // eight high nibbles, both halves
    add(eight);
    nine = eight;
    nine.push_back(0x9A);                                // high nibbles 1 and 9: the split form
    add(nine);
    for (int h = 0; h < 16; ++h) {                       // sixteen high nibbles, two members each
        text.push_back(static_cast<Zef8u>(h << 4 | h));
        text.push_back(static_cast<Zef8u>(h << 4 | (15 - h)));
    }
    add(text);
    add({' ', '\t', '\n', '\r', ',', '.', ';', ':', '!', '?', '"', '\'', '(', ')', '[', ']'});  // punctuation
    // All below 0x80, of up to eight and of nine to sixteen members, with
    // repeats: the sets whose tables leave the high nibbles out. Every byte
    // from 0x80 on shares its low seven bits with a member of some of them.
    add({0x00, 0x7F, 0x41, 0x3A, 0x0A});
    add({'a', 'a', 'Z', 0x01, 0x71});
    add({0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x0F, 0x1F, 0x2F, 0x3F, 0x7F, 0x7F});
    return sets;
}

TEST(NibbleSets, TablesClassifyEveryByteAsThePlainTest) {
    std::vector<std::vector<Zef8u>> sets = nibbleShapedSets();
    Lcg r{777};
    for (int round = 0; round < 400; ++round) {  // and random sets of every size
        std::vector<Zef8u> s(1 + r.next() % 40);
        const unsigned spread = 1 + r.next() % 256;
        for (Zef8u& b : s) b = static_cast<Zef8u>(r.next() % spread);
        sets.push_back(s);
    }
    int exact = 0, split = 0;
    for (const std::vector<Zef8u>& s : sets) {
        bool member[256] = {};
        for (Zef8u b : s) member[b] = true;
        zef::kernels::SetTables t;
        if (zef::kernels::exactSetTables(s.data(), s.size(), t)) {
            ++exact;
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ((t.loAt(b & 15) & t.hiAt(b >> 4)) != 0, member[b]) << "exact form, byte " << b << ", set of " << s.size();
        } else {
            ++split;
        }
        zef::kernels::splitSetTables(s.data(), s.size(), t);
        for (int b = 0; b < 256; ++b) {
            const Zef8u row = b < 0x80 ? t.loAt(b & 15) : t.hiAt(b & 15);
            ASSERT_EQ((row >> ((b >> 4) & 7) & 1) != 0, member[b]) << "split form, byte " << b << ", set of " << s.size();
        }
    }
    EXPECT_GT(exact, 0);  // both forms were tried
    EXPECT_GT(split, 0);
}

// The AVX2 tier makes the exact tables in registers, from loads that overlap
// inside the set: the same tables as the plain build, the same sets refused,
// and nothing read outside the set, which sits against a guard at either end.
TEST(NibbleSets, RegisterTablesAreThePlainTables) {
    if (!zef::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2";
    std::vector<std::vector<Zef8u>> sets = nibbleShapedSets();
    Lcg r{4242};
    for (std::size_t m = 1; m <= 70; ++m)  // every size around the 8- and 16-member loads
        for (int round = 0; round < 12; ++round) {
            std::vector<Zef8u> s(m);
            const unsigned spread = 1 + r.next() % 256, base = r.next() % 256;
            for (Zef8u& b : s) b = static_cast<Zef8u>(base + r.next() % spread);
            sets.push_back(s);
        }
    GuardedBuffer g;
    for (const std::vector<Zef8u>& set : sets)
        for (Edge edge : {Edge::Head, Edge::Tail}) {
            Zef8u* s = edge == Edge::Tail ? g.tail<Zef8u>(set.size()) : g.head<Zef8u>(set.size());
            std::memcpy(s, set.data(), set.size());
            zef::kernels::SetTables plain, made;
            const bool exact = zef::kernels::exactSetTables(s, set.size(), plain);
            ASSERT_EQ(zef::avx2::exactTables(s, set.size(), made), exact) << "set of " << set.size();
            if (!exact) continue;
            for (unsigned i = 0; i < 16; ++i) {
                ASSERT_EQ(made.loAt(i), plain.loAt(i)) << "lo " << i << ", set of " << set.size();
                ASSERT_EQ(made.hiAt(i), plain.hiAt(i)) << "hi " << i << ", set of " << set.size();
            }
        }
}

TEST(NibbleSets, SetSearchesEveryTier) {
    // Every byte value in a text, in a scrambled order, behind a stretch of
    // non-members long enough for the four-vector steps.
    for (const Tier& t : runnableTiers())
        for (const std::vector<Zef8u>& set : nibbleShapedSets()) {
            bool member[256] = {};
            for (Zef8u b : set) member[b] = true;
            std::vector<Zef8u> others;
            for (int b = 0; b < 256; ++b)
                if (!member[b]) others.push_back(static_cast<Zef8u>(b));
            const Zef32s m = static_cast<Zef32s>(set.size());
            for (int rot = 0; rot < 256; rot += 17) {
                std::vector<Zef8u> text;
                for (int j = 0; j < 300; ++j) text.push_back(others.empty() ? Zef8u(0) : others[static_cast<std::size_t>(j * 7 + rot) % others.size()]);
                for (int b = 0; b < 256; ++b) text.push_back(static_cast<Zef8u>((b * 167 + rot) & 255));
                for (int j = 0; j < 300; ++j) text.push_back(others.empty() ? Zef8u(0) : others[static_cast<std::size_t>(j * 5 + rot) % others.size()]);
                for (Zef32s n : {16, 40, 300, 556, 856}) {
                    const Zef8u* p = text.data() + (text.size() - static_cast<std::size_t>(n)) / 2;
                    ASSERT_EQ(t.k->findCAny_8u(p, n, set.data(), m), zef::ref::findCAny(p, n, set.data(), m))
                        << t.name << " set of " << m << " n " << n << " rot " << rot;
                    ASSERT_EQ(t.k->findRevCAny_8u(p, n, set.data(), m), zef::ref::findRevCAny(p, n, set.data(), m))
                        << t.name << " set of " << m << " n " << n << " rot " << rot;
                }
            }
        }
}

// The scans behind the set searches and the trimming of large sets, on every
// tier with a byte shuffle, against an unmapped page at either end: the
// first and last member and non-member of strings of members and others.
struct SetScanTier {
    const char* name;
    std::size_t width;
    Zef32s (*firstMember)(const Zef8u*, std::size_t, const Zef8u*, std::size_t);
    Zef32s (*lastMember)(const Zef8u*, std::size_t, const Zef8u*, std::size_t);
    Zef32s (*firstOutside)(const Zef8u*, std::size_t, const Zef8u*, std::size_t);
    Zef32s (*lastOutside)(const Zef8u*, std::size_t, const Zef8u*, std::size_t);
};

std::vector<SetScanTier> setScanTiers() {
    namespace k = zef;
    std::vector<SetScanTier> t;
    if (zef::cpu::hasSsse3())
        t.push_back({"ssse3", k::ssse3::kSsse3Width, k::ssse3::firstMember, k::ssse3::lastMember, k::ssse3::firstOutside,
                     k::ssse3::lastOutside});
    if (zef::cpu::hasAvx2())
        t.push_back({"avx2", k::avx2::kAvx2Width, k::avx2::firstMember, k::avx2::lastMember, k::avx2::firstOutside,
                     k::avx2::lastOutside});
    return t;
}

TEST(NibbleSets, ScansAgainstGuardPagesEveryTier) {
    GuardedBuffer g(4096), gs(4096);
    for (const SetScanTier& t : setScanTiers())
        for (const std::vector<Zef8u>& set : nibbleShapedSets()) {
            bool member[256] = {};
            for (Zef8u b : set) member[b] = true;
            std::vector<Zef8u> in, out;
            for (int b = 0; b < 256; ++b) (member[b] ? in : out).push_back(static_cast<Zef8u>(b));
            if (out.empty()) out.push_back(0);  // the set of every byte: no non-member to plant
            const Zef8u* s = zef::test::place(gs, set, Edge::Head, 3);
            const std::size_t m = set.size();
            for (Zef32s n : sweepLengths(static_cast<Zef32s>(t.width)))
                for (unsigned align : {0u, 1u, 15u})
                    for (Edge edge : kEdges)
                        for (int kind = 0; kind < 2; ++kind) {
                            // Mostly members with one other, or the reverse.
                            std::vector<Zef8u> text = textOf<Zef8u>(n, kind ? in : out, static_cast<std::uint32_t>(n + align));
                            const std::vector<Zef8u>& odd = kind ? out : in;
                            for (Zef32s i : positions(n, align, 5)) {
                                std::vector<Zef8u> x = text;
                                x[static_cast<std::size_t>(i)] = odd[static_cast<std::size_t>(i) % odd.size()];
                                const Zef8u* p = zef::test::place(g, x, edge, align);
                                Zef32s fm = -1, lm = -1, fo = -1, lo = -1;
                                for (Zef32s j = 0; j < n; ++j) {
                                    const bool isMember = member[x[static_cast<std::size_t>(j)]];
                                    if (isMember && fm < 0) fm = j;
                                    if (!isMember && fo < 0) fo = j;
                                    if (isMember) lm = j;
                                    else lo = j;
                                }
                                const std::size_t un = static_cast<std::size_t>(n);
                                ASSERT_EQ(t.firstMember(p, un, s, m), fm) << t.name << " n " << n << " at " << i;
                                ASSERT_EQ(t.lastMember(p, un, s, m), lm) << t.name << " n " << n << " at " << i;
                                ASSERT_EQ(t.firstOutside(p, un, s, m), fo) << t.name << " n " << n << " at " << i;
                                ASSERT_EQ(t.lastOutside(p, un, s, m), lo) << t.name << " n " << n << " at " << i;
                            }
                        }
        }
}

// ---- The filter stages of the substring search -------------------------------

// The substring search filters by the needle's two rarest elements (by
// kByteRank) and moves to other filters when the text turns out to hold them
// often: texts made of the rarest element, or of both, drive it through each
// stage, and a hit must be found wherever it lies, before and after a switch.
template <typename E>
void sweepFilterStages(const Tier& t) {
    Zef8u byRank[256];
    for (int b = 0; b < 256; ++b) byRank[zef::kByteRank[b]] = static_cast<Zef8u>(b);
    const E r0 = byRank[0], r1 = byRank[1];
    const E x = 'x', y = 'y', z = 'z';
    struct Stage {
        const char* name;
        std::vector<E> pool;
    };
    // The rarest elements now and then among letters: steps of the first
    // stage that show them, their lanes tested one by one, near misses at
    // the second element and in full among them.
    const auto sparse = [&](std::size_t letters) {
        std::vector<E> pool{r0, r1};
        for (std::size_t j = 0; j < letters; ++j) pool.push_back(E("abcxyz"[j % 6]));
        return pool;
    };
    const Stage stages[] = {
        {"rarest absent", {E('a'), E('b'), E('c'), x}},   // the rarest element alone
        {"rarest sparse", sparse(1000)},                   // a few lanes to test in the first stage
        {"rarest now and then", sparse(60)},               // enough for the first stage to give way
        {"rarest dense", {E('a'), r0, r0, x}},             // the pair on every vector
        {"pair dense", {r0, r1, x, y}},                    // the three-element filter
    };
    std::vector<std::vector<E>> needles = {
        {r0, x, r1, y, z}, {r0, r1}, {x, r0}, {y, r1, x, r0, x, x, z, x, x, x, x, y, r1, x, r0, x, x, z, x, x, x, x,
                                                  y, r1, x, r0, x, x, z, x, x, x, r0}};
    // Rare elements only far into a long needle: the pick, spread over the
    // needle, must find them there (and the stages run with them).
    std::vector<E> far(48, z);
    for (std::size_t j = 0; j < far.size(); j += 5) far[j] = x;
    far[24] = r0, far[39] = r1;
    needles.push_back(far);
    GuardedBuffer g(40000 * sizeof(E)), gs(4096);
    for (const Stage& st : stages)
        for (const std::vector<E>& needle : needles)
            for (Zef32s n : {3000, 17000})
                for (unsigned align : {0u, 1u, 7u})
                    for (Edge edge : kEdges) {
                        const Zef32s k = static_cast<Zef32s>(needle.size());
                        const E* s = zef::test::place(gs, needle, Edge::Tail, align);
                        const std::vector<E> text = textOf<E>(n, st.pool, static_cast<std::uint32_t>(n + align + k));
                        E* p = zef::test::place(g, text, edge, align);
                        auto check = [&](Zef32s where) {
                            ASSERT_EQ(Ops<E>::find(t, p, n, s, k), zef::ref::find(p, n, s, k))
                                << t.name << " " << st.name << " k " << k << " n " << n << " align " << align << " at " << where;
                            ASSERT_EQ(Ops<E>::findRev(t, p, n, s, k), zef::ref::findRev(p, n, s, k))
                                << t.name << " " << st.name << " k " << k << " n " << n << " align " << align << " at " << where;
                        };
                        check(-1);
                        for (Zef32s i : {0, 1, 31, 200, 1000, n / 2, n - 1500, n - 300, n - k - 1, n - k}) {
                            std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<std::size_t>(i) * sizeof(E),
                                        needle.data(), needle.size() * sizeof(E));
                            check(i);
                            std::memcpy(p, text.data(), text.size() * sizeof(E));
                        }
                    }
}

TEST(SearchGuard, SubstringFilterStagesEveryTier) {
    for (const Tier& t : runnableTiers()) {
        sweepFilterStages<Zef8u>(t);
        sweepFilterStages<Zef16u>(t);
    }
}

// The rare-element filter from its first length on (a kilobyte of
// candidates), against a guard at either end, the start at every offset a
// 64-byte vector can have from it: needles up to twice a 64-byte vector and
// one element more, so that the full compare takes whole vectors and a last
// piece of every size; texts in which the rarest element never shows, shows
// now and then (lanes tested one by one, near misses among them), and in
// which the pair shows everywhere but the needle nowhere (the filter gives
// way to the next one).
template <typename E>
void sweepRareLengths(const Tier& t) {
    Zef8u byRank[256];
    for (int b = 0; b < 256; ++b) byRank[zef::kByteRank[b]] = static_cast<Zef8u>(b);
    const E r0 = byRank[0], r1 = byRank[1];
    const std::vector<E> letters{E('a'), E('b'), E('c'), E('d'), E('e'), E('f')};
    struct Text {
        const char* name;
        std::vector<E> pool;
    };
    std::vector<E> sometimes = letters, pairs{r0, r1, E('a')};
    sometimes.resize(60, E('e'));
    sometimes.push_back(r0);
    const Text texts[] = {{"rarest absent", letters}, {"rarest now and then", sometimes}, {"pair everywhere", pairs}};
    GuardedBuffer g(4096 * sizeof(E)), gs(4096);
    for (Zef32s k : {2, 16, 63, 64, 65, 129}) {
        // Letters, the rarest element a third in, the second halfway.
        std::vector<E> needle = textOf<E>(k, letters, static_cast<std::uint32_t>(k));
        needle[static_cast<std::size_t>(k) / 3] = r0;
        needle[static_cast<std::size_t>(k) / 2] = r1;
        const E* s = zef::test::place(gs, needle, Edge::Tail, 0);
        for (const Text& tx : texts)
            // 1023: the last length the scans of shorter texts take.
            for (Zef32s cand : {1023, 1024, 1087, 1088, 1600, 2049}) {
                const Zef32s n = cand + k - 1;
                const std::vector<E> text = textOf<E>(n, tx.pool, static_cast<std::uint32_t>(n + k));
                for (unsigned off : {0u, 1u, 31u, 63u, 64u, 100u}) {
                    // off from the leading guard, or off before the trailing one.
                    for (bool atTail : {false, true}) {
                        E* p = atTail ? g.tail<E>(static_cast<std::size_t>(n) + off) : g.head<E>(0) + off;
                        std::memcpy(p, text.data(), text.size() * sizeof(E));
                        auto check = [&](Zef32s where) {
                            ASSERT_EQ(Ops<E>::find(t, p, n, s, k), zef::ref::find(p, n, s, k))
                                << t.name << " " << tx.name << " k " << k << " n " << n << " off " << off << " at " << where;
                            ASSERT_EQ(Ops<E>::findRev(t, p, n, s, k), zef::ref::findRev(p, n, s, k))
                                << t.name << " " << tx.name << " k " << k << " n " << n << " off " << off << " at " << where;
                        };
                        check(-1);
                        for (Zef32s i : {0, 1, 63, 64, 65, 511, 512, 513, cand / 2, cand - 65, cand - 64, cand - 63, cand - 1}) {
                            std::memcpy(p + i, needle.data(), needle.size() * sizeof(E));
                            check(i);
                            // Near misses next to it: the needle but for its first or
                            // its last element (the pair matches, the full compare not).
                            const Zef32s j = i >= k ? i - k : i + k;
                            for (Zef32s miss : {Zef32s{0}, k - 1}) {
                                if (j >= cand || miss == k / 3 || miss == k / 2) continue;
                                std::memcpy(p + j, needle.data(), needle.size() * sizeof(E));
                                put(p, static_cast<std::size_t>(j + miss), E('z'));
                                check(i);
                            }
                            std::memcpy(p, text.data(), text.size() * sizeof(E));
                        }
                    }
                }
            }
    }
}

TEST(SearchGuard, SubstringRareFilterLengthsEveryTier) {
    for (const Tier& t : runnableTiers()) {
        sweepRareLengths<Zef8u>(t);
        sweepRareLengths<Zef16u>(t);
    }
}

// ---- Longer random strings against the references -------------------------

// Small alphabets make partial matches and overlaps common; long strings
// reach the four-vector loops and their tails.
TEST(SearchRandom, EveryTierAgainstTheReferences) {
    for (const Tier& t : runnableTiers()) {
        Lcg r{12345};
        for (int round = 0; round < 300; ++round) {
            const Zef32s n = static_cast<Zef32s>(r.next() % 3000);
            const unsigned sigma = 2 + r.next() % 3;
            std::vector<Zef8u> text(static_cast<std::size_t>(n) + 1);
            for (Zef8u& b : text) b = static_cast<Zef8u>('a' + r.next() % sigma);
            const Zef32s k = 1 + static_cast<Zef32s>(r.next() % 12);
            std::vector<Zef8u> sub(static_cast<std::size_t>(k));
            for (Zef8u& b : sub) b = static_cast<Zef8u>('a' + r.next() % sigma);
            const Zef8u* p = text.data() + (n > 0 ? r.next() % 2 : 0);
            const Zef32s len = n > 0 ? n - 1 : 0;
            if (k <= len) {
                ASSERT_EQ(Ops<Zef8u>::find(t, p, len, sub.data(), k), zef::ref::find(p, len, sub.data(), k)) << t.name << " round " << round;
                ASSERT_EQ(Ops<Zef8u>::findRev(t, p, len, sub.data(), k), zef::ref::findRev(p, len, sub.data(), k)) << t.name << " round " << round;
            }
            const Zef8u c = static_cast<Zef8u>('a' + sigma);  // absent unless put in
            text[text.size() / 2] = c;
            ASSERT_EQ(t.k->findC_8u(p, len, c), zef::ref::findC(p, len, c)) << t.name << " round " << round;
            ASSERT_EQ(t.k->findRevC_8u(p, len, c), zef::ref::findRevC(p, len, c)) << t.name << " round " << round;
            const Zef8u set[] = {'z', c, 'y', 'x', 'w'};
            for (Zef32s m = 1; m <= 5; m += 2) {
                ASSERT_EQ(t.k->findCAny_8u(p, len, set, m), zef::ref::findCAny(p, len, set, m)) << t.name << " round " << round;
                ASSERT_EQ(t.k->findRevCAny_8u(p, len, set, m), zef::ref::findRevCAny(p, len, set, m)) << t.name << " round " << round;
            }
            std::vector<Zef16u> w(text.begin(), text.end()), ws(sub.begin(), sub.end());
            const Zef16u* q = w.data() + (n > 0 ? 1 : 0);
            if (k <= len) {
                ASSERT_EQ(Ops<Zef16u>::find(t, q, len, ws.data(), k), zef::ref::find(q, len, ws.data(), k)) << t.name << " round " << round;
                ASSERT_EQ(Ops<Zef16u>::findRev(t, q, len, ws.data(), k), zef::ref::findRev(q, len, ws.data(), k)) << t.name << " round " << round;
            }
        }
    }
}

// Byte sets of every size class the tiers tell apart (up to four members,
// up to eight, up to sixteen, more), drawn from the whole byte range or from
// its low half only, in texts where members are rare, common or nearly
// everywhere: the multi-vector steps must report the first (last) of many
// hits, not just the one planted.
TEST(SearchRandom, SetsOfEveryShapeAgainstTheReference) {
    for (const Tier& t : runnableTiers()) {
        Lcg r{777};
        for (int round = 0; round < 400; ++round) {
            const std::size_t m = 1 + r.next() % 40;
            const bool low = r.next() % 2;
            std::vector<Zef8u> set(m);
            for (Zef8u& b : set) b = static_cast<Zef8u>(r.next() % (low ? 128 : 256));
            bool member[256] = {};
            for (Zef8u b : set) member[b] = true;
            std::vector<Zef8u> in, out;
            for (int b = 0; b < 256; ++b) (member[b] ? in : out).push_back(static_cast<Zef8u>(b));
            const unsigned share = 1u << (r.next() % 9);  // one member in `share` bytes
            const Zef32s n = static_cast<Zef32s>(r.next() % 600);
            std::vector<Zef8u> text(static_cast<std::size_t>(n) + 1);
            for (Zef8u& b : text) b = r.next() % share == 0 ? in[r.next() % in.size()] : out[r.next() % out.size()];
            const Zef8u* p = text.data() + (n > 0 ? r.next() % 2 : 0);
            const Zef32s len = n > 0 ? n - 1 : 0;
            const Zef32s mm = static_cast<Zef32s>(m);
            ASSERT_EQ(t.k->findCAny_8u(p, len, set.data(), mm), zef::ref::findCAny(p, len, set.data(), mm))
                << t.name << " round " << round << " m " << m << " n " << len;
            ASSERT_EQ(t.k->findRevCAny_8u(p, len, set.data(), mm), zef::ref::findRevCAny(p, len, set.data(), mm))
                << t.name << " round " << round << " m " << m << " n " << len;
        }
    }
}

}  // namespace
