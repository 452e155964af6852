// src/strings/kernels/shift_or_build.cpp: the shift-or filter's tables and
// buckets (shift_or_kernels.h), shared by every tier.
#include <cstring>

#include "strings/kernels/shift_or_kernels.h"

#include "strings/ascii.h"

namespace zef::kernels {

namespace {

inline Zef32s spanOf(Zef32s length) { return length < kShiftOrSpan ? length : kShiftOrSpan; }

// The expected share of starts a bucket of `count` literals whose shortest
// looks at `span` bytes lets through, times the comparisons each costs. A
// window of prose takes one of a few hundred common values, a single byte
// one of a few dozen; the figures are rough, only their order matters.
double bucketCost(Zef32s count, Zef32s span) {
    const double c = count;
    const double window = c / 48.0 < 1.0 ? c / 48.0 : 1.0;
    const double single = c / 12.0 < 1.0 ? c / 12.0 : 1.0;
    double pass = single;
    for (Zef32s k = 1; k < span; ++k) pass *= window;
    return pass * (1.0 + c / 4.0);
}

}  // namespace

void assignShiftOrBuckets(const Zef32s* length, const Zef8u* before, Zef32s n, Zef8u* bucket) {
    if (n > kShiftOrMostLiterals) {  // beyond any set the filter serves: one bucket for all
        for (Zef32s i = 0; i < n; ++i) bucket[i] = 0;
        return;
    }
    // Literal indices by what they ask of the byte before, then by span (a
    // counting sort on the pair's key).
    constexpr Zef32s kKeys = 3 * kShiftOrSpan;
    auto keyOf = [&](Zef32s i) { return (before[i] > kShiftOrBeforeWord ? 0 : before[i]) * kShiftOrSpan + spanOf(length[i]) - 1; };
    Zef32s first[kKeys + 1] = {};
    for (Zef32s i = 0; i < n; ++i) ++first[keyOf(i) + 1];
    for (Zef32s key = 1; key <= kKeys; ++key) first[key] += first[key - 1];
    // The runs are cut between distinct keys only: a run's cost depends on
    // its size and its first span, so cuts inside equal keys gain nothing
    // but an even share, which the groups of equal keys then get.
    struct Group {
        Zef32s span, count;
    } groups[kKeys];
    Zef32s g = 0;
    for (Zef32s key = 0; key < kKeys; ++key)
        if (first[key + 1] > first[key]) groups[g++] = {key % kShiftOrSpan + 1, first[key + 1] - first[key]};
    // best[j][b]: the least cost of groups j.. in b buckets; a group may take
    // several buckets (its literals split evenly) or share one with the
    // groups after it.
    constexpr double kNever = 1e300;
    double best[kKeys + 1][kShiftOrBuckets + 1];
    Zef32s choiceEnd[kKeys + 1][kShiftOrBuckets + 1], choiceSplit[kKeys + 1][kShiftOrBuckets + 1];
    for (Zef32s b = 0; b <= kShiftOrBuckets; ++b) best[g][b] = 0;
    for (Zef32s j = g - 1; j >= 0; --j)
        for (Zef32s b = 0; b <= kShiftOrBuckets; ++b) {
            best[j][b] = kNever;
            choiceEnd[j][b] = choiceSplit[j][b] = 0;
            Zef32s count = 0;
            for (Zef32s e = j + 1; e <= g; ++e) {  // groups j .. e - 1 together
                count += groups[e - 1].count;
                for (Zef32s k = 1; k <= b; ++k) {  // in k buckets
                    if (best[e][b - k] >= kNever) continue;
                    const Zef32s each = (count + k - 1) / k;
                    const double c = k * bucketCost(each, groups[j].span) + best[e][b - k];
                    if (c < best[j][b]) {
                        best[j][b] = c;
                        choiceEnd[j][b] = e;
                        choiceSplit[j][b] = k;
                    }
                }
            }
        }
    // Hand the buckets out along the choices, literals in order of span.
    Zef32s sorted[kShiftOrMostLiterals];
    Zef32s at[kKeys + 1];
    std::memcpy(at, first, sizeof at);
    for (Zef32s i = 0; i < n; ++i) sorted[at[keyOf(i)]++] = i;
    Zef32s next = 0, nextBucket = 0, b = kShiftOrBuckets;
    for (Zef32s j = 0; j < g;) {
        const Zef32s e = choiceEnd[j][b], k = choiceSplit[j][b];
        Zef32s count = 0;
        for (Zef32s x = j; x < e; ++x) count += groups[x].count;
        for (Zef32s r = 0; r < count; ++r) bucket[sorted[next + r]] = static_cast<Zef8u>(nextBucket + r * k / count);
        next += count;
        nextBucket += k;
        b -= k;
        j = e;
    }
}

void buildShiftOrTables(const Zef8u* const* bytes, const Zef32s* length, const Zef8u* fold, const Zef8u* before,
                    const Zef8u* bucket, Zef32s n, ShiftOrTables* t) {
    std::memset(t->ruled, 0xFF, sizeof t->ruled);
    Zef8u asks[kShiftOrBuckets] = {};  // per bucket: bit a for a literal asking a (any, non-word, word)
    Zef8u open[kShiftOrSpan] = {};  // per offset: buckets with a literal too short to reach it
    Zef32s shortest = length[0];
    for (Zef32s i = 0; i < n; ++i) {
        if (length[i] < shortest) shortest = length[i];
        const Zef32s span = spanOf(length[i]);
        const Zef8u clear = static_cast<Zef8u>(~(1u << bucket[i]));
        asks[bucket[i]] = static_cast<Zef8u>(asks[bucket[i]] | 1u << (before[i] > kShiftOrBeforeWord ? 0 : before[i]));
        for (Zef32s k = span; k < kShiftOrSpan; ++k) open[k] = static_cast<Zef8u>(open[k] | ~clear);
        for (Zef32s k = 0; k < span; ++k) {
            const Zef8u c = bytes[i][k];
            Zef8u forms[2] = {c, c};
            const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            if (fold && fold[i] && letter) forms[1] = static_cast<Zef8u>(c ^ 0x20);
            // The case of the byte before does not reach the hash.
            for (const Zef8u x : forms) {
                const Zef32u w = k == 0 ? (x & (kShiftOrWindows - 1)) : shiftOrWindow(bytes[i][k - 1], x);
                t->ruled[k][w] &= clear;
            }
        }
    }
    // A bucket is ruled out by the byte before only where all its literals
    // ask alike: after a word byte when all want a non-word byte (bytes from
    // 0x80 on are non-word bytes), after a non-word byte when all want a
    // word byte.
    Zef8u afterWord = 0, afterOther = 0;
    for (Zef32s b = 0; b < kShiftOrBuckets; ++b) {
        if (asks[b] == 1u << kShiftOrBeforeNonWord) afterWord = static_cast<Zef8u>(afterWord | 1u << b);
        if (asks[b] == 1u << kShiftOrBeforeWord) afterOther = static_cast<Zef8u>(afterOther | 1u << b);
    }
    for (Zef32s c = 0; c < kShiftOrWindows; ++c) t->before[c] = ascii::isWordByte(static_cast<unsigned>(c)) ? afterWord : afterOther;
    t->beforeHigh = afterOther;
    for (Zef32s k = 0; k < kShiftOrSpan; ++k)
        if (open[k] != 0)
            for (Zef32s w = 0; w < kShiftOrWindows; ++w) t->ruled[k][w] = static_cast<Zef8u>(t->ruled[k][w] & ~open[k]);
    t->shortest = shortest;
}

}  // namespace zef::kernels
