// cli/grep_pattern.cpp: the pattern rewrites and the analysis of grep_pattern.h.
#include "grep_pattern.h"

#include <cstdio>
#include <cstring>

#include "zefch.h"

namespace zefs::grep {
namespace {

// The bytes the engine gives a meaning of their own outside a class.
constexpr const char* kSpecial = "\\^$.|?*+()[]{}";

bool isSpecial(unsigned char c) { return c != 0 && std::strchr(kSpecial, c) != nullptr; }

void put(PatternText* out, const std::string& bytes, int from) {
    out->text += bytes;
    out->origin.insert(out->origin.end(), bytes.size(), from);
}

void copy(PatternText* out, const PatternText& in, size_t from, size_t to) {
    for (size_t k = from; k < to && k < in.text.size(); ++k) {
        out->text += in.text[k];
        out->origin.push_back(in.origin[k]);
    }
}

// The length of the UTF-8 sequence at p[0] that encodes one BMP code point
// (2 or 3 bytes), with the code point in *cp; 0 when it is not one.
size_t decodeBmp(const std::string& s, size_t k, unsigned* cp) {
    const auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c0 = b(k), c1 = b(k + 1), c2 = b(k + 2);
    if (c0 >= 0xC2 && c0 <= 0xDF && (c1 & 0xC0) == 0x80) {
        *cp = ((c0 & 0x1F) << 6) | (c1 & 0x3F);
        return 2;
    }
    if (c0 >= 0xE0 && c0 <= 0xEF && (c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80) {
        *cp = ((c0 & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
        if (*cp < 0x800 || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
        return 3;
    }
    return 0;
}

std::string codePoint(unsigned cp) {
    char text[16];
    std::snprintf(text, sizeof text, "\\x{%X}", cp);
    return text;
}

// The end of the class that opens at s[k] == '['; s.size() when it is not
// closed (the engine then reports the error).
size_t classEnd(const std::string& s, size_t k) {
    size_t i = k + 1;
    if (i < s.size() && s[i] == '^') ++i;
    if (i < s.size() && s[i] == ']') ++i;  // a ']' first stands for itself
    while (i < s.size() && s[i] != ']') {
        if (s[i] == '\\') {
            if (i + 1 < s.size() && s[i + 1] == 'Q') {
                const size_t e = s.find("\\E", i + 2);
                i = e == std::string::npos ? s.size() : e + 2;
                continue;
            }
            i += 2;
        } else if (s[i] == '[' && i + 1 < s.size() && std::strchr(":.=", s[i + 1])) {
            const size_t e = s.find(std::string(1, s[i + 1]) + "]", i + 2);
            i = e == std::string::npos ? i + 1 : e + 2;
        } else {
            ++i;
        }
    }
    return i < s.size() ? i + 1 : s.size();
}

// The end of the escape that starts at s[k] == '\\', for copying it whole.
size_t escapeEnd(const std::string& s, size_t k) {
    if (k + 1 >= s.size()) return s.size();
    const char e = s[k + 1];
    if (e == 'Q') {
        const size_t end = s.find("\\E", k + 2);
        return end == std::string::npos ? s.size() : end + 2;
    }
    if (std::strchr("pPxNkg", e) && k + 2 < s.size() && s[k + 2] == '{') {
        const size_t end = s.find('}', k + 3);
        return end == std::string::npos ? s.size() : end + 1;
    }
    if (e == 'c') return std::min(s.size(), k + 3);
    // An escaped non-ASCII character is taken whole.
    size_t end = k + 2;
    if (static_cast<unsigned char>(e) >= 0xC0)
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return end;
}

// -i for the letters outside ASCII: every literal one becomes the class of
// its case forms from the library's case table, which the engine matches by
// code point. Classes, escapes and quoted runs stay as written (the engine
// already folds a class under -i).
PatternText foldLetters(const PatternText& in) {
    PatternText out;
    out.typed = in.typed;
    const std::string& s = in.text;
    for (size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        size_t end = k + 1;
        if (c == '\\') {
            end = escapeEnd(s, k);
        } else if (c == '[') {
            end = classEnd(s, k);
        } else if (c == '(' && s.compare(k, 3, "(?#") == 0) {
            const size_t e = s.find(')', k);
            end = e == std::string::npos ? s.size() : e + 1;
        } else if (c >= 0x80) {
            unsigned cp = 0;
            const size_t n = decodeBmp(s, k, &cp);
            if (n > 0) {
                Zef16u unit = static_cast<Zef16u>(cp), upper = unit, lower = unit;
                zefsUppercase_16u(&unit, &upper, 1);
                zefsLowercase_16u(&unit, &lower, 1);
                if (upper != unit || lower != unit) {
                    // Written as \x{..}: the engine does not match a class
                    // member written as the two bytes of a letter from
                    // U+0080 to U+00FF, such as [é], while it matches
                    // [\x{E9}].
                    std::string cls = "[" + codePoint(cp);
                    if (lower != unit) cls += codePoint(lower);
                    if (upper != unit && upper != lower) cls += codePoint(upper);
                    cls += "]";
                    put(&out, cls, in.origin[k]);
                    k += n;
                    continue;
                }
                end = k + n;
            }
        }
        copy(&out, in, k, end);
        k = end;
    }
    return out;
}

}  // namespace

int PatternText::typedOffset(int offset) const {
    if (offset < 0) return 0;
    if (static_cast<size_t>(offset) >= origin.size()) return static_cast<int>(typed.size());
    return origin[static_cast<size_t>(offset)];
}

bool literalOf(const std::string& text, std::string* literal) {
    literal->clear();
    for (size_t k = 0; k < text.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == '\\') {
            if (k + 1 == text.size() || !isSpecial(static_cast<unsigned char>(text[k + 1]))) return false;
            c = static_cast<unsigned char>(text[++k]);
        } else if (isSpecial(c)) {
            return false;
        }
        *literal += static_cast<char>(c);
    }
    return true;
}

bool alternativesOf(const std::string& text, std::vector<std::string>* literals) {
    literals->clear();
    size_t from = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] == '\\') {
            if (k + 1 == text.size()) break;
            ++k;  // a quoted byte, '|' among them, stays inside its run
            continue;
        }
        if (k < text.size() && text[k] != '|') continue;
        std::string literal;
        if (!literalOf(text.substr(from, k - from), &literal) || literal.empty()) break;
        literals->push_back(literal);
        from = k + 1;
    }
    if (from <= text.size() || literals->size() < 2) literals->clear();
    return !literals->empty();
}

PatternText rewrite(const std::string& typed, const Rewrite& how) {
    PatternText p;
    p.typed = typed;
    if (how.fixed) {
        for (size_t k = 0; k < typed.size(); ++k) {
            if (isSpecial(static_cast<unsigned char>(typed[k]))) put(&p, "\\", static_cast<int>(k));
            put(&p, typed.substr(k, 1), static_cast<int>(k));
        }
    } else {
        put(&p, "", 0);
        for (size_t k = 0; k < typed.size(); ++k) put(&p, typed.substr(k, 1), static_cast<int>(k));
    }
    if (how.ignoreCase) p = foldLetters(p);
    p.core = p.text;
    const int end = static_cast<int>(typed.size());
    if (how.line || how.word) {
        // -x wins over -w, as in grep. The word form asks for no word
        // character on either side, which is what grep -w means, also for a
        // pattern that begins or ends with a non-word character.
        PatternText w;
        w.typed = typed;
        put(&w, how.line ? "^(?:" : "(?<!\\w)(?:", 0);
        copy(&w, p, 0, p.text.size());
        put(&w, how.line ? ")$" : ")(?!\\w)", end);
        w.core = p.core;
        p = w;
    }
    return p;
}

namespace {

// The end of the group that opens at s[k] == '(', past its ')'.
size_t groupEnd(const std::string& s, size_t k) {
    int depth = 0;
    for (size_t i = k; i < s.size();) {
        if (s[i] == '\\') {
            i = escapeEnd(s, i);
        } else if (s[i] == '[') {
            i = classEnd(s, i);
        } else {
            if (s[i] == '(') ++depth;
            if (s[i] == ')' && --depth == 0) return i + 1;
            ++i;
        }
    }
    return s.size();
}

}  // namespace

std::string requiredLiteral(const std::string& s) {
    // An alternative anywhere could leave out any run: give up.
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '|') return "";
        if (s[i] == '\\') {
            i = escapeEnd(s, i);
        } else if (s[i] == '[') {
            i = classEnd(s, i);
        } else {
            ++i;
        }
    }
    std::string best, run;
    const auto endRun = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    for (size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        size_t end = k + 1;
        bool literal = false;
        char byte = static_cast<char>(c);
        if (c == '\\') {
            end = escapeEnd(s, k);
            if (end == k + 2 && isSpecial(static_cast<unsigned char>(s[k + 1]))) {
                literal = true;
                byte = s[k + 1];
            } else if (end == k + 2 && (s[k + 1] == 'b' || s[k + 1] == 'B')) {
                k = end;  // a word boundary takes no bytes: the run goes on
                continue;
            }
        } else if (c == '[') {
            end = classEnd(s, k);
        } else if (c == '(') {
            end = groupEnd(s, k);
        } else if (c == '^' || c == '$') {
            k = end;
            continue;
        } else if (!isSpecial(c)) {
            literal = true;
        }
        const char next = end < s.size() ? s[end] : 0;
        if (!literal) {
            endRun();
        } else if (next == '?' || next == '*' || next == '{') {
            endRun();  // the byte may be left out
        } else if (next == '+') {
            run += byte;  // the byte is there, but what follows may not be next to it
            endRun();
        } else {
            run += byte;
        }
        k = end;
        // Skip the quantifier and its lazy or possessive mark.
        if (k < s.size() && (s[k] == '?' || s[k] == '*' || s[k] == '+')) {
            ++k;
        } else if (k < s.size() && s[k] == '{') {
            const size_t close = s.find('}', k);
            k = close == std::string::npos ? s.size() : close + 1;
        } else {
            continue;
        }
        if (k < s.size() && (s[k] == '?' || s[k] == '+')) ++k;
    }
    endRun();
    return best;
}

// A block search runs the pattern once over many complete lines (the
// subject starts at a line start and runs to the end of the block) and takes
// the line where the match starts as a candidate; the line is then confirmed
// with the exact search of that line alone. Confirmation removes every
// false candidate, so the block search is exact when it cannot miss a line:
// when every match that the line alone has is also a match in the block,
// found from the same start with the same choices and the same nesting depth
// (the engine's budget bounds depth, not total work, so nothing else the
// block contains can use it up). That holds when the engine sees no
// difference between "end of the line" and "a line feed follows":
//
//   - Nothing in the pattern can match a line feed, so no path reaches into
//     the next line: no \s, \W, \D, \h, \v, \R, \n, \x, \0, \c, \p, \P, \N,
//     \X or \C, no negated class, no POSIX class inside a class, no control
//     byte, no \Q..\E (whose contents are not looked at here), no (? group
//     other than (?: (inline options could make '.' match a line feed).
//   - \b and \B are kept: the line feed is a non-word character, exactly as
//     the start and the end of the subject count as non-word.
//   - ^ and $ are compiled with the multiline option for the block, so they
//     meet every line start and end, as they meet the line's own ends; \A,
//     \z, \Z and \G still see the block's ends and send the pattern to lines.
//   - Lookarounds may look past the line feed (a negative one then fails
//     where the line alone succeeds), so they send the pattern to lines; the
//     word assertions that -w adds are made of \w tests that a line feed
//     fails exactly as the end of the subject does, and stay block-safe.
//   - A back reference repeats text that the rest of the pattern matched,
//     which holds no line feed.
//   - In UTF-8 format the scan steps by whole characters; the line feed is
//     one character, so the start positions of a line are the same.
//
// -v needs no fallback: the lines between two confirmed candidates are
// exactly the lines without a match.
bool blockSafe(const std::string& s, bool* needsMultiline) {
    *needsMultiline = false;
    bool inClass = false;
    for (size_t k = 0; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c < 0x20 && c != '\t') return false;
        if (c == '\\') {
            if (k + 1 >= s.size()) return false;
            const unsigned char e = static_cast<unsigned char>(s[++k]);
            if (e >= '1' && e <= '9') continue;  // back reference
            if (std::strchr("wdbBSt", e)) continue;
            if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || e == '0') return false;
            if (e >= 0x80) {
                while (k + 1 < s.size() && (static_cast<unsigned char>(s[k + 1]) & 0xC0) == 0x80) ++k;
            }
            continue;  // a quoted byte stands for itself
        }
        if (inClass) {
            if (c == ']') inClass = false;
            if (c == '[' && k + 1 < s.size() && std::strchr(":.=", s[k + 1])) return false;
            continue;
        }
        switch (c) {
            case '[':
                if (k + 1 < s.size() && s[k + 1] == '^') return false;
                inClass = true;
                if (k + 1 < s.size() && s[k + 1] == ']') ++k;  // a ']' first stands for itself
                break;
            case '(':
                if (k + 1 < s.size() && s[k + 1] == '?') {
                    if (k + 2 < s.size() && s[k + 2] == ':') break;
                    return false;
                }
                break;
            case '^':
            case '$':
                *needsMultiline = true;
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace zefs::grep
