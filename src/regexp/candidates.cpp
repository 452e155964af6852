// src/regexp/candidates.cpp: the scan over known start positions
// (candidates.h).
#include "regexp/candidates.h"

namespace zef::regexp {

int scanCandidates(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c, Zef32s firstBar,
                   StartCandidates* list) {
    const Zef8u* const base = c->subjectStart;
    const Zef8u* const open = list->openFrom < 0 ? nullptr : base + list->openFrom;
    for (;;) {
        while (list->head >= 0 && base + list->pool[list->head].at < p) list->head = list->pool[list->head].next;
        const Zef8u* listed = list->head >= 0 ? base + list->pool[list->head].at : nullptr;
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
