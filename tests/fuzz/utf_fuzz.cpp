// tests/fuzz/utf_fuzz.cpp: the UTF conversion kernels on arbitrary bytes.
//
// The first two bytes choose a destination room and a cut; the rest is the
// text, read as UTF-8 and (its even prefix) as UTF-16 in both byte orders.
// Every tier must agree with the plain steps, write nothing past what it
// reports, and a conversion resumed at the cut must join to one call's result.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "strings/kernels/cpu.h"
#include "strings/kernels/utf_kernels.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

template <typename S, typename D, typename K>
void compareTiers(const S* src, Zef32s n, Zef32s cap, bool swap, K ref, const std::vector<K>& tiers) {
    std::vector<D> want(static_cast<std::size_t>(cap) + 1, 0x5A), got(want.size());
    const zef::utf::Counts w = ref(src, n, want.data(), cap, swap);
    check(w.consumed <= n && w.written <= cap);
    for (K tier : tiers) {
        std::fill(got.begin(), got.end(), static_cast<D>(0x5A));
        const zef::utf::Counts g = tier(src, n, got.data(), cap, swap);
        check(g.consumed == w.consumed && g.written == w.written);
        check(got == want);  // also nothing past the reported count
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const Zef32s room = data[0];
    const Zef32s n = static_cast<Zef32s>(size - 2 > 4096 ? 4096 : size - 2);
    const Zef8u* text = data + 2;
    std::vector<zef::utf::To16Kernel> to16 = {zef::kernels::kSse2Utf.to16};
    std::vector<zef::utf::To8Kernel> to8 = {zef::kernels::kSse2Utf.to8};
    if (zef::cpu::hasAvx2()) to16.push_back(zef::kernels::kAvx2Utf.to16), to8.push_back(zef::kernels::kAvx2Utf.to8);
    std::vector<Zef16u> units(static_cast<std::size_t>(n / 2) + 1);
    if (n >= 2) std::memcpy(units.data(), text, static_cast<std::size_t>(n / 2) * 2);
    for (bool swap : {false, true}) {
        for (Zef32s cap : {room, n}) {
            compareTiers<Zef8u, Zef16u>(text, n, cap, swap, zef::scalar::utf8To16, to16);
            compareTiers<Zef16u, Zef8u>(units.data(), n / 2, cap * 3 / 2, swap, zef::scalar::utf16To8, to8);
        }
        // Resuming at a cut gives the same units as one call.
        const Zef32s cut = n ? data[1] % (n + 1) : 0;
        std::vector<Zef16u> one(static_cast<std::size_t>(n) + 1), two(one.size());
        const zef::utf::Counts whole = zef::sse2::utf8To16(text, n, one.data(), n, swap);
        const zef::utf::Counts a = zef::sse2::utf8To16(text, cut, two.data(), n, swap);
        const zef::utf::Counts b = zef::sse2::utf8To16(text + a.consumed, n - a.consumed, two.data() + a.written,
                                                       n - a.written, swap);
        check(a.consumed + b.consumed == whole.consumed && a.written + b.written == whole.written);
        check(std::memcmp(one.data(), two.data(), static_cast<std::size_t>(whole.written) * 2) == 0);
    }
    return 0;
}
