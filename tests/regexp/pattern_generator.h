// tests/regexp/pattern_generator.h: random patterns and subjects for the
// tests that compare two ways of searching (scan_filter_test.cpp,
// automaton_test.cpp): small alphabets so that matches overlap, every kind
// of item, group and assertion, and subjects with word and non-word bytes,
// line feeds, two-byte characters, a lone lead byte and a lone continuation
// byte.
#pragma once

#include <random>
#include <string>

namespace zef::test {

class Generator {
public:
    // With `repeatGroups` groups also take `*`, `+` and counted repeats, so
    // that repetition nests (what makes backtracking blow up).
    explicit Generator(unsigned seed, bool repeatGroups = false) : rng_(seed), repeatGroups_(repeatGroups) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string pattern() { return alternation(0); }

    // Long enough for the filter to be worth preparing in a real search; word
    // and non-word bytes, line feeds, two-byte characters, a lone lead byte
    // and a lone continuation byte.
    std::string subject() {
        static const char* kPieces[] = {"a", "a", "b", "A", " ", "\n", "1", "-", "\xC3\xA9", "\xC3", "\xA9", "ab", "_"};
        std::string s;
        const int n = pick(0, 70);
        for (int k = 0; k < n; ++k) s += kPieces[pick(0, 12)];
        return s;
    }

private:
    std::string alternation(int depth) {
        std::string s = sequence(depth);
        while (pick(0, 4) == 0) s += "|" + sequence(depth);
        return s;
    }

    std::string sequence(int depth) {
        std::string s;
        for (int k = pick(1, 3); k > 0; --k) s += item(depth);
        return s;
    }

    std::string atom() {
        static const char* kAtoms[] = {"a", "b", "A", "ab", "\xC3\xA9", "\\w", "\\d", "\\s", "\\W", ".", "[ab]",
                                       "[^a]", "[a-c]", "[\\x{e9}-\\x{ff}]", "\\x{e9}", "\\p{L}", "\\X", "\\C",
                                       "\\xA9", "[\\d_]", "-", "\\n"};
        return kAtoms[pick(0, 21)];
    }

    std::string item(int depth) {
        static const char* kQ[] = {"*", "+", "?", "{2}", "{1,3}", "*?", "+?", "{0,2}"};
        static const char* kAnchors[] = {"\\b", "\\B", "^", "$", "\\A", "\\z"};
        switch (pick(0, depth < 2 ? 11 : 4)) {
            case 0:
            case 1: return atom();
            case 2:
            case 3: {
                std::string a = atom();
                if (a == "ab" || a == "\xC3\xA9") a = "b";
                return a + kQ[pick(0, 7)];
            }
            case 4: return kAnchors[pick(0, 5)];
            case 5: return "(" + alternation(depth + 1) + ")" + groupSuffix();
            case 6: return "(?:" + alternation(depth + 1) + (repeatGroups_ ? ")" + groupSuffix() : pick(0, 1) ? "){1,2}" : ")?");
            case 7: return (pick(0, 1) ? "(?=" : "(?!") + alternation(depth + 1) + ")";
            case 8: return (pick(0, 1) ? "(?<=" : "(?<!") + std::string(pick(0, 1) ? "a" : "\\w") + ")";
            case 9: return "(?>" + alternation(depth + 1) + ")";
            case 10: return "(?i:" + alternation(depth + 1) + ")";
            default: return "\\1";
        }
    }

    std::string groupSuffix() {
        if (!repeatGroups_) return pick(0, 1) ? "?" : "";
        static const char* kSuffixes[] = {"", "?", "*", "+", "{2,3}", "*?", "+?", "{1,2}"};
        return kSuffixes[pick(0, 7)];
    }

    std::mt19937 rng_;
    bool repeatGroups_;
};

}  // namespace zef::test
