// tests/support/tiers.h: the kernel tiers of the library that the processor
// running the tests can run, each as its tables of every family, so that a
// test runs the same cases through every tier:
//
//   for (const zef::test::Tier& t : zef::test::runnableTiers())
//       EXPECT_EQ(t.search->findC_8u(p, n, 'x'), zef::ref::findC(p, n, 'x')) << t.name;
#pragma once

#include <vector>

#include "strings/kernels/select.h"

namespace zef::test {

struct Tier {
    const char* name;
    const kernels::SearchKernels* search;
    const kernels::CompareKernels* compare;
    const kernels::HashKernels* hash;
    const kernels::CaseKernels* caseMapping;
    const kernels::TrimKernels* trim;
    const kernels::EditKernels* edit;
    const kernels::UtfKernels* utf;
    const kernels::ByteKernels* bytes;
    const kernels::PatternKernels* pattern;
};

// Every tier the library has: SSE2 first, then AVX2, then AVX-512 (the
// AVX2 tables but for the search's, see kernels::withAvx512Elements, and the
// comparison's, kernels::kAvx512Compare), then
// AVX-512 VBMI (the same but for the set searches, kernels::withAvx512Sets).
const std::vector<Tier>& allTiers();

// The tiers this processor runs: SSE2 always, AVX2 where cpu::hasAvx2(),
// AVX-512 where cpu::hasAvx512(), AVX-512 VBMI where cpu::hasAvx512Vbmi().
std::vector<Tier> runnableTiers();

// The search, the trimming and the nibble filter also have SSSE3 tables,
// taken where the processor has SSSE3 but not AVX2. Their tests run every
// table of the family the processor runs: SSE2, SSSE3, AVX2.
template <typename Table>
struct FamilyTier {
    const char* name;
    const Table* k;
};
std::vector<FamilyTier<kernels::SearchKernels>> runnableSearchTiers();
std::vector<FamilyTier<kernels::TrimKernels>> runnableTrimTiers();
std::vector<FamilyTier<kernels::NibbleKernels>> runnableNibbleTiers();
// The shift-or filter of the multi-literal search: SSE2 and AVX-512 VBMI.
std::vector<FamilyTier<kernels::ShiftOrKernels>> runnableShiftOrTiers();
// The few-literal search: SSE2, SSSE3, AVX2 and AVX-512, as the processor runs them.
std::vector<FamilyTier<kernels::FewKernels>> runnableFewTiers();

}  // namespace zef::test
