// src/regexp/candidates.cpp: the scan over known start positions
// (candidates.h).
#include "regexp/candidates.h"

namespace zef::regexp {

int scanCandidates(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c, Zef32s firstBar,
                   StartCandidates* list) {
    const Zef8u* const base = c->subjectStart;
    const Zef8u* const open = list->openFrom < 0 ? nullptr : base + list->openFrom;
    for (;;) {
        const Zef8u* listed = nullptr;
        while (list->block >= 0) {
            if (list->index == kCandidateBlock) {
                list->block = list->pool[list->block];
                list->index = 1;
                continue;
            }
            const Zef32s at = list->pool[list->block + list->index];
            if (at < 0) {
                list->block = -1;
                break;
            }
            if (base + at >= p) {
                listed = base + at;
                break;
            }
            ++list->index;
        }
        if (open != nullptr && (listed == nullptr || open <= listed)) {
            // Past the end of what the list could hold: every position again.
            return scan(open > p ? open : p, lastStart, end, c, zefScanAnywhere, firstBar);
        }
        if (listed == nullptr || listed > lastStart || listed > end) return 1;
        if (scan(listed, listed, end, c, zefScanStartOnly, firstBar) == 0) return 0;
        p = listed + 1;
    }
}

}  // namespace zef::regexp
