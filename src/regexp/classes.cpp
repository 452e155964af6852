// src/regexp/classes.cpp: the class parser ([...] with ranges, escapes and
// POSIX names) and the property parser (\p, \P: general categories, blocks,
// scripts, Any). Both append straight to the token array of the object being
// compiled; the Unicode data they name lives in unicode/ucd.h.
//
// Members keep the codes written in the pattern: case-insensitive matching is
// the engine's business, and POSIX names become plain ranges here so that the
// engine needs no locale.
//
// Tested through the token dump in tests/regexp/compiler_test.cpp.
#include <cstring>

#include "regexp/builder.h"
#include "strings/utf8_decode.h"
#include "unicode/ucd.h"

namespace zef::regexp {
namespace {

// Decodes one UTF-8 sequence of up to six bytes at b.p[i] (shortest form
// only). An invalid or overlong sequence yields the lead byte alone.
// Returns the code point and sets `used` to the bytes consumed.
Zef32s decodeUtf8(const Builder& b, Zef32s i, Zef32s& used) {
    if (i < 0 || i >= b.len) {  // past the pattern: the terminator
        used = 1;
        return 0;
    }
    Zef32u value;
    const int n = utf8::decode<utf8::Form::Shortest, utf8::Cut::Invalid>(b.p + i, b.len - i, &value);
    used = n > 0 ? n : 1;
    return n > 0 ? static_cast<Zef32s>(value) : b.p[i];
}

struct PosixMember {
    Zef32u kind;  // zefTokRange or zefTokChar
    Zef32s low;
    Zef32s high;
};

struct PosixName {
    const char* name;
    PosixMember members[4];
    int memberCount;
};

constexpr PosixName kPosixNames[] = {
    {"alnum", {{zefTokRange, 'a', 'z'}, {zefTokRange, 'A', 'Z'}, {zefTokRange, '0', '9'}}, 3},
    {"alpha", {{zefTokRange, 'a', 'z'}, {zefTokRange, 'A', 'Z'}}, 2},
    {"ascii", {{zefTokRange, 0, 127}}, 1},
    {"blank", {{zefTokChar, ' ', 0}, {zefTokChar, '\t', 0}}, 2},
    {"cntrl", {{zefTokRange, 0, 31}}, 1},
    {"digit", {{zefTokRange, 48, 57}}, 1},
    {"graph", {{zefTokRange, 33, 255}}, 1},
    {"lower", {{zefTokRange, 'a', 'z'}}, 1},
    {"print", {{zefTokRange, 32, 255}}, 1},
    {"punct", {{zefTokRange, 33, 47}, {zefTokRange, 58, 64}, {zefTokRange, 91, 96}, {zefTokRange, 123, 255}}, 4},
    {"space", {{zefTokRange, 9, 13}, {zefTokChar, ' ', 0}}, 2},
    {"upper", {{zefTokRange, 'A', 'Z'}}, 1},
    {"word", {}, 0},  // a class escape, handled apart
    {"xdigit", {{zefTokRange, 'a', 'f'}, {zefTokRange, 'A', 'F'}, {zefTokRange, '0', '9'}}, 3},
};

// The class being parsed: its header and the range waiting for its upper end.
struct ClassState {
    Zef32s header = 0;          // index of the zefTokClass token
    Zef32s pending = -1;        // index of a range still waiting for its upper end
    Zef32u pendingKind = 0;     // the member kind the range was made from
};

ZefStatus addMember(Builder& b, Zef32u kind, Zef32s arg1) {
    ZefRegExpToken* t = b.append(kind);
    if (!t) return b.fail(kStatusNoRoom, 0);
    t->arg1 = arg1;
    return zefStatusOk;
}

// A class escape, POSIX item or property after "a-" does not end a range: the
// range turns back into its first character followed by a literal '-'.
ZefStatus dropPendingRange(Builder& b, ClassState& cs) {
    if (cs.pending < 0) return zefStatusOk;
    b.tok[cs.pending].kind = cs.pendingKind;
    b.tok[cs.pending].arg2 = 0;
    cs.pending = -1;
    return addMember(b, zefTokChar, '-');
}

// A character code for the class: the upper end of a pending range, or a new
// member. `wide` forces zefTokWideChar (\x{...}); `errorAt` is where a range
// whose ends are out of order is reported.
ZefStatus addCode(Builder& b, ClassState& cs, Zef32s code, bool wide, Zef32s errorAt) {
    if (cs.pending >= 0) {
        ZefRegExpToken& r = b.tok[cs.pending];
        if (static_cast<Zef32u>(code) < static_cast<Zef32u>(r.arg1))
            return b.fail(zefStatusRegExpBadClass, errorAt);
        r.arg2 = code;
        cs.pending = -1;
        return zefStatusOk;
    }
    const bool asWide = wide || static_cast<Zef32u>(code) > 255;
    return addMember(b, asWide ? zefTokWideChar : zefTokChar, code);
}

// [:name:], [.name.] or [=name=] (the three delimiters behave alike). On a
// valid item appends its members and moves pos past it; on text that only
// looks like one, appends '[' and the delimiter as ordinary characters.
ZefStatus parsePosix(Builder& b, ClassState& cs, Zef32s& pos) {
    const Zef8u delim = b.at(pos + 1);
    Zef32s nameStart = pos + 2;
    const bool negated = b.at(nameStart) == '^';
    if (negated) ++nameStart;
    for (const PosixName& entry : kPosixNames) {
        const Zef32s n = static_cast<Zef32s>(std::strlen(entry.name));
        if (nameStart + n + 1 >= b.len) continue;
        if (std::memcmp(b.p + nameStart, entry.name, static_cast<size_t>(n)) != 0) continue;
        if (b.at(nameStart + n) != delim || b.at(nameStart + n + 1) != ']') continue;
        ZefStatus st = dropPendingRange(b, cs);
        if (st != zefStatusOk) return st;
        const Zef32s negWord = negated ? -1 : 0;
        if (entry.memberCount == 0) {  // word
            ZefRegExpToken* t = b.append(zefTokClassEscape);
            if (!t) return b.fail(kStatusNoRoom, pos);
            t->arg1 = negated ? 'W' : 'w';
        }
        for (int k = 0; k < entry.memberCount; ++k) {
            const PosixMember& m = entry.members[k];
            ZefRegExpToken* t = b.append(m.kind);
            if (!t) return b.fail(kStatusNoRoom, pos);
            t->arg1 = m.low;
            if (m.kind == zefTokRange) t->arg2 = m.high;
            t->arg3 = negWord;
        }
        pos = nameStart + n + 2;
        return zefStatusOk;
    }
    // Not a known name. A name in proper brackets ("[:foo:]", "[::]", or one
    // cut by the end of the pattern) is an error; anything else was never a
    // POSIX item and its '[' and delimiter are plain characters.
    Zef32s next = -1;
    if (b.at(pos + 2) != ']') {
        for (Zef32s i = pos + 2; i < b.len; ++i) {
            if (b.p[i] == delim) { next = i; break; }
        }
    }
    if (next >= 0 && (b.at(next + 1) == ']' || next + 1 >= b.len))
        return b.fail(zefStatusRegExpBadClass, pos);
    ZefStatus st = addCode(b, cs, '[', false, pos);
    if (st != zefStatusOk) return st;
    st = addCode(b, cs, delim, false, pos + 1);
    pos += 2;
    return st;
}

// One escape inside a class, pos at the backslash.
ZefStatus parseClassEscape(Builder& b, ClassState& cs, Zef32s& pos) {
    const Zef32s start = pos;
    const Zef8u c = b.at(pos + 1);
    if (pos + 1 >= b.len) return b.fail(zefStatusRegExpBadEscape, b.len);
    const Zef32s simple = simpleEscape(c, true);
    if (simple >= 0) {
        pos += 2;
        return addCode(b, cs, simple, false, start + 1);
    }
    switch (c) {
        case 'c': {
            if (pos + 2 >= b.len) return b.fail(zefStatusRegExpBadEscape, b.len);
            const Zef32s code = controlCode(b.at(pos + 2));
            pos += 3;
            return addCode(b, cs, code, false, start + 1);
        }
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            Zef32s value = 0;
            Zef32s i = pos + 1;
            for (int k = 0; k < 3 && isOctal(b.at(i)); ++k, ++i) value = value * 8 + (b.at(i) - '0');
            pos = i;
            return addCode(b, cs, value, false, i - 1);
        }
        case '8': case '9':
            // \8 and \9 are the character 0; the digit is read again.
            pos += 1;
            return addCode(b, cs, 0, false, start + 1);
        case 'x': {
            Zef32s i = pos + 2;
            if (b.at(i) == '{') {
                ++i;
                Zef32u value = 0;
                for (int k = 0; k < 8 && hexValue(b.at(i)) >= 0; ++k, ++i)
                    value = (value << 4) | static_cast<Zef32u>(hexValue(b.at(i)));
                if (b.at(i) != '}') return b.fail(zefStatusRegExpBadEscape, i);
                pos = i + 1;
                return addCode(b, cs, static_cast<Zef32s>(value), true, i);
            }
            Zef32s value = 0;
            for (int k = 0; k < 2 && hexValue(b.at(i)) >= 0; ++k, ++i) value = value * 16 + hexValue(b.at(i));
            pos = i;
            return addCode(b, cs, value, false, i - 1);
        }
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W': {
            ZefStatus st = dropPendingRange(b, cs);
            if (st != zefStatusOk) return st;
            pos += 2;
            return addMember(b, zefTokClassEscape, c);
        }
        case 'p': case 'P': {
            ZefStatus st = dropPendingRange(b, cs);
            if (st != zefStatusOk) return st;
            pos += 1;
            return parseProperty(b, pos, c == 'P' ? -1 : 0);
        }
        case 'Q': {
            // Each quoted byte is a member of its own (or a pending range's end).
            Zef32s i = pos + 2;
            bool any = false;
            while (i < b.len && !(b.p[i] == '\\' && b.at(i + 1) == 'E')) {
                ZefStatus st = addCode(b, cs, b.p[i], false, i);
                if (st != zefStatusOk) return st;
                any = true;
                ++i;
            }
            pos = i < b.len ? i + 2 : i;
            if (!any) return dropPendingRange(b, cs);
            return zefStatusOk;
        }
        case 'E':
            pos += 2;
            return zefStatusOk;
        default:
            // Any other escaped byte stands for itself: \] \\ \- \^ \A \B ...
            pos += 2;
            return addCode(b, cs, c, false, start);
    }
}

}  // namespace

ZefStatus parseClass(Builder& b, Zef32s& pos) {
    ClassState cs;
    cs.header = b.count;
    ZefRegExpToken* header = b.append(zefTokClass);
    if (!header) return b.fail(kStatusNoRoom, pos);
    Zef32s i = pos + 1;
    bool negated = false;

    // ".abc." right after '[' is a POSIX name written without its outer
    // brackets, almost surely a mistake; reject it instead of matching
    // the letters.
    const Zef8u first = b.at(i);
    if (first == '.' || first == ':' || first == '=') {
        for (Zef32s k = i + 1; k < b.len && b.p[k] != ']'; ++k)
            if (b.p[k] == first) return b.fail(zefStatusRegExpBadClass, i);
    }
    if (b.at(i) == '^') {
        negated = true;
        ++i;
    }
    if (b.at(i) == ']' || b.at(i) == '-') {
        ZefStatus st = addMember(b, zefTokChar, b.at(i));
        if (st != zefStatusOk) return st;
        ++i;
    }

    for (;;) {
        if (i >= b.len) return b.fail(zefStatusRegExpBadClass, b.len);
        const Zef8u c = b.p[i];
        ZefStatus st = zefStatusOk;
        if (c == '[' && (b.at(i + 1) == ':' || b.at(i + 1) == '.' || b.at(i + 1) == '=')) {
            st = parsePosix(b, cs, i);
        } else if (c == '-') {
            if (cs.pending >= 0) {
                st = addCode(b, cs, '-', false, i);
            } else if (b.at(i + 1) == ']') {
                st = addMember(b, zefTokChar, '-');
            } else if (b.count - 1 > cs.header &&
                       (b.tok[b.count - 1].kind == zefTokChar || b.tok[b.count - 1].kind == zefTokWideChar)) {
                cs.pending = b.count - 1;
                cs.pendingKind = b.tok[cs.pending].kind;
                b.tok[cs.pending].kind = zefTokRange;
            } else {
                st = addMember(b, zefTokChar, '-');
            }
            ++i;
        } else if (c == '\\') {
            st = parseClassEscape(b, cs, i);
        } else if (c == ']') {
            break;
        } else {
            Zef32s used = 0;
            const Zef32s code = decodeUtf8(b, i, used);
            st = addCode(b, cs, code, false, i);
            i += used;
        }
        if (st != zefStatusOk) return st;
    }

    // i is at the closing ']'.
    const Zef32s members = b.count - cs.header - 1;
    header = &b.tok[cs.header];
    header->arg1 = negated ? -1 : 0;
    header->arg2 = members;
    if (members == 0) return b.fail(zefStatusRegExpBadGroup, i);
    if (members == 1 && !negated) {
        const ZefRegExpToken m = b.tok[cs.header + 1];
        if (m.kind == zefTokChar && m.arg1 == '^') return b.fail(zefStatusRegExpBadGroup, i);
        if (m.kind == zefTokChar || m.kind == zefTokClassEscape) {
            // A one-member class is just that member.
            b.tok[cs.header] = m;
            b.count = cs.header + 1;
        }
    }
    pos = i + 1;
    return zefStatusOk;
}

namespace {

// The braced property name at `name` (after "{" and a "^"): appends its token
// and sets `nameLen` to the bytes of the name, which the caller checks is
// followed by '}'. Fails with zefStatusRegExpBadEscape at `name` when no
// name matches.
ZefStatus appendBracedName(Builder& b, Zef32s name, Zef32s negated, Zef32s& nameLen) {
    const char* text = reinterpret_cast<const char*>(b.p + name);
    const Zef32s room = b.len - name;  // bytes left before the terminator
    ZefRegExpToken* t = nullptr;

    auto closesAt = [&](Zef32s n) { return b.at(name + n) == '}'; };

    if (room >= 3 && std::memcmp(text, "Any", 3) == 0) {
        nameLen = 3;
        t = b.append(zefTokCodeRange);
        if (!t) return b.fail(kStatusNoRoom, name);
        t->arg1 = 0;
        t->arg2 = 0x10FFFF;
        t->arg3 = negated;
        return zefStatusOk;
    }
    // Two-letter categories come before the scripts, except "Co", which is
    // also how "Common" and "Coptic" begin.
    Zef32s category = 0;
    if (room >= 2 && ucd::categoryByName(text, 2) >= 0 && (!(text[0] == 'C' && text[1] == 'o') || closesAt(2))) {
        category = 2;
    } else if (room >= 1 && closesAt(1) && ucd::categoryByName(text, 1) >= 0) {
        category = 1;
    }
    if (category > 0) {
        nameLen = category;
        t = b.append(zefTokCategory);
        if (!t) return b.fail(kStatusNoRoom, name);
        t->arg1 = ucd::categoryByName(text, nameLen);
        t->arg2 = negated;
        return zefStatusOk;
    }
    if (room >= 2 && text[0] == 'I' && text[1] == 'n') {
        // Every block name begins with "In" and must be the whole name: many
        // blocks extend another's name (InCyrillic, InCyrillicSupplement).
        Zef32s n = 0;
        while (name + n < b.len && b.p[name + n] != '}') ++n;
        const Zef32s block = closesAt(n) ? ucd::blockByName(text, n) : -1;
        if (block >= 0) {
            nameLen = n;
            t = b.append(zefTokCodeRange);
            if (!t) return b.fail(kStatusNoRoom, name);
            t->arg1 = ucd::kBlocks[block].first;
            t->arg2 = ucd::kBlocks[block].last;
            t->arg3 = negated;
            return zefStatusOk;
        }
    }
    // The longest script name the pattern begins with: "Hangul" and
    // "Hanunoo" both begin with "Han".
    Zef32s n = 0;
    const Zef32s s = ucd::scriptByPrefix(text, room, &n);
    if (s < 0) return b.fail(zefStatusRegExpBadEscape, name);
    nameLen = n;
    t = b.append(zefTokScript);
    if (!t) return b.fail(kStatusNoRoom, name);
    t->arg1 = 1;
    t->arg2 = negated;
    t->arg3 = ucd::kScripts[s].pairCount;
    t->arg4 = s;
    return zefStatusOk;
}

}  // namespace

ZefStatus parseProperty(Builder& b, Zef32s& pos, Zef32s negated) {
    Zef32s i = pos + 1;
    const Zef8u c = b.at(i);
    if (i < b.len && std::strchr("CLMNPSZ", c) != nullptr) {
        const char letter = static_cast<char>(c);
        ZefRegExpToken* t = b.append(zefTokCategory);
        if (!t) return b.fail(kStatusNoRoom, i);
        t->arg1 = ucd::categoryByName(&letter, 1);
        t->arg2 = negated;
        pos = i + 1;
        return zefStatusOk;
    }
    if (c != '{') return b.fail(zefStatusRegExpBadEscape, i);
    ++i;
    if (b.at(i) == '^') {
        if (negated) return b.fail(zefStatusRegExpBadEscape, i);
        negated = -1;
        ++i;
    }
    const Zef32s name = i;
    Zef32s nameLen = 0;
    const ZefStatus st = appendBracedName(b, name, negated, nameLen);
    if (st != zefStatusOk) return st;
    if (b.at(name + nameLen) != '}') return b.fail(zefStatusRegExpBadEscape, name + nameLen);
    pos = name + nameLen + 1;
    return zefStatusOk;
}

}  // namespace zef::regexp
