// tests/regexp/stack_test.cpp: deep backtracking never overflows the C stack.
// The match limit counts nesting, and the largest limit lets a search nest far
// deeper than any stack allows; the engine bounds its depth by the running
// thread's real stack instead, failing the path silently as an exhausted
// budget does. The searches run with the limit at 2147483647 on 1 MiB
// subjects: on the main thread (also re-executed with a large environment,
// which the kernel counts towards the stack limit, and under a 256 KiB
// limit), on threads of 16 KiB to 256 KiB, and on a makecontext fiber, whose
// stack the system cannot describe, of the documented minimum size.
#include <gtest/gtest.h>
#include <alloca.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "regexp/stack.h"
#include "support/regexp_harness.h"

extern char** environ;

namespace {

struct DeepCase {
    const char* pattern;
    std::string subject;
    bool mustMatch;  // whether some match must be found
};

std::vector<DeepCase> deepCases() {
    const size_t mib = 1 << 20;
    std::string ab;
    while (ab.size() < mib) ab += "ab";
    // A start position whose path dives deeper than the stack fails there, and
    // every shallower level is retried on the way back, so a search that keeps
    // failing costs depth x start positions: deep dives are kept to one start
    // (\\A) or to subjects a full stack can match in one go.
    return {
        {"(a)*", std::string(mib, 'a'), true},
        {"(?:a|b)*c", ab, false},                      // no c: the cut leaves nothing to try
        {"\\A(?:a|b)*c", ab + "c", false},             // nested once per character
        {"(?:a|b)*c", ab.substr(0, 4000) + "c", true},
        {"(?>a)*", std::string(mib, 'a'), true},       // atomic repetition recurses per iteration
        {"\\A(?>a)*b", std::string(mib, 'a') + "b", false},
        {"(?>a)*b", std::string(8000, 'a') + "b", true},
        {"(?>(a))*", std::string(mib, 'a'), true},
        {"(a*)*b", std::string(mib, 'a'), false},
        {"(a*)*b", std::string(mib, 'a') + "b", true},
        {"(?:(?=a)a)*", std::string(mib, 'a'), true},
        {"\\A(a)*?$", std::string(mib, 'a'), false},   // lazy iterations nest as well
        {"(?:[ab](?<=[ab]))+c", ab.substr(0, 4000) + "c", true},
    };
}

// Runs every case; returns a description of the first problem, or "".
std::string runDeep() {
    for (const DeepCase& c : deepCases()) {
        for (const char* options : {"", "g"}) {
            ZefRegExpState* p = nullptr;
            Zef32s offset = 0;
            if (zefsRegExpInitAlloc(c.pattern, options, &p, &offset) != zefStatusOk)
                return std::string("does not compile: ") + c.pattern;
            zefsRegExpSetMatchLimit(2147483647, p);
            ZefRegExpMatch m[4];
            Zef32s count = 4;
            const ZefStatus st = zefsRegExpFind_8u(reinterpret_cast<const Zef8u*>(c.subject.data()),
                                                   static_cast<Zef32s>(c.subject.size()), p, m, &count);
            zefsRegExpFree(p);
            if (st < 0) return std::string("status ") + std::to_string(st) + " for " + c.pattern;
            if (c.mustMatch && count == 0) return std::string("no match for ") + c.pattern;
        }
    }
    return "";
}

void* threadBody(void* out) {
    *static_cast<std::string*>(out) = runDeep();
    return nullptr;
}

TEST(MatchStack, SmallThreadStack) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    std::string problem = "not run";
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, threadBody, &problem), 0);
    ASSERT_EQ(pthread_join(t, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(problem, "");
}

// The main thread's tests; a re-executed copy of this test runs just these.
TEST(MatchStack, MainThread) { EXPECT_EQ(runDeep(), ""); }

// The main thread's stack as the library sees it is the kernel's: it ends
// where the [stack] mapping ends (above the arguments and the environment)
// and reaches down as far as RLIMIT_STACK allows.
TEST(MatchStack, MainThreadExtent) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) GTEST_SKIP() << "no /proc/self/maps to compare with";
    unsigned long from = 0, to = 0, mapEnd = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps))
        if (std::strstr(line, "[stack]") && std::sscanf(line, "%lx-%lx", &from, &to) == 2) mapEnd = to;
    std::fclose(maps);
    ASSERT_NE(mapEnd, 0u);
    int here = 0;
    const zef::regexp::StackExtent e = zef::regexp::threadStackExtent(reinterpret_cast<std::uintptr_t>(&here));
    EXPECT_EQ(e.high, mapEnd);
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &rl), 0);
    const std::uintptr_t size = rl.rlim_cur == RLIM_INFINITY ? 8u << 20 : rl.rlim_cur;
    EXPECT_EQ(e.high - e.low, size);
}

TEST(MatchStack, DefaultLimitKeepsItsMeaning) {
    // With the default limit the budget, not the stack, ends the repetition:
    // about two nested calls per iteration of a group.
    // That needs a few MiB of stack; a smaller limit (the CI's 256 KiB run)
    // ends it earlier, as it should.
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < (4u << 20))
        GTEST_SKIP() << "the stack limit, not the match limit, bounds this search here";
    const std::string as(20000, 'a');
    const std::string r = zef::test::search("(a)*", "", zefRegExpFormatUtf8, as);
    const int len = std::stoi(r.substr(r.find('+') + 1));
    EXPECT_GT(len, 4900) << r;
    EXPECT_LT(len, 5001) << r;
}

// ---- Small stacks ------------------------------------------------------------------------

// Searches that need little stack: on every stack below they give what the
// main thread gives. Then the same patterns dive on 1 MiB subjects.
struct SmallCase {
    const char* pattern;
    const char* subject;
};
const SmallCase kSmallCases[] = {
    {"(a)*", "aaaa"},
    {"((a)|b)+$", "abab"},
    {"(?:a|b)*c", "ababc"},
    {"(?=(a))a(?<=a)", "xa"},
    {"(?(?=a)ab|c)+", "abc"},
};

// A compiled pattern; compiling happens before the small stack is entered.
struct Compiled {
    ZefRegExpState* state = nullptr;
    explicit Compiled(const std::string& pattern) {
        Zef32s offset = 0;
        if (zefsRegExpInitAlloc(pattern.c_str(), "", &state, &offset) != zefStatusOk) state = nullptr;
    }
    ~Compiled() { zefsRegExpFree(state); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
};

std::string find(ZefRegExpState* s, const std::string& subject, Zef32s limit) {
    zefsRegExpSetMatchLimit(limit, s);
    ZefRegExpMatch m[4];
    Zef32s count = 4;
    const Zef8u* src = reinterpret_cast<const Zef8u*>(subject.data());
    const ZefStatus st = zefsRegExpFind_8u(src, static_cast<Zef32s>(subject.size()), s, m, &count);
    return zef::test::render(src, m, count, st);
}

struct SmallStackWork {
    std::vector<std::unique_ptr<Compiled>> small, deep;
    std::vector<std::string> expected;  // the main thread's results
    std::vector<std::string> got;
    std::vector<std::string> deepSubjects;
    std::vector<ZefStatus> deepStatus;

    SmallStackWork() {
        for (const SmallCase& c : kSmallCases) {
            small.push_back(std::make_unique<Compiled>(c.pattern));
            expected.push_back(find(small.back()->state, c.subject, 10000));
        }
        const std::string as(1 << 20, 'a');
        std::string ab;
        while (ab.size() < (1u << 20)) ab += "ab";
        for (const auto& [pattern, subject] : std::vector<std::pair<const char*, std::string>>{
                 {"(a)*", as},
                 {"\\A((a)|b)+$", ab},
                 // Unanchored, every start position dives: a shorter subject.
                 {"((a)|b)+$", ab.substr(0, 16 * 1024)},
                 {"\\A(?:a|b)*c", ab + "c"},
                 {"(?:a|b)*c", ab.substr(0, 4000) + "c"},
                 {"(?:(?=a)a)*", as}}) {
            deep.push_back(std::make_unique<Compiled>(pattern));
            deepSubjects.push_back(subject);
        }
    }

    // Runs on the small stack: nothing here allocates but the result strings.
    void run() {
        for (size_t k = 0; k < small.size(); ++k) got.push_back(find(small[k]->state, kSmallCases[k].subject, 10000));
        for (size_t k = 0; k < deep.size(); ++k) {
            ZefRegExpMatch m[4];
            Zef32s count = 4;
            zefsRegExpSetMatchLimit(2147483647, deep[k]->state);
            deepStatus.push_back(zefsRegExpFind_8u(reinterpret_cast<const Zef8u*>(deepSubjects[k].data()),
                                                   static_cast<Zef32s>(deepSubjects[k].size()), deep[k]->state, m,
                                                   &count));
        }
    }

    // Results must be the main thread's where the stack suffices; a crash
    // anywhere ends the test.
    void check(const std::string& where, bool stackSuffices = true) const {
        ASSERT_EQ(got.size(), expected.size()) << where;
        for (size_t k = 0; k < got.size() && stackSuffices; ++k)
            EXPECT_EQ(got[k], expected[k]) << where << ": " << kSmallCases[k].pattern << " on " << kSmallCases[k].subject;
        ASSERT_EQ(deepStatus.size(), deep.size()) << where;
        for (ZefStatus st : deepStatus) EXPECT_GE(st, 0) << where;
    }
};

// Runs `work` on a thread whose stack is `size` bytes.
void onThread(size_t size, const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, size), 0);
    pthread_t t;
    auto body = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
    ASSERT_EQ(pthread_join(t, nullptr), 0);
    pthread_attr_destroy(&attr);
}

// Sanitizer builds have frames several times larger: on the smallest stacks
// their searches cannot even nest as far as the short cases need.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStackSufficesFrom = 32 * 1024;
#else
constexpr size_t kStackSufficesFrom = 16 * 1024;
#endif

TEST(MatchStack, SmallThreads) {
    const long least = sysconf(_SC_THREAD_STACK_MIN);
    for (size_t kib : {16, 32, 64}) {
        if (least > 0 && static_cast<size_t>(least) > kib * 1024) {
            std::printf("threads of %zu KiB are below this system's minimum\n", kib);
            continue;
        }
        SmallStackWork w;
        onThread(kib * 1024, [&] { w.run(); });
        w.check(std::to_string(kib) + " KiB thread", kib * 1024 >= kStackSufficesFrom);
    }
}

// A thread that has used most of its stack before it calls: the bound is
// asked for at the entry, where the caller's room is all there is, not once
// the matcher has nested into the last few KiB (the question itself takes
// several). A deep search must fail silently there, not crash.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kLeastLeft = 16 * 1024;
#else
constexpr size_t kLeastLeft = 6 * 1024;
#endif
TEST(MatchStack, ThreadWithLittleRoomLeft) {
    const std::string as(3000, 'a');
    Compiled deep("(a)*");
    ASSERT_NE(deep.state, nullptr);
    zefsRegExpSetMatchLimit(2147483647, deep.state);
    for (size_t kib : {32, 64, 1024}) {
        for (size_t left : {kLeastLeft, kLeastLeft + 2048, kLeastLeft + 4096}) {
            ZefStatus st = -1000;
            onThread(kib * 1024, [&] {
                const zef::regexp::StackExtent e = zef::regexp::threadStackExtent(zef::regexp::frameAddress());
                const std::uintptr_t here = zef::regexp::frameAddress();
                ASSERT_NE(e.high, 0u);
                if (here - e.low <= left) return;  // already less room than asked for
                volatile char* pad = static_cast<volatile char*>(alloca(here - e.low - left));
                pad[0] = 1;
                ZefRegExpMatch m[4];
                Zef32s count = 4;
                st = zefsRegExpFind_8u(reinterpret_cast<const Zef8u*>(as.data()), static_cast<Zef32s>(as.size()),
                                       deep.state, m, &count);
                pad[1] = 1;
            });
            if (st != -1000) {
                EXPECT_GE(st, 0) << kib << " KiB thread, " << left << " bytes left";
            }
        }
    }
}

// A makecontext fiber on an mmap'ed stack with an inaccessible page below it,
// so that an overflow faults instead of writing into other memory.
struct Fiber {
    static constexpr size_t kGuard = 64 * 1024;
    void* map = MAP_FAILED;
    size_t size;
    ucontext_t back{}, fiber{};
    const std::function<void()>* work = nullptr;

    static void entry(unsigned hi, unsigned lo) {
        Fiber* f = reinterpret_cast<Fiber*>((static_cast<std::uintptr_t>(hi) << 16 << 16) | lo);
        (*f->work)();
        swapcontext(&f->fiber, &f->back);
    }

    explicit Fiber(size_t bytes) : size(bytes) {
        map = mmap(nullptr, kGuard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) mprotect(map, kGuard, PROT_NONE);
    }
    ~Fiber() {
        if (map != MAP_FAILED) munmap(map, kGuard + size);
    }

    bool run(const std::function<void()>& w) {
        if (map == MAP_FAILED || getcontext(&fiber) != 0) return false;
        work = &w;
        fiber.uc_stack.ss_sp = static_cast<char*>(map) + kGuard;
        fiber.uc_stack.ss_size = size;
        fiber.uc_link = nullptr;
        const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(this);
        makecontext(&fiber, reinterpret_cast<void (*)()>(entry), 2, static_cast<unsigned>(self >> 16 >> 16),
                    static_cast<unsigned>(self & 0xFFFFFFFFu));
        return swapcontext(&back, &fiber) == 0;
    }
};

TEST(MatchStack, FiberOfTheDocumentedMinimum) {
    // The fiber's own entry frames take a little of it, so it is given the
    // minimum plus one page.
    Fiber f(zef::regexp::kMinimumStack + 4096);
    SmallStackWork w;
    ASSERT_TRUE(f.run([&] { w.run(); }));
    w.check("fiber");
}

// Compiling a deeply nested pattern needs only a small frame: the compiler's
// per-depth state is not on the C stack.
std::string nested(int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); }

void compileNested(std::vector<ZefStatus>* out) {
    std::vector<Zef8u> memory;
    for (int depth : {1, 100, 900}) {
        const std::string p = nested(depth);
        Zef32s size = 0;
        zefsRegExpGetSize(p.c_str(), &size);
        memory.assign(static_cast<size_t>(size), 0);
        Zef32s offset = 0;
        ZefRegExpState* s = reinterpret_cast<ZefRegExpState*>(memory.data());
        out->push_back(zefsRegExpInit(p.c_str(), "", s, &offset));
        Zef32s count = 4;
        ZefRegExpMatch m[4];
        out->push_back(zefsRegExpFind_8u(reinterpret_cast<const Zef8u*>("xa"), 2, s, m, &count));
    }
}

TEST(MatchStack, CompileOnSmallThreads) {
    for (size_t kib : {16, 32, 64}) {
        std::vector<ZefStatus> got;
        onThread(kib * 1024, [&] { compileNested(&got); });
        ASSERT_EQ(got.size(), 6u);
        for (ZefStatus st : got) EXPECT_GE(st, 0) << kib << " KiB";
    }
}

TEST(MatchStack, CompileOnAFiber) {
    Fiber f(zef::regexp::kMinimumStack + 4096);
    std::vector<ZefStatus> got;
    ASSERT_TRUE(f.run([&] { compileNested(&got); }));
    ASSERT_EQ(got.size(), 6u);
    for (ZefStatus st : got) EXPECT_GE(st, 0);
}

// ---- The main thread under a large environment -------------------------------------------

// Re-executes this test, running only the main thread's tests, with an
// environment of `environmentBytes` in all (what this process has, padded)
// and the stack limit at `stackLimit`.
void reexecute(size_t environmentBytes, rlim_t stackLimit) {
    size_t inherited = 0;
    for (char** e = environ; *e; ++e) inherited += std::strlen(*e) + 1 + sizeof(char*);
    if (inherited > environmentBytes) GTEST_SKIP() << "the environment is larger already";
    environmentBytes -= inherited;
    std::vector<std::string> pad;
    const size_t piece = 96 * 1024;  // below the kernel's limit on one string
    for (size_t k = 0; k * piece < environmentBytes; ++k) {
        const size_t n = std::min(piece, environmentBytes - k * piece);
        pad.push_back("ZEF_STACK_PAD" + std::to_string(k) + "=" + std::string(n > 20 ? n - 20 : 1, 'x'));
    }
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (std::string& s : pad) env.push_back(s.data());
    std::string child = "ZEF_STACK_TEST_CHILD=1";
    env.push_back(child.data());
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=MatchStack.MainThread*";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};

    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &rl), 0);
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < stackLimit) GTEST_SKIP() << "stack limit capped below the test's";
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rl.rlim_cur = stackLimit;
        setrlimit(RLIMIT_STACK, &rl);
        execve(self.c_str(), argv.data(), env.data());
        std::_Exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) FAIL() << "the re-executed test died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the re-executed test failed (127: could not execute)";
}

TEST(MatchStack, LargeEnvironmentDefaultStack) {
    if (std::getenv("ZEF_STACK_TEST_CHILD")) GTEST_SKIP() << "already re-executed";
    // The kernel takes at most a quarter of the stack limit for arguments and
    // environment: 2 MiB of 8 MiB, less what the pointers and names take.
    reexecute((2u << 20) - 64 * 1024, 8u << 20);
}

TEST(MatchStack, LargeEnvironmentSmallStack) {
    if (std::getenv("ZEF_STACK_TEST_CHILD")) GTEST_SKIP() << "already re-executed";
    reexecute(64 * 1024, 256 * 1024);
}

}  // namespace
