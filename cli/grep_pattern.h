// cli/grep_pattern.h: how zefs grep turns what the user typed into the
// patterns it compiles, and what it may do with them.
//
// A grep pattern goes through up to three rewrites before the engine sees it:
// -F quotes every special byte, -i turns each non-ASCII literal letter into a
// class of its case forms (the engine folds only ASCII letters of literals by
// itself), and -w / -x wrap it in word or line assertions. Each rewrite keeps
// a map back to the typed text, so a syntax error is shown under the byte the
// user wrote. The analysis then says whether the pattern is a plain literal
// (searched with the substring search) and whether it may be searched over a
// whole block of lines at once rather than line by line (see blockSafe).
// Tested by tests/cli/grep.txt through tests/cli/transcript.py, and by
// tests/cli/grep_blocks.sh, which holds the block search to the per-line one.
#pragma once

#include <string>
#include <vector>

namespace zefs::grep {

struct PatternText {
    std::string text;         // what the engine compiles
    std::string core;         // `text` before the -w / -x wrapping
    std::vector<int> origin;  // origin[k]: the typed byte text[k] came from
    std::string typed;        // what the user typed

    // The offset in the typed text of an engine offset into `text`.
    int typedOffset(int offset) const;
};

struct Rewrite {
    bool fixed = false;       // -F: every byte stands for itself
    bool ignoreCase = false;  // -i
    bool word = false;        // -w
    bool line = false;        // -x
};

// The typed pattern, rewritten as `how` says.
PatternText rewrite(const std::string& typed, const Rewrite& how);

// Whether the pattern is a run of bytes that match themselves: no special
// byte but those quoted with a backslash (as -F quotes them), no other
// escape. The bytes go to *literal.
bool literalOf(const std::string& text, std::string* literal);

// Whether the pattern is two or more such runs joined by `|` at its top
// level (`Pierre|Natasha|Andrew`): a line matches it exactly when it holds
// one of them. The runs go to *literals.
bool alternativesOf(const std::string& text, std::vector<std::string>* literals);

// A run of bytes that every match of the pattern holds (the longest such
// run that is easy to prove: a literal stretch of the pattern's top level,
// with no alternation anywhere), or "" when there is none.
std::string requiredLiteral(const std::string& text);

// Whether the pattern (a PatternText's `core`) may be searched over a block of many lines instead of
// one line at a time, with the same lines found. See the definition for the
// argument and for which constructs send a pattern back to lines.
// `needsMultiline` is set when the pattern holds ^ or $, which the block
// search compiles with the multiline option so that they meet line ends.
bool blockSafe(const std::string& text, bool* needsMultiline);

}  // namespace zefs::grep
