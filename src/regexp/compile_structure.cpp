// src/regexp/compile_structure.cpp: the compiler's first pass. It reads the
// pattern once, without writing tokens, to balance the parentheses, enforce
// the nesting and capture limits and count the capturing groups: the token
// writer needs that count before it meets the first back reference.
//
// It skips what cannot hold a structural parenthesis (escapes, \Q...\E,
// classes, comments in extended mode) with the same reading the token writer
// applies, so both passes agree on where groups open and close.
//
// Tested by tests/regexp/compiler_test.cpp (error table, group limits).
#include "regexp/compile_passes.h"

namespace zef::regexp {
namespace {

class StructurePass {
public:
    StructurePass(const Builder& b, Zef32s flags, Zef32s* saved) : b_(b), bits_(flags), saved_(saved) {}

    ZefStatus run(Zef32s& captureCount);
    Zef32s errorOffset() const { return errorOffset_; }

private:
    const Builder& b_;
    Zef32s bits_;    // option bits in effect; only x matters here
    Zef32s* saved_;  // bits saved when a group opened, by depth
    Zef32s depth_ = 0;
    Zef32s captures_ = 1;
    Zef32s i_ = 0;
    Zef32s errorOffset_ = 0;

    ZefStatus fail(ZefStatus st, Zef32s at) {
        errorOffset_ = at;
        return st;
    }
    ZefStatus push(Zef32s at) {
        saved_[depth_] = bits_;
        return ++depth_ >= kDepthLimit ? fail(zefStatusRegExpBadGroup, at) : zefStatusOk;
    }
    ZefStatus openParen();
    void skipOptionSetting();
    void skipEscape();
    ZefStatus skipClass(bool& closed);
};

// At '(': every kind of group, and the two constructs that look like one but
// open none ((?#...) and an option setting without a body).
ZefStatus StructurePass::openParen() {
    const Zef32s i = i_;
    if (const ZefStatus st = push(i); st != zefStatusOk) return st;
    if (b_.at(i + 1) != '?') {
        if (++captures_ > kCaptureLimit) return fail(zefStatusRegExpBadGroup, i);
        ++i_;
        return zefStatusOk;
    }
    const Zef8u k = b_.at(i + 2);
    if (k == 'i' || k == 'm' || k == 's' || k == 'x' || k == '-') {
        skipOptionSetting();
        return zefStatusOk;
    }
    if (k == '#') {
        Zef32s j = i + 3;
        while (j < b_.len && b_.p[j] != ')') ++j;
        if (j >= b_.len) return fail(zefStatusRegExpBadGroup, b_.len);
        --depth_;
        i_ = j + 1;
        return zefStatusOk;
    }
    if (k == '(') {
        // The condition's own parenthesis.
        if (const ZefStatus st = push(i); st != zefStatusOk) return st;
        i_ += 3;
        return zefStatusOk;
    }
    i_ += 2;
    return zefStatusOk;
}

// (?imsx-imsx) or (?imsx-imsx: with i_ at the '('. Only x matters here: it
// decides whether '#' starts a comment.
void StructurePass::skipOptionSetting() {
    bool clear = false;
    Zef32s j = i_ + 2;
    for (; j < b_.len && b_.p[j] != ')' && b_.p[j] != ':'; ++j) {
        if (b_.p[j] == '-') clear = true;
        if (b_.p[j] == 'x') bits_ = clear ? (bits_ & ~zefRegExpExtended) : (bits_ | zefRegExpExtended);
    }
    if (j < b_.len && b_.p[j] == ')') --depth_;  // an option setting opens no group
    i_ = j < b_.len ? j + 1 : j;
}

void StructurePass::skipEscape() {
    const Zef8u e = b_.at(i_ + 1);
    if (e == 'Q') {
        Zef32s j = i_ + 2;
        while (j < b_.len && !(b_.p[j] == '\\' && b_.at(j + 1) == 'E')) ++j;
        i_ = j < b_.len ? j + 2 : j;
    } else if (e == 'c') {
        i_ += 3;
    } else {
        i_ += 2;
    }
    if (i_ > b_.len) i_ = b_.len;
}

// At '[': passes over the class, its escapes, quotes and POSIX items, as the
// class parser reads them. `closed` is false when the pattern ends first.
ZefStatus StructurePass::skipClass(bool& closed) {
    Zef32s j = i_ + 1;
    if (b_.at(j) == '^') ++j;
    if (b_.at(j) == ']') ++j;
    Zef8u posix = 0;  // delimiter of an open [: [. [= item
    closed = false;
    while (j < b_.len) {
        const Zef8u d = b_.p[j];
        if (d == '\\') {
            if (b_.at(j + 1) == 'Q') {
                Zef32s k = j + 2;
                while (k < b_.len && !(b_.p[k] == '\\' && b_.at(k + 1) == 'E')) ++k;
                if (k >= b_.len) return fail(zefStatusRegExpBadClass, b_.len);
                j = k + 2;
            } else {
                j += 2;
            }
        } else if (d == '[' && (b_.at(j + 1) == ':' || b_.at(j + 1) == '.' || b_.at(j + 1) == '=')) {
            posix = b_.at(j + 1);
            j += 2;
        } else if (posix != 0 && d == posix && b_.at(j + 1) == ']') {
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
    i_ = j > b_.len ? b_.len : j;
    return zefStatusOk;
}

ZefStatus StructurePass::run(Zef32s& captureCount) {
    while (i_ < b_.len) {
        const Zef8u c = b_.p[i_];
        ZefStatus st = zefStatusOk;
        if (c == '(') {
            st = openParen();
        } else if (c == ')') {
            if (--depth_ < 0) return fail(zefStatusRegExpBadGroup, i_);
            bits_ = saved_[depth_];
            ++i_;
        } else if (c == '#' && (bits_ & zefRegExpExtended)) {
            while (i_ < b_.len && b_.p[i_] != '\n') ++i_;
            if (i_ < b_.len) ++i_;
        } else if (c == '\\') {
            skipEscape();
        } else if (c == '[') {
            bool closed = false;
            st = skipClass(closed);
            // An unclosed class takes the rest of the pattern: nothing after
            // its '[' is structure. The token writer reports it, unless a
            // group was left open before it.
            if (st == zefStatusOk && !closed) break;
        } else {
            ++i_;
        }
        if (st != zefStatusOk) return st;
    }
    if (depth_ != 0) return fail(zefStatusRegExpBadGroup, b_.len);
    captureCount = captures_;
    return zefStatusOk;
}

}  // namespace

ZefStatus checkStructure(const Builder& b, Zef32s flags, CompileScratch& scratch, Zef32s& captureCount,
                         Zef32s& errorOffset) {
    StructurePass pass(b, flags, scratch.structureBits);
    const ZefStatus st = pass.run(captureCount);
    if (st != zefStatusOk) errorOffset = pass.errorOffset();
    return st;
}

}  // namespace zef::regexp
