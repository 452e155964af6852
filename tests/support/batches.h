// tests/support/batches.h: every hit of a resumable filter kernel (the
// nibble and shift-or scans), taken `cap` at a time as a caller resumes,
// as (position, bucket bits) pairs.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "zefch.h"

namespace zef::test {

template <typename Hit, typename Scan, typename Tables>
std::vector<std::pair<Zef32s, Zef32u>> hitsInBatches(Scan scan, const Tables& t, const Zef8u* p, Zef32s n,
                                                     Zef32s from, Zef32s cap) {
    std::vector<std::pair<Zef32s, Zef32u>> out;
    std::vector<Hit> hits(static_cast<size_t>(cap));
    Zef32s at = from;
    for (int guard = 0; guard < 100000; ++guard) {
        Zef32s next = -1;
        const Zef32s got = scan(&t, p, n, at, hits.data(), cap, &next);
        for (Zef32s k = 0; k < got; ++k) out.push_back({hits[k].at, hits[k].buckets});
        if (got < cap) break;
        EXPECT_GT(next, at) << "a full batch must move on";
        at = next;
    }
    return out;
}

}  // namespace zef::test
