// src/regexp/candidates.cpp: the walk along the lists of known start
// positions (candidates.h).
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

Zef32s nextListed(StartCandidates* list, Zef32s from) {
    Zef32s best = -1;
    for (Zef32s k = 0; k < list->lists; ++k) {
        const Zef32s at = firstFrom(&list->cursor[k], from);
        if (at >= 0 && (best < 0 || at < best)) best = at;
    }
    return best;
}

}  // namespace zef::regexp
