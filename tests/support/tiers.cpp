// tests/support/tiers.cpp: the tier list of tiers.h.
#include "support/tiers.h"

#include "strings/kernels/cpu.h"

namespace zef::test {

const std::vector<Tier>& allTiers() {
    using namespace zef::kernels;
    static const std::vector<Tier> tiers = {
        {"sse2", &kSse2Search, &kSse2Compare, &kSse2Hash, &kSse2Case, &kSse2Trim, &kSse2Edit, &kSse2Utf, &kSse2Bytes},
        {"avx2", &kAvx2Search, &kAvx2Compare, &kAvx2Hash, &kAvx2Case, &kAvx2Trim, &kAvx2Edit, &kAvx2Utf, &kAvx2Bytes},
    };
    return tiers;
}

std::vector<Tier> runnableTiers() {
    const std::vector<Tier>& all = allTiers();
    std::vector<Tier> t{all[0]};
    if (cpu::hasAvx2()) t.push_back(all[1]);
    return t;
}

}  // namespace zef::test
