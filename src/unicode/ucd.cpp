// src/unicode/ucd.cpp: look-ups over the generated Unicode 5.1 tables
// (ucd_scripts.cpp, ucd_blocks.cpp, ucd_pages.cpp), as declared in
// unicode/ucd.h. Tested by tests/unicode/ucd_test.cpp.
#include "unicode/ucd.h"

#include "unicode/ucd_pages.h"

namespace zef::ucd {

namespace {

// Byte-wise comparison of a counted name with a zero-terminated table name.
bool sameName(const char* name, Zef32s len, const char* tableName) {
    for (Zef32s i = 0; i < len; ++i) {
        if (tableName[i] == '\0' || tableName[i] != name[i]) return false;
    }
    return tableName[len] == '\0';
}

struct CategoryName {
    char text[3];
    Zef32s code;
};

const CategoryName kCategoryNames[] = {
    {"C", kCatC},   {"L", kCatL},   {"M", kCatM},   {"N", kCatN},   {"P", kCatP},
    {"S", kCatS},   {"Z", kCatZ},   {"Ll", kCatLl}, {"Lu", kCatLu}, {"Lt", kCatLt},
    {"Lm", kCatLm}, {"Lo", kCatLo}, {"L&", kCatLAmp}, {"Mn", kCatMn}, {"Mc", kCatMc},
    {"Me", kCatMe}, {"Zs", kCatZs}, {"Zl", kCatZl}, {"Zp", kCatZp}, {"Sm", kCatSm},
    {"Sc", kCatSc}, {"Sk", kCatSk}, {"So", kCatSo}, {"Nd", kCatNd}, {"Nl", kCatNl},
    {"No", kCatNo}, {"Pd", kCatPd}, {"Ps", kCatPs}, {"Pe", kCatPe}, {"Pi", kCatPi},
    {"Pf", kCatPf}, {"Pc", kCatPc}, {"Po", kCatPo}, {"Cc", kCatCc}, {"Cf", kCatCf},
    {"Co", kCatCo}, {"Cs", kCatCs}, {"Cn", kCatCn},
};

}  // namespace

// The per-character answers come from the two-stage table, which holds
// exactly what the range and record searches of the test kit give, in three
// dependent loads instead of a binary search.

Zef32s categoryOf(Zef32s cp) { return pageProperty(cp).category; }

bool isListed(Zef32s cp) { return pageProperty(cp).category != kCatCn; }

bool categoryTest(Zef32s code, Zef32s negated, Zef32s cp) {
    return categoryMatches(code, categoryOf(cp)) != (negated != 0);
}

Zef32s lowercaseOf(Zef32s cp) { return cp + pageProperty(cp).lowerDelta; }

Zef32s scriptByPrefix(const char* text, Zef32s room, Zef32s* nameLen) {
    if (text == nullptr || nameLen == nullptr) return -1;
    Zef32s best = -1;
    Zef32s bestLen = 0;
    for (Zef32s i = 0; i < kScriptCount; ++i) {
        const char* n = kScripts[i].name;
        Zef32s k = 0;
        while (k < room && n[k] != '\0' && n[k] == text[k]) ++k;
        if (n[k] == '\0' && k > bestLen) {
            best = i;
            bestLen = k;
        }
    }
    if (best >= 0) *nameLen = bestLen;
    return best;
}

bool scriptContains(Zef32s index, Zef32s pairCount, Zef32s cp) {
    if (index < 0 || index >= kScriptCount || pairCount < 1) return false;
    const Script& s = kScripts[index];
    if (pairCount >= s.pairCount) return pageScript(cp) == index;
    return pairsContain(s.pairs, pairCount, cp);
}

bool pairsContain(const ScriptPair* pairs, Zef32s count, Zef32s cp) {
    Zef32s lo = 0;
    Zef32s hi = count;  // search [lo, hi) for the pair whose range holds cp
    while (lo < hi) {
        const Zef32s mid = lo + (hi - lo) / 2;
        if (cp < pairs[mid].first) {
            hi = mid;
        } else if (cp > pairs[mid].last) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

Zef32s blockByName(const char* name, Zef32s len) {
    if (name == nullptr || len < 1 || len >= static_cast<Zef32s>(sizeof kBlocks[0].name)) return -1;
    for (Zef32s i = 0; i < kBlockCount; ++i) {
        if (sameName(name, len, kBlocks[i].name)) return i;
    }
    return -1;
}

Zef32s categoryByName(const char* name, Zef32s len) {
    if (name == nullptr || len < 1 || len > 2) return -1;
    for (const CategoryName& c : kCategoryNames) {
        if (sameName(name, len, c.text)) return c.code;
    }
    return -1;
}

}  // namespace zef::ucd
