// src/regexp/candidates.cpp: the walk along the lists of known start
// positions (candidates.h).
#include "regexp/candidates.h"

#include <cstring>

namespace zef::regexp {

namespace {

constexpr Zef32u kStepFar = 0xFFFF;  // the offset itself follows

inline Zef32u step(const Zef8u* b, Zef32s at) {
    Zef16u v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
}

// Reads the next offset into c->at; false at the end of the list. A step of
// 0, or the block's end, sends the cursor on to the next block (a block may
// end with a few unused bytes when a far offset no longer fitted).
bool readNext(CandidateCursor* c) {
    while (c->block != nullptr) {
        if (c->next == kCandidateLinkBytes) {
            std::memcpy(&c->at, c->block + kCandidateLinkBytes, sizeof c->at);
            c->next = kCandidateSteps;
            return true;
        }
        const Zef32u v = c->next + 2 <= kCandidateBlockBytes ? step(c->block, c->next) : 0u;
        if (v == 0) {
            const Zef8u* following = nullptr;
            std::memcpy(&following, c->block, sizeof following);
            c->block = following;
            c->next = kCandidateLinkBytes;
            continue;
        }
        if (v == kStepFar) {
            std::memcpy(&c->at, c->block + c->next + 2, sizeof c->at);
            c->next += 6;
        } else {
            c->at += static_cast<Zef32s>(v);
            c->next += 2;
        }
        return true;
    }
    return false;
}

}  // namespace

Zef32s nextCandidate(CandidateCursor* c, Zef32s from) {
    for (;;) {
        if (!c->ready) {
            if (!readNext(c)) return -1;
            c->ready = true;
        }
        if (c->at >= from) return c->at;
        c->ready = false;
    }
}

bool candidateFits(const CandidateWriter* w, Zef32s at) {
    if (w->tail == nullptr) return false;
    const Zef32s need = at - w->at < static_cast<Zef32s>(kStepFar) ? 2 : 6;
    return w->next + need <= kCandidateBlockBytes;
}

void appendCandidate(CandidateWriter* w, Zef32s at) {
    const Zef32s distance = at - w->at;
    if (distance < static_cast<Zef32s>(kStepFar)) {
        const Zef16u v = static_cast<Zef16u>(distance);
        std::memcpy(w->tail + w->next, &v, sizeof v);
        w->next += 2;
    } else {
        const Zef16u v = static_cast<Zef16u>(kStepFar);
        std::memcpy(w->tail + w->next, &v, sizeof v);
        std::memcpy(w->tail + w->next + 2, &at, sizeof at);
        w->next += 6;
    }
    w->at = at;
}

void startCandidateBlock(CandidateWriter* w, Zef8u* block, Zef32s at) {
    const Zef8u* none = nullptr;
    std::memcpy(block, &none, sizeof none);
    std::memcpy(block + kCandidateLinkBytes, &at, sizeof at);
    std::memset(block + kCandidateSteps, 0, static_cast<size_t>(kCandidateBlockBytes - kCandidateSteps));
    if (w->tail != nullptr) std::memcpy(w->tail, &block, sizeof block);
    w->tail = block;
    w->next = kCandidateSteps;
    w->at = at;
}

Zef32s nextListed(StartCandidates* list, Zef32s from) {
    Zef32s best = -1;
    for (Zef32s k = 0; k < list->lists; ++k) {
        const Zef32s at = nextCandidate(&list->cursor[k], from);
        if (at >= 0 && (best < 0 || at < best)) best = at;
    }
    return best;
}

}  // namespace zef::regexp
