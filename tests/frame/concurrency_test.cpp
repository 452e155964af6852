// tests/frame/concurrency_test.cpp: threads racing the library's first calls.
// Kernels are chosen and tables filled at first use; several threads making
// those first calls at once, each with its own pattern objects, replace and
// multi-pattern states and output buffers, over shared read-only inputs, must
// all get what one thread alone gets. Run under ThreadSanitizer in CI, which
// also reports any unsynchronised write to shared state.
//
// Nothing else in this executable calls the library before the race.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "zefch.h"

namespace {

// Inputs every thread reads and none writes.
struct Inputs {
    std::string text;       // ASCII and UTF-8 prose, long enough for the vector paths
    std::vector<Zef16u> wide;  // the same text as UTF-16 (ASCII widened)
};

const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs i;
        for (int k = 0; k < 40; ++k)
            i.text += "The quick brown fox jumps over the lazy dog 0123456789; caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC\n";
        for (char c : i.text) i.wide.push_back(static_cast<Zef8u>(c) < 0x80 ? static_cast<Zef16u>(c) : 0x00E9);
        return i;
    }();
    return in;
}

void add(std::string* d, const char* what, long a, long b = 0) {
    *d += what;
    *d += ' ';
    *d += std::to_string(a);
    *d += ' ';
    *d += std::to_string(b);
    *d += '\n';
}

// Calls every family once; returns what they answered, as text.
std::string everyFamily(const Inputs& in) {
    std::string d;
    const Zef8u* s = reinterpret_cast<const Zef8u*>(in.text.data());
    const Zef32s n = static_cast<Zef32s>(in.text.size());
    const Zef16u* w = in.wide.data();
    const Zef32s wn = static_cast<Zef32s>(in.wide.size());
    Zef32s idx = 0, r = 0;
    Zef32u h = 0;

    add(&d, "version", zefchGetLibVersion() != nullptr);
    add(&d, "find", zefsFind_8u(s, n, reinterpret_cast<const Zef8u*>("lazy dog"), 8, &idx), idx);
    add(&d, "findrev", zefsFindRevC_8u(s, n, 'q', &idx), idx);
    add(&d, "findany", zefsFindCAny_16u(w, wn, reinterpret_cast<const Zef16u*>(u";"), 1, &idx), idx);
    add(&d, "findc16", zefsFindC_16u(w, wn, 0x00E9, &idx), idx);
    add(&d, "compare", zefsCompare_8u(s, s + 44, 40, &r), r);
    add(&d, "compareic", zefsCompareIgnoreCase_16u(w, w + 44, 40, &r), r);
    add(&d, "equal", zefsEqual_16u(w, w, wn, &r), r);
    add(&d, "hash", zefsHash_8u32u(s, n, &h), h);
    add(&d, "hashsj2", zefsHashSJ2_16u32u(w, wn, &h), h);
    add(&d, "hashmscs", zefsHashMSCS_8u32u(s, n, &h), h);

    std::vector<Zef8u> out(static_cast<size_t>(n) * 3 + 64);
    std::vector<Zef16u> wout(static_cast<size_t>(n) * 2 + 64);
    add(&d, "lower", zefsLowercaseLatin_8u(s, out.data(), n), out[4]);
    add(&d, "upper16", zefsUppercase_16u(w, wout.data(), wn), wout[5]);
    Zef32s len = 0;
    add(&d, "trim", zefsTrimCAny_8u(s, n, reinterpret_cast<const Zef8u*>("The\n"), 4, out.data(), &len), len);
    add(&d, "insert", zefsInsert_8u(s, 100, s, 50, out.data(), 7), out[60]);
    add(&d, "replacec", zefsReplaceC_8u(s, out.data(), n, 'o', '0'), out[12]);
    add(&d, "concat", zefsConcat_8u(s, 30, s + 30, 30, out.data()), out[45]);
    std::vector<std::vector<Zef8u>> pieces(8, std::vector<Zef8u>(128));
    std::vector<Zef8u*> dsts;
    std::vector<Zef32s> caps;
    for (auto& p : pieces) {
        dsts.push_back(p.data());
        caps.push_back(128);
    }
    Zef32s count = 8;
    add(&d, "split", zefsSplitC_8u_D2L(s, n, '\n', dsts.data(), caps.data(), &count), count);
    Zef32s srcLen = n, dstLen = static_cast<Zef32s>(wout.size());
    add(&d, "utf8to16", zefsConvertUTF_8u16u(s, &srcLen, wout.data(), &dstLen, 0), dstLen);
    Zef32s wideLen = dstLen;
    srcLen = wideLen;
    dstLen = static_cast<Zef32s>(out.size());
    std::vector<Zef16u> wcopy(wout.begin(), wout.begin() + wideLen);
    add(&d, "utf16to8", zefsConvertUTF_16u8u(wcopy.data(), &srcLen, out.data(), &dstLen, 0), dstLen);

    // Regular expressions: this thread's own objects.
    ZefRegExpState* re = nullptr;
    Zef32s offset = 0;
    add(&d, "init", zefsRegExpInitAlloc("(\\w+) (?i:FOX)|\\p{Ll}+\\b|caf\\x{e9}", "g", &re, &offset), offset);
    std::vector<ZefRegExpMatch> m(64);
    count = 64;
    add(&d, "regexp", zefsRegExpFind_8u(s, n, re, m.data(), &count), count);
    if (count > 0) add(&d, "first", m[0].start - s, m[0].length);

    Zef32s size = 0;
    zefsRegExpReplaceGetSize("<$1>", &size);
    std::vector<unsigned char> rmem(static_cast<size_t>(size));
    auto* tmpl = reinterpret_cast<ZefRegExpReplaceState*>(rmem.data());
    add(&d, "replaceinit", zefsRegExpReplaceInit("<$1>", tmpl));
    srcLen = n;
    dstLen = static_cast<Zef32s>(out.size());
    count = 64;
    add(&d, "replace", zefsRegExpReplace_8u(s, &srcLen, out.data(), &dstLen, m.data(), &count, re, tmpl), dstLen);
    d.append(reinterpret_cast<char*>(out.data()), static_cast<size_t>(dstLen > 200 ? 200 : dstLen));

    ZefRegExpState* a = nullptr;
    ZefRegExpState* b = nullptr;
    zefsRegExpInitAlloc("dog", "", &a, &offset);
    zefsRegExpInitAlloc("[0-9]+", "g", &b, &offset);
    zefsRegExpMultiGetSize(2, &size);
    std::vector<unsigned char> mmem(static_cast<size_t>(size));
    auto* set = reinterpret_cast<ZefRegExpMultiState*>(mmem.data());
    add(&d, "multiinit", zefsRegExpMultiInit(set, 2));
    zefsRegExpMultiAdd(a, 1, set);
    zefsRegExpMultiAdd(b, 2, set);
    ZefRegExpMatch ma[4], mb[4];
    ZefRegExpMultiResult results[2] = {{0, 0, 4, 0, ma}, {0, 0, 4, 0, mb}};
    add(&d, "multi", zefsRegExpMultiFind_8u(s, n, results, set), results[0].numFind * 10 + results[1].numFind);
    zefsRegExpFree(a);
    zefsRegExpFree(b);
    zefsRegExpFree(re);
    return d;
}

struct Racer {
    pthread_barrier_t* start;
    std::string result;
};

void* race(void* arg) {
    Racer* r = static_cast<Racer*>(arg);
    const Inputs& in = inputs();
    pthread_barrier_wait(r->start);
    r->result = everyFamily(in);
    return nullptr;
}

TEST(Concurrency, FirstCallsRaceToTheSameResults) {
    constexpr int kThreads = 8;
    inputs();  // built before the race, so only the library's first calls race
    pthread_barrier_t start;
    ASSERT_EQ(pthread_barrier_init(&start, nullptr, kThreads), 0);
    std::vector<Racer> racers(kThreads, Racer{&start, ""});
    std::vector<pthread_t> threads(kThreads);
    for (int k = 0; k < kThreads; ++k) ASSERT_EQ(pthread_create(&threads[k], nullptr, race, &racers[k]), 0);
    for (pthread_t t : threads) ASSERT_EQ(pthread_join(t, nullptr), 0);
    pthread_barrier_destroy(&start);

    const std::string alone = everyFamily(inputs());
    EXPECT_NE(alone.find("regexp 0"), std::string::npos) << alone;
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(racers[k].result, alone) << "thread " << k;
}

}  // namespace
