// cli/grep_search.h: the searches of zefs grep over one thread's compiled
// patterns: the exact test of one line, the candidate search over a block of
// lines, and the list of a line's matches for -o and colour.
//
// Pattern objects are written by every search, so each thread compiles its
// own Matcher. Tested by tests/cli/grep.txt through tests/cli/transcript.py
// and by tests/cli/grep_blocks.sh (block search against --per-line).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "grep_pattern.h"
#include "strings/kernels/fewlit_kernels.h"
#include "zefch.h"

namespace zefs::grep {

struct MatchSettings {
    bool ignoreCase = false;
    bool byteFormat = false;
    long long matchLimit = -1;  // -1: the library's default
    bool perLine = false;       // every line through the engine: the definition, no faster path
};

struct CompileError {
    ZefStatus status = zefStatusOk;
    const PatternText* pattern = nullptr;
    int offset = 0;  // into the engine's text
};

constexpr size_t kNoCandidate = static_cast<size_t>(-1);

class Matcher {
public:
    Matcher();
    ~Matcher();
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Compiles every pattern; false with *error filled on a syntax error.
    bool compile(const std::vector<PatternText>& patterns, const MatchSettings& settings, CompileError* error);

    // Whether [p, p + n), one line without its line feed, matches any
    // pattern: the definition of a matching line. -1 when a search failed.
    int lineMatches(const Zef8u* p, Zef32s n);

    // True when every pattern may be searched a block at a time (see
    // blockSafe in grep_pattern.cpp); else each line is tested on its own.
    bool blockSearch() const { return blockSearch_; }

    // Called with each new block before its candidates are asked for.
    void newBlock(const Zef8u* p, size_t n);

    // The position of the first candidate match at or after `from` in the
    // block [p, p + n) of complete lines (`from` a line start), or
    // kNoCandidate. The line that holds it must still be confirmed with
    // lineMatches, unless *certain says that the candidate is an occurrence
    // of a pattern that is a plain literal: the line then holds it whole
    // (a literal holds no line feed), which is what lineMatches would find.
    // Positions asked for in one block only grow.
    size_t nextCandidate(const Zef8u* p, size_t n, size_t from, bool* failed, bool* certain);

    // The non-empty matches of every pattern in a line that matches, in the
    // order they occur, without overlaps (the earlier wins, at one place the
    // longer). False when a search failed.
    bool listMatches(const Zef8u* p, Zef32s n, std::vector<ZefRegExpMatch>* out);

private:
    struct Compiled;
    // Up to kFewLiteralsMax of the literals (plain or required), searched
    // together in one pass by the few-literal kernel.
    struct LiteralGroup {
        zef::kernels::FewLiterals tables;
        std::vector<size_t> pattern;  // the pattern of each of its literals
        size_t next = 0;              // the group's candidate found last in this block
        bool known = false;           // `next` holds for the current block
        bool certain = false;         // `next` is an occurrence of a plain literal
        bool folded = false;          // -i: searched for in the block in lower case
    };
    size_t findLiteral(const Compiled& c, const Zef8u* p, size_t n, size_t from) const;
    void groupLiterals();

    std::vector<std::unique_ptr<Compiled>> patterns_;
    std::vector<std::unique_ptr<LiteralGroup>> groups_;
    std::vector<size_t> loose_;  // the patterns in no group
    const zef::kernels::FewKernels* few_ = nullptr;
    bool anyFolded_ = false;
    std::vector<Zef8u> lowered_;  // the block in lower case, for folded literals
    MatchSettings settings_;
    bool blockSearch_ = false;
    ZefRegExpMultiState* set_ = nullptr;
    std::vector<ZefRegExpMultiResult> results_;
    std::vector<ZefRegExpMatch> records_;
    std::vector<ZefRegExpMatch> one_, all_;
};

}  // namespace zefs::grep
