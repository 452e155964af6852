// cli/cmd_grep.cpp: zefs grep, line-oriented regular-expression search with
// the options of grep that people type every day (zefs grep --help lists
// them). The pattern language is the library's (Perl style) whatever -E or
// -P says.
//
// How a file is searched: it is read in blocks of whole lines. Each block is
// searched at once for a candidate (the substring search for a literal, the
// engine over the whole block for a pattern, the multi-pattern set for a
// list), and only the line that holds a candidate is tested with the exact
// search of that line alone, which defines what matches. The lines between
// two candidates are counted with the element search on '\n', never byte by
// byte. Patterns that a block search could miss a line with are tested line
// by line instead; grep_pattern.cpp (blockSafe) says which and why.
//
// Files are searched on all cores (-j N), a large file cut into pieces at
// line boundaries; every piece writes into its own buffer and the buffers go
// out in file order, so the output is byte for byte that of -j 1.
//
// Exit status as grep's: 0 when a line was selected, 1 when none was, 2 on
// an error (bad options or pattern, a file that cannot be read), except that
// -q ends the search at the first selected line and exits 0, whatever went
// wrong in the files before it.
// Tested by tests/cli/grep.txt (through tests/cli/transcript.py),
// tests/cli/grep.sh, grep_patterns.sh, grep_threads.sh (-j N against -j 1),
// grep_blocks.sh (the block search against --per-line) and grep_gnu.sh
// (against GNU grep); timed by bench/cli/grep_bench.py.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "byte_search.h"
#include "commands.h"
#include "grep_pattern.h"
#include "grep_search.h"
#include "report.h"
#include "zefch.h"

const char kGrepHelp[] =
    "usage: zefs grep [OPTION]... PATTERN [FILE]...\n"
    "       zefs grep [OPTION]... -e PATTERN... [-f FILE]... [FILE]...\n"
    "Print the lines of each FILE (standard input for none or \"-\"; the current\n"
    "directory under -r) that match PATTERN, a Perl-style regular expression of\n"
    "the zefCH library. A pattern holding line feeds, and every -e and -f, give one\n"
    "pattern per line; a line matches when any of them does.\n"
    "\n"
    "Patterns:\n"
    "  -e, --regexp=PATTERN      a pattern (also one that begins with '-')\n"
    "  -f, --file=FILE           the patterns in FILE, one per line\n"
    "  -F, --fixed-strings       patterns are plain strings, not expressions\n"
    "  -i, --ignore-case         ignore case (every letter of the case table)\n"
    "  -w, --word-regexp         match only whole words\n"
    "  -x, --line-regexp         match only whole lines\n"
    "  -E, -P                    accepted; the pattern language is always the library's\n"
    "      --byte                the subject is bytes, not UTF-8 characters\n"
    "      --match-limit=N       the engine's nesting limit per match (0 to 2147483647)\n"
    "      --per-line            run the engine on every line, no faster search (slow;\n"
    "                            the definition the fast paths are tested against)\n"
    "Selection and output:\n"
    "  -v, --invert-match        select the lines that do not match\n"
    "  -c, --count               print only the number of selected lines per file\n"
    "  -l, --files-with-matches  print only the names of files with a selected line\n"
    "  -L, --files-without-match print only the names of files without one\n"
    "  -o, --only-matching       print only the matches, each on its own line\n"
    "  -m, --max-count=N         stop a file after N selected lines\n"
    "  -n, --line-number         prefix each line with its number\n"
    "  -H, --with-filename       prefix each line with the file name\n"
    "  -h, --no-filename         never prefix the file name\n"
    "  -A, --after-context=N     print N lines after each selected line\n"
    "  -B, --before-context=N    print N lines before each selected line\n"
    "  -C, --context=N           print N lines around each selected line\n"
    "      --color[=WHEN]        colour matches and names: never, always or auto\n"
    "                            (auto, the default of --color: only on a terminal)\n"
    "  -q, --quiet, --silent     print nothing; exit 0 at the first selected line\n"
    "  -s, --no-messages         say nothing about files that cannot be read\n"
    "Files:\n"
    "  -r, -R, --recursive       search directories; links inside them are not\n"
    "                            followed, devices and pipes inside them are skipped\n"
    "  -I                        take binary files for files without a match\n"
    "  -j, --jobs=N              search with N threads (default: every core)\n"
    "A file with a NUL byte in its first 32 KiB is binary: a match prints\n"
    "\"Binary file NAME matches\" instead of the line (so does a selected line\n"
    "holding a NUL byte). Exit status: 0 a line was selected, 1 none, 2 an error\n"
    "(-q: 0 as soon as a line is selected, whatever else happened).\n";

namespace {

using zefs::grep::Matcher;
using zefs::grep::PatternText;

enum class Names { Default, Always, Never };

struct GrepOptions {
    bool ignoreCase = false, invert = false, word = false, line = false, fixed = false;
    bool filesWithMatches = false, filesWithout = false, countOnly = false, onlyMatching = false;
    bool lineNumbers = false, quiet = false, noMessages = false, recursive = false;
    bool byteFormat = false, colour = false, skipBinary = false, perLine = false;
    Names names = Names::Default;
    long long after = 0, before = 0, maxCount = -1, matchLimit = -1;
    unsigned jobs = 0;  // 0: the machine's cores
    std::vector<std::string> typed;  // the patterns, one per line of every -e, -f or the operand
    bool explicitPatterns = false;   // -e or -f: every operand is a file
    std::vector<std::string> files;
    bool contextGiven = false;  // -A, -B or -C, even of 0 lines: groups are parted by "--"
    bool context() const { return contextGiven; }
};

// The read block; a longer line makes it grow.
constexpr size_t kBlock = 1 << 20;
constexpr size_t kPage = 4096;
// The block of a mapped file: small enough to stay in the nearest caches
// while each pattern of a list looks through it in turn.
constexpr size_t kMappedBlock = 1 << 18;
// A NUL byte in a file's first bytes makes it binary.
constexpr size_t kBinaryWindow = 32768;
// Files at least this large are cut into pieces for the threads.
constexpr long long kSplitAt = 8ll << 20;
constexpr size_t kLongestLine = 0x7FFFFFFE;
// A piece's buffered output is written out beyond this, once it is its turn.
constexpr size_t kFlushAt = 1 << 20;

// Colours as grep's defaults: file names, separators, line numbers, matches.
constexpr const char* kFileColour = "\33[35m\33[K";
constexpr const char* kSepColour = "\33[36m\33[K";
constexpr const char* kNumberColour = "\33[32m\33[K";
constexpr const char* kMatchColour = "\33[01;31m\33[K";
constexpr const char* kEndColour = "\33[m\33[K";

// One file to search, named as the output shows it.
struct Input {
    std::string path;  // "-": standard input
    std::string shown;
    bool binary = false;  // known binary before splitting
    bool inTree = false;  // found under a directory: searched whole, the tree's files share the threads
};

// A part of a file: the lines that start in [begin, end) (end -1: to the end).
struct Piece {
    Input in;
    long long begin = 0, end = -1;
    bool firstOfFile = true, lastOfFile = true;
    // Results.
    std::string out;
    std::string err;  // why the file could not be searched
    unsigned long long count = 0;
    bool selected = false;
    bool stop = false;   // the file's search ended here: later pieces are dropped
    bool parted = false;  // its first group is written (after a separator, if due)
    unsigned long long lines = 0;  // lines in the piece (counted under -n)
    // Under -n in a piece of a file: where in `out` a line number goes, and
    // the line's number counted from the piece's start.
    std::vector<std::pair<size_t, unsigned long long>> numbers;
    bool error = false;
    std::atomic<bool> done{false};  // searched: ready to be written
};

// Directories of a tree, listed ahead of the walk by the searching threads.
// The walk itself stays in one thread, which hands out the files in name
// order; but reading a directory (the system's listing, the sort, a stat for
// each subdirectory and each entry of unknown type) costs as much as
// searching its files, so one thread walking a tree of small files left the
// others waiting. When the walk enters a directory it asks for the listings
// of all its subdirectories; idle threads make them, and the walk takes each
// one when it gets there (or makes it itself, when no thread has begun it).
class DirLister {
public:
    struct Entry {
        std::string path, shown;
        enum Kind { kFile, kDirectory, kError } kind = kFile;
        struct stat st;  // of a directory
        int err = 0;     // of an entry that could not be looked at
    };
    struct Listing {
        std::string dir, shown;
        int err = 0;  // the directory could not be read
        std::vector<Entry> entries;  // in name order: files, directories and failures
        std::atomic<int> state{kWaiting};
    };
    static constexpr int kWaiting = 0, kBusy = 1, kDone = 2;

    // Without other threads to list ahead, the walk lists each directory
    // when it gets there.
    explicit DirLister(bool helped) : helped_(helped) {}

    // Reads the directory into l (the thread that got it from kWaiting).
    static void list(Listing& l) {
        DIR* d = ::opendir(l.dir.c_str());
        if (!d) {
            l.err = errno;
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> names;
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name, e->d_type);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        const std::string sep = !l.dir.empty() && l.dir.back() == '/' ? "" : "/";
        l.entries.reserve(names.size());
        for (const auto& [name, type] : names) {
            // Inside a tree, symbolic links are not followed (no loops, no
            // file found twice) and devices, pipes and sockets are skipped.
            // The directory entry's type saves a stat where it is known.
            if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) continue;
            Entry e;
            e.path = l.dir + sep + name;
            e.shown = l.shown.empty() ? name : l.shown + sep + name;
            if (type != DT_REG) {
                if (::lstat(e.path.c_str(), &e.st) != 0) {
                    e.kind = Entry::kError;
                    e.err = errno;
                } else if (S_ISDIR(e.st.st_mode)) {
                    e.kind = Entry::kDirectory;
                } else if (!S_ISREG(e.st.st_mode)) {
                    continue;
                }
            }
            l.entries.push_back(std::move(e));
        }
    }

    // The walk: these directories will be needed, in this order.
    void ahead(const std::vector<std::shared_ptr<Listing>>& ls) {
        if (ls.empty() || !helped_) return;
        std::lock_guard<std::mutex> lock(m_);
        for (const auto& l : ls) queue_.push_back(l);
        wanted_.store(queue_.size());
    }
    // Any thread: lists one directory that waits; false when none does.
    bool helpOne() {
        std::shared_ptr<Listing> l;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (queue_.empty()) return false;
            l = std::move(queue_.front());
            queue_.pop_front();
            wanted_.store(queue_.size());
        }
        int waiting = kWaiting;
        if (!l->state.compare_exchange_strong(waiting, kBusy)) return true;  // the walk took it
        list(*l);
        std::lock_guard<std::mutex> lock(m_);
        l->state.store(kDone);
        cv_.notify_all();
        return true;
    }
    bool wanted() const { return wanted_.load() > 0; }
    // The walk has ended early: what waits is not needed.
    void drop() {
        std::lock_guard<std::mutex> lock(m_);
        queue_.clear();
        wanted_.store(0);
    }
    // The walk: l, listed (by itself when no thread has begun it).
    Listing& get(Listing& l) {
        int waiting = kWaiting;
        if (l.state.compare_exchange_strong(waiting, kBusy)) {
            list(l);
            l.state.store(kDone);
            return l;
        }
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return l.state.load() == kDone; });
        return l;
    }

private:
    const bool helped_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Listing>> queue_;
    std::atomic<size_t> wanted_{0};
};

// The pieces in the order of the output, published as they are found (the
// threads search the first files of a tree while it is still being walked).
// One thread pushes; any thread reads a published piece without a lock: the
// pieces live in segments that never move (segment i holds 1024 << i).
//
// Pushed pieces are published in batches (a run of one directory's files),
// and a thread takes the next published piece, whichever it is, so that one
// wake-up per batch serves every waiting thread: waking a thread per file
// cost the walking thread a system call per file, more than the file's own
// search.
class PieceQueue {
public:
    PieceQueue() {
        for (auto& seg : segments_) seg = nullptr;
    }
    ~PieceQueue() {
        for (auto& seg : segments_) delete[] seg.load();
    }
    PieceQueue(const PieceQueue&) = delete;
    PieceQueue& operator=(const PieceQueue&) = delete;

    // Appends a piece; it is seen once published.
    void push(std::unique_ptr<Piece> p) {
        size_t at;
        const size_t seg = place(pushed_, &at);
        if (!segments_[seg].load()) segments_[seg] = new std::unique_ptr<Piece>[size_t{1024} << seg];
        segments_[seg].load()[at] = std::move(p);
        ++pushed_;
    }
    // Makes every pushed piece visible and wakes the threads that wait.
    void publish() {
        if (published_.load() == pushed_) return;
        published_.store(pushed_);
        wake();
    }
    // No more pieces will come (publishes what was pushed).
    void close() {
        published_.store(pushed_);
        closed_.store(true);
        wake();
    }
    // Directories to list, for the threads that wait for pieces.
    void helpWith(DirLister* lister) { lister_ = lister; }
    // Wakes the waiting threads for work other than pieces.
    void nudge() { wake(); }

    // Takes the next piece (its number in *k), waiting until one is
    // published; null when there will be none. A directory to list comes
    // first: the walk that publishes the pieces waits for it.
    Piece* take(size_t* k) {
        for (;;) {
            if (lister_ && lister_->wanted() && lister_->helpOne()) continue;
            size_t n = next_.load();
            while (n < published_.load()) {
                if (next_.compare_exchange_weak(n, n + 1)) {
                    *k = n;
                    return peek(n);
                }
            }
            if (closed_.load() && next_.load() >= published_.load()) return nullptr;
            // The count of waiters goes up before the queue is looked at
            // again, and publish() looks at the count after it published:
            // either the waiter sees the piece or the publisher sees the
            // waiter.
            std::unique_lock<std::mutex> lock(m_);
            waiting_.fetch_add(1);
            cv_.wait(lock, [&] {
                return next_.load() < published_.load() || closed_.load() || (lister_ && lister_->wanted());
            });
            waiting_.fetch_sub(1);
        }
    }
    // Lets piece k go, once it is written (see OrderedOutput::finish).
    void release(size_t k) {
        size_t at;
        const size_t seg = place(k, &at);
        segments_[seg].load()[at].reset();
    }
    // Piece k if it is published yet, else null (also once it is let go).
    Piece* peek(size_t k) const {
        if (k >= published_.load()) return nullptr;
        size_t at;
        const size_t seg = place(k, &at);
        return segments_[seg].load()[at].get();
    }
    size_t size() const { return published_.load(); }

private:
    static size_t place(size_t k, size_t* at) {
        size_t seg = 0;
        for (size_t base = 0;; base += size_t{1024} << seg, ++seg) {
            if (k < base + (size_t{1024} << seg)) {
                *at = k - base;
                return seg;
            }
        }
    }
    void wake() {
        if (waiting_.load() == 0) return;
        std::lock_guard<std::mutex> lock(m_);
        cv_.notify_all();
    }

    std::atomic<std::unique_ptr<Piece>*> segments_[40];
    size_t pushed_ = 0;  // the pushing thread's own count
    std::atomic<size_t> published_{0};
    std::atomic<size_t> next_{0};  // the next piece to take
    std::atomic<bool> closed_{false};
    std::atomic<int> waiting_{0};
    std::mutex m_;
    std::condition_variable cv_;
    DirLister* lister_ = nullptr;
};

using zefs::countLines;
using zefs::findByte;
using zefs::findByteRev;

// Writes the pieces' output in order, whichever thread finishes first.
class OrderedOutput {
public:
    OrderedOutput(const GrepOptions& o, PieceQueue& pieces, bool withName)
        : o_(o), pieces_(pieces), withName_(withName) {}

    // Blocks until piece k may start: at most `window` pieces wait to be
    // written, which bounds the memory their output holds.
    void admit(size_t k, size_t window) {
        if (k < head_.load() + window) return;
        std::unique_lock<std::mutex> lock(waitLock_);
        ++waiting_;
        cv_.wait(lock, [&] { return k < head_.load() + window; });
        --waiting_;
    }

    // Writes what piece k has buffered when it is the piece whose turn it is.
    void flush(size_t k, Piece& p) {
        if (k != head_.load()) return;
        std::lock_guard<std::mutex> lock(writer_);
        // Every piece before this one is written: dropped_ is this file's.
        if (p.firstOfFile || !dropped_) emit(p);
        p.out.clear();
        p.numbers.clear();
    }

    // Piece k is searched. Whichever thread holds the writer writes every
    // finished piece from the head on, and lets each go once written (a tree
    // of many files otherwise kept them all, and freeing ten thousand pieces
    // at the end took the last 2 to 3 ms of a search, in one thread). A
    // thread that finds the writer taken leaves its piece to the holder: it
    // says so in `more_` before it tries, and the holder, which clears
    // `more_` before it looks at the head, looks again after letting go
    // while `more_` is set. So no finished piece is left behind, and no
    // thread looks at a piece outside the writer, where it may be gone.
    void finish(Piece& p) {
        p.done.store(true);
        more_.store(true);
        while (more_.load() && writer_.try_lock()) {
            more_.store(false);
            size_t h = head_.load();
            for (Piece* q; (q = pieces_.peek(h)) && q->done.load();) {
                writePiece(h, *q);
                pieces_.release(h);
                head_.store(++h);
            }
            writer_.unlock();
        }
        if (waiting_.load() > 0) {
            std::lock_guard<std::mutex> lock(waitLock_);
            cv_.notify_all();
        }
    }

    // -q: piece k selected a line; the search ends there.
    void quitAt(size_t k) {
        for (size_t q = quit_.load(); k < q && !quit_.compare_exchange_weak(q, k);) {
        }
    }
    // Whether piece k comes after the line that ended the search.
    bool quitBefore(size_t k) const { return k > quit_.load(); }
    // Whether -q has ended the search.
    bool quitting() const { return quit_.load() != static_cast<size_t>(-1); }

    bool anySelected() const { return anySelected_; }
    bool anyError() const { return anyError_; }

private:
    // Writes a piece's lines. With context, "--" also parts the groups of
    // two files, as it parts two groups of one file.
    void emit(Piece& p) {
        if (p.out.empty()) return;
        if (o_.context() && p.firstOfFile && !p.parted && printedLines_) {
            if (o_.colour) std::fputs(kSepColour, stdout);
            std::fputs("--", stdout);
            if (o_.colour) std::fputs(kEndColour, stdout);
            std::fputc('\n', stdout);
        }
        p.parted = true;
        printedLines_ = true;
        size_t from = 0;
        for (const auto& [at, line] : p.numbers) {
            std::fwrite(p.out.data() + from, 1, at - from, stdout);
            std::fputs(std::to_string(fileLines_ + line).c_str(), stdout);
            from = at;
        }
        std::fwrite(p.out.data() + from, 1, p.out.size() - from, stdout);
        p.numbers.clear();
    }

    void writePiece(size_t k, Piece& p) {
        if (k > quit_.load()) return;  // after the line that ended -q
        if (p.firstOfFile) {
            dropped_ = false;
            fileCount_ = 0;
            fileLines_ = 0;
            fileSelected_ = false;
        }
        if (!p.err.empty()) zefs::fileError(p.in.shown, p.err);
        if (p.error) anyError_ = true;
        if (!dropped_) {
            emit(p);
            fileCount_ += p.count;
            fileLines_ += p.lines;
            fileSelected_ = fileSelected_ || p.selected;
            if (p.stop) dropped_ = true;
        }
        p.out.clear();
        p.out.shrink_to_fit();
        if (p.lastOfFile && !p.error && !o_.quiet) {
            const std::string& name = p.in.shown;
            const auto coloured = [&](const std::string& s, const char* colour) {
                return o_.colour ? colour + s + kEndColour : s;
            };
            if (o_.filesWithMatches || o_.filesWithout) {
                if (fileSelected_ == o_.filesWithMatches) std::printf("%s\n", coloured(name, kFileColour).c_str());
            } else if (o_.countOnly) {
                if (withName_) std::printf("%s%s", coloured(name, kFileColour).c_str(), coloured(":", kSepColour).c_str());
                std::printf("%llu\n", fileCount_);
            }
        }
        if (fileSelected_) anySelected_ = true;
    }
    const GrepOptions& o_;
    PieceQueue& pieces_;
    std::mutex writer_;    // held while pieces are written
    std::mutex waitLock_;  // for cv_
    std::condition_variable cv_;
    std::atomic<int> waiting_{0};
    bool printedLines_ = false;  // a line of some file is written
    std::atomic<size_t> head_{0};  // the first piece not written yet
    std::atomic<bool> more_{false};  // a piece was finished since the holder of the writer looked
    std::atomic<size_t> quit_{static_cast<size_t>(-1)};  // -q: the piece that selected a line
    bool dropped_ = false, fileSelected_ = false, anySelected_ = false, anyError_ = false;
    unsigned long long fileCount_ = 0;
    unsigned long long fileLines_ = 0;  // lines in the file's pieces written so far
    bool withName_;
};

// Searches one piece with one thread's Matcher.
class PieceSearch {
public:
    // `buf` is the thread's read buffer, kept from piece to piece.
    PieceSearch(const GrepOptions& o, Piece& piece, Matcher& m, OrderedOutput& output, size_t index, bool withName,
                std::vector<Zef8u>& buf)
        : o_(o), in_(piece.in), piece_(piece), m_(m), output_(output), index_(index), withName_(withName), buf_(buf) {}

    void run() {
        searchInput();
        piece_.lines = lineNo_;
    }

private:
    void searchInput() {
        int fd = 0;
        if (in_.path != "-") {
            fd = ::open(in_.path.c_str(), O_RDONLY);
            if (fd < 0) return fail(std::strerror(errno));
        }
        struct stat st;
        const bool known = fstat(fd, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            if (fd != 0) ::close(fd);
            return fail("Is a directory");
        }
        binary_ = in_.binary;
        // A regular file's size saves the read that would only say "end".
        if (known && S_ISREG(st.st_mode)) size_ = st.st_size;
        // A large file is searched where it lies, mapped, without copying it;
        // small files, pipes and what cannot be mapped are read.
        if (size_ > static_cast<long long>(kBlock) && searchMapped(fd, size_)) {
            if (fd != 0) ::close(fd);
            return;
        }
        searchFile(fd);
        if (fd != 0) ::close(fd);
    }

    void fail(const char* reason) {
        piece_.err = reason;
        piece_.error = true;
    }

    // Reads at the piece's offsets (pread) or, for a whole file or a pipe,
    // in order (read).
    ssize_t readAt(int fd, Zef8u* p, size_t n) {
        ssize_t got;
        do {
            got = split_ ? ::pread(fd, p, n, static_cast<off_t>(offset_)) : ::read(fd, p, n);
        } while (got < 0 && errno == EINTR);
        if (got > 0) offset_ += got;
        return got;
    }

    // The first byte c at or after p[0] in [p, p + n), n of any size; -1 if none.
    static long long findFar(const Zef8u* p, long long n, Zef8u c) {
        constexpr long long kStep = 1ll << 30;
        for (long long at = 0; at < n; at += kStep) {
            const Zef32s k = findByte(p + at, static_cast<size_t>(std::min(kStep, n - at)), c);
            if (k >= 0) return at + k;
        }
        return -1;
    }

    // The end of the line that holds p[at] (after its line feed), or n.
    static long long lineEndAfter(const Zef8u* p, long long n, long long at) {
        const long long nl = findFar(p + at, n - at, '\n');
        return nl < 0 ? n : at + nl + 1;
    }

    // Searches the piece's lines in the mapped file; false when it cannot be
    // mapped (nothing was searched then).
    bool searchMapped(int fd, long long size) {
        void* m = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) return false;
        ::madvise(m, static_cast<size_t>(size), MADV_SEQUENTIAL);
        const Zef8u* base = static_cast<const Zef8u*>(m);
        // The piece holds the lines that start in [begin, end).
        long long pos = piece_.begin > 0 ? lineEndAfter(base, size, piece_.begin - 1) : 0;
        const long long stop = piece_.end < 0 ? size : piece_.end;
        if (piece_.begin == 0)
            binary_ = findByte(base, static_cast<size_t>(std::min<long long>(size, kBinaryWindow)), 0) >= 0;
        while (pos < stop && !stop_) {
            // Blocks of about kMappedBlock bytes, cut after a line feed.
            long long end = size;
            if (pos + static_cast<long long>(kMappedBlock) < size) {
                const Zef32s nl = findByteRev(base + pos, kMappedBlock, '\n');
                end = nl >= 0 ? pos + nl + 1 : lineEndAfter(base, size, pos + static_cast<long long>(kMappedBlock));
            }
            if (end > stop) end = lineEndAfter(base, size, stop - 1);
            if (end - pos > static_cast<long long>(kLongestLine)) {
                fail("a line too long to search");
                break;
            }
            if (output_.quitBefore(index_) || !searchBlock(base + pos, static_cast<size_t>(end - pos))) break;
            pos = end;
            if (piece_.out.size() >= kFlushAt) output_.flush(index_, piece_);
        }
        ::munmap(m, static_cast<size_t>(size));
        return true;
    }

    void searchFile(int fd) {
        split_ = piece_.begin > 0 || piece_.end >= 0;
        // A small file needs a buffer of its size (and a byte more, so that
        // the read that fills it is seen to have reached the end): a whole
        // block for each of many threads meant page faults on every thread
        // at once, which wait for one another in the kernel.
        size_t want = kBlock;
        if (!split_ && size_ >= 0 && size_ < static_cast<long long>(kBlock))
            want = (static_cast<size_t>(size_) + 1 + kPage - 1) / kPage * kPage;
        if (buf_.size() < want) buf_.resize(want);
        offset_ = piece_.begin;
        size_t fill = 0;
        long long blockOffset = piece_.begin;  // file offset of buf_[0]
        bool first = true;
        if (piece_.begin > 0) {
            // The piece starts at the first line that begins at or after
            // `begin`: skip the rest of the line the byte before it is in.
            offset_ = piece_.begin - 1;
            bool found = false;
            while (!found) {
                const ssize_t got = readAt(fd, buf_.data(), buf_.size());
                if (got < 0) return fail(std::strerror(errno));
                if (got == 0) return;  // no line starts in this piece
                const Zef32s nl = findByte(buf_.data(), static_cast<size_t>(got), '\n');
                if (nl >= 0) {
                    found = true;
                    const size_t rest = static_cast<size_t>(got) - static_cast<size_t>(nl) - 1;
                    std::memmove(buf_.data(), buf_.data() + nl + 1, rest);
                    fill = rest;
                    blockOffset = offset_ - static_cast<long long>(rest);
                }
            }
            first = false;  // the binary test was made for the whole file
        }
        bool eof = false;
        while (!stop_) {
            if (fill == buf_.size()) {
                if (buf_.size() > kLongestLine) return fail("a line too long to search");
                buf_.resize(buf_.size() * 2);
            }
            if (piece_.end >= 0 && blockOffset >= piece_.end) break;  // no line of ours left
            const size_t searched = fill;
            // The first read gathers the bytes the binary test looks at.
            while (!eof && fill < buf_.size()) {
                const ssize_t got = readAt(fd, buf_.data() + fill, buf_.size() - fill);
                if (got < 0) return fail(std::strerror(errno));
                if (got == 0 || (!split_ && size_ >= 0 && offset_ >= size_)) eof = true;
                fill += static_cast<size_t>(got > 0 ? got : 0);
                if (!first || fill >= kBinaryWindow) break;
            }
            if (first) {
                binary_ = findByte(buf_.data(), std::min(fill, kBinaryWindow), 0) >= 0;
                first = false;
            }
            size_t complete = fill;
            if (!eof) {
                const Zef32s nl = findByteRev(buf_.data() + searched, fill - searched, '\n');
                if (nl < 0) continue;  // no line ends yet
                complete = searched + static_cast<size_t>(nl) + 1;
            }
            // Lines that start at or after the piece's end belong to the next piece.
            bool last = eof;
            if (piece_.end >= 0 && blockOffset + static_cast<long long>(complete) > piece_.end) {
                const size_t inside = static_cast<size_t>(piece_.end - blockOffset);  // >= 1
                const Zef32s nl = findByte(buf_.data() + inside - 1, complete - inside + 1, '\n');
                complete = nl < 0 ? complete : inside - 1 + static_cast<size_t>(nl) + 1;
                last = true;
            }
            if (complete > kLongestLine) return fail("a line too long to search");
            if (output_.quitBefore(index_) || !searchBlock(buf_.data(), complete)) return;
            if (last || eof) break;
            std::memmove(buf_.data(), buf_.data() + complete, fill - complete);
            fill -= complete;
            blockOffset += static_cast<long long>(complete);
            if (piece_.out.size() >= kFlushAt) output_.flush(index_, piece_);
        }
    }

    // The lines of [p, p + n); each ends with a line feed but the file's last.
    bool searchBlock(const Zef8u* p, size_t n) {
        const bool everyLine = o_.invert || o_.context();
        m_.newBlock(p, n);
        size_t pos = 0;
        while (pos < n && !stop_) {
            size_t cand = pos;
            size_t inside = pos;  // a byte of the candidate's line (or its line feed)
            bool certain = false;
            if (m_.blockSearch()) {
                bool failed = false;
                const size_t q = m_.nextCandidate(p, n, pos, &failed, &certain);
                if (failed) return searchError();
                if (q == zefs::grep::kNoCandidate || (q == n && p[n - 1] == '\n')) {
                    cand = n;
                } else {
                    const Zef32s nl = findByteRev(p + pos, q - pos, '\n');
                    cand = nl < 0 ? pos : pos + static_cast<size_t>(nl) + 1;
                    inside = q;
                }
            }
            // The lines before the candidate hold no match.
            if (everyLine) {
                if (!unselectedLines(p, pos, cand)) return false;
            } else if (needLineNumbers()) {
                lineNo_ += countLines(p + pos, cand - pos);
            }
            if (cand >= n) break;
            // [cand, inside) holds no line feed: the line ends at the first
            // one from the candidate on.
            const Zef32s nl = findByte(p + inside, n - inside, '\n');
            const size_t end = nl < 0 ? n : inside + static_cast<size_t>(nl);
            const int r = certain ? 1 : m_.lineMatches(p + cand, static_cast<Zef32s>(end - cand));
            if (r < 0) return searchError();
            if (!line(p + cand, p + end, (r == 1) != o_.invert)) return false;
            pos = end + 1;
        }
        return true;
    }

    bool searchError() {
        fail("the search failed");
        return false;
    }

    bool needLineNumbers() const { return o_.lineNumbers; }

    // Every line of [p + a, p + b), none of which matches.
    bool unselectedLines(const Zef8u* p, size_t a, size_t b) {
        while (a < b && !stop_) {
            const Zef32s nl = findByte(p + a, b - a, '\n');
            const size_t end = nl < 0 ? b : a + static_cast<size_t>(nl);
            if (!line(p + a, p + end, o_.invert)) return false;
            a = end + 1;
        }
        return true;
    }

    // One line [s, e), selected or not.
    bool line(const Zef8u* s, const Zef8u* e, bool selected) {
        ++lineNo_;
        if (!selected) {
            if (!o_.context()) return true;
            if (afterLeft_ > 0) {
                --afterLeft_;
                return printLine(s, e, '-');
            }
            if (maxReached_) {
                stop_ = true;
                return true;
            }
            if (o_.before > 0) {
                before_.emplace_back(lineNo_, std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(e - s)));
                if (before_.size() > static_cast<size_t>(o_.before)) before_.erase(before_.begin());
            }
            return true;
        }
        if (maxReached_) {
            // Past -m: only the trailing context is still printed.
            if (afterLeft_ > 0) {
                --afterLeft_;
                return printLine(s, e, '-');
            }
            stop_ = true;
            return true;
        }
        if (o_.skipBinary && (binary_ || std::memchr(s, 0, static_cast<size_t>(e - s)))) {
            // -I: a binary file holds no match; in a text file the search
            // ends at the first binary line that would be selected.
            stop_ = piece_.stop = true;
            return true;
        }
        piece_.selected = true;
        ++piece_.count;
        if (o_.quiet) {
            // Nothing after this line counts: the pieces before it still
            // finish (their errors are reported, as a search in order would
            // have), the ones after it are dropped.
            output_.quitAt(index_);
            stop_ = piece_.stop = true;
            return true;
        }
        if (o_.filesWithMatches || o_.filesWithout) {
            stop_ = piece_.stop = true;
            return true;
        }
        if (o_.maxCount >= 0 && piece_.count >= static_cast<unsigned long long>(o_.maxCount)) {
            maxReached_ = true;
            if (!o_.context() || o_.countOnly) stop_ = true;
        }
        if (o_.countOnly) return true;
        if (binary_ || std::memchr(s, 0, static_cast<size_t>(e - s))) {
            // Binary text goes nowhere near a terminal: say so and stop.
            piece_.out += "Binary file " + in_.shown + " matches\n";
            stop_ = piece_.stop = true;
            return true;
        }
        if (o_.context()) {
            const unsigned long long firstShown = before_.empty() ? lineNo_ : before_.front().first;
            if (printed_ && firstShown > lastPrinted_ + 1) separator();
            for (const auto& b : before_) {
                lineNoShown_ = b.first;
                const Zef8u* bs = reinterpret_cast<const Zef8u*>(b.second.data());
                if (!printText(bs, bs + b.second.size(), '-')) return false;
            }
            before_.clear();
            afterLeft_ = o_.after;
        }
        return printLine(s, e, ':');
    }

    void separator() {
        piece_.out += o_.colour ? std::string(kSepColour) + "--" + kEndColour + "\n" : "--\n";
    }

    // Prints the current line (number lineNo_).
    bool printLine(const Zef8u* s, const Zef8u* e, char sep) {
        if (o_.context() && printed_ && lineNo_ > lastPrinted_ + 1 && sep == '-') separator();
        lineNoShown_ = lineNo_;
        return printText(s, e, sep);
    }

    void prefix(char sep) {
        std::string& out = piece_.out;
        const auto separatorChar = [&] {
            if (o_.colour) out += kSepColour;
            out += sep;
            if (o_.colour) out += kEndColour;
        };
        if (withName_) {
            if (o_.colour) out += kFileColour;
            out += in_.shown;
            if (o_.colour) out += kEndColour;
            separatorChar();
        }
        if (o_.lineNumbers) {
            if (o_.colour) out += kNumberColour;
            // A piece of a file counts its lines from its own start; the
            // writer adds the lines of the pieces before it.
            if (piece_.firstOfFile && piece_.lastOfFile)
                out += std::to_string(lineNoShown_);
            else
                piece_.numbers.emplace_back(out.size(), lineNoShown_);
            if (o_.colour) out += kEndColour;
            separatorChar();
        }
    }

    bool printText(const Zef8u* s, const Zef8u* e, char sep) {
        printed_ = true;
        lastPrinted_ = lineNoShown_;
        std::string& out = piece_.out;
        const Zef32s n = static_cast<Zef32s>(e - s);
        if (o_.onlyMatching) {
            if (sep != ':' || o_.invert) return true;  // -o prints the matches of selected lines only
            if (!m_.listMatches(s, n, &found_)) return searchError();
            for (const ZefRegExpMatch& r : found_) {
                prefix(sep);
                if (o_.colour) out += kMatchColour;
                out.append(reinterpret_cast<const char*>(r.start), static_cast<size_t>(r.length));
                if (o_.colour) out += kEndColour;
                out += '\n';
            }
            return true;
        }
        prefix(sep);
        // Colour the matches of a line that has them: a selected line, or
        // with -v a context line.
        if (o_.colour && (sep == ':') != o_.invert) {
            if (!m_.listMatches(s, n, &found_)) return searchError();
            const Zef8u* at = s;
            for (const ZefRegExpMatch& r : found_) {
                out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(r.start - at));
                out += kMatchColour;
                out.append(reinterpret_cast<const char*>(r.start), static_cast<size_t>(r.length));
                out += kEndColour;
                at = r.start + r.length;
            }
            out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(e - at));
        } else {
            out.append(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
        }
        out += '\n';
        return true;
    }

    const GrepOptions& o_;
    const Input& in_;
    Piece& piece_;
    Matcher& m_;
    OrderedOutput& output_;
    size_t index_;
    bool withName_;
    std::vector<Zef8u>& buf_;
    long long offset_ = 0;
    long long size_ = -1;  // a regular file's size when it was opened
    bool split_ = false;
    bool binary_ = false;
    bool stop_ = false;
    bool maxReached_ = false;
    unsigned long long lineNo_ = 0;       // lines passed so far, the current one included
    unsigned long long lineNoShown_ = 0;  // the number of the line being printed
    unsigned long long lastPrinted_ = 0;
    bool printed_ = false;
    long long afterLeft_ = 0;
    std::vector<std::pair<unsigned long long, std::string>> before_;
    std::vector<ZefRegExpMatch> found_;
};

// ---- the files ----

struct Walker {
    const GrepOptions& o;
    std::function<void(Input)> found;        // takes each file to search, in order
    bool errors = false;                     // a directory could not be read
    std::set<std::pair<dev_t, ino_t>> seen;  // directories on the way: no loop
    std::function<bool()> done;              // the search has ended: walk no further
    std::function<void()> publish;           // hands what was found to the threads
    DirLister& lister;                       // lists the directories ahead
    std::function<void()> nudge;             // wakes the threads for the listings

    void error(const std::string& file, int err) {
        zefs::fileErrno(file, err);
        errors = true;
    }

    void add(const std::string& path, const std::string& shown) {
        struct stat st;
        if (path != "-" && o.recursive && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            auto l = std::make_shared<DirLister::Listing>();
            l->dir = path;
            l->shown = shown;
            walk(*l, st);
            return;
        }
        found({path, path == "-" ? "(standard input)" : shown, false, false});
    }

    void walk(DirLister::Listing& dir, const struct stat& st) {
        if (!seen.insert({st.st_dev, st.st_ino}).second) return;
        DirLister::Listing& l = lister.get(dir);
        if (l.err) return error(l.shown, l.err);
        std::vector<std::shared_ptr<DirLister::Listing>> subdirs;
        for (const DirLister::Entry& e : l.entries) {
            if (e.kind != DirLister::Entry::kDirectory || seen.count({e.st.st_dev, e.st.st_ino})) continue;
            auto sub = std::make_shared<DirLister::Listing>();
            sub->dir = e.path;
            sub->shown = e.shown;
            subdirs.push_back(std::move(sub));
        }
        if (!subdirs.empty()) {
            lister.ahead(subdirs);
            nudge();
        }
        size_t next = 0;
        for (DirLister::Entry& e : l.entries) {
            if (done()) break;
            if (e.kind == DirLister::Entry::kFile) {
                found({std::move(e.path), std::move(e.shown), false, true});
            } else if (e.kind == DirLister::Entry::kError) {
                error(e.shown, e.err);
            } else if (next < subdirs.size() && subdirs[next]->dir == e.path) {
                publish();  // the files before it, while its own are being found
                walk(*subdirs[next++], e.st);
            }
        }
        seen.erase({st.st_dev, st.st_ino});
        publish();
    }
};

// Whether the file's first bytes hold a NUL byte.
bool looksBinary(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::vector<Zef8u> head(kBinaryWindow);
    size_t fill = 0;
    while (fill < head.size()) {
        const ssize_t got = ::read(fd, head.data() + fill, head.size() - fill);
        if (got <= 0) break;
        fill += static_cast<size_t>(got);
    }
    ::close(fd);
    return findByte(head.data(), fill, 0) >= 0;
}

// ---- the options ----


constexpr const char* kUsage = "[OPTION]... PATTERN [FILE]...   (zefs grep --help for the options)";

int usageError(const std::string& message) { return zefs::usageError(message, kUsage); }

bool parseCount(const char* text, long long most, long long* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || *text == 0 || *end != 0 || v < 0 || v > most) return false;
    *out = v;
    return true;
}

void addPatterns(const std::string& text, std::vector<std::string>* out) {
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        out->push_back(text.substr(from, nl - from));
    out->push_back(text.substr(from));
}

bool readPatternFile(const std::string& path, std::vector<std::string>* out) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        zefs::fileErrno(path, errno);
        return false;
    }
    std::string text;
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
    const bool bad = std::ferror(f) != 0;
    if (f != stdin) std::fclose(f);
    if (bad) {
        zefs::fileError(path, "read error");
        return false;
    }
    if (text.empty()) return true;  // no pattern at all: nothing matches
    if (text.back() == '\n') text.pop_back();
    addPatterns(text, out);
    return true;
}

enum class Arg { None, Required, Optional };

struct LongOption {
    const char* name;
    char shortName;  // the short option it stands for, or 0
    Arg arg;
};

const LongOption kLong[] = {
    {"regexp", 'e', Arg::Required},        {"file", 'f', Arg::Required},
    {"fixed-strings", 'F', Arg::None},     {"ignore-case", 'i', Arg::None},
    {"word-regexp", 'w', Arg::None},       {"line-regexp", 'x', Arg::None},
    {"extended-regexp", 'E', Arg::None},   {"perl-regexp", 'P', Arg::None},
    {"invert-match", 'v', Arg::None},      {"count", 'c', Arg::None},
    {"files-with-matches", 'l', Arg::None}, {"files-without-match", 'L', Arg::None},
    {"only-matching", 'o', Arg::None},     {"max-count", 'm', Arg::Required},
    {"line-number", 'n', Arg::None},       {"with-filename", 'H', Arg::None},
    {"no-filename", 'h', Arg::None},       {"after-context", 'A', Arg::Required},
    {"before-context", 'B', Arg::Required}, {"context", 'C', Arg::Required},
    {"quiet", 'q', Arg::None},             {"silent", 'q', Arg::None},
    {"no-messages", 's', Arg::None},       {"recursive", 'r', Arg::None},
    {"dereference-recursive", 'R', Arg::None}, {"jobs", 'j', Arg::Required},
    {"color", 0, Arg::Optional},           {"colour", 0, Arg::Optional},
    {"byte", 0, Arg::None},                {"match-limit", 0, Arg::Required},
    {"per-line", 0, Arg::None},
};

constexpr const char* kShortWithArg = "efmABCj";
constexpr const char* kShortFlags = "FiwxEPvclLonHhqsrRI";

// Applies one option; returns -1 to go on, else the exit status.
int apply(char c, const char* longName, const char* value, GrepOptions* o) {
    long long n = 0;
    const std::string name = longName ? std::string("--") + longName : std::string("-") + c;
    const auto number = [&](long long most, long long* out) {
        if (parseCount(value, most, out)) return true;
        zefs::fail("bad number '" + std::string(value) + "' for " + name);
        return false;
    };
    switch (c) {
        case 'e': addPatterns(value, &o->typed); o->explicitPatterns = true; return -1;
        case 'f':
            o->explicitPatterns = true;
            return readPatternFile(value, &o->typed) ? -1 : 2;
        case 'F': o->fixed = true; return -1;
        case 'i': o->ignoreCase = true; return -1;
        case 'w': o->word = true; return -1;
        case 'x': o->line = true; return -1;
        case 'E': case 'P': return -1;
        case 'v': o->invert = true; return -1;
        case 'c': o->countOnly = true; return -1;
        case 'l': o->filesWithMatches = true; o->filesWithout = false; return -1;
        case 'L': o->filesWithout = true; o->filesWithMatches = false; return -1;
        case 'o': o->onlyMatching = true; return -1;
        case 'n': o->lineNumbers = true; return -1;
        case 'H': o->names = Names::Always; return -1;
        case 'h': o->names = Names::Never; return -1;
        case 'q': o->quiet = true; return -1;
        case 's': o->noMessages = true; return -1;
        case 'r': case 'R': o->recursive = true; return -1;
        case 'I': o->skipBinary = true; return -1;
        case 'm': return number(1ll << 62, &o->maxCount) ? -1 : 2;
        case 'A': o->contextGiven = true; return number(1ll << 62, &o->after) ? -1 : 2;
        case 'B': o->contextGiven = true; return number(1ll << 62, &o->before) ? -1 : 2;
        case 'C':
            o->contextGiven = true;
            if (!number(1ll << 62, &n)) return 2;
            o->after = o->before = n;
            return -1;
        case 'j':
            if (!number(1024, &n) || n == 0) {
                if (n == 0) zefs::fail("-j needs at least 1 thread");
                return 2;
            }
            o->jobs = static_cast<unsigned>(n);
            return -1;
        default: break;
    }
    const std::string l = longName ? longName : "";
    if (l == "byte") {
        o->byteFormat = true;
        return -1;
    }
    if (l == "per-line") {
        o->perLine = true;
        return -1;
    }
    if (l == "match-limit") {
        if (!parseCount(value, 2147483647LL, &n)) {
            return zefs::fail("bad match limit '" + std::string(value) + "' (0 to 2147483647)");
        }
        o->matchLimit = n;
        return -1;
    }
    if (l == "color" || l == "colour") {
        const std::string when = value ? value : "auto";
        if (when == "always" || when == "yes" || when == "force") {
            o->colour = true;
        } else if (when == "never" || when == "no" || when == "none") {
            o->colour = false;
        } else if (when == "auto" || when == "tty" || when == "if-tty") {
            const char* term = std::getenv("TERM");
            o->colour = isatty(1) && term && std::strcmp(term, "dumb") != 0;
        } else {
            return usageError("bad argument '" + when + "' for --color (never, always or auto)");
        }
        return -1;
    }
    return usageError("unknown option '" + name + "'");
}

// Parses the arguments; returns -1 to go on, else the exit status.
int parseArguments(int argc, char** argv, GrepOptions* o) {
    std::vector<std::string> operands;
    bool optionsDone = false;
    for (int k = 0; k < argc; ++k) {
        const char* a = argv[k];
        if (optionsDone || a[0] != '-' || a[1] == 0) {
            operands.push_back(a);
            continue;
        }
        if (!std::strcmp(a, "--")) {
            optionsDone = true;
            continue;
        }
        int r = -1;
        if (a[1] == '-') {
            const char* body = a + 2;
            const char* eq = std::strchr(body, '=');
            const std::string name = eq ? std::string(body, eq) : std::string(body);
            const LongOption* found = nullptr;
            for (const LongOption& l : kLong)
                if (name == l.name) found = &l;
            if (!found) return usageError("unknown option '" + std::string(a) + "'");
            const char* value = eq ? eq + 1 : nullptr;
            if (found->arg == Arg::None && value) return usageError("option '" + name + "' takes no argument");
            if (found->arg == Arg::Required && !value) {
                if (++k == argc) return usageError("option '" + std::string(a) + "' needs an argument");
                value = argv[k];
            }
            r = apply(found->shortName, found->name, value, o);
        } else {
            for (const char* c = a + 1; *c && r < 0; ++c) {
                if (std::strchr(kShortWithArg, *c)) {
                    const char* value = c[1] ? c + 1 : nullptr;
                    if (!value) {
                        if (++k == argc) return usageError(std::string("option '-") + *c + "' needs an argument");
                        value = argv[k];
                    }
                    r = apply(*c, nullptr, value, o);
                    break;
                }
                if (!std::strchr(kShortFlags, *c)) return usageError(std::string("unknown option '-") + *c + "'");
                r = apply(*c, nullptr, nullptr, o);
            }
        }
        if (r >= 0) return r;
    }
    size_t first = 0;
    if (!o->explicitPatterns) {
        if (operands.empty()) return usageError("no pattern");
        addPatterns(operands[0], &o->typed);
        first = 1;
    }
    o->files.assign(operands.begin() + static_cast<long>(first), operands.end());
    return -1;
}

void reportPatternError(const zefs::grep::CompileError& e) {
    const PatternText& p = *e.pattern;
    zefs::patternError("pattern", p.typed, e.status, p.typedOffset(e.offset));
}

}  // namespace

int cmdGrep(int argc, char** argv) {
    GrepOptions o;
    const int parsed = parseArguments(argc, argv, &o);
    if (parsed >= 0) return parsed;

    zefs::grep::Rewrite how;
    how.fixed = o.fixed;
    how.ignoreCase = o.ignoreCase;
    how.word = o.word;
    how.line = o.line;
    std::vector<PatternText> patterns;
    for (const std::string& t : o.typed) patterns.push_back(zefs::grep::rewrite(t, how));
    zefs::grep::MatchSettings settings;
    settings.ignoreCase = o.ignoreCase;
    settings.byteFormat = o.byteFormat;
    settings.matchLimit = o.matchLimit;
    settings.perLine = o.perLine;
    {
        // Every thread compiles its own; a bad pattern is reported once, here.
        Matcher check;
        zefs::grep::CompileError error;
        if (!check.compile(patterns, settings, &error)) {
            reportPatternError(error);
            return 2;
        }
    }
    // grep reads nothing when nothing can be selected: -m 0, or no pattern
    // at all (an empty -f) without -v.
    if (o.maxCount == 0 || (o.typed.empty() && !o.invert)) return 1;

    std::vector<std::string> operands = o.files;
    if (operands.empty()) operands.push_back(o.recursive ? "." : "-");
    bool anyDirectory = false;
    struct stat st;
    for (const std::string& f : operands)
        if (o.recursive && f != "-" && ::stat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) anyDirectory = true;
    const bool withName = o.names == Names::Always ||
                          (o.names == Names::Default && (o.files.size() > 1 || anyDirectory));

    unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // A file is cut into pieces only where its lines do not depend on one
    // another: no context, -m or early end of a file (line numbers are
    // counted per piece and put together as the pieces are written). Only
    // files named on the command line are cut: a tree's files share the
    // threads.
    const bool splittable =
        jobs > 1 && !o.context() && o.maxCount < 0 && !o.filesWithMatches && !o.filesWithout && !o.quiet;
    PieceQueue pieces;
    const auto addInput = [&](Input in) {
        long long size = 0;
        if (splittable && !in.inTree && in.path != "-" && ::stat(in.path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            size = st.st_size;
        if (size < kSplitAt) {
            auto p = std::make_unique<Piece>();
            p->in = std::move(in);
            pieces.push(std::move(p));
            return;
        }
        in.binary = looksBinary(in.path);
        const long long step = std::max(kSplitAt / 2, size / (4ll * jobs) + 1);
        for (long long b = 0; b < size; b += step) {
            auto p = std::make_unique<Piece>();
            p->in = in;
            p->begin = b;
            p->end = std::min(size, b + step);
            p->firstOfFile = b == 0;
            p->lastOfFile = b + step >= size;
            pieces.push(std::move(p));
        }
    };
    zefs::silenceFileErrors(o.noMessages);
    OrderedOutput output(o, pieces, withName);
    DirLister lister(jobs > 1);
    if (jobs > 1) pieces.helpWith(&lister);
    Walker walker{o, addInput, false, {}, [&] { return output.quitting(); }, [&] { pieces.publish(); }, lister,
                  [&] { pieces.nudge(); }};
    const auto walk = [&] {
        for (const std::string& f : operands) walker.add(f, f == "." && o.files.empty() ? "" : f);
        lister.drop();
        pieces.close();
    };
    // A tree is walked while the threads search what was found; the files
    // named on the command line are all known before the threads start.
    if (!anyDirectory) {
        walk();
        jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(1, pieces.size())));
    }

    std::atomic<bool> compileFailed{false};
    // Pieces of a large file may hold much output: few of them wait to be
    // written. Whole files are small (or searched alone): let many wait,
    // so that one slow file does not hold up the threads behind it.
    const size_t window = 256 * static_cast<size_t>(jobs);
    const auto worker = [&] {
        // Each thread opens and closes its files in a descriptor table of its
        // own: with one table for all, every open and close takes the table's
        // lock, and over a tree of small files the threads spent a third of
        // their time waiting for it. The copy keeps standard input, output and
        // error; each file is opened, read and closed by one thread.
        // (ThreadSanitizer keeps one table of descriptors for the process,
        // so it takes two threads' own descriptor 3 for one and reports a
        // race on it.)
        if (jobs > 1) ::unshare(CLONE_FILES);
        Matcher m;
        zefs::grep::CompileError error;
        if (!m.compile(patterns, settings, &error)) {
            compileFailed = true;  // out of memory: the check above compiled the same
            return;
        }
        std::vector<Zef8u> buf;
        size_t k = 0;
        while (Piece* p = pieces.take(&k)) {
            output.admit(k, p->begin > 0 || p->end >= 0 ? 4 * static_cast<size_t>(jobs) : window);
            if (!output.quitBefore(k)) PieceSearch(o, *p, m, output, k, withName, buf).run();
            output.finish(*p);
        }
    };
    // One thread starts the others, which takes it a while (about 0.15 ms
    // each), so that the walk begins at once.
    std::vector<std::thread> threads;
    std::thread starter;
    if (jobs > 1) {
        starter = std::thread([&] {
            for (unsigned t = 2; t < jobs; ++t) threads.emplace_back(worker);
            worker();
        });
    }
    if (anyDirectory) walk();
    worker();
    if (starter.joinable()) starter.join();  // after it, `threads` holds them all
    for (std::thread& t : threads) t.join();
    std::fflush(stdout);
    if (compileFailed) return zefs::fail("out of memory");
    if (o.quiet && output.anySelected()) return 0;  // whatever went wrong before
    if (walker.errors || output.anyError()) return 2;
    return output.anySelected() ? 0 : 1;
}
