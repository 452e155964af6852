// tests/fuzz/match_work.h: how deep a fuzzer may let the matcher nest.
//
// The match limit bounds how deeply the matcher nests, not how much it does.
// Along one path the nested calls sit at non-decreasing subject positions, so
// a limit of d admits up to C(n + d, d) paths from each of the n + 1 start
// positions (a chain of d repeats of '.' tries them all). A fuzzer lowers the
// limit it asks for until that product stays within a fixed amount of work,
// which keeps its slowest input well inside the fuzzer's time limit: short
// subjects get the deep paths, long ones the prefilters and the plain scan.
#pragma once

#include "zefch.h"

namespace zef::fuzz {

// The paths one search with limit `limit` may take over `subjectLength` bytes.
inline double matchPaths(Zef32s subjectLength, Zef32s limit) {
    double paths = 1;  // C(n + d, d)
    for (Zef32s d = 1; d <= limit; ++d) paths = paths * (subjectLength + d) / d;
    return (subjectLength + 1.0) * paths;
}

// The deepest limit up to 31 whose paths stay within `maxPaths`.
inline Zef32s maxLimit(Zef32s subjectLength, double maxPaths) {
    for (Zef32s d = 1; d <= 31; ++d)
        if (matchPaths(subjectLength, d) > maxPaths) return d - 1;
    return 31;
}

}  // namespace zef::fuzz
