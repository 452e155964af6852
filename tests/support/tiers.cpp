// tests/support/tiers.cpp: the tier list of tiers.h.
#include "support/tiers.h"

#include "strings/kernels/cpu.h"

namespace zef::test {

namespace {

// The AVX-512 search table as the load-time choice makes it.
const kernels::SearchKernels& avx512Search() {
    // Built on the first call and kept until the program ends, because the tier lists store its
    // address. The element searches are replaced first, and the substring step then works on that
    // result.
    static const kernels::SearchKernels t =
        kernels::withAvx512Substrings(kernels::withAvx512Elements(kernels::kAvx2Search));
    return t;
}

// And the AVX-512 VBMI one: that table with its set searches replaced.
const kernels::SearchKernels& avx512VbmiSearch() {
    static const kernels::SearchKernels t = kernels::withAvx512Sets(avx512Search());
    return t;
}

}  // namespace

const std::vector<Tier>& allTiers() {
    using namespace zef::kernels;
    // The order of the rows matters: runnableTiers() picks them by index. Within a row the
    // pointers follow the field order of Tier.
    static const std::vector<Tier> tiers = {
        {"sse2", &kSse2Search, &kSse2Compare, &kSse2Hash, &kSse2Case, &kSse2Trim, &kSse2Edit, &kSse2Utf, &kSse2Bytes,
         &kSse2Pattern},
        {"avx2", &kAvx2Search, &kAvx2Compare, &kAvx2Hash, &kAvx2Case, &kAvx2Trim, &kAvx2Edit, &kAvx2Utf, &kAvx2Bytes,
         &kAvx2Pattern},
        {"avx512", &avx512Search(), &kAvx512Compare, &kAvx2Hash, &kAvx2Case, &kAvx2Trim, &kAvx2Edit, &kAvx2Utf,
         &kAvx2Bytes, &kAvx2Pattern},
        {"avx512vbmi", &avx512VbmiSearch(), &kAvx512Compare, &kAvx2Hash, &kAvx2Case, &kAvx2Trim, &kAvx2Edit, &kAvx2Utf,
         &kAvx2Bytes, &kAvx2Pattern},
    };
    return tiers;
}

std::vector<Tier> runnableTiers() {
    const std::vector<Tier>& all = allTiers();
    // SSE2 goes in unchecked, so the list is never empty and callers may rely on a first entry.
    std::vector<Tier> t{all[0]};
    if (cpu::hasAvx2()) t.push_back(all[1]);
    if (cpu::hasAvx512()) t.push_back(all[2]);
    if (cpu::hasAvx512Vbmi()) t.push_back(all[3]);
    return t;
}

namespace {

template <typename Table>
std::vector<FamilyTier<Table>> withSsse3(const Table& sse2, const Table& ssse3, const Table& avx2) {
    // The list keeps the addresses of the arguments, so they must outlive it, as the static kernel
    // tables do. The checks are independent: a processor that reports both SSSE3 and AVX2 gets all
    // three entries, which exercises the SSSE3 table there too.
    std::vector<FamilyTier<Table>> t{{"sse2", &sse2}};
    if (cpu::hasSsse3()) t.push_back({"ssse3", &ssse3});
    if (cpu::hasAvx2()) t.push_back({"avx2", &avx2});
    return t;
}

}  // namespace

std::vector<FamilyTier<kernels::SearchKernels>> runnableSearchTiers() {
    std::vector<FamilyTier<kernels::SearchKernels>> t =
        withSsse3(kernels::kSse2Search, kernels::kSsse3Search, kernels::kAvx2Search);
    // The same static objects that allTiers() points to, so both lists test identical tables.
    if (cpu::hasAvx512()) t.push_back({"avx512", &avx512Search()});
    if (cpu::hasAvx512Vbmi()) t.push_back({"avx512vbmi", &avx512VbmiSearch()});
    return t;
}
std::vector<FamilyTier<kernels::TrimKernels>> runnableTrimTiers() {
    return withSsse3(kernels::kSse2Trim, kernels::kSsse3Trim, kernels::kAvx2Trim);
}
std::vector<FamilyTier<kernels::NibbleKernels>> runnableNibbleTiers() {
    return withSsse3(kernels::kSse2Nibble, kernels::kSsse3Nibble, kernels::kAvx2Nibble);
}

std::vector<FamilyTier<kernels::ShiftOrKernels>> runnableShiftOrTiers() {
    // There is no step between the two: without AVX-512 VBMI only the SSE2 table runs.
    std::vector<FamilyTier<kernels::ShiftOrKernels>> t{{"sse2", &kernels::kSse2ShiftOr}};
    if (cpu::hasAvx512Vbmi()) t.push_back({"avx512vbmi", &kernels::kAvx512VbmiShiftOr});
    return t;
}

std::vector<FamilyTier<kernels::FewKernels>> runnableFewTiers() {
    std::vector<FamilyTier<kernels::FewKernels>> t =
        withSsse3(kernels::kSse2Few, kernels::kSsse3Few, kernels::kAvx2Few);
    // VBMI adds no entry of its own here, so this list ends at four.
    if (cpu::hasAvx512()) t.push_back({"avx512", &kernels::kAvx512Few});
    return t;
}

}  // namespace zef::test
