// tests/regexp/replace_test.cpp: template replacement (zefsRegExpReplaceGetSize,
// zefsRegExpReplaceInit, zefsRegExpReplace_8u).
//
// The template parser and the writing of the result are tested on their own
// with match lists made by hand, so every stop of the room rule can be placed
// exactly; the end-to-end tests run real patterns through the public entry.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "regexp/object.h"
#include "regexp/replace.h"
#include "support/guard.h"
#include "support/regexp_harness.h"
#include "zef_impl.h"

namespace {

const Zef8u* u8(const char* s) { return reinterpret_cast<const Zef8u*>(s); }

// A parsed template as text: literals in quotes, references as $n.
std::string dumpItems(const ZefRegExpReplaceState& st) {
    std::string out;
    for (Zef32s i = 0; i < st.itemCount; ++i) {
        const ZefRegExpReplaceItem& it = st.items[i];
        if (!out.empty()) out += ' ';
        if (it.kind == zefRegExpReplaceLiteral)
            out += '"' + std::string(reinterpret_cast<const char*>(it.text), it.arg) + '"';
        else if (it.kind == zefRegExpReplaceGroup)
            out += '$' + std::to_string(it.arg);
        else
            out += "?kind";
    }
    return out;
}

// Room for the state of a template, sized the way callers size it.
struct TemplateState {
    std::vector<unsigned char> mem;
    ZefRegExpReplaceState* st() { return reinterpret_cast<ZefRegExpReplaceState*>(mem.data()); }
    ZefStatus init(const char* tmpl) {
        Zef32s size = 0;
        EXPECT_EQ(zef::impl::zefsRegExpReplaceGetSize((tmpl), &size), zefStatusOk);
        mem.assign(static_cast<size_t>(size) + alignof(ZefRegExpReplaceItem), 0xEE);
        return zef::impl::zefsRegExpReplaceInit((tmpl), st());
    }
};

struct SyntaxCase {
    const char* tmpl;
    ZefStatus status;
    const char* items;  // the dump on success
};

const SyntaxCase kSyntax[] = {
    {"", zefStatusOk, ""},
    {"abc", zefStatusOk, "\"abc\""},
    {"$&", zefStatusOk, "$0"},
    {"<$1>", zefStatusOk, "\"<\" $1 \">\""},
    {"$12", zefStatusOk, "$12"},             // the longest run of digits: group twelve
    {"$1$2", zefStatusOk, "$1 $2"},
    {"$01", zefStatusOk, "$1"},              // the value counts, leading zeros do not
    {"$999x", zefStatusOk, "$999 \"x\""},
    {"$&$&", zefStatusOk, "$0 $0"},
    {"$&&", zefStatusOk, "$0 \"&\""},
    {"\\$1", zefStatusOk, "\"$1\""},         // the escaped byte opens the next literal
    {"a\\$1", zefStatusOk, "\"a\" \"$1\""},
    {"a\\\\b", zefStatusOk, "\"a\" \"\\b\""},
    {"ab\\", zefStatusOk, "\"ab\""},         // a lone backslash at the end is dropped
    {"\\", zefStatusOk, ""},
    {"\\\\", zefStatusOk, "\"\\\""},
    {"x\\&y", zefStatusOk, "\"x\" \"&y\""},
    {"$1a\\", zefStatusOk, "$1 \"a\""},
    {"$99999999999999999999", zefStatusOk, "$2147483647"},  // held, not wrapped: no such group
    {"$0", zefStatusRegExpBadBackref, nullptr},
    {"$00", zefStatusRegExpBadBackref, nullptr},
    {"$x", zefStatusRegExpBadBackref, nullptr},
    {"$", zefStatusRegExpBadBackref, nullptr},
    {"ab$", zefStatusRegExpBadBackref, nullptr},
    {"$1$", zefStatusRegExpBadBackref, nullptr},
    {"$$", zefStatusRegExpBadBackref, nullptr},
    {"ok $1 then $-", zefStatusRegExpBadBackref, nullptr},
};

TEST(ReplaceTemplate, SyntaxTable) {
    for (const SyntaxCase& c : kSyntax) {
        TemplateState t;
        ASSERT_EQ(t.init(c.tmpl), c.status) << c.tmpl;
        if (c.status == zefStatusOk) {
            EXPECT_EQ(dumpItems(*t.st()), c.items) << c.tmpl;
            if (t.st()->itemCount > 0) {
                EXPECT_EQ(reinterpret_cast<unsigned char*>(t.st()->items),
                          t.mem.data() + sizeof(ZefRegExpReplaceState)) << c.tmpl;
            }
        }
    }
}

TEST(ReplaceTemplate, LiteralItemsPointIntoTheCallersTemplate) {
    const char tmpl[] = "ab$1cd";
    TemplateState t;
    ASSERT_EQ(t.init(tmpl), zefStatusOk);
    ASSERT_EQ(t.st()->itemCount, 3);
    EXPECT_EQ(t.st()->items[0].text, u8(tmpl));
    EXPECT_EQ(t.st()->items[2].text, u8(tmpl + 4));
}

TEST(ReplaceTemplate, MalformedTemplateLeavesTheStateAsItWas) {
    TemplateState t;
    ASSERT_EQ(t.init("first $1 template"), zefStatusOk);
    const std::vector<unsigned char> before = t.mem;
    EXPECT_EQ(zef::impl::zefsRegExpReplaceInit(("ab$1c$x"), t.st()), zefStatusRegExpBadBackref);
    EXPECT_EQ(t.mem, before);
    EXPECT_EQ(dumpItems(*t.st()), "\"first \" $1 \" template\"");
}

TEST(ReplaceTemplate, NullTemplateDeletesEachMatch) {
    TemplateState t;
    t.mem.assign(64, 0xEE);
    ASSERT_EQ(zef::impl::zefsRegExpReplaceInit(nullptr, t.st()), zefStatusOk);
    EXPECT_EQ(t.st()->itemCount, 0);
    EXPECT_EQ(t.st()->items, nullptr);
    EXPECT_EQ(zef::impl::zefsRegExpReplaceInit(("x"), nullptr), zefStatusNullPointer);
    EXPECT_EQ(zef::impl::zefsRegExpReplaceInit(nullptr, nullptr), zefStatusNullPointer);
}

TEST(ReplaceTemplate, SizeIsHeaderPlusOneItemPerByte) {
    Zef32s size = -1;
    EXPECT_EQ(zef::impl::zefsRegExpReplaceGetSize(nullptr, &size), zefStatusOk);
    EXPECT_EQ(size, static_cast<Zef32s>(sizeof(ZefRegExpReplaceState)));
    EXPECT_EQ(zef::impl::zefsRegExpReplaceGetSize((""), &size), zefStatusOk);
    EXPECT_EQ(size, static_cast<Zef32s>(sizeof(ZefRegExpReplaceState)));
    EXPECT_EQ(zef::impl::zefsRegExpReplaceGetSize(("$0 not parsed"), &size), zefStatusOk);
    EXPECT_EQ(size, static_cast<Zef32s>(sizeof(ZefRegExpReplaceState) + 13 * sizeof(ZefRegExpReplaceItem)));
    EXPECT_EQ(zef::impl::zefsRegExpReplaceGetSize(("x"), nullptr), zefStatusNullPointer);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(sizeof(ZefRegExpReplaceState), 12u);
        EXPECT_EQ(sizeof(ZefRegExpReplaceItem), 12u);
        EXPECT_EQ(zef::impl::zefsRegExpReplaceGetSize(("abcd"), &size), zefStatusOk);
        EXPECT_EQ(size, 60);
    } else {
        EXPECT_EQ(sizeof(ZefRegExpReplaceState), 16u);
        EXPECT_EQ(sizeof(ZefRegExpReplaceItem), 16u);
    }
}

// ---- Writing the result from a list of matches --------------------------------

struct Rec {
    int offset;  // -1: the group took no part
    int length;
};

// A replacement over `src` with hand-made match records (offsets into src).
struct WriteCase {
    const char* what;
    const char* src;
    std::vector<Rec> records;
    int perMatch;
    bool arrayFull;
    const char* tmpl;
    int dstCap;
    const char* out;  // the reported output, *pDstLen bytes
    int srcUsed;      // *pSrcLen on return
};

const WriteCase kWrites[] = {
    {"groups between literal bytes", "a12b3", {{1, 2}, {1, 2}, {4, 1}, {4, 1}}, 2, false, "<$1>", 10,
     "a<12>b<3>", 5},
    {"one byte short: the second match's '>' does not fit", "a12b3", {{1, 2}, {1, 2}, {4, 1}, {4, 1}}, 2,
     false, "<$1>", 9, "a<12>b", 4},
    {"a gap that does not fit stops at the end of the previous match", "a12bbbb3",
     {{1, 2}, {1, 2}, {7, 1}, {7, 1}}, 2, false, "<$1>", 8, "a<12>", 3},
    {"the tail that does not fit stops at the end of the last match", "a1bbb", {{1, 1}, {1, 1}}, 2, false,
     "[$1]", 6, "a[1]", 2},
    {"the tail with exactly one byte to spare", "a1bbb", {{1, 1}, {1, 1}}, 2, false, "[$1]", 8, "a[1]bbb",
     5},
    {"the third bb would leave no room", "aaa", {{0, 1}, {1, 1}, {2, 1}}, 1, false, "bb", 6, "bbbb", 2},
    {"no match copies as much as fits, to the last byte", "abc", {}, 1, false, "x", 2, "ab", 2},
    {"no match, all of it", "abc", {}, 1, false, "x", 3, "abc", 3},
    {"a group that took no part gives nothing", "a", {{0, 1}, {0, 1}, {-1, -1}}, 3, false, "[$2|$1]", 10,
     "[|a]", 1},
    {"a group the pattern lacks gives nothing", "xay", {{1, 1}}, 1, false, "<$7$&>", 10, "x<a>y", 3},
    {"the whole match twice", "xay", {{1, 1}}, 1, false, "$&$&", 10, "xaay", 3},
    {"an empty template deletes", "xaya", {{1, 1}, {3, 1}}, 1, false, "", 10, "xy", 4},
    {"an empty match inserts before the byte", "ab", {{0, 0}, {1, 0}, {2, 0}}, 1, false, "-", 10, "-a-b-", 2},
    {"a first piece that does not fit writes nothing", "abc", {{0, 1}}, 1, false, "xyz", 3, "", 0},
    {"global, array ended inside the last match: its missing groups give nothing", "ab ab", {{0, 2}, {0, 1}, {1, 1}, {3, 2}}, 3, false,
     "[$1$2]", 20, "[ab] []", 5},
    // The record array filled up: there may be more matches, so the call ends
    // at the start of the last listed match, which the next call finds again.
    {"full array ends at the last listed match", "aaaa", {{0, 1}, {1, 1}}, 1, true, "b", 20, "b", 1},
    {"full array, truncated last match", "ab ab ab", {{0, 2}, {0, 1}, {1, 1}, {3, 2}}, 3, true, "[$1$2]", 20,
     "[ab] ", 3},
    {"full array: an empty last match is left for the next call", "xxa", {{0, 2}, {2, 0}}, 1, true, "-", 20,
     "-", 2},
    {"full array: the gap to a left-over empty match", "xab", {{1, 0}}, 1, true, "-", 20, "x", 1},
    {"full array: an empty match at the very end completes the list", "ab", {{0, 0}, {1, 1}, {2, 0}}, 1, true,
     "-", 20, "-a--", 2},
    {"full array: one match at the start is written, the call ends after it", "aab", {{0, 2}}, 1, true, "X",
     20, "X", 2},
    {"full array: an empty and a one-byte match at the start", "ba", {{0, 0}, {0, 1}}, 1, true, "-", 20, "--",
     1},
    {"full array: a lone empty match at the start steps over one byte", "ab", {{0, 0}}, 1, true, "-", 20,
     "-a", 1},
    {"full array: stepping over the byte obeys the room rule", "ab", {{0, 0}}, 1, true, "-", 2, "", 0},
    // An early stop reports no expansion of a match at the stop position: the
    // next call, which starts there, finds that match again.
    {"an empty match before a tail that does not fit", "xyz", {{1, 0}}, 1, false, "-", 4, "x", 1},
    {"an empty match before a gap that does not fit", "xyzw", {{1, 0}, {3, 1}}, 1, false, "-", 4, "x", 1},
    {"an empty and a one-byte match at one place", "xab", {{1, 0}, {1, 1}}, 1, false, "--", 4, "x", 1},
    {"an empty match at the very end is kept when all is done", "ab", {{2, 0}}, 1, false, "-", 4, "ab-", 2},
    // An empty match at the very end that does not fit: the next call needs
    // some source to find it again.
    {"an empty match at the end that does not fit leaves the last byte", "ab", {{2, 0}}, 1, false, "-", 3,
     "a", 1},
    {"... or the match before it", "xab", {{0, 1}, {1, 2}, {3, 0}}, 1, false, "--", 6, "--", 1},
    {"... or the empty and one-byte matches before it", "xa", {{0, 1}, {1, 0}, {1, 1}, {2, 0}}, 1, false, "-", 4,
     "-", 1},
    {"... with an empty match before that last byte", "ca", {{0, 0}, {1, 0}, {2, 0}}, 1, false, "-", 5, "-c", 1},
};

std::string runWrite(const WriteCase& c, Zef32s* srcUsed, bool* clean) {
    const Zef32s srcLen = static_cast<Zef32s>(std::strlen(c.src));
    zef::test::GuardedBuffer g(4096);
    // The source and the destination are both placed against guard pages.
    Zef8u* src = g.tail<Zef8u>(static_cast<size_t>(srcLen));
    std::memcpy(src, c.src, static_cast<size_t>(srcLen));
    std::vector<ZefRegExpMatch> recs;
    for (const Rec& r : c.records)
        recs.push_back({r.offset < 0 ? nullptr : src + r.offset, r.length});
    TemplateState t;
    EXPECT_EQ(t.init(c.tmpl), zefStatusOk) << c.what;
    zef::test::GuardedBuffer dg(4096);
    Zef8u* dst = dg.tail<Zef8u>(static_cast<size_t>(c.dstCap));
    Zef32s sl = srcLen, dl = c.dstCap;
    const Zef32s count = static_cast<Zef32s>(recs.size());
    zef::regexp::MatchList list{recs.data(), count, c.perMatch, c.arrayFull};
    zef::regexp::writeReplacement(src, &sl, dst, &dl, list, *t.st());
    *srcUsed = sl;
    *clean = dg.untouchedOutside(dst, static_cast<size_t>(c.dstCap));
    EXPECT_GE(dl, 0) << c.what;
    EXPECT_LE(dl, c.dstCap) << c.what;
    return std::string(reinterpret_cast<char*>(dst), static_cast<size_t>(dl < 0 ? 0 : dl));
}

TEST(ReplaceWrite, CaseTable) {
    for (const WriteCase& c : kWrites) {
        Zef32s used = -1;
        bool clean = false;
        EXPECT_EQ(runWrite(c, &used, &clean), c.out) << c.what;
        EXPECT_EQ(used, c.srcUsed) << c.what;
        EXPECT_TRUE(clean) << c.what;
    }
}

// ---- Continuing from *pSrcLen: a small destination gives the same text ----------

// The non-overlapping occurrences of `lit` in s, each with three records: the
// occurrence, its first byte as group 1 and a group 2 that never takes part.
std::vector<ZefRegExpMatch> findLiteral(const Zef8u* s, Zef32s n, const std::string& lit) {
    std::vector<ZefRegExpMatch> out;
    const Zef32s k = static_cast<Zef32s>(lit.size());
    for (Zef32s i = 0; i + k <= n;) {
        if (std::memcmp(s + i, lit.data(), static_cast<size_t>(k)) == 0) {
            out.push_back({s + i, k});
            out.push_back({s + i, 1});
            out.push_back({nullptr, -1});
            i += k;
        } else {
            ++i;
        }
    }
    return out;
}

// What the replacement must give, built the obvious way.
std::string naiveReplace(const std::string& s, const std::string& lit) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, lit.size(), lit) == 0) {
            out += "<" + lit + "|" + lit.substr(0, 1) + "|>";
            i += lit.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

TEST(ReplaceWrite, ContinuingWithAFreshDestinationGivesTheOneCallResult) {
    const char* tmpl = "<$&|$1|$2$5>";
    TemplateState t;
    ASSERT_EQ(t.init(tmpl), zefStatusOk);
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        std::string s(1 + rng() % 60, 'a');
        for (char& ch : s) ch = "aab"[rng() % 3];
        const std::string lit = round % 2 ? "ab" : "a";
        const std::string want = naiveReplace(s, lit);
        // Small destinations may meet a gap wider than they can ever take; from
        // 62 bytes on every piece fits and the source must be done.
        const int cap = round % 5 == 0 ? 62 + static_cast<int>(rng() % 8) : 2 + static_cast<int>(rng() % 12);
        std::string got;
        size_t done = 0;
        while (done < s.size()) {
            const Zef8u* p = u8(s.c_str()) + done;
            Zef32s n = static_cast<Zef32s>(s.size() - done);
            std::vector<ZefRegExpMatch> recs = findLiteral(p, n, lit);
            std::vector<Zef8u> dst(static_cast<size_t>(cap));
            Zef32s dl = cap;
            zef::regexp::MatchList list{recs.data(), static_cast<Zef32s>(recs.size()), 3, false};
            zef::regexp::writeReplacement(p, &n, dst.data(), &dl, list, *t.st());
            got.append(reinterpret_cast<char*>(dst.data()), static_cast<size_t>(dl));
            if (n == 0) break;  // the next piece is wider than the whole destination
            done += static_cast<size_t>(n);
        }
        EXPECT_EQ(want.compare(0, got.size(), got), 0) << s << " cap " << cap;
        if (done == s.size()) {
            EXPECT_EQ(got, want) << s << " cap " << cap;
        }
        if (cap >= 62) {
            EXPECT_EQ(done, s.size()) << s << " cap " << cap;
        }
    }
}

// ---- The entry --------------------------------------------------------------

// Everything zefsRegExpReplace_8u takes, with valid defaults; an object that
// holds no compiled pattern until a test compiles one.
struct ReplaceCall {
    std::vector<unsigned char> object = std::vector<unsigned char>(sizeof(ZefRegExpState), 0);
    TemplateState tmpl;
    std::string src = "abc";
    Zef32s srcLen = 3;
    Zef8u dst[16];
    Zef32s dstLen = 16;
    ZefRegExpMatch matches[4];
    Zef32s matchCount = 4;
    ReplaceCall() {
        tmpl.init("x");
        std::memset(dst, 0x5A, sizeof dst);
    }
    ZefRegExpState* pattern() { return reinterpret_cast<ZefRegExpState*>(object.data()); }
    bool dstUntouched() const {
        for (Zef8u b : dst)
            if (b != 0x5A) return false;
        return true;
    }
};

TEST(ReplaceEntry, NullPointersInArgumentOrder) {
    // Each row nulls one pointer; the status is the same, and nothing is written.
    for (int which = 0; which < 8; ++which) {
        ReplaceCall c;
        c.srcLen = -5;  // a null pointer is reported before any size
        const Zef8u* src = which == 0 ? nullptr : u8(c.src.c_str());
        Zef32s* srcLen = which == 1 ? nullptr : &c.srcLen;
        ZefRegExpState* pat = which == 2 ? nullptr : c.pattern();
        Zef8u* dst = which == 3 ? nullptr : c.dst;
        ZefRegExpReplaceState* st = which == 4 ? nullptr : c.tmpl.st();
        Zef32s* dstLen = which == 5 ? nullptr : &c.dstLen;
        Zef32s* count = which == 6 ? nullptr : &c.matchCount;
        ZefRegExpMatch* matches = which == 7 ? nullptr : c.matches;
        EXPECT_EQ(zef::impl::zefsRegExpReplace_8u(src, srcLen, dst, dstLen, matches, count, pat, st),
                  zefStatusNullPointer) << which;
        EXPECT_TRUE(c.dstUntouched()) << which;
        EXPECT_EQ(c.srcLen, -5);
        EXPECT_EQ(c.dstLen, 16);
        EXPECT_EQ(c.matchCount, 4);
    }
}

TEST(ReplaceEntry, SizesBelowOneAreRefusedBeforeTheSearch) {
    const Zef32s kBad[][2] = {{0, 16}, {-1, 16}, {3, 0}, {3, -4}, {0, 0}};
    for (const auto& b : kBad) {
        ReplaceCall c;
        c.srcLen = b[0];
        c.dstLen = b[1];
        EXPECT_EQ(zef::impl::zefsRegExpReplace_8u(u8(c.src.c_str()), &c.srcLen, c.dst, &c.dstLen, c.matches,
                                                  &c.matchCount, c.pattern(), c.tmpl.st()),
                  zefStatusBadSize);
        EXPECT_TRUE(c.dstUntouched());
        EXPECT_EQ(c.srcLen, b[0]);
        EXPECT_EQ(c.dstLen, b[1]);
    }
}

TEST(ReplaceEntry, UncompiledPatternWritesNothing) {
    ReplaceCall c;
    EXPECT_EQ(zef::impl::zefsRegExpReplace_8u(u8(c.src.c_str()), &c.srcLen, c.dst, &c.dstLen, c.matches,
                                              &c.matchCount, c.pattern(), c.tmpl.st()),
              zefStatusRegExpNotCompiled);
    EXPECT_TRUE(c.dstUntouched());
    EXPECT_EQ(c.srcLen, 3);
    EXPECT_EQ(c.dstLen, 16);
}

TEST(ReplaceEntry, NoRoomForRecordsCopiesTheSourceAsForNoMatch) {
    // The record count is checked before the pattern, so even an uncompiled
    // object gets the copy.
    for (Zef32s count : {0, -3}) {
        ReplaceCall c;
        c.matchCount = count;
        c.dstLen = 2;
        EXPECT_EQ(zef::impl::zefsRegExpReplace_8u(u8(c.src.c_str()), &c.srcLen, c.dst, &c.dstLen, c.matches,
                                                  &c.matchCount, c.pattern(), c.tmpl.st()),
                  zefStatusBadSize);
        EXPECT_EQ(c.srcLen, 2);
        EXPECT_EQ(c.dstLen, 2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(c.dst), 2), "ab");
        EXPECT_EQ(c.dst[2], 0x5A);
        EXPECT_EQ(c.matchCount, count);
    }
}

// ---- Real patterns through the entry --------------------------------------------

using Compiled = zef::test::Pattern;

struct RunResult {
    ZefStatus status;
    std::string out;
    Zef32s srcUsed;
    Zef32s records;
};

RunResult replaceOnce(const char* re, const char* options, const char* tmpl, const std::string& src,
                      Zef32s dstCap, Zef32s recordCap) {
    Compiled p(re, options);
    TemplateState t;
    EXPECT_EQ(t.init(tmpl), zefStatusOk) << tmpl;
    zef::test::GuardedBuffer g(1 << 16);
    Zef8u* dst = g.tail<Zef8u>(static_cast<size_t>(dstCap));
    std::vector<ZefRegExpMatch> recs(static_cast<size_t>(recordCap > 0 ? recordCap : 1));
    Zef32s sl = static_cast<Zef32s>(src.size()), dl = dstCap, count = recordCap;
    RunResult r;
    r.status = zef::impl::zefsRegExpReplace_8u(u8(src.c_str()), &sl, dst, &dl, recs.data(), &count, p.get(),
                                               t.st());
    EXPECT_TRUE(g.untouchedOutside(dst, static_cast<size_t>(dstCap))) << re;
    r.out.assign(reinterpret_cast<char*>(dst), static_cast<size_t>(dl > 0 ? dl : 0));
    r.srcUsed = sl;
    r.records = count;
    return r;
}

struct RunCase {
    const char* re;
    const char* options;
    const char* tmpl;
    const char* src;
    Zef32s dstCap;
    Zef32s recordCap;
    ZefStatus status;
    const char* out;
    Zef32s srcUsed;
};

const RunCase kRuns[] = {
    {"(\\d+)", "g", "<$1>", "a12b3", 10, 64, zefStatusOk, "a<12>b<3>", 5},
    {"(\\d+)", "g", "<$1>", "a12b3", 9, 64, zefStatusOk, "a<12>b", 4},
    {"a", "g", "bb", "aaa", 6, 64, zefStatusOk, "bbbb", 2},
    {"a", "g", "bb", "aaa", 7, 64, zefStatusOk, "bbbbbb", 3},
    {"x", "", "y", "abc", 2, 64, zefStatusOk, "ab", 2},
    {"x", "g", "y", "abc", 3, 64, zefStatusOk, "abc", 3},
    {"a", "", "b", "aaa", 10, 64, zefStatusOk, "baa", 3},          // without g the first match only
    {"o", "g", "$&$&", "foo", 10, 64, zefStatusOk, "foooo", 3},
    {"(a)(b)?", "", "[$2]$1", "a", 10, 64, zefStatusOk, "[]a", 1},
    {"(a)(b)?", "g", "[$2|$1]", "xaab", 20, 64, zefStatusOk, "x[|a][b|a]", 4},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "", "$12$1", "abcdefghijkl", 20, 64, zefStatusOk, "la", 12},
    {"(b)", "g", "\\$1", "abc", 10, 64, zefStatusOk, "a$1c", 3},
    {"b", "g", "$5", "abc", 10, 64, zefStatusOk, "ac", 3},         // a group the pattern lacks
    {"\\d*", "g", "-", "ab", 10, 64, zefStatusOk, "-a-b-", 2},      // empty matches, the one at the end too
    {"B", "gi", "x", "abc", 10, 64, zefStatusOk, "axc", 3},
    // Former bugs: after an empty match the one-character retry judged its
    // assertions by a one-byte subject, and the step split UTF-8 characters.
    {"x*", "g", "-", "\xC3\xA9", 10, 64, zefStatusOk, "-\xC3\xA9-", 2},       // the whole character is stepped over
    {"x*|\xC3\xA9", "g", "-", "\xC3\xA9", 10, 64, zefStatusOk, "---", 2},    // or taken whole by the retry
    {"x*", "g", "-", "\xC3\xA9" "a", 10, 1, zefStatusOk, "-\xC3\xA9", 2},        // a full array continues after it
    {"x*", "g", "-", "a\xC3\xA9", 6, 64, zefStatusOk, "-a", 1},               // a last "-" that does not fit leaves
    {"x*", "g", "-", "ab\xC3\xA9", 7, 64, zefStatusOk, "-a-b", 2},            // the last character whole
    {"x*|a$", "g", "-", "ab", 10, 64, zefStatusOk, "-a-b-", 2},
    {"x*|a\\b", "g", "-", "ab", 10, 64, zefStatusOk, "-a-b-", 2},
    {"x*|a(?=b)", "g", "-", "ab", 10, 64, zefStatusOk, "---b-", 2},
    // A record array full of matches at the source's start: the call still
    // finds the retry's match there, and the empty match at the end.
    {"x*|b", "g", "-", "bb", 10, 1, zefStatusOk, "--", 1},
    {"x*", "g", "-", "b", 10, 1, zefStatusOk, "-b-", 1},
    {"a*", "g", "-", "aa", 10, 1, zefStatusOk, "--", 2},
    {"x*|\xC3\xA9", "g", "-", "\xC3\xA9", 10, 2, zefStatusOk, "---", 2},
    {"x*|b", "g", "<$&>", "b", 6, 1, zefStatusOk, "", 0},      // what does not fit reports nothing
    // Records that do not all fit.
    {"(a)(b)", "", "[$&|$1|$2]", "xab", 10, 1, zefStatusRegExpTruncated, "x[ab||]", 3},
    {"(a)(b)", "g", "[$1$2]", "abab", 20, 4, zefStatusRegExpTruncated, "[ab]", 2},
    {"(a)(b)", "g", "[$1$2]", "abab", 20, 3, zefStatusOk, "[ab]", 2},
    // A record array that fills up may have cut the list short: the call ends
    // at the last listed match, for the next call to find again.
    {"(a)(b)", "g", "[$1$2]", "abab", 20, 6, zefStatusOk, "[ab]", 2},
    {"(a)(b)", "g", "[$1$2]", "abab", 20, 7, zefStatusOk, "[ab][ab]", 4},
};

TEST(ReplaceRun, CaseTable) {
    for (const RunCase& c : kRuns) {
        const RunResult r = replaceOnce(c.re, c.options, c.tmpl, c.src, c.dstCap, c.recordCap);
        EXPECT_EQ(r.status, c.status) << c.re << " on " << c.src;
        EXPECT_EQ(r.out, c.out) << c.re << " on " << c.src;
        EXPECT_EQ(r.srcUsed, c.srcUsed) << c.re << " on " << c.src;
    }
}

TEST(ReplaceRun, NullTemplateDeletesEveryMatch) {
    Compiled p("[aeiou]", "g");
    ZefRegExpReplaceState st;
    ASSERT_EQ(zef::impl::zefsRegExpReplaceInit(nullptr, &st), zefStatusOk);
    const std::string src = "education";
    Zef8u dst[16];
    ZefRegExpMatch recs[16];
    Zef32s sl = static_cast<Zef32s>(src.size()), dl = 16, count = 16;
    ASSERT_EQ(zef::impl::zefsRegExpReplace_8u(u8(src.c_str()), &sl, dst, &dl, recs, &count, p.get(), &st),
              zefStatusOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), static_cast<size_t>(dl)), "dctn");
    EXPECT_EQ(sl, 9);
    EXPECT_EQ(count, 5);
}

TEST(ReplaceRun, NegativeMatchLimitWritesNothing) {
    ReplaceCall c;
    Compiled p("b");
    p.get()->matchLimit = -1;  // the setter refuses it; only a damaged object holds it
    EXPECT_EQ(zef::impl::zefsRegExpReplace_8u(u8(c.src.c_str()), &c.srcLen, c.dst, &c.dstLen, c.matches,
                                              &c.matchCount, p.get(), c.tmpl.st()),
              zefStatusRegExpMatchLimit);
    EXPECT_TRUE(c.dstUntouched());
    EXPECT_EQ(c.srcLen, 3);
    EXPECT_EQ(c.dstLen, 16);
}

// A long replacement done in pieces (a fresh small destination, a small record
// array, continuing from *pSrcLen each time) gives the text of one call with
// room for everything.
TEST(ReplaceRun, ContinuingFromSrcLenGivesTheOneCallResult) {
    struct Job {
        const char* re;
        const char* tmpl;
        Zef32s perMatch;  // records one match takes
    };
    const Job kJobs[] = {
        {"a+", "<$&>", 1},
        {"(a)(b)?", "[$2$1$2]", 3},
        {"b*", "-", 1},          // empty matches between and after the bytes
        {"(a|b)c?", "$1$1", 2},
        {"x?", "$&.", 1},
        {"zz", "!", 1},          // never matches
    };
    std::mt19937 rng(1222);
    for (const Job& job : kJobs) {
        Compiled p(job.re, "g");
        TemplateState t;
        ASSERT_EQ(t.init(job.tmpl), zefStatusOk);
        for (int round = 0; round < 60; ++round) {
            std::string src(1 + rng() % 80, 'a');
            for (char& ch : src) ch = "aabcx"[rng() % 5];
            // The reference: room for everything.
            std::vector<ZefRegExpMatch> big(4 * src.size() + 8);
            std::vector<Zef8u> bigDst(8 * src.size() + 16);
            Zef32s sl = static_cast<Zef32s>(src.size()), dl = static_cast<Zef32s>(bigDst.size());
            Zef32s count = static_cast<Zef32s>(big.size());
            ASSERT_GE(zef::impl::zefsRegExpReplace_8u(u8(src.c_str()), &sl, bigDst.data(), &dl, big.data(), &count,
                                                      p.get(), t.st()), 0);
            ASSERT_EQ(sl, static_cast<Zef32s>(src.size()));
            const std::string want(reinterpret_cast<char*>(bigDst.data()), static_cast<size_t>(dl));

            const Zef32s dstCap = 8 + static_cast<Zef32s>(rng() % 24);  // more than any one piece here... mostly
            const Zef32s recCap = job.perMatch * (2 + static_cast<Zef32s>(rng() % 3));
            std::string got;
            size_t done = 0;
            Zef32s cap = dstCap;
            for (int calls = 0; done < src.size(); ++calls) {
                ASSERT_LT(calls, 2000) << job.re << " on " << src;
                std::vector<Zef8u> dst(static_cast<size_t>(cap));
                std::vector<ZefRegExpMatch> recs(static_cast<size_t>(recCap));
                Zef32s n = static_cast<Zef32s>(src.size() - done), d = cap, k = recCap;
                ASSERT_GE(zef::impl::zefsRegExpReplace_8u(u8(src.c_str()) + done, &n, dst.data(), &d, recs.data(), &k,
                                                          p.get(), t.st()), 0);
                got.append(reinterpret_cast<char*>(dst.data()), static_cast<size_t>(d));
                if (n == 0) {
                    ASSERT_EQ(d, 0) << "no source consumed, so no output either";
                    cap *= 2;  // a gap wider than the destination
                    continue;
                }
                cap = dstCap;
                done += static_cast<size_t>(n);
            }
            EXPECT_EQ(got, want) << job.re << " on " << src << ", destination " << dstCap << ", records " << recCap;
        }
    }
}

}  // namespace
