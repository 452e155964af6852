// src/regexp/candidates.cpp: the scan over known start positions
// (candidates.h).
#include "regexp/candidates.h"

#include <cstring>

namespace zef::regexp {

namespace {

// The first offset at or after `from` on the list at `c`, or -1; the cursor
// moves up to it.
Zef32s firstFrom(CandidateCursor* c, Zef32s from) {
    while (c->block != nullptr) {
        if (c->index == kCandidateBlock) {
            const Zef32s* next = nullptr;
            std::memcpy(&next, reinterpret_cast<const unsigned char*>(c->block), sizeof next);
            c->block = next;
            c->index = kCandidateFirst;
            continue;
        }
        const Zef32s at = c->block[c->index];
        if (at < 0) {
            c->block = nullptr;
            break;
        }
        if (at >= from) return at;
        ++c->index;
    }
    return -1;
}

}  // namespace

int scanCandidates(const Zef8u* p, const Zef8u* lastStart, const Zef8u* end, MatchContext* c, Zef32s firstBar,
                   StartCandidates* list) {
    const Zef8u* const base = c->subjectStart;
    const Zef8u* const open = list->openFrom < 0 ? nullptr : base + list->openFrom;
    for (;;) {
        const Zef8u* listed = nullptr;
        for (Zef32s k = 0; k < list->lists; ++k) {
            const Zef32s at = firstFrom(&list->cursor[k], static_cast<Zef32s>(p - base));
            if (at >= 0 && (listed == nullptr || base + at < listed)) listed = base + at;
        }
        if (open != nullptr && (listed == nullptr || open <= listed)) {
            // Past the end of what the lists could hold: every position again.
            return scan(open > p ? open : p, lastStart, end, c, zefScanAnywhere, firstBar);
        }
        if (listed == nullptr || listed > lastStart || listed > end) return 1;
        if (scan(listed, listed, end, c, zefScanStartOnly, firstBar) == 0) return 0;
        p = listed + 1;
    }
}

}  // namespace zef::regexp
