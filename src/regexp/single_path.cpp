// src/regexp/single_path.cpp: which patterns have one path per start
// (single_path.h).
//
// Tested by tests/regexp/single_path_test.cpp and the search fuzzer.
#include "regexp/single_path.h"

#include "regexp/bounds.h"
#include "regexp/object.h"
#include "regexp/start_analysis.h"
#include "strings/ascii.h"

namespace zef::regexp {

namespace {

// Whether the continuation from token `cont` can never begin with a
// character the item at `i` accepts: it must consume a byte first, and no
// byte it may begin with begins a character of the item. Or it is an end
// anchor that cannot hold before one of the item's characters: the end of
// the subject never does, the end of a line not when the item never takes
// a line feed (`.*$`, `\w+$`).
bool cannotBeginInRun(MatchContext* c, Zef32s i, Zef32s cont) {
    Zef8u next[256] = {};
    Zef8u item[256] = {};
    itemByteSet(c, i, c->headerFlags, item);
    const ZefRegExpToken* t = c->tokens;
    if (cont < c->tokenCount && t[cont].kind == zefTokAnchor) {
        const Zef32s what = t[cont].arg1;
        return what == 'z' || ((what == '$' || what == 'Z') && !item[static_cast<Zef8u>('\n')]);
    }
    bool edge = false;
    if (firstBytes(c, cont, c->tokenCount, c->headerFlags, next, &edge) != kFirstConsumes) return false;
    for (Zef32s b = 0; b < 256; ++b)
        if (next[b] && item[b]) return false;
    return true;
}

// A run whose continuation is still to be judged.
constexpr Zef32s kToJudge = -2;

}  // namespace

SinglePathShape singlePathShape(MatchContext* c, PathStep* steps) {
    const ZefRegExpToken* t = c->tokens;
    const Zef32s n = c->tokenCount;
    SinglePathShape shape = {kSinglePathYes, 0, 1};
    auto no = [](SinglePathRule rule) { return SinglePathShape{rule, 0, 0}; };
    Zef32s opens[kPathSteps / 2];  // the groups entered and not yet left
    Zef32s depth = 0;
    for (Zef32s i = 0; i < n; ++i) {
        if (shape.steps == kPathSteps) return no(kSinglePathLong);
        PathStep& step = steps[shape.steps];
        step = {kPathItem, i, 0, 0, -1, nullptr, nullptr, 0, 0};
        const Zef32u kind = t[i].kind;
        const bool quantified = i + 1 < n && isRepeat(t[i + 1].kind);
        if (characterItemKind(kind)) {
            if (kind == zefTokGrapheme) return no(kSinglePathConstruct);
            const Zef32s next = itemEnd(c, i);
            if (next > n) return no(kSinglePathMalformed);
            for (Zef32s k = i + 1; k < next; ++k)
                if (t[k].kind == zefTokGrapheme) return no(kSinglePathConstruct);
            if (next < n && isRepeat(t[next].kind)) {
                if (t[next].kind == zefTokLazyRepeat) return no(kSinglePathLazy);
                step.op = kPathRun;
                step.a = t[next].arg1;
                step.b = t[next].arg2;
                // A fixed count leaves no choice; other runs are judged
                // below, once the structure holds (the costlier test).
                if (step.a != step.b) step.guard = kToJudge;
                i = next;
            } else {
                i = next - 1;
            }
            ++shape.steps;
            ++shape.depth;
            continue;
        }
        switch (kind) {
            case zefTokString:
                if (t[i].arg2 < 0) return no(kSinglePathMalformed);
                step.op = kPathString;
                step.a = t[i].arg2;
                step.bytes = stringBytes(c->object, t[i]);
                break;
            case zefTokAnchor:
            case zefTokBackref:
                if (quantified) return no(kSinglePathRepeatedAssertion);
                step.op = kind == zefTokAnchor ? kPathAnchor : kPathBackref;
                step.a = t[i].arg1;
                if (kind == zefTokAnchor && (step.a == 'b' || step.a == 'B')) {
                    step.op = kPathWordEdge;
                    step.a = step.a == 'b' ? 1 : 0;
                }
                break;
            case zefTokAlternative: return no(kSinglePathAlternative);
            case zefTokCapture:
            case zefTokGroup: {
                const Zef32s e = i + t[i].arg2 + 1;
                if (t[i].arg2 < 0 || e >= n || t[e].kind != zefTokGroupEnd || t[e].arg1 != t[i].arg1)
                    return no(kSinglePathMalformed);
                if (e + 1 < n && isRepeat(t[e + 1].kind)) return no(kSinglePathRepeatedGroup);
                if (t[e].arg2 != c->headerFlags) return no(kSinglePathConstruct);
                if (depth == kPathSteps / 2) return no(kSinglePathLong);
                step.op = kPathOpen;
                step.a = kind == zefTokCapture && t[i].arg3 > 0 && t[i].arg3 < c->captureCount ? t[i].arg3 : 0;
                opens[depth++] = shape.steps;
                break;
            }
            case zefTokGroupEnd:
                if (depth == 0 || t[steps[opens[depth - 1]].token].arg1 != t[i].arg1) return no(kSinglePathMalformed);
                step.op = kPathClose;
                step.a = steps[opens[--depth]].a;
                break;
            case zefTokRange:
            case zefTokRepeat:
            case zefTokLazyRepeat: return no(kSinglePathMalformed);
            default: return no(kSinglePathConstruct);
        }
        ++shape.steps;
        ++shape.depth;
    }
    if (depth != 0) return no(kSinglePathMalformed);
    for (Zef32s k = 0; k < shape.steps; ++k) {
        PathStep& step = steps[k];
        if (step.op != kPathRun || step.guard != kToJudge) continue;
        const Zef32s cont = itemEnd(c, step.token) + 1;  // after the quantifier
        step.guard = -1;
        if (cannotBeginInRun(c, step.token, cont)) continue;
        if (cont < n && t[cont].kind == zefTokBackref) step.guard = t[cont].arg1;
        else return no(kSinglePathGivesBack);
    }
    // The items' ASCII tables only once the whole pattern is known to have
    // one path: most patterns break a rule, and a table takes a test per
    // ASCII byte.
    for (Zef32s k = 0; k < shape.steps; ++k)
        if ((steps[k].op == kPathItem || steps[k].op == kPathRun) && t[steps[k].token].kind != zefTokAnyByte)
            steps[k].set = itemAsciiTable(c, steps[k].token);
    return shape;
}

namespace {

// The step of the leading run of `steps` when only anchors and group
// entries come before it and its item takes nothing but ASCII word bytes;
// -1 otherwise.
Zef32s leadingWordRun(MatchContext* c, const PathStep* steps, Zef32s count) {
    for (Zef32s k = 0; k < count; ++k) {
        if (steps[k].op == kPathAnchor || steps[k].op == kPathWordEdge || steps[k].op == kPathOpen) continue;
        if (steps[k].op != kPathRun) return -1;
        Zef8u item[256] = {};
        itemByteSet(c, steps[k].token, c->headerFlags, item);
        for (Zef32s b = 0; b < 256; ++b)
            if (item[b] && !ascii::isWordByte(static_cast<Zef8u>(b))) return -1;
        return k;
    }
    return -1;
}

// Whether an attempt along `steps` must unset the groups first: unless every
// group is entered on the path, and every reference comes after its group's
// entry, some group would be read (or reported) as the last attempt left it.
bool pathClears(const MatchContext* c, const PathStep* steps, Zef32s count) {
    constexpr Zef32s kMost = kPathSteps / 2;  // groups a path can enter
    if (c->captureCount - 1 > kMost) return true;
    bool entered[kMost + 1] = {};
    for (Zef32s k = 0; k < count; ++k) {
        if (steps[k].op == kPathOpen && steps[k].a > 0) entered[steps[k].a] = true;
        if (steps[k].op == kPathBackref && (steps[k].a <= 0 || steps[k].a > kMost || !entered[steps[k].a]))
            return true;
    }
    for (Zef32s n = 1; n < c->captureCount; ++n)
        if (!entered[n]) return true;
    return false;
}

// Whether no group number is entered twice along `steps`: the walk keeps
// where a group began in its record alone.
bool groupsEnteredOnce(const PathStep* steps, Zef32s count) {
    for (Zef32s k = 0; k < count; ++k)
        for (Zef32s j = k + 1; steps[k].op == kPathOpen && steps[k].a > 0 && j < count; ++j)
            if (steps[j].op == kPathOpen && steps[j].a == steps[k].a) return false;
    return true;
}

// Folds the entry of a group just before a run, and its exit just after
// one, into the run's step: the walk then takes one step for the three.
// Returns the steps left.
Zef32s foldGroupsIntoRuns(PathStep* steps, Zef32s count) {
    Zef32s out = 0;
    for (Zef32s k = 0; k < count; ++k) {
        const PathStep& step = steps[k];
        if (step.op == kPathOpen && step.a > 0 && k + 1 < count && steps[k + 1].op == kPathRun) {
            steps[k + 1].enter = step.a;
            continue;
        }
        if (step.op == kPathClose && step.a > 0 && out > 0 && steps[out - 1].op == kPathRun &&
            steps[out - 1].leave == 0) {
            steps[out - 1].leave = step.a;
            continue;
        }
        steps[out++] = step;
    }
    return out;
}

}  // namespace

void planSinglePath(MatchContext* c) {
    c->pathSteps = 0;
    c->pathDepth = 0;
    c->pathClears = 1;
    c->pathWordRun = -1;
    // No walk, no word run: the scan reads wordRunEnd without asking.
    c->wordRunEnd = nullptr;
    const SinglePathShape shape = singlePathShape(c, c->path);
    if (shape.rule != kSinglePathYes || shape.steps == 0 || !nestingFits(c, static_cast<std::uint64_t>(shape.depth)) ||
        !groupsEnteredOnce(c->path, shape.steps))
        return;
    c->pathDepth = shape.depth;
    c->pathClears = pathClears(c, c->path, shape.steps) ? 1 : 0;
    c->pathSteps = foldGroupsIntoRuns(c->path, shape.steps);
    c->pathWordRun = leadingWordRun(c, c->path, c->pathSteps);
}

}  // namespace zef::regexp
