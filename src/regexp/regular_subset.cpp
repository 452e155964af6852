// src/regexp/regular_subset.cpp: the regular-subset classifier
// (regular_subset.h).
//
// One walk from right to left, so that a group is judged at its opening
// token when every group nested in it already is: whether its body can match
// empty, and whether it changes options, is then found by one look at each
// token of the body, jumping over the nested groups. A bit per group
// identifier is all the walk keeps (it may run deep inside a search).
//
// Tested by tests/regexp/regular_subset_test.cpp.
#include "regexp/regular_subset.h"

#include "regexp/engine.h"
#include "regexp/object.h"

namespace zef::regexp {

namespace {

struct GroupBits {
    Zef8u bits[(kGroupRecords + 7) / 8];
    bool get(Zef32s id) const { return (bits[id >> 3] >> (id & 7)) & 1; }
    void set(Zef32s id, bool on) {
        const Zef8u bit = static_cast<Zef8u>(1u << (id & 7));
        bits[id >> 3] = on ? static_cast<Zef8u>(bits[id >> 3] | bit) : static_cast<Zef8u>(bits[id >> 3] & ~bit);
    }
};

struct BodyFacts {
    bool canBeEmpty;    // some alternative matches without consuming a byte
    bool changesFlags;  // an option change at the body's own level (a nested
                        // group's end token restores the options, so its
                        // changes end there)
};

// The body of group `id`, tokens [from, to); the groups nested in it are
// judged already (`empty` by identifier).
BodyFacts bodyFacts(const ZefRegExpToken* t, Zef32s from, Zef32s to, Zef32s id, const GroupBits& empty) {
    BodyFacts f{false, false};
    bool consumed = false;  // the current alternative must consume a byte
    for (Zef32s i = from; i < to;) {
        const ZefRegExpToken& k = t[i];
        if (k.kind == zefTokAlternative && k.arg1 == id) {
            if (!consumed) f.canBeEmpty = true;
            consumed = false;
            ++i;
            continue;
        }
        if (characterItemKind(k.kind)) {
            const Zef32s next = k.kind == zefTokClass ? i + 1 + (k.arg2 > 0 ? k.arg2 : 0) : i + 1;
            const bool repeated = next < to && isRepeat(t[next].kind);
            if (!(repeated && t[next].arg1 == 0)) consumed = true;
            i = repeated ? next + 1 : next;
            continue;
        }
        if (k.kind == zefTokString) {
            if (k.arg2 >= 1) consumed = true;
            ++i;
            continue;
        }
        if (isGroupOpen(k.kind) && k.arg1 > 0 && k.arg1 < kGroupRecords) {
            const Zef32s e = i + k.arg2 + 1;
            const bool repeated = e + 1 < to && isRepeat(t[e + 1].kind);
            if (!empty.get(k.arg1) && !(repeated && t[e + 1].arg1 == 0)) consumed = true;
            i = repeated ? e + 2 : e + 1;
            continue;
        }
        if (k.kind == zefTokSetFlags) f.changesFlags = true;
        // Anchors and option changes consume nothing.
        ++i;
    }
    if (!consumed) f.canBeEmpty = true;
    return f;
}

}  // namespace

SubsetRule regularSubset(const ZefRegExpToken* t, Zef32s count) {
    GroupBits empty{};
    Zef32s opens = 0, ends = 0;
    SubsetRule found = kSubsetRegular;  // the rule of the leftmost construct met so far
    for (Zef32s i = count - 1; i >= 0; --i) {
        const ZefRegExpToken& k = t[i];
        if (!isKind(k.kind)) return kSubsetMalformed;
        switch (k.kind) {
            case zefTokBackref: found = kSubsetBackref; break;
            case zefTokLookahead:
            case zefTokNegLookahead:
            case zefTokLookbehind:
            case zefTokNegLookbehind: found = kSubsetLookaround; break;
            case zefTokAtomic: found = kSubsetAtomic; break;
            case zefTokConditional: found = kSubsetConditional; break;
            case zefTokClass:
                if (k.arg2 < 0 || k.arg2 >= count - i) return kSubsetMalformed;
                break;
            case zefTokGroupEnd: ++ends; break;
            default: break;
        }
        if (k.kind == zefTokGroupEnd || !isGroupOpen(k.kind)) continue;
        ++opens;
        const Zef32s e = i + k.arg2 + 1;
        if (k.arg2 < 0 || e >= count || t[e].kind != zefTokGroupEnd || t[e].arg1 != k.arg1) return kSubsetMalformed;
        if (k.arg1 <= 0) continue;  // lookarounds and atomic groups, ruled out above
        if (k.arg1 >= kGroupRecords) return kSubsetMalformed;
        const BodyFacts f = bodyFacts(t, i + 1, e, k.arg1, empty);
        empty.set(k.arg1, f.canBeEmpty);
        if (e + 1 >= count || !isRepeat(t[e + 1].kind)) continue;
        const Zef32s min = t[e + 1].arg1, max = t[e + 1].arg2;
        if (max < 2) continue;  // at most one iteration: nothing carries over
        if (min > 1 || max != zefRepeatInfinite) found = kSubsetCountedGroup;
        else if (f.canBeEmpty) found = kSubsetEmptyBody;
        else if (t[e].arg3 == -1) found = kSubsetNarrowedCount;
        else if (f.changesFlags) found = kSubsetFlagsInRepeat;
    }
    // Every end token belongs to an opening token that names it.
    if (opens != ends) return kSubsetMalformed;
    return found;
}

Zef32s highestGroup(const ZefRegExpToken* t, Zef32s count) {
    Zef32s top = 0;
    for (Zef32s i = 0; i < count; ++i) {
        if (!isGroupOpen(t[i].kind) && t[i].kind != zefTokGroupEnd && t[i].kind != zefTokAlternative) continue;
        const Zef32s id = t[i].arg1 < 0 ? -t[i].arg1 : t[i].arg1;
        if (id > top) top = id;
    }
    return top;
}

}  // namespace zef::regexp
