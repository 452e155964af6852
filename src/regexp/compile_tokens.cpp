// src/regexp/compile_tokens.cpp: the compiler's second pass, the token
// writer. One left-to-right reading of the pattern appends tokens to the
// object: literal runs (a run becomes one string token when it ends), escapes,
// classes (classes.cpp), groups, which it may drop when they add nothing, and
// quantifiers, which it may merge into a repeat already written.
//
// Its state is the reading position, the pending literal run, the option bits
// in effect, the open groups (by depth, in the borrowed CompileScratch) and
// the last-literal candidate that the finishing pass checks.
//
// Tested by tests/regexp/compiler_test.cpp (token dumps, every error with its
// offset) and tests/regexp/compiler_pcre2_test.cpp.
#include <cstdint>
#include <cstring>

#include "regexp/compile_passes.h"

namespace zef::regexp {
namespace {

constexpr Zef32s kCap = 0x7FFFFFFF;  // where measured lengths saturate

bool isSpace(Zef8u c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

Zef32s saturatingAdd(Zef32s a, Zef32s b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > zefRepeatInfinite ? zefRepeatInfinite : static_cast<Zef32s>(sum);
}

// The bytes that may begin something other than a literal outside a class
// (white space and '#' also do in extended mode).
bool isSyntax(Zef8u c) {
    switch (c) {
        case '.': case '^': case '$': case '|': case '(': case ')': case '*': case '+': case '?':
        case '{': case '[': case '\\':
            return true;
        default:
            return false;
    }
}

// a + b for lengths (b >= 0), saturating at kCap.
Zef32s addLength(Zef32s a, int64_t b) {
    const int64_t sum = a + b;
    return sum > kCap ? kCap : static_cast<Zef32s>(sum);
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

// One token of a lookbehind body that opens no nested frame: adds its width
// to `f` and moves `i` past it. Returns false when the alternatives of `f`
// already differ in length.
bool measureItem(LookbehindFrame& f, const ZefRegExpToken& t, Zef32s& i) {
    switch (t.kind) {
        case zefTokChar: case zefTokClassEscape: case zefTokWideChar: case zefTokCategory:
        case zefTokCodeRange: case zefTokScript: case zefTokGrapheme:
            f.total = addLength(f.total, 1);
            f.width = 1;
            ++i;
            break;
        case zefTokClass:
            f.total = addLength(f.total, 1);
            f.width = 1;
            i += t.arg2 + 1;
            break;
        case zefTokString:
            f.total = addLength(f.total, t.arg2);
            ++i;
            break;
        case zefTokLookahead: case zefTokNegLookahead: case zefTokLookbehind: case zefTokNegLookbehind:
            i += t.arg2 + 2;  // zero width
            break;
        case zefTokRepeat: case zefTokLazyRepeat:
            if (t.arg1 >= 1) f.total = addLength(f.total, static_cast<int64_t>(t.arg1 - 1) * f.width);
            ++i;
            break;
        case zefTokAlternative:
            if (!f.separated) {
                f.separated = 1;
                f.reference = f.total;
            } else if (f.total != f.reference) {
                return false;
            }
            f.total = 0;
            f.width = 0;
            ++i;
            break;
        default:
            ++i;  // anchors, \C, option tokens, conditional openers, end tokens
            break;
    }
    return true;
}

// The number of subject characters a lookbehind body matches, the same for
// every alternative, or -1 when there is no such number. Nested groups are
// walked with the explicit stack `stack` (kDepthLimit frames), never by
// recursion.
Zef32s measureLookbehind(const Builder& b, Zef32s from, Zef32s to, LookbehindFrame* stack) {
    int sp = 0;
    stack[0] = LookbehindFrame{0, 0, 0, to, 0};
    Zef32s i = from;
    for (;;) {
        LookbehindFrame& f = stack[sp];
        if (i >= f.end) {
            if (f.separated && f.total != f.reference) return -1;
            const Zef32s r = f.total;
            if (sp == 0) return r;
            i = f.end + 1;  // past the nested group's end token
            --sp;
            stack[sp].total = addLength(stack[sp].total, r);
            stack[sp].width = r;
            continue;
        }
        const ZefRegExpToken& t = b.tok[i];
        const Zef32u k = t.kind;
        if (k == zefTokCapture || k == zefTokGroup || k == zefTokAtomic || k == zefTokFlagGroup) {
            if (sp + 1 >= kDepthLimit) return -1;
            stack[++sp] = LookbehindFrame{0, 0, 0, i + 1 + t.arg2, 0};
            ++i;
            continue;
        }
        if (!measureItem(f, t, i)) return -1;
    }
}

class TokenPass {
public:
    TokenPass(Builder& b, Zef32s flags, Zef32s captureCount, CompileScratch& scratch)
        : b_(b), bits_(flags), captureCount_(captureCount), saved_(scratch.savedBits),
          openAt_(scratch.openAt), frames_(scratch.frames) {}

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
    Zef32s* saved_;            // option bits saved when a group opened, by depth
    Zef32s* openAt_;           // opening token of the open group, by depth
    LookbehindFrame* frames_;  // for measuring lookbehind bodies

    bool extended() const { return (bits_ & zefRegExpExtended) != 0; }
    ZefStatus noRoom() { return b_.fail(kStatusNoRoom, pos_); }

    Zef32s skipIgnored(Zef32s i) const;
    bool quantifierAt(Zef32s i) const;
    bool isMember(Zef32s i) const { return classHeader_ >= 0 && i > classHeader_ && i < classEnd_; }

    void noteLiteral(Zef32s index) {
        if (candidate_ != -2 && depth_ == 0) {
            candidate_ = index;
            b_.tok[index].arg3 = bits_;
        }
    }
    ZefStatus appendChar(Zef32s code);
    ZefStatus appendLiteral(Zef32s end, Zef32s n);
    ZefStatus flush();

    ZefStatus step(Zef8u c);
    ZefStatus anchor(Zef8u c);
    ZefStatus bar();
    ZefStatus classAt();
    ZefStatus escapeOrDot(Zef32s letter, Zef32s after);
    ZefStatus escape();
    ZefStatus hexEscape(Zef32s at);
    ZefStatus quoted(Zef32s at);
    ZefStatus backrefOrOctal();

    ZefStatus openGroup();
    ZefStatus openToken(Zef32u kind, Zef32s sequence, Zef32s next);
    ZefStatus noGroup(Zef32s next);
    ZefStatus conditional(Zef32s at, Zef32s sequence);
    ZefStatus optionGroup(Zef32s at, Zef32s sequence);
    ZefStatus closeGroup();
    ZefStatus dropGroup(Zef32s open, Zef32s n);
    Zef32s renameBars(Zef32s open, Zef32s end, Zef32s innerDepth, Zef32s id);
    ZefStatus checkLookbehind(Zef32s open, Zef32s end);

    ZefStatus quantifier();
    ZefStatus splitRun(Zef32s at);
    ZefStatus readBounds(Zef32s at, Zef32s& min, Zef32s& max, Zef32s& i);
    ZefStatus splitStringEnd(Zef32s& prev);
    void noteRepeated(Zef32s prev, Zef32u prevKind, Zef32s min, bool fromRun);
};

// ---- Reading ----------------------------------------------------------------

// In extended mode the quantifier look-ahead passes over white space and
// comments, as the main loop would.
Zef32s TokenPass::skipIgnored(Zef32s i) const {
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
bool TokenPass::quantifierAt(Zef32s i) const {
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

ZefStatus TokenPass::run() {
    ZefStatus st = zefStatusOk;
    while (pos_ < b_.len && st == zefStatusOk) {
        const Zef8u c = b_.p[pos_];
        // Most bytes of most patterns are plain literals: they only extend
        // the pending run, without the call.
        if (!isSyntax(c) && !(extended() && (isSpace(c) || c == '#'))) {
            ++run_;
            ++pos_;
            continue;
        }
        st = step(c);
    }
    if (st != zefStatusOk) return st;
    // The structure pass balanced the parentheses; this only guards against
    // the two readings ever disagreeing.
    if (depth_ != 0) return b_.fail(zefStatusRegExpBadGroup, b_.len);
    return flush();
}

// One construct beginning with `c` at pos_.
ZefStatus TokenPass::step(Zef8u c) {
    if (extended() && isSpace(c)) {
        const ZefStatus st = flush();
        while (isSpace(b_.at(pos_))) ++pos_;
        return st;
    }
    if (extended() && c == '#') {
        const ZefStatus st = flush();
        while (pos_ < b_.len && b_.p[pos_] != '\n') ++pos_;
        return st;
    }
    ZefStatus st = zefStatusOk;
    switch (c) {
        case '.':
            st = flush();
            return st == zefStatusOk ? escapeOrDot('.', ++pos_) : st;
        case '^':
        case '$':
            return anchor(c);
        case '|':
            return bar();
        case '(':
            st = flush();
            return st == zefStatusOk ? openGroup() : st;
        case ')':
            st = flush();
            return st == zefStatusOk ? closeGroup() : st;
        case '*':
        case '+':
        case '?':
            return quantifier();
        case '{':
            if (quantifierAt(pos_)) return quantifier();
            break;
        case '[':
            return classAt();
        case '\\':
            st = flush();
            return st == zefStatusOk ? escape() : st;
        default:
            break;
    }
    ++run_;
    ++pos_;
    return zefStatusOk;
}

// ---- Literals and simple items ------------------------------------------------

ZefStatus TokenPass::appendChar(Zef32s code) {
    ZefRegExpToken* t = b_.append(zefTokChar);
    if (!t) return noRoom();
    t->arg1 = code;
    noteLiteral(b_.count - 1);
    return zefStatusOk;
}

// A literal of `n` bytes ending just before pattern offset `end`; the
// string's arg4 holds that offset until the finish copies the bytes.
ZefStatus TokenPass::appendLiteral(Zef32s end, Zef32s n) {
    if (n == 1) return appendChar(b_.p[end - 1]);
    ZefRegExpToken* t = b_.append(zefTokString);
    if (!t) return noRoom();
    t->arg2 = n;
    t->arg4 = end;
    noteLiteral(b_.count - 1);
    return zefStatusOk;
}

ZefStatus TokenPass::flush() {
    if (run_ == 0) return zefStatusOk;
    const Zef32s n = run_;
    run_ = 0;
    return appendLiteral(pos_, n);
}

ZefStatus TokenPass::anchor(Zef8u c) {
    const ZefStatus st = flush();
    if (st != zefStatusOk) return st;
    ZefRegExpToken* t = b_.append(zefTokAnchor);
    if (!t) return noRoom();
    t->arg1 = c;
    ++pos_;
    return zefStatusOk;
}

ZefStatus TokenPass::bar() {
    const ZefStatus st = flush();
    if (st != zefStatusOk) return st;
    if (depth_ == 0) candidate_ = -2;
    ZefRegExpToken* t = b_.append(zefTokAlternative);
    if (!t) return noRoom();
    t->arg1 = depth_;  // renamed to the group's identifier when it closes
    t->arg2 = bits_;
    ++pos_;
    return zefStatusOk;
}

ZefStatus TokenPass::classAt() {
    ZefStatus st = flush();
    if (st != zefStatusOk) return st;
    const Zef32s header = b_.count;
    st = parseClass(b_, pos_);
    if (st == zefStatusOk && b_.tok[header].kind == zefTokClass) {
        classHeader_ = header;
        classEnd_ = b_.count;
    }
    return st;
}

// '.' and the \d family: a repeat of the same escape is written as one escape
// and a counted repeat, so "\d\d\d" costs the engine one loop, not three
// steps. `after` is the pattern offset after the escape.
ZefStatus TokenPass::escapeOrDot(Zef32s letter, Zef32s after) {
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

// ---- Escapes ------------------------------------------------------------------

ZefStatus TokenPass::backrefOrOctal() {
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

// \xhh (up to two digits) or \x{h...} (up to eight digits and '}'), with at
// on the backslash.
ZefStatus TokenPass::hexEscape(Zef32s at) {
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

// \Q...\E (or to the end of the pattern): one literal of the bytes between.
ZefStatus TokenPass::quoted(Zef32s at) {
    Zef32s i = at + 2;
    while (i < b_.len && !(b_.p[i] == '\\' && b_.at(i + 1) == 'E')) ++i;
    const Zef32s n = i - (at + 2);
    pos_ = i < b_.len ? i + 2 : i;
    return n > 0 ? appendLiteral(i, n) : zefStatusOk;
}

ZefStatus TokenPass::escape() {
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
        case 'x':
            return hexEscape(at);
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
        case 'Q':
            return quoted(at);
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

// ---- Groups -------------------------------------------------------------------

// Appends the opening token of a group of the current depth; the final
// identifier and body count are filled in when it closes.
ZefStatus TokenPass::openToken(Zef32u kind, Zef32s sequence, Zef32s next) {
    ZefRegExpToken* t = b_.append(kind);
    if (!t) return noRoom();
    t->arg1 = depth_;
    t->arg2 = sequence;
    openAt_[depth_] = b_.count - 1;
    pos_ = next;
    return zefStatusOk;
}

// A '(' that turned out to open no group: a comment, an empty (?), an option
// setting without a body.
ZefStatus TokenPass::noGroup(Zef32s next) {
    --depth_;
    --groupCounter_;
    pos_ = next;
    return zefStatusOk;
}

ZefStatus TokenPass::openGroup() {
    const Zef32s at = pos_;
    saved_[depth_] = bits_;
    if (depth_ + 1 >= kDepthLimit) return b_.fail(zefStatusRegExpBadGroup, at);
    ++depth_;
    const Zef32s sequence = groupCounter_++;
    if (groupCounter_ > kGroupLimit) return b_.fail(zefStatusRegExpBadGroup, at);

    if (b_.at(at + 1) != '?') {
        const ZefStatus st = openToken(zefTokCapture, sequence, at + 1);
        if (st == zefStatusOk) b_.tok[b_.count - 1].arg3 = captureCounter_++;
        return st;
    }
    switch (b_.at(at + 2)) {
        case ':': return openToken(zefTokGroup, sequence, at + 3);
        case '=': return openToken(zefTokLookahead, sequence, at + 3);
        case '!': return openToken(zefTokNegLookahead, sequence, at + 3);
        case '>': return openToken(zefTokAtomic, sequence, at + 3);
        case '<': {
            const Zef8u d = b_.at(at + 3);
            if (d == '=') return openToken(zefTokLookbehind, sequence, at + 4);
            if (d == '!') return openToken(zefTokNegLookbehind, sequence, at + 4);
            return b_.fail(zefStatusRegExpBadGroup, at + 3);
        }
        case '#': {
            Zef32s i = at + 3;
            while (i < b_.len && b_.p[i] != ')') ++i;
            return noGroup(i < b_.len ? i + 1 : i);
        }
        case ')':
            return noGroup(at + 3);
        case '(':
            return conditional(at, sequence);
        case 'i': case 'm': case 's': case 'x': case '-':
            return optionGroup(at, sequence);
        default:
            return b_.fail(zefStatusRegExpBadGroup, at + 2);
    }
}

// (?( with at on the first '('. A lookaround condition opens as the next
// group; a numbered one is written here as a zefTokBackref.
ZefStatus TokenPass::conditional(Zef32s at, Zef32s sequence) {
    const ZefStatus st = openToken(zefTokConditional, sequence, at + 2);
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

// (?imsx-imsx: opens a group with its own options; (?imsx-imsx) sets them for
// the rest of the enclosing group.
ZefStatus TokenPass::optionGroup(Zef32s at, Zef32s sequence) {
    Zef32s bits = bits_;
    bool clear = false;
    for (Zef32s i = at + 2;; ++i) {
        const Zef8u d = b_.at(i);
        const Zef32s bit = optionBit(d);
        if (bit != 0) {
            bits = clear ? (bits & ~bit) : (bits | bit);
        } else if (d == '-') {
            clear = true;
        } else if (d == ':') {
            bits_ = bits;
            const ZefStatus st = openToken(zefTokFlagGroup, sequence, i + 1);
            if (st == zefStatusOk) b_.tok[b_.count - 1].arg3 = bits;
            return st;
        } else if (d == ')') {
            // (?x) and (?-x) only change how the compiler reads the pattern.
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

ZefStatus TokenPass::checkLookbehind(Zef32s open, Zef32s end) {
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
    const Zef32s length = measureLookbehind(b_, open + 1, end, frames_);
    if (length < 0) return b_.fail(zefStatusRegExpBadGroup, pos_);
    b_.tok[open].arg3 = length;
    return zefStatusOk;
}

// Removes the opening token at `open` of a group whose `n` body tokens stay.
ZefStatus TokenPass::dropGroup(Zef32s open, Zef32s n) {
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

// The bars of a closing group carried its depth; they now carry its
// identifier. Nested groups are closed and renamed already, so only direct
// children need looking at. Returns the number of bars.
Zef32s TokenPass::renameBars(Zef32s open, Zef32s end, Zef32s innerDepth, Zef32s id) {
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
    return bars;
}

ZefStatus TokenPass::closeGroup() {
    if (depth_ == 0) return b_.fail(zefStatusRegExpBadGroup, pos_);
    const Zef32s innerDepth = depth_--;
    const Zef32s open = openAt_[innerDepth];
    const Zef32u kind = b_.tok[open].kind;
    const Zef32s n = b_.count - open - 1;
    const Zef32s f = fixedCount(b_, open + 1, b_.count);

    // A non-capturing group that adds nothing is dropped: one character, or
    // a fixed literal sequence that no quantifier needs as a unit.
    if (kind == zefTokGroup && ((n == 1 && f == 1) || (f >= 2 && !quantifierAt(skipIgnored(pos_ + 1)))))
        return dropGroup(open, n);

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
    const Zef32s bars = renameBars(open, end, innerDepth, id);
    if (kind == zefTokConditional && bars > 1) return b_.fail(zefStatusRegExpBadGroup, pos_);
    closedOpen_ = open;
    closedEnd_ = end;
    ++pos_;
    return zefStatusOk;
}

// ---- Quantifiers --------------------------------------------------------------

// The quantifier at `at` repeats only the last byte of a pending run: the
// bytes before it become their own literal.
ZefStatus TokenPass::splitRun(Zef32s at) {
    const Zef32s n = run_;
    run_ = 0;
    ZefStatus st = zefStatusOk;
    if (n == 2) st = appendChar(b_.p[at - 2]);
    else if (n > 2) st = appendLiteral(at - 1, n - 1);
    if (st == zefStatusOk) st = appendChar(b_.p[at - 1]);
    return st;
}

// The counts of the quantifier at `at`; leaves i after it (before a lazy '?').
ZefStatus TokenPass::readBounds(Zef32s at, Zef32s& min, Zef32s& max, Zef32s& i) {
    const Zef8u q = b_.p[at];
    min = 0;
    max = zefRepeatInfinite;
    i = at + 1;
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
    return zefStatusOk;
}

// A string token at `prev` that white space, a comment or \Q...\E ended:
// its last byte is split off, as the quantifier repeats that byte alone.
ZefStatus TokenPass::splitStringEnd(Zef32s& prev) {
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
    return zefStatusOk;
}

// After a repeat of the item at `prev` was appended: the last-literal
// candidate, the group-end repeat hint, and repeated assertions.
void TokenPass::noteRepeated(Zef32s prev, Zef32u prevKind, Zef32s min, bool fromRun) {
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
}

ZefStatus TokenPass::quantifier() {
    const Zef32s at = pos_;
    const bool fromRun = run_ > 0;
    if (fromRun) {
        if (const ZefStatus st = splitRun(at); st != zefStatusOk) return st;
    }
    Zef32s min = 0;
    Zef32s max = 0;
    Zef32s i = 0;
    if (const ZefStatus st = readBounds(at, min, max, i); st != zefStatusOk) return st;

    if (b_.count == 0) return b_.fail(zefStatusRegExpBadQuantifier, at);
    Zef32s prev = b_.count - 1;
    const Zef32u k = b_.tok[prev].kind;
    if (k == zefTokAlternative || isGroupOpen(k) || k == zefTokSetFlags)
        return b_.fail(zefStatusRegExpBadQuantifier, at);
    if (k == zefTokString) {
        if (const ZefStatus st = splitStringEnd(prev); st != zefStatusOk) return st;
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
    noteRepeated(prev, prevKind, min, fromRun);
    return zefStatusOk;
}

}  // namespace

ZefStatus writeTokens(Builder& b, Zef32s flags, Zef32s captureCount, CompileScratch& scratch,
                      Zef32s& candidate) {
    TokenPass pass(b, flags, captureCount, scratch);
    const ZefStatus st = pass.run();
    if (st == zefStatusOk) candidate = pass.candidate();
    return st;
}

}  // namespace zef::regexp
