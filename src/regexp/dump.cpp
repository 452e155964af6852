// src/regexp/dump.cpp: the listing of a compiled pattern (see dump.h).
#include "regexp/dump.h"

#include <cstdio>

namespace zef::regexp {
namespace {

std::string num(Zef32s v) { return std::to_string(v); }

// The cast makes a negative value print as its 32-bit two's complement pattern, so -1 gives
// 0xFFFFFFFF. The longest result is ten characters and the terminator, which fits the buffer.
std::string hex(Zef32s v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return buf;
}

std::string bound(Zef32s v) { return v == zefRepeatInfinite ? "inf" : num(v); }

// Quotes printable ASCII only: 97 gives 'a', while a space (32), the quote itself (39), control
// codes, negative values and values from 127 up come out as plain numbers.
std::string code(Zef32s v) {
    if (v > 32 && v < 127 && v != '\'') return std::string("'") + static_cast<char>(v) + "'";
    return num(v);
}

// Negation is stored as -1 and 0 prints nothing; another value is shown as it is, so an unexpected
// argument stays visible in the listing.
std::string neg(Zef32s v) { return v == 0 ? "" : v == -1 ? " neg" : " neg=" + num(v); }

// Indexed by kind minus zefTokBase, so the order must follow the token kinds. A missing entry
// would still compile and leave a null pointer, from which no std::string may be built.
constexpr const char* kNames[zefTokKindCount] = {
    "Char", "String", "Backref", "Class", "ClassEscape", "Anchor", "Alt", "Range", "LazyRepeat",
    "Repeat", "Lookbehind", "NegLookbehind", "Lookahead", "NegLookahead", "FlagGroup", "Conditional",
    "Capture", "Group", "Atomic", "End", "SetFlags", "AnyByte", "WideChar", "Category", "CodeRange",
    "Script", "Grapheme",
};

}  // namespace

std::string dumpToken(const ZefRegExpState* obj, const ZefRegExpToken& t) {
    // Must come before the table lookup: an unknown kind would index outside kNames.
    if (!isKind(t.kind)) return "kind?" + hex(static_cast<Zef32s>(t.kind));
    std::string s = kNames[t.kind - zefTokBase];
    switch (t.kind) {
        case zefTokChar:
            s += " " + code(t.arg1);
            if (t.arg3 != 0) s += " a3=" + num(t.arg3);
            break;
        case zefTokString: {
            s += " \"";
            const Zef8u* b = stringBytes(obj, t);
            for (Zef32s i = 0; i < t.arg2; ++i) {
                // Quotes and backslashes are escaped too, so the end of the string and the \x
                // forms stay unambiguous.
                if (b[i] >= 32 && b[i] < 127 && b[i] != '"' && b[i] != '\\') {
                    s += static_cast<char>(b[i]);
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", b[i]);
                    s += buf;
                }
            }
            s += "\"";
            if (t.arg3 != 0) s += " a3=" + num(t.arg3);
            break;
        }
        case zefTokBackref: s += " " + num(t.arg1); break;
        // The n members follow as tokens of their own and get their own lines.
        case zefTokClass: s += (t.arg1 ? " ^ n=" : " n=") + num(t.arg2); break;
        case zefTokClassEscape:
            s += " " + std::string(1, static_cast<char>(t.arg1));
            if (t.arg3 != 0) s += " a3=" + num(t.arg3);
            break;
        // 128 is the one anchor value that is not a printable letter; the matcher lets it hold at
        // the subject start or after a newline.
        case zefTokAnchor: s += t.arg1 == 128 ? std::string(" line") : " " + std::string(1, static_cast<char>(t.arg1)); break;
        case zefTokAlternative: s += " id=" + num(t.arg1) + " opt=" + num(t.arg2); break;
        case zefTokRange: s += " " + code(t.arg1) + ".." + code(t.arg2) + neg(t.arg3); break;
        case zefTokLazyRepeat:
        case zefTokRepeat: s += " " + num(t.arg1) + ".." + bound(t.arg2); break;
        case zefTokLookbehind:
        // n counts body tokens: an opening token at index 3 with n=4 has its end token at 3 + 4 +
        // 1 = 8. len is the number of characters to step back.
        case zefTokNegLookbehind: s += " id=" + num(t.arg1) + " n=" + num(t.arg2) + " len=" + num(t.arg3); break;
        case zefTokFlagGroup: s += " id=" + num(t.arg1) + " n=" + num(t.arg2) + " opt=" + num(t.arg3); break;
        case zefTokCapture: s += " id=" + num(t.arg1) + " n=" + num(t.arg2) + " cap=" + num(t.arg3); break;
        case zefTokLookahead:
        case zefTokNegLookahead:
        case zefTokConditional:
        case zefTokGroup:
        case zefTokAtomic: s += " id=" + num(t.arg1) + " n=" + num(t.arg2); break;
        case zefTokGroupEnd: s += " id=" + num(t.arg1) + " opt=" + num(t.arg2) + " hint=" + num(t.arg3); break;
        case zefTokSetFlags: s += " " + num(t.arg1); break;
        case zefTokWideChar: s += " " + hex(t.arg1); break;
        // The negation sits in arg2 here and for scripts, but in arg3 for ranges.
        case zefTokCategory: s += " " + hex(t.arg1) + neg(t.arg2); break;
        case zefTokCodeRange: s += " " + hex(t.arg1) + ".." + hex(t.arg2) + neg(t.arg3); break;
        case zefTokScript: s += " #" + num(t.arg4) + " pairs=" + num(t.arg3) + neg(t.arg2); break;
        default: break;
    }
    return s;
}

std::string dump(const ZefRegExpState* obj) {
    std::string s = "captures=" + num(obj->captureCount) + " last=" + num(obj->lastLiteral) +
                    " prefilter=" + num(obj->prefilter) + " flags=" + num(obj->flags) + "\n";
    const ZefRegExpToken* t = tokens(obj);
    for (Zef32s i = 0; i < obj->tokenCount; ++i) s += num(i) + " " + dumpToken(obj, t[i]) + "\n";
    return s;
}

}  // namespace zef::regexp
