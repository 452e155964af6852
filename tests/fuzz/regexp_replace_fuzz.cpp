// tests/fuzz/regexp_replace_fuzz.cpp: template parsing and replacement under
// ASan and UBSan, with the pattern, template, subject and both capacities
// taken from the input.
//
// Input: byte 0 options (bit 0 g, 1 i, 2 m, 3 s, 4 x, 5 byte format), byte 1
// destination capacity - 1, byte 2 record capacity, then the pattern, a zero
// byte, the template, a zero byte, and the subject (the rest, any bytes).
// Every buffer is a heap block of exactly its capacity, so a write or read
// past one is caught. After each call the reported lengths must lie within
// their buffers; the replacement is then continued from *pSrcLen with an
// emptied destination until the source is done or a piece can never fit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "match_work.h"
#include "zef_impl.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The paths the first call may take, and all calls together (match_work.h):
// a replacement continued piece by piece searches the rest again each time.
constexpr double kMaxPathsPerCall = 2e7;
constexpr double kMaxPathsInAll = 6e7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const unsigned opts = data[0];
    const Zef32s dstCap = 1 + data[1];
    const Zef32s recCap = data[2] % 16;
    const uint8_t* rest = data + 3;
    const size_t restLen = size - 3;
    const uint8_t* z1 = static_cast<const uint8_t*>(std::memchr(rest, 0, restLen));
    if (!z1) return 0;
    const uint8_t* z2 = static_cast<const uint8_t*>(std::memchr(z1 + 1, 0, restLen - (z1 + 1 - rest)));
    if (!z2) return 0;
    const std::string pattern(reinterpret_cast<const char*>(rest), z1 - rest);
    const std::string tmpl(reinterpret_cast<const char*>(z1 + 1), z2 - (z1 + 1));
    const size_t srcLen = restLen - (z2 + 1 - rest);
    if (pattern.size() > 256 || srcLen > 512) return 0;

    std::string options;
    if (opts & 1) options += 'g';
    if (opts & 2) options += 'i';
    if (opts & 4) options += 'm';
    if (opts & 8) options += 's';
    if (opts & 16) options += 'x';

    Zef32s objSize = 0, offset = 0;
    const char* pat = pattern.c_str();
    check(zef::impl::zefsRegExpGetSize(pat, &objSize) == zefStatusOk);
    std::unique_ptr<unsigned char[]> object(new unsigned char[static_cast<size_t>(objSize)]);
    auto* re = reinterpret_cast<ZefRegExpState*>(object.get());
    if (zef::impl::zefsRegExpInit(pat, options.c_str(), re, &offset) != zefStatusOk)
        return 0;
    const Zef32s limit = zef::fuzz::maxLimit(static_cast<Zef32s>(srcLen), kMaxPathsPerCall);
    zef::impl::zefsRegExpSetMatchLimit(limit, re);
    if (opts & 32) zef::impl::zefsRegExpSetFormat(zefRegExpFormatByte, re);

    Zef32s tsize = 0;
    const char* t = tmpl.c_str();
    check(zef::impl::zefsRegExpReplaceGetSize(t, &tsize) == zefStatusOk);
    std::unique_ptr<unsigned char[]> tmem(new unsigned char[static_cast<size_t>(tsize)]);
    auto* st = reinterpret_cast<ZefRegExpReplaceState*>(tmem.get());
    const ZefStatus ts = zef::impl::zefsRegExpReplaceInit(t, st);
    if (ts != zefStatusOk) {
        check(ts == zefStatusRegExpBadBackref);
        return 0;
    }
    check(st->itemCount >= 0 && st->itemCount <= static_cast<Zef32s>(tmpl.size()));

    if (srcLen == 0) return 0;
    std::unique_ptr<Zef8u[]> src(new Zef8u[srcLen]);
    std::memcpy(src.get(), z2 + 1, srcLen);
    std::unique_ptr<Zef8u[]> dst(new Zef8u[static_cast<size_t>(dstCap)]);
    std::unique_ptr<ZefRegExpMatch[]> recs(new ZefRegExpMatch[recCap > 0 ? recCap : 1]);

    size_t done = 0;
    double work = 0;
    for (int calls = 0; done < srcLen && calls < 600; ++calls) {
        const Zef32s left = static_cast<Zef32s>(srcLen - done);
        work += zef::fuzz::matchPaths(left, limit);
        if (work > kMaxPathsInAll) break;
        Zef32s sl = left, dl = dstCap, count = recCap;
        const ZefStatus s = zef::impl::zefsRegExpReplace_8u(src.get() + done, &sl, dst.get(), &dl, recs.get(), &count,
                                                            re, st);
        if (s < 0 && s != zefStatusBadSize) return 0;  // match limit: nothing written
        check(sl >= 0 && sl <= left);
        check(dl >= 0 && dl <= dstCap);
        check(count >= 0 && count <= recCap);
        if (count == 0) {
            check(sl == dl && std::memcmp(dst.get(), src.get() + done, static_cast<size_t>(dl)) == 0);
        } else {
            check(dl < dstCap);  // the room rule keeps the last byte free
        }
        if (sl == 0) break;
        done += static_cast<size_t>(sl);
    }
    return 0;
}
