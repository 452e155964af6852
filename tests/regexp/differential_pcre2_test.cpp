// tests/regexp/differential_pcre2_test.cpp: random patterns from a grammar of
// the constructs whose meaning this engine shares with PCRE2, searched in
// random ASCII subjects by both; the first match's position and every capture
// must agree. Seeded and bounded; a failure prints the seed, pattern and subject.
//
// The grammar leaves out what our rules define differently. Each line names the
// rule and the construct it keeps out:
// - A group iteration that matches empty ends the repetition at once (even
//   before the minimum count), with the capture of that empty iteration: no
//   quantifier on a group whose body can match empty.
// - Consecutive equal '.' or \d-family items merge into one repeat, and a
//   quantifier that follows merges into it greedily (a lazy one then acts
//   greedy): no such item right after an equal one.
// - The budget counts nesting and fails silently; subjects stay short so that
//   the default limit is never reached.
// - A capturing group's capture is (its start, 0) while its body runs, so a
//   back reference inside the group it names matches empty: back references
//   only to groups already closed.
// - Lookbehind bodies are of one fixed length in characters: single characters,
//   classes and fixed strings only, no alternatives of different length.
// - Case-insensitive matching folds ASCII letters only: subjects are ASCII.
// - \s excludes vertical tab: subjects hold no vertical tab.
// Two faults of PCRE2 10.42 are kept out of the comparison: its start-of-match
// optimisations miss matches such as (?=b)a*b in "b" (it runs without them),
// and it misses matches where a lookbehind follows an atomic group holding a
// capturing group, such as a*(?>(b)?)(?<=1) in "1a" (no capturing groups
// inside atomic groups here; tests/regexp/groups_test.cpp covers them).
// - '$' and '\Z' match before a final line feed, '.' excludes only line feed:
//   as in PCRE2's defaults (its newline convention is set to LF to agree).
#include <gtest/gtest.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "zefch.h"

namespace {

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string pattern() {
        groups_ = 0;
        open_.assign(1, false);
        return alternation(0);
    }

    std::string subject() {
        static const char kChars[] = "aabbc-A \n1";
        std::string s(pick(0, 12), ' ');
        for (char& c : s) c = kChars[pick(0, sizeof(kChars) - 2)];
        return s;
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    // Alternatives of a sequence; `depth` limits nesting.
    std::string alternation(int depth) {
        std::string s = sequence(depth);
        while (pick(0, 5) == 0) s += "|" + sequence(depth);
        return s;
    }

    // One to three items; with `consume`, the first is an atom that always
    // takes a character.
    std::string sequence(int depth, bool consume = false) {
        std::string s, last;
        const int n = pick(1, 3);
        for (int k = 0; k < n; ++k) {
            std::string i = k == 0 && consume ? atom() : item(depth);
            // Keep an escape or dot from following an equal one (merging).
            const std::string head = i.substr(0, i[0] == '\\' ? 2 : 1);
            if ((head == "." || (head.size() == 2 && std::string("dwsDWS").find(head[1]) != std::string::npos)) &&
                head == last)
                i = "b" + i.substr(head.size());
            last = i.substr(0, i[0] == '\\' ? 2 : 1);
            // A non-capturing group around one item is dropped by the
            // compiler, so its item counts as the previous one.
            if (i.compare(0, 3, "(?:") == 0 && i.find_first_of("|(", 3) > i.find(')')) last = i.substr(3, i[3] == '\\' ? 2 : 1);
            // So is a dropped group of several items without a quantifier:
            // its last item comes right before the next one.
            if (i.compare(0, 3, "(?:") == 0 && i.back() == ')' && i.find('|') == std::string::npos) last = tail_;
            s += i;
        }
        tail_ = last;
        return s;
    }

    std::string quantifier() {
        static const char* kQ[] = {"*", "+", "?", "{1,2}", "{2}", "*?", "+?", "??", "{0,2}?"};
        return kQ[pick(0, 8)];
    }

    std::string atom() {
        static const char* kAtoms[] = {"a", "b", "c", ".", "[ab]", "[^a]", "[a-c]", "\\d", "\\w", "\\s",
                                       "\\W", "-", "A", "ab", "ba"};
        return kAtoms[pick(0, 14)];
    }

    std::string item(int depth) {
        const int kind = pick(0, depth < 2 ? 13 : 6);
        switch (kind) {
            case 0:
            case 1:
            case 2: return atom();
            case 3:
            case 4: {
                // ab is two items: quantify single characters only.
                std::string a = atom();
                if (a.size() == 2 && a[0] != '\\' && a[0] != '[') a = a.substr(0, 1);
                return a + quantifier();
            }
            case 5: {
                static const char* kAnchors[] = {"^", "$", "\\b", "\\B", "\\A", "\\z", "\\Z"};
                return kAnchors[pick(0, 6)];
            }
            case 6: {
                // A back reference to a group that is closed here.
                const int n = groups_ > 0 ? pick(1, groups_) : 0;
                if (n > 0 && !open_[n] && pick(0, 2) > 0) return "\\" + std::to_string(n);
                return atom();
            }
            case 7:
            case 8: {
                if (atomic_ > 0) return "(?:" + nonEmptyBody(depth + 1) + ")" + (pick(0, 1) ? quantifier() : "");
                // A capturing group; quantified only when its body cannot match empty.
                const int n = ++groups_;
                open_.resize(n + 1);
                open_[n] = true;
                const std::string body = nonEmptyBody(depth + 1);
                open_[n] = false;
                return "(" + body + ")" + (pick(0, 1) ? quantifier() : "");
            }
            case 9: return "(?:" + nonEmptyBody(depth + 1) + ")" + (pick(0, 1) ? quantifier() : "");
            case 10: return (pick(0, 1) ? "(?=" : "(?!") + alternation(depth + 1) + ")";
            case 11: {
                static const char* kBehind[] = {"a", "[ab]", "\\w", "ab", "\\d", "."};
                return (pick(0, 1) ? "(?<=" : "(?<!") + std::string(kBehind[pick(0, 5)]) + ")";
            }
            case 12: {
                ++atomic_;
                const std::string body = alternation(depth + 1);
                --atomic_;
                return "(?>" + body + ")" + (pick(0, 2) == 0 ? "+" : "");
            }
            default: {
                // Option groups.
                static const char* kFlags[] = {"(?i:", "(?s:", "(?m:", "(?-i:"};
                return kFlags[pick(0, 3)] + alternation(depth + 1) + ")";
            }
        }
    }

    // A group body none of whose alternatives can match empty: each begins
    // with an atom that consumes a character, then anything may follow
    // (nested and quantified groups included).
    std::string nonEmptyBody(int depth) {
        std::string s = sequence(depth, true);
        while (pick(0, 3) == 0) s += "|" + sequence(depth, true);
        return s;
    }

    std::mt19937 rng_;
    int groups_ = 0;
    std::vector<bool> open_;
    int atomic_ = 0;    // inside an atomic group
    std::string tail_;  // the last item of the sequence made last
};

std::string renderPcre(pcre2_code* re, const std::string& subject, pcre2_match_data* md) {
    const int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return "none";
    if (rc < 0) return "pcre2 error " + std::to_string(rc);
    uint32_t pairs = 0;
    pcre2_pattern_info(re, PCRE2_INFO_CAPTURECOUNT, &pairs);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    std::string out;
    for (uint32_t k = 0; k <= pairs; ++k) {
        if (k) out += ' ';
        if (static_cast<int>(k) >= rc || ov[2 * k] == PCRE2_UNSET) out += "-";
        else out += std::to_string(ov[2 * k]) + "+" + std::to_string(ov[2 * k + 1] - ov[2 * k]);
    }
    return out;
}

std::string renderZef(ZefRegExpState* p, const std::string& subject) {
    std::vector<ZefRegExpMatch> m(64);
    Zef32s count = 64;
    const Zef8u* s = reinterpret_cast<const Zef8u*>(subject.data());
    const ZefStatus st = zefsRegExpFind_8u(s, static_cast<Zef32s>(subject.size()), p, m.data(), &count);
    if (st != zefStatusOk) return "status " + std::to_string(st);
    if (count == 0) return "none";
    std::string out;
    for (Zef32s k = 0; k < count; ++k) {
        if (k) out += ' ';
        if (m[k].length < 0) out += "-";
        else out += std::to_string(m[k].start - s) + "+" + std::to_string(m[k].length);
    }
    return out;
}

TEST(DifferentialPcre2, RandomPatterns) {
    const unsigned seed = 20261222;
    Generator gen(seed);
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    int failures = 0;
    for (int round = 0; round < 20000 && failures < 10; ++round) {
        const std::string pattern = gen.pattern();
        const bool icase = gen.pick(0, 4) == 0;
        int err = 0;
        PCRE2_SIZE erroff = 0;
        pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                                       (icase ? PCRE2_CASELESS : 0) | PCRE2_NO_START_OPTIMIZE, &err, &erroff, cc);
        ZefRegExpState* p = nullptr;
        Zef32s offset = 0;
        const ZefStatus st = zefsRegExpInitAlloc(pattern.c_str(), icase ? "i" : "", &p, &offset);
        if (!re || st != zefStatusOk) {
            // Both grammars are the same language: both accept or both refuse.
            EXPECT_EQ(re != nullptr, st == zefStatusOk) << "pattern " << pattern << " status " << st;
            if (re) pcre2_code_free(re);
            if (p) zefsRegExpFree(p);
            continue;
        }
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
        for (int s = 0; s < 8; ++s) {
            const std::string subject = gen.subject();
            const std::string want = renderPcre(re, subject, md);
            const std::string got = renderZef(p, subject);
            if (want != got) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << " round " << round << ": /" << pattern << "/"
                              << (icase ? "i" : "") << " on \"" << subject << "\": pcre2 " << want << ", zefCH "
                              << got;
            }
        }
        pcre2_match_data_free(md);
        pcre2_code_free(re);
        zefsRegExpFree(p);
    }
    pcre2_compile_context_free(cc);
}

}  // namespace
