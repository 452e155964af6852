// src/regexp/compiler.cpp: the pattern compiler. Three linear passes over a
// zero-terminated pattern:
//
//   1. a structure check: parentheses balance, nesting and capture limits, the
//      number of capturing groups (needed to tell \12 the back reference from
//      \12 the octal escape);
//   2. the token writer: literal runs, escapes, classes (classes.cpp), groups
//      with their removal and option scopes, quantifiers with their merging;
//   3. the finish: string bytes copied into the object, the last-literal and
//      prefilter hints for the search driver.
//
// Nothing is allocated and nothing recurses on the pattern's nesting: the
// per-depth state lives in fixed arrays of the nesting limit, so a pattern of
// any shape compiles in bounded stack. Every look-ahead stops at the
// terminating zero (Builder::at).
//
// Tested by tests/regexp/compiler_test.cpp and the fuzz target
// tests/fuzz/regexp_compile_fuzz.cpp.
#include "regexp/compiler.h"

#include <cstdint>
#include <cstring>

#include "regexp/builder.h"
#include "strings/primitives.h"

namespace zef::regexp {
namespace {

constexpr Zef32s kDepthLimit = 1000;   // nesting that reaches this fails
constexpr Zef32s kGroupLimit = 1000;   // the group counter may not exceed this
constexpr Zef32s kCaptureLimit = 1001; // capture count (groups + 1) limit of the first pass
constexpr Zef32s kBoundLimit = 65535;  // largest count written in {m,n}

bool isSpace(Zef8u c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

Zef32s optionBit(Zef8u c) {
    switch (c) {
        case 's': return zefRegExpDotAll;
        case 'm': return zefRegExpMultiline;
        case 'i': return zefRegExpIgnoreCase;
        case 'x': return zefRegExpExtended;
        default: return 0;
    }
}

Zef32s saturatingAdd(Zef32s a, Zef32s b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > zefRepeatInfinite ? zefRepeatInfinite : static_cast<Zef32s>(sum);
}

// ---- Pass 1: structure --------------------------------------------------------

ZefStatus checkStructure(const Builder& b, Zef32s flags, Zef32s& captureCount, Zef32s& errorOffset) {
    Zef32s saved[kDepthLimit];
    Zef32s depth = 0;
    Zef32s captures = 1;
    Zef32s bits = flags;
    Zef32s i = 0;
    auto fail = [&](ZefStatus st, Zef32s at) {
        errorOffset = at;
        return st;
    };
    while (i < b.len) {
        const Zef8u c = b.p[i];
        if (c == '(') {
            saved[depth] = bits;
            if (++depth >= kDepthLimit) return fail(zefStatusRegExpBadGroup, i);
            if (b.at(i + 1) == '?') {
                const Zef8u k = b.at(i + 2);
                if (k == 'i' || k == 'm' || k == 's' || k == 'x' || k == '-') {
                    // Only x matters here: it decides whether '#' starts a comment.
                    bool clear = false;
                    Zef32s j = i + 2;
                    for (; j < b.len && b.p[j] != ')' && b.p[j] != ':'; ++j) {
                        if (b.p[j] == '-') clear = true;
                        if (b.p[j] == 'x') bits = clear ? (bits & ~zefRegExpExtended) : (bits | zefRegExpExtended);
                    }
                    if (j < b.len && b.p[j] == ')') --depth;  // an option setting opens no group
                    i = j < b.len ? j + 1 : j;
                    continue;
                }
                if (k == '#') {
                    Zef32s j = i + 3;
                    while (j < b.len && b.p[j] != ')') ++j;
                    if (j >= b.len) return fail(zefStatusRegExpBadGroup, b.len);
                    --depth;
                    i = j + 1;
                    continue;
                }
                if (k == '(') {
                    // The condition's own parenthesis.
                    saved[depth] = bits;
                    if (++depth >= kDepthLimit) return fail(zefStatusRegExpBadGroup, i);
                    i += 3;
                    continue;
                }
                i += 2;
                continue;
            }
            if (++captures > kCaptureLimit) return fail(zefStatusRegExpBadGroup, i);
            ++i;
        } else if (c == ')') {
            if (--depth < 0) return fail(zefStatusRegExpBadGroup, i);
            bits = saved[depth];
            ++i;
        } else if (c == '#' && (bits & zefRegExpExtended)) {
            while (i < b.len && b.p[i] != '\n') ++i;
            if (i < b.len) ++i;
        } else if (c == '\\') {
            const Zef8u e = b.at(i + 1);
            if (e == 'Q') {
                Zef32s j = i + 2;
                while (j < b.len && !(b.p[j] == '\\' && b.at(j + 1) == 'E')) ++j;
                i = j < b.len ? j + 2 : j;
            } else if (e == 'c') {
                i += 3;
            } else {
                i += 2;
            }
            if (i > b.len) i = b.len;
        } else if (c == '[') {
            Zef32s j = i + 1;
            if (b.at(j) == '^') ++j;
            if (b.at(j) == ']') ++j;
            Zef8u posix = 0;  // delimiter of an open [: [. [= item
            bool closed = false;
            while (j < b.len) {
                const Zef8u d = b.p[j];
                if (d == '\\') {
                    if (b.at(j + 1) == 'Q') {
                        Zef32s k = j + 2;
                        while (k < b.len && !(b.p[k] == '\\' && b.at(k + 1) == 'E')) ++k;
                        if (k >= b.len) return fail(zefStatusRegExpBadClass, b.len);
                        j = k + 2;
                    } else {
                        j += 2;
                    }
                } else if (d == '[' && (b.at(j + 1) == ':' || b.at(j + 1) == '.' || b.at(j + 1) == '=')) {
                    posix = b.at(j + 1);
                    j += 2;
                } else if (posix != 0 && d == posix && b.at(j + 1) == ']') {
                    posix = 0;
                    j += 2;
                } else if (d == ']') {
                    closed = true;
                    ++j;
                    break;
                } else {
                    ++j;
                }
            }
            i = j > b.len ? b.len : j;
            if (!closed) break;
        } else {
            ++i;
        }
    }
    if (depth != 0) return fail(zefStatusRegExpBadGroup, b.len);
    captureCount = captures;
    return zefStatusOk;
}

// ---- Pass 2: tokens --------------------------------------------------------------

class Compiler {
public:
    Compiler(Builder& b, Zef32s flags, Zef32s captureCount)
        : b_(b), bits_(flags), captureCount_(captureCount) {}

    ZefStatus run();
    Zef32s candidate() const { return candidate_; }

private:
    Builder& b_;
    Zef32s pos_ = 0;
    Zef32s run_ = 0;  // pending literal bytes: the run_ bytes before pos_
    Zef32s bits_;
    Zef32s depth_ = 0;
    Zef32s groupCounter_ = 1;
    Zef32s captureCounter_ = 1;
    Zef32s captureCount_;
    Zef32s candidate_ = -1;
    Zef32s classHeader_ = -1;  // last class kept with its header, members up to classEnd_
    Zef32s classEnd_ = -1;
    Zef32s closedOpen_ = -1;   // the last group closed: its opening and end tokens
    Zef32s closedEnd_ = -1;
    Zef32s saved_[kDepthLimit];   // option bits saved when a group opened, by depth
    Zef32s openAt_[kDepthLimit];  // opening token of the open group, by depth

    bool extended() const { return (bits_ & zefRegExpExtended) != 0; }
    ZefStatus noRoom() { return b_.fail(kStatusNoRoom, pos_); }

    // In extended mode the quantifier look-ahead passes over white space and
    // comments, as the main loop would.
    Zef32s skipIgnored(Zef32s i) const {
        if (!extended()) return i;
        for (;;) {
            if (isSpace(b_.at(i))) {
                ++i;
            } else if (b_.at(i) == '#') {
                while (i < b_.len && b_.p[i] != '\n') ++i;
            } else {
                return i;
            }
        }
    }

    // '*', '+', '?', "{digits}" or "{digits,digits}" (each part optional).
    bool quantifierAt(Zef32s i) const {
        const Zef8u c = b_.at(i);
        if (c == '*' || c == '+' || c == '?') return true;
        if (c != '{') return false;
        ++i;
        while (isDigit(b_.at(i))) ++i;
        if (b_.at(i) == '}') return true;
        if (b_.at(i) != ',') return false;
        ++i;
        while (isDigit(b_.at(i))) ++i;
        return b_.at(i) == '}';
    }

    bool isMember(Zef32s i) const { return classHeader_ >= 0 && i > classHeader_ && i < classEnd_; }

    void noteLiteral(Zef32s index) {
        if (candidate_ != -2 && depth_ == 0) {
            candidate_ = index;
            b_.tok[index].arg3 = bits_;
        }
    }

    ZefStatus appendChar(Zef32s code) {
        ZefRegExpToken* t = b_.append(zefTokChar);
        if (!t) return noRoom();
        t->arg1 = code;
        noteLiteral(b_.count - 1);
        return zefStatusOk;
    }

    // A literal of `n` bytes ending just before pattern offset `end`; the
    // string's arg4 holds that offset until the finish copies the bytes.
    ZefStatus appendLiteral(Zef32s end, Zef32s n) {
        if (n == 1) return appendChar(b_.p[end - 1]);
        ZefRegExpToken* t = b_.append(zefTokString);
        if (!t) return noRoom();
        t->arg2 = n;
        t->arg4 = end;
        noteLiteral(b_.count - 1);
        return zefStatusOk;
    }

    ZefStatus flush() {
        if (run_ == 0) return zefStatusOk;
        const Zef32s n = run_;
        run_ = 0;
        return appendLiteral(pos_, n);
    }

    ZefStatus escapeOrDot(Zef32s letter, Zef32s after);
    ZefStatus escape();
    ZefStatus backrefOrOctal();
    ZefStatus openGroup();
    ZefStatus closeGroup();
    ZefStatus quantifier();
    ZefStatus checkLookbehind(Zef32s open, Zef32s end);
};

// '.' and the \d family: a repeat of the same escape is written as one escape
// and a counted repeat, so "\d\d\d" costs the engine one loop, not three
// steps. `after` is the pattern offset after the escape.
ZefStatus Compiler::escapeOrDot(Zef32s letter, Zef32s after) {
    const Zef32s n = b_.count;
    auto solo = [&](Zef32s i) {
        return i >= 0 && b_.tok[i].kind == zefTokClassEscape && b_.tok[i].arg1 == letter && !isMember(i);
    };
    const bool quantified = quantifierAt(skipIgnored(after));
    if (solo(n - 1)) {
        ZefRegExpToken* t = b_.append(zefTokRepeat);
        if (!t) return noRoom();
        t->arg1 = t->arg2 = quantified ? 1 : 2;
        return zefStatusOk;
    }
    if (solo(n - 2) && isRepeat(b_.tok[n - 1].kind)) {
        // Absorbed; a quantifier that follows merges into the repeat.
        if (!quantified) {
            b_.tok[n - 1].arg1 = saturatingAdd(b_.tok[n - 1].arg1, 1);
            b_.tok[n - 1].arg2 = saturatingAdd(b_.tok[n - 1].arg2, 1);
        }
        return zefStatusOk;
    }
    ZefRegExpToken* t = b_.append(zefTokClassEscape);
    if (!t) return noRoom();
    t->arg1 = letter;
    return zefStatusOk;
}

ZefStatus Compiler::backrefOrOctal() {
    const Zef32s first = pos_ + 1;
    auto backref = [&](Zef32s number, Zef32s next) {
        ZefRegExpToken* t = b_.append(zefTokBackref);
        if (!t) return noRoom();
        t->arg1 = number;
        pos_ = next;
        return zefStatusOk;
    };
    if (!isDigit(b_.at(first + 1))) {
        const Zef32s n = b_.p[first] - '0';
        if (n >= captureCount_) return b_.fail(zefStatusRegExpBadBackref, first);
        return backref(n, first + 1);
    }
    Zef32s value = 0;
    Zef32s j = first;
    for (int k = 0; k < 3 && isDigit(b_.at(j)); ++k, ++j) value = value * 10 + (b_.p[j] - '0');
    if (value < captureCount_) return backref(value, j);
    // Not a group: the leading octal digits are a character code, and the
    // digits after them are read again as ordinary bytes.
    Zef32s code = 0;
    Zef32s k = first;
    while (k < j && isOctal(b_.p[k])) code = code * 8 + (b_.p[k++] - '0');
    pos_ = k;
    return appendChar(code);
}

ZefStatus Compiler::escape() {
    const Zef32s at = pos_;
    if (at + 1 >= b_.len) return b_.fail(zefStatusRegExpBadEscape, b_.len);
    const Zef8u c = b_.p[at + 1];
    const Zef32s simple = simpleEscape(c, false);
    if (simple >= 0) {
        pos_ += 2;
        return appendChar(simple);
    }
    switch (c) {
        case 'c':
            if (at + 2 >= b_.len) return b_.fail(zefStatusRegExpBadEscape, b_.len);
            pos_ += 3;
            return appendChar(controlCode(b_.p[at + 2]));
        case 'x': {
            Zef32s i = at + 2;
            if (b_.at(i) == '{') {
                const Zef32s digits = ++i;
                Zef32u value = 0;
                for (int k = 0; k < 8 && hexValue(b_.at(i)) >= 0; ++k, ++i)
                    value = (value << 4) | static_cast<Zef32u>(hexValue(b_.at(i)));
                if (b_.at(i) != '}') return b_.fail(zefStatusRegExpBadEscape, digits);
                ZefRegExpToken* t = b_.append(zefTokWideChar);
                if (!t) return noRoom();
                t->arg1 = static_cast<Zef32s>(value);
                pos_ = i + 1;
                return zefStatusOk;
            }
            Zef32s value = 0;
            for (int k = 0; k < 2 && hexValue(b_.at(i)) >= 0; ++k, ++i) value = value * 16 + hexValue(b_.at(i));
            pos_ = i;
            return appendChar(value);
        }
        case '0': {
            Zef32s value = 0;
            Zef32s i = at + 2;
            for (int k = 0; k < 2 && isOctal(b_.at(i)); ++k, ++i) value = value * 8 + (b_.p[i] - '0');
            pos_ = i;
            return appendChar(value);
        }
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            return backrefOrOctal();
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
            pos_ += 2;
            return escapeOrDot(c, pos_);
        case 'A': case 'B': case 'G': case 'Z': case 'b': case 'z': {
            ZefRegExpToken* t = b_.append(zefTokAnchor);
            if (!t) return noRoom();
            t->arg1 = c;
            pos_ += 2;
            return zefStatusOk;
        }
        case 'C':
        case 'X':
            if (!b_.append(c == 'C' ? zefTokAnyByte : zefTokGrapheme)) return noRoom();
            pos_ += 2;
            return zefStatusOk;
        case 'p':
        case 'P': {
            Zef32s i = at + 1;
            const ZefStatus st = parseProperty(b_, i, c == 'P' ? -1 : 0);
            if (st != zefStatusOk) return st;
            pos_ = i;
            return zefStatusOk;
        }
        case 'Q': {
            Zef32s i = at + 2;
            while (i < b_.len && !(b_.p[i] == '\\' && b_.at(i + 1) == 'E')) ++i;
            const Zef32s n = i - (at + 2);
            pos_ = i < b_.len ? i + 2 : i;
            return n > 0 ? appendLiteral(i, n) : zefStatusOk;
        }
        case 'E':
            pos_ += 2;
            return zefStatusOk;
        default:
            // The escaped byte stands for itself and begins a new literal run.
            run_ = 1;
            pos_ += 2;
            return zefStatusOk;
    }
}

ZefStatus Compiler::openGroup() {
    const Zef32s at = pos_;
    saved_[depth_] = bits_;
    if (depth_ + 1 >= kDepthLimit) return b_.fail(zefStatusRegExpBadGroup, at);
    ++depth_;
    const Zef32s sequence = groupCounter_++;
    if (groupCounter_ > kGroupLimit) return b_.fail(zefStatusRegExpBadGroup, at);

    auto open = [&](Zef32u kind, Zef32s next) {
        ZefRegExpToken* t = b_.append(kind);
        if (!t) return noRoom();
        t->arg1 = depth_;
        t->arg2 = sequence;
        openAt_[depth_] = b_.count - 1;
        pos_ = next;
        return zefStatusOk;
    };
    auto noGroup = [&](Zef32s next) {
        --depth_;
        --groupCounter_;
        pos_ = next;
        return zefStatusOk;
    };

    if (b_.at(at + 1) != '?') {
        const ZefStatus st = open(zefTokCapture, at + 1);
        if (st == zefStatusOk) b_.tok[b_.count - 1].arg3 = captureCounter_++;
        return st;
    }
    const Zef8u c = b_.at(at + 2);
    switch (c) {
        case ':': return open(zefTokGroup, at + 3);
        case '=': return open(zefTokLookahead, at + 3);
        case '!': return open(zefTokNegLookahead, at + 3);
        case '>': return open(zefTokAtomic, at + 3);
        case '<': {
            const Zef8u d = b_.at(at + 3);
            if (d == '=') return open(zefTokLookbehind, at + 4);
            if (d == '!') return open(zefTokNegLookbehind, at + 4);
            return b_.fail(zefStatusRegExpBadGroup, at + 3);
        }
        case '#': {
            Zef32s i = at + 3;
            while (i < b_.len && b_.p[i] != ')') ++i;
            return noGroup(i < b_.len ? i + 1 : i);
        }
        case ')':
            return noGroup(at + 3);
        case '(': {
            const ZefStatus st = open(zefTokConditional, at + 2);
            if (st != zefStatusOk) return st;
            const Zef32s i = at + 3;
            const Zef8u d = b_.at(i);
            if (d == '?') return zefStatusOk;  // the condition is the lookaround opening at pos_
            if (d == ')') return b_.fail(zefStatusRegExpBadBackref, i + 1);
            if (!isDigit(d)) return b_.fail(zefStatusRegExpBadGroup, i);
            Zef32s value = 0;
            Zef32s j = i;
            for (int k = 0; k < 3 && isDigit(b_.at(j)); ++k, ++j) value = value * 10 + (b_.p[j] - '0');
            if (b_.at(j) != ')') return b_.fail(zefStatusRegExpBadGroup, j);
            if (value == 0) return b_.fail(zefStatusRegExpBadBackref, i + 1);
            ZefRegExpToken* t = b_.append(zefTokBackref);
            if (!t) return noRoom();
            t->arg1 = value;
            pos_ = j + 1;
            return zefStatusOk;
        }
        case 'i': case 'm': case 's': case 'x': case '-': {
            Zef32s bits = bits_;
            bool clear = false;
            Zef32s i = at + 2;
            for (;; ++i) {
                const Zef8u d = b_.at(i);
                const Zef32s bit = optionBit(d);
                if (bit != 0) {
                    bits = clear ? (bits & ~bit) : (bits | bit);
                } else if (d == '-') {
                    clear = true;
                } else if (d == ':') {
                    bits_ = bits;
                    const ZefStatus st = open(zefTokFlagGroup, i + 1);
                    if (st == zefStatusOk) b_.tok[b_.count - 1].arg3 = bits;
                    return st;
                } else if (d == ')') {
                    // Options for the rest of the enclosing group. (?x) and
                    // (?-x) only change how the compiler reads the pattern.
                    const Zef32s n = i - (at + 2);
                    const bool onlyX = (n == 1 && b_.p[at + 2] == 'x') ||
                                       (n == 2 && b_.p[at + 2] == '-' && b_.p[at + 3] == 'x');
                    bits_ = bits;
                    noGroup(i + 1);
                    if (onlyX) return zefStatusOk;
                    ZefRegExpToken* t = b_.append(zefTokSetFlags);
                    if (!t) return noRoom();
                    t->arg1 = bits;
                    return zefStatusOk;
                } else {
                    return b_.fail(zefStatusRegExpBadGroup, i);
                }
            }
        }
        default:
            return b_.fail(zefStatusRegExpBadGroup, at + 2);
    }
}

// The fixed count of a group body: characters it matches when every greedy
// repeat in it is taken zero times, or -1 when it holds anything else.
Zef32s fixedCount(const Builder& b, Zef32s from, Zef32s to) {
    Zef32s f = 0;
    for (Zef32s i = from; i < to;) {
        const ZefRegExpToken& t = b.tok[i];
        switch (t.kind) {
            case zefTokChar: case zefTokClassEscape: case zefTokWideChar: case zefTokCategory:
            case zefTokCodeRange: case zefTokScript: case zefTokGrapheme:
                ++f; ++i; break;
            case zefTokClass:
                ++f; i += t.arg2 + 1; break;
            case zefTokString:
                f += t.arg2; ++i; break;
            case zefTokRepeat:
                ++i; break;
            default:
                return -1;
        }
    }
    return f;
}

// The number of subject characters a lookbehind body matches, the same for
// every alternative, or -1 when there is no such number. Nested groups are
// walked with an explicit stack, never by recursion.
Zef32s measureLookbehind(const Builder& b, Zef32s from, Zef32s to) {
    struct Frame {
        int64_t total;
        int64_t width;      // width of the last item, for a repeat after it
        int64_t reference;  // total of the first alternative
        Zef32s end;         // index of the frame's end (its group's end token)
        bool separated;
    };
    Frame stack[kDepthLimit];
    int sp = 0;
    stack[0] = Frame{0, 0, 0, to, false};
    constexpr int64_t kCap = 0x7FFFFFFF;
    Zef32s i = from;
    for (;;) {
        Frame& f = stack[sp];
        if (i >= f.end) {
            if (f.separated && f.total != f.reference) return -1;
            const int64_t r = f.total;
            if (sp == 0) return static_cast<Zef32s>(r);
            i = f.end + 1;  // past the nested group's end token
            --sp;
            stack[sp].total = stack[sp].total + r > kCap ? kCap : stack[sp].total + r;
            stack[sp].width = r;
            continue;
        }
        const ZefRegExpToken& t = b.tok[i];
        switch (t.kind) {
            case zefTokChar: case zefTokClassEscape: case zefTokWideChar: case zefTokCategory:
            case zefTokCodeRange: case zefTokScript: case zefTokGrapheme:
                f.total = f.total + 1 > kCap ? kCap : f.total + 1;
                f.width = 1;
                ++i;
                break;
            case zefTokClass:
                f.total = f.total + 1 > kCap ? kCap : f.total + 1;
                f.width = 1;
                i += t.arg2 + 1;
                break;
            case zefTokString:
                f.total = f.total + t.arg2 > kCap ? kCap : f.total + t.arg2;
                ++i;
                break;
            case zefTokCapture: case zefTokGroup: case zefTokAtomic: case zefTokFlagGroup:
                if (sp + 1 >= kDepthLimit) return -1;
                stack[++sp] = Frame{0, 0, 0, i + 1 + t.arg2, false};
                ++i;
                break;
            case zefTokLookahead: case zefTokNegLookahead: case zefTokLookbehind: case zefTokNegLookbehind:
                i += t.arg2 + 2;  // zero width
                break;
            case zefTokRepeat: case zefTokLazyRepeat:
                if (t.arg1 >= 1) {
                    const int64_t add = static_cast<int64_t>(t.arg1 - 1) * f.width;
                    f.total = f.total + add > kCap ? kCap : f.total + add;
                }
                ++i;
                break;
            case zefTokAlternative:
                if (!f.separated) {
                    f.separated = true;
                    f.reference = f.total;
                } else if (f.total != f.reference) {
                    return -1;
                }
                f.total = 0;
                f.width = 0;
                ++i;
                break;
            default:
                ++i;  // anchors, \C, option tokens, conditional openers, end tokens
                break;
        }
    }
}

ZefStatus Compiler::checkLookbehind(Zef32s open, Zef32s end) {
    for (Zef32s i = open + 1; i < end; ++i) {
        const ZefRegExpToken& t = b_.tok[i];
        if (t.kind == zefTokClass) {
            i += t.arg2;
            continue;
        }
        if (t.kind == zefTokLookbehind || t.kind == zefTokNegLookbehind) {
            i += t.arg2 + 1;  // checked when it closed
            continue;
        }
        if (t.kind == zefTokBackref || (isRepeat(t.kind) && t.arg1 != t.arg2))
            return b_.fail(zefStatusRegExpBadGroup, pos_);
    }
    const Zef32s length = measureLookbehind(b_, open + 1, end);
    if (length < 0) return b_.fail(zefStatusRegExpBadGroup, pos_);
    b_.tok[open].arg3 = length;
    return zefStatusOk;
}

ZefStatus Compiler::closeGroup() {
    if (depth_ == 0) return b_.fail(zefStatusRegExpBadGroup, pos_);
    const Zef32s innerDepth = depth_--;
    const Zef32s open = openAt_[innerDepth];
    const Zef32u kind = b_.tok[open].kind;
    const Zef32s n = b_.count - open - 1;
    const Zef32s f = fixedCount(b_, open + 1, b_.count);

    // A non-capturing group that adds nothing is dropped: one character, or
    // a fixed literal sequence that no quantifier needs as a unit.
    if (kind == zefTokGroup &&
        ((n == 1 && f == 1) || (f >= 2 && !quantifierAt(skipIgnored(pos_ + 1))))) {
        std::memmove(&b_.tok[open], &b_.tok[open + 1], sizeof(ZefRegExpToken) * static_cast<size_t>(n));
        --b_.count;
        --groupCounter_;
        // Such a body holds no option token, but a (?x) or (?-x) inside it
        // may have changed how the pattern is read; that ends with the group
        // here as it does for a kept group (and in the structure pass).
        bits_ = saved_[depth_];
        if (classHeader_ > open) {
            --classHeader_;
            --classEnd_;
        }
        closedOpen_ = closedEnd_ = -1;
        ++pos_;
        return zefStatusOk;
    }

    bits_ = saved_[depth_];
    ZefRegExpToken* e = b_.append(zefTokGroupEnd);
    if (!e) return noRoom();
    const Zef32s end = b_.count - 1;
    e->arg2 = bits_;
    e->arg3 = ((kind == zefTokCapture || kind == zefTokGroup) && n > 0 && isRepeat(b_.tok[end - 1].kind) &&
               f == 1) ? 1 : 0;
    Zef32s id = b_.tok[open].arg2;
    if (kind == zefTokAtomic || isLookaround(kind)) id = -id;
    b_.tok[open].arg1 = id;
    b_.tok[open].arg2 = n;
    e->arg1 = id;

    if (kind == zefTokLookbehind || kind == zefTokNegLookbehind) {
        const ZefStatus st = checkLookbehind(open, end);
        if (st != zefStatusOk) return st;
    }
    if (kind == zefTokConditional) {
        const Zef32s cond = open + 1;
        const Zef32u ck = cond < end ? b_.tok[cond].kind : 0;
        if (ck != zefTokBackref && !isLookaround(ck)) return b_.fail(zefStatusRegExpBadGroup, pos_);
        const Zef32s yes = ck == zefTokBackref ? cond + 1 : cond + b_.tok[cond].arg2 + 2;
        if (yes < end && isRepeat(b_.tok[yes].kind)) return b_.fail(zefStatusRegExpBadGroup, pos_);
    }
    // The bars of this group carried its depth; they now carry its identifier.
    // Nested groups are closed and renamed already, so only direct children
    // need looking at.
    Zef32s bars = 0;
    for (Zef32s i = open + 1; i < end;) {
        ZefRegExpToken& t = b_.tok[i];
        if (t.kind == zefTokAlternative && t.arg1 == innerDepth) {
            t.arg1 = id;
            ++bars;
        }
        if (isGroupOpen(t.kind)) i += t.arg2 + 2;
        else if (t.kind == zefTokClass) i += t.arg2 + 1;
        else ++i;
    }
    if (kind == zefTokConditional && bars > 1) return b_.fail(zefStatusRegExpBadGroup, pos_);
    closedOpen_ = open;
    closedEnd_ = end;
    ++pos_;
    return zefStatusOk;
}

ZefStatus Compiler::quantifier() {
    const Zef32s at = pos_;
    const Zef8u q = b_.p[at];

    // The quantifier repeats only the last byte of a pending run.
    const bool fromRun = run_ > 0;
    if (run_ > 0) {
        const Zef32s n = run_;
        run_ = 0;
        ZefStatus st = zefStatusOk;
        if (n == 2) st = appendChar(b_.p[at - 2]);
        else if (n > 2) st = appendLiteral(at - 1, n - 1);
        if (st == zefStatusOk) st = appendChar(b_.p[at - 1]);
        if (st != zefStatusOk) return st;
    }

    Zef32s min = 0;
    Zef32s max = zefRepeatInfinite;
    Zef32s i = at + 1;
    if (q == '+') {
        min = 1;
    } else if (q == '?') {
        max = 1;
    } else if (q == '{') {
        auto number = [&](Zef32s& j, bool& any) {
            int64_t v = 0;
            any = false;
            while (isDigit(b_.at(j))) {
                any = true;
                v = v * 10 + (b_.p[j++] - '0');
                if (v > zefRepeatInfinite) v = zefRepeatInfinite;
            }
            return static_cast<Zef32s>(v);
        };
        bool anyMin = false;
        bool anyMax = false;
        min = number(i, anyMin);
        if (b_.at(i) == '}') {
            max = min;
        } else {
            ++i;  // the comma
            const Zef32s maxAt = i;
            const Zef32s n = number(i, anyMax);
            if (anyMax && n > kBoundLimit) return b_.fail(zefStatusRegExpBadQuantifier, maxAt);
            if (anyMax) max = n;
        }
        if (min > kBoundLimit || (anyMax && max < min)) return b_.fail(zefStatusRegExpBadQuantifier, at + 1);
        ++i;  // the '}'
    }

    if (b_.count == 0) return b_.fail(zefStatusRegExpBadQuantifier, at);
    Zef32s prev = b_.count - 1;
    {
        const Zef32u k = b_.tok[prev].kind;
        if (k == zefTokAlternative || isGroupOpen(k) || k == zefTokSetFlags)
            return b_.fail(zefStatusRegExpBadQuantifier, at);
    }
    if (b_.tok[prev].kind == zefTokString) {
        // A string that white space, a comment or \Q...\E ended: split its
        // last byte off, the quantifier repeats that byte alone.
        ZefRegExpToken& s = b_.tok[prev];
        const Zef32s end = s.arg4;
        if (s.arg2 == 2) {
            s.kind = zefTokChar;
            s.arg1 = b_.p[end - 2];
            s.arg2 = 0;
            s.arg4 = 0;
        } else {
            --s.arg2;
            --s.arg4;
        }
        ZefRegExpToken* t = b_.append(zefTokChar);
        if (!t) return noRoom();
        t->arg1 = b_.p[end - 1];
        if (candidate_ != -2) candidate_ = -1;
        prev = b_.count - 1;
    }

    ZefRegExpToken& p = b_.tok[prev];
    if (isRepeat(p.kind)) {
        const Zef8u before = b_.at(at - 1);
        if (before == '*' || before == '+' || before == '?' || before == '}')
            return b_.fail(zefStatusRegExpBadQuantifier, at);
        // A repeat made by merging dots or class escapes takes the bounds in.
        if (b_.at(i) == '?') ++i;
        p.kind = zefTokRepeat;
        p.arg1 = saturatingAdd(p.arg1, min);
        p.arg2 = saturatingAdd(p.arg2, max);
        pos_ = i;
        return zefStatusOk;
    }

    const bool lazy = b_.at(i) == '?';
    if (lazy) ++i;
    const Zef32u prevKind = p.kind;
    ZefRegExpToken* r = b_.append(lazy ? zefTokLazyRepeat : zefTokRepeat);
    if (!r) return noRoom();
    r->arg1 = min;
    r->arg2 = max;
    pos_ = i;

    if ((prevKind == zefTokChar || prevKind == zefTokWideChar) && candidate_ != -2) {
        if (depth_ == 0 && min >= 1 && fromRun && prevKind == zefTokChar) {
            candidate_ = prev;
            b_.tok[prev].arg3 = bits_;
        } else {
            candidate_ = -1;
        }
    }
    if (prevKind == zefTokGroupEnd) {
        if (b_.tok[prev].arg3 == 1) b_.tok[prev].arg3 = -1;
        if (closedEnd_ == prev && isLookaround(b_.tok[closedOpen_].kind)) {
            // A repeated assertion is the assertion itself, or nothing when
            // it may be taken zero times.
            b_.count = min == 0 ? closedOpen_ : b_.count - 1;
            if (classEnd_ > b_.count) classHeader_ = classEnd_ = -1;
            closedOpen_ = closedEnd_ = -1;
        }
    }
    return zefStatusOk;
}

ZefStatus Compiler::run() {
    ZefStatus st = zefStatusOk;
    while (pos_ < b_.len && st == zefStatusOk) {
        const Zef8u c = b_.p[pos_];
        if (extended() && isSpace(c)) {
            st = flush();
            while (isSpace(b_.at(pos_))) ++pos_;
            continue;
        }
        if (extended() && c == '#') {
            st = flush();
            while (pos_ < b_.len && b_.p[pos_] != '\n') ++pos_;
            continue;
        }
        switch (c) {
            case '.':
                st = flush();
                if (st == zefStatusOk) st = escapeOrDot('.', ++pos_);
                break;
            case '^':
            case '$': {
                st = flush();
                if (st != zefStatusOk) break;
                ZefRegExpToken* t = b_.append(zefTokAnchor);
                if (!t) return noRoom();
                t->arg1 = c;
                ++pos_;
                break;
            }
            case '|': {
                st = flush();
                if (st != zefStatusOk) break;
                if (depth_ == 0) candidate_ = -2;
                ZefRegExpToken* t = b_.append(zefTokAlternative);
                if (!t) return noRoom();
                t->arg1 = depth_;
                t->arg2 = bits_;
                ++pos_;
                break;
            }
            case '(':
                st = flush();
                if (st == zefStatusOk) st = openGroup();
                break;
            case ')':
                st = flush();
                if (st == zefStatusOk) st = closeGroup();
                break;
            case '*':
            case '+':
            case '?':
                st = quantifier();
                break;
            case '{':
                if (quantifierAt(pos_)) {
                    st = quantifier();
                } else {
                    ++run_;
                    ++pos_;
                }
                break;
            case '[': {
                st = flush();
                if (st != zefStatusOk) break;
                const Zef32s header = b_.count;
                st = parseClass(b_, pos_);
                if (st == zefStatusOk && b_.tok[header].kind == zefTokClass) {
                    classHeader_ = header;
                    classEnd_ = b_.count;
                }
                break;
            }
            case '\\':
                st = flush();
                if (st == zefStatusOk) st = escape();
                break;
            default:
                ++run_;
                ++pos_;
                break;
        }
    }
    if (st != zefStatusOk) return st;
    // The structure pass balanced the parentheses; this only guards against
    // the two readings ever disagreeing.
    if (depth_ != 0) return b_.fail(zefStatusRegExpBadGroup, b_.len);
    return flush();
}

bool isLiteralAlternation(const Builder& b) {
    if (b.count < 3 || b.count % 2 == 0) return false;
    for (Zef32s i = 0; i < b.count; ++i) {
        const Zef32u k = b.tok[i].kind;
        if (i % 2 == 1 ? k != zefTokAlternative : !isLiteral(k)) return false;
    }
    return true;
}

Zef32s choosePrefilter(const Builder& b, Zef32s candidate) {
    if (b.count == 0) return zefPrefilterNone;
    if (candidate != -2 && isLiteral(b.tok[0].kind)) {
        bool leading = b.count == 1 || !(isRepeat(b.tok[1].kind) && b.tok[1].arg1 == 0);
        for (Zef32s i = 0; leading && i < b.count; ++i)
            if (b.tok[i].kind == zefTokAlternative) leading = false;
        if (leading) return zefPrefilterLeadingLiteral;
    }
    return isLiteralAlternation(b) ? zefPrefilterLiteralAlternation : zefPrefilterNone;
}

}  // namespace

ZefStatus parseOptions(const char* pOptions, Zef32s* pFlags) {
    Zef32s flags = 0;
    if (pOptions) {
        for (const char* c = pOptions; *c; ++c) {
            const Zef32s bit = *c == 'g' ? zefRegExpGlobal : optionBit(static_cast<Zef8u>(*c));
            if (bit == 0) return zefStatusRegExpBadOption;
            flags |= bit;
        }
    }
    *pFlags = flags;
    return zefStatusOk;
}

ZefStatus compile(const Zef8u* pattern, Zef32s length, Zef32s flags, ZefRegExpState* obj,
                  Zef32s* pErrorOffset) {
    obj->magic = 0;  // a failed compilation must never pass for a compiled one

    Builder b;
    b.p = pattern;
    b.len = length;
    b.tok = tokens(obj);
    b.capacity = length + 1;

    // Step 1: a pattern that begins with ".*" or ".+" can only match from a
    // line start onwards, so the scan may skip to line starts.
    const bool dotRepeat = length >= 2 && pattern[0] == '.' && (pattern[1] == '*' || pattern[1] == '+') &&
                           b.at(2) != '?';
    const bool groupedDotRepeat =
        length >= 6 && (std::memcmp(pattern, "(?:.*)", 6) == 0 || std::memcmp(pattern, "(?:.+)", 6) == 0);
    if (dotRepeat || groupedDotRepeat) b.append(zefTokAnchor)->arg1 = 128;

    Zef32s captureCount = 0;
    ZefStatus st = checkStructure(b, flags, captureCount, *pErrorOffset);
    if (st != zefStatusOk) return st;
    obj->captureCount = captureCount;
    obj->flags = flags;
    obj->format = zefRegExpFormatUtf8;

    Compiler c(b, flags, captureCount);
    st = c.run();
    if (st != zefStatusOk) {
        *pErrorOffset = b.errorOffset;
        return st;
    }

    Zef32s candidate = c.candidate();
    if (candidate >= 0) {
        for (Zef32s i = candidate + 1; i < b.count; ++i)
            if (!isRepeat(b.tok[i].kind)) candidate = -1;
    }

    // Copy the string bytes behind the tokens so the object no longer needs
    // the caller's pattern.
    const int64_t room = static_cast<int64_t>(b.capacity - b.count) * kBytesPerPatternByte;
    int64_t used = 0;
    for (Zef32s i = 0; i < b.count; ++i)
        if (b.tok[i].kind == zefTokString) used += b.tok[i].arg2;
    if (used > room) {
        *pErrorOffset = length;
        return kStatusNoRoom;
    }
    Zef32s offset = kTokenOffset + b.count * kBytesPerPatternByte;
    for (Zef32s i = 0; i < b.count; ++i) {
        ZefRegExpToken& t = b.tok[i];
        if (t.kind != zefTokString) continue;
        zef::copy_8u(pattern + (t.arg4 - t.arg2), bytes(obj) + offset, t.arg2);
        t.arg4 = offset;
        offset += t.arg2;
    }

    obj->prefilter = choosePrefilter(b, candidate);
    obj->lastLiteral = candidate;
    obj->tokenCount = b.count;
    obj->matchLimit = kDefaultMatchLimit;
    obj->magic = zefRegExpMagic;
    return zefStatusOk;
}

}  // namespace zef::regexp
