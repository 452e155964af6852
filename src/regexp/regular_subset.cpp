// src/regexp/regular_subset.cpp: the regular-subset classifier
// (regular_subset.h).
//
// One walk from left to right. Constructs that are never regular end it at
// once; a group is judged at its end token, when the groups nested in it
// already are, so whether a body can match empty is found by one look at
// each of its tokens, jumping over the nested groups.
//
// Tested by tests/regexp/regular_subset_test.cpp.
#include "regexp/regular_subset.h"

#include "regexp/engine.h"
#include "regexp/object.h"

namespace zef::regexp {

namespace {

inline bool isItem(Zef32u kind) { return characterItemKind(kind); }

struct Walk {
    const ZefRegExpToken* t;
    Zef32s open[kGroupRecords];  // opening tokens of the groups entered, innermost last
    Zef32s depth;
    Zef8u empty[kGroupRecords];  // by identifier: the group's body can match empty
};

// Whether some alternative of the body of group `id`, tokens [from, to),
// can match without consuming a byte. Nested groups are judged already.
bool bodyCanBeEmpty(const Walk& w, Zef32s from, Zef32s to, Zef32s id) {
    const ZefRegExpToken* t = w.t;
    bool consumed = false;  // the current alternative must consume a byte
    for (Zef32s i = from; i < to;) {
        const ZefRegExpToken& k = t[i];
        if (k.kind == zefTokAlternative && k.arg1 == id) {
            if (!consumed) return true;
            consumed = false;
            ++i;
            continue;
        }
        if (isItem(k.kind)) {
            const Zef32s next = k.kind == zefTokClass ? i + 1 + (k.arg2 > 0 ? k.arg2 : 0) : i + 1;
            const bool optional = next < to && isRepeat(t[next].kind) && t[next].arg1 == 0;
            if (!optional) consumed = true;
            i = next < to && isRepeat(t[next].kind) ? next + 1 : next;
            continue;
        }
        if (k.kind == zefTokString) {
            if (k.arg2 >= 1) consumed = true;
            ++i;
            continue;
        }
        if (isGroupOpen(k.kind) && k.arg1 > 0 && k.arg1 < kGroupRecords) {
            const Zef32s e = i + k.arg2 + 1;
            const bool optional = e + 1 < to && isRepeat(t[e + 1].kind) && t[e + 1].arg1 == 0;
            if (!w.empty[k.arg1] && !optional) consumed = true;
            i = e + 1 < to && isRepeat(t[e + 1].kind) ? e + 2 : e + 1;
            continue;
        }
        // Anchors, option changes and anything else consume nothing.
        ++i;
    }
    return !consumed;
}

}  // namespace

SubsetRule regularSubset(const ZefRegExpToken* t, Zef32s count) {
    Walk w;  // a few kilobytes of stack, once per search that asks
    w.t = t;
    w.depth = 0;
    for (Zef32s i = 0; i < count; ++i) {
        const ZefRegExpToken& k = t[i];
        if (!isKind(k.kind)) return kSubsetMalformed;
        switch (k.kind) {
            case zefTokBackref: return kSubsetBackref;
            case zefTokLookahead:
            case zefTokNegLookahead:
            case zefTokLookbehind:
            case zefTokNegLookbehind: return kSubsetLookaround;
            case zefTokAtomic: return kSubsetAtomic;
            case zefTokConditional: return kSubsetConditional;
            case zefTokClass:
                if (k.arg2 < 0 || k.arg2 >= count - i) return kSubsetMalformed;
                i += k.arg2;  // the members
                break;
            case zefTokCapture:
            case zefTokGroup:
            case zefTokFlagGroup: {
                const Zef32s e = i + k.arg2 + 1;
                if (k.arg1 <= 0 || k.arg1 >= kGroupRecords || k.arg2 < 0 || e >= count ||
                    t[e].kind != zefTokGroupEnd || t[e].arg1 != k.arg1)
                    return kSubsetMalformed;
                if (w.depth == kGroupRecords) return kSubsetMalformed;
                w.open[w.depth++] = i;
                w.empty[k.arg1] = false;
                break;
            }
            case zefTokGroupEnd: {
                const Zef32s id = k.arg1;
                if (w.depth == 0) return kSubsetMalformed;
                const Zef32s o = w.open[--w.depth];
                if (t[o].arg1 != id || o + t[o].arg2 + 1 != i) return kSubsetMalformed;
                w.empty[id] = bodyCanBeEmpty(w, o + 1, i, id);
                if (i + 1 >= count || !isRepeat(t[i + 1].kind)) break;
                const Zef32s min = t[i + 1].arg1, max = t[i + 1].arg2;
                if (max < 2) break;  // at most one iteration: nothing carries over
                if (min > 1 || max != zefRepeatInfinite) return kSubsetCountedGroup;
                if (w.empty[id]) return kSubsetEmptyBody;
                if (k.arg3 == -1) return kSubsetNarrowedCount;
                for (Zef32s j = o + 1; j < i; ++j)
                    if (t[j].kind == zefTokSetFlags) return kSubsetFlagsInRepeat;
                break;
            }
            default: break;
        }
    }
    return kSubsetRegular;
}

}  // namespace zef::regexp
