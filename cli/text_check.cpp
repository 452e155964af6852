// cli/text_check.cpp: see text_check.h.
#include "text_check.h"

#include <cstdint>
#include <cstring>

namespace zefs {

namespace {

// The length of the well-formed UTF-8 sequence at p (3629's table of
// ranges), 0 when it is not one, -1 when the n bytes end before it does.
int wellFormed(const Zef8u* p, std::size_t n) {
    const Zef8u b = p[0];
    if (b < 0x80) return 1;
    int len;
    Zef8u lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) len = 3, lo = 0xA0;
    else if (b == 0xED) len = 3, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) len = 3;
    else if (b == 0xF0) len = 4, lo = 0x90;
    else if (b == 0xF4) len = 4, hi = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else return 0;
    for (int k = 1; k < len; ++k) {
        if (static_cast<std::size_t>(k) >= n) return -1;
        const Zef8u c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return 0;
    }
    return len;
}

// How many bytes the library's conversion takes at an invalid place p: the
// whole form when it still decodes one (a surrogate, a value beyond
// U+10FFFF, a 5- or 6-byte form), else the lead byte alone.
std::size_t libraryStep(const Zef8u* p, std::size_t n) {
    const Zef8u b = p[0];
    int more = 0;
    while (more < 7 && (b << more) & 0x80) ++more;
    const int cont = more - 1;
    if (cont < 1 || cont > 5 || static_cast<std::size_t>(cont) >= n) return 1;
    std::uint32_t value = b & (0x7Fu >> more);
    for (int k = 1; k <= cont; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 1;
        value = value << 6 | (p[k] & 0x3Fu);
    }
    static const std::uint32_t kLeast[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    return value >= kLeast[cont] ? static_cast<std::size_t>(cont) + 1 : 1;
}

bool allAscii8(const Zef8u* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

Zef16u unit(const Zef16u* u, std::size_t i, bool swap) {
    return swap ? static_cast<Zef16u>(u[i] << 8 | u[i] >> 8) : u[i];
}

}  // namespace

void InvalidInput::note(unsigned long long offset) {
    if (count_++ == 0) first_ = offset;
}

ScanEnd InvalidInput::utf8(const Zef8u* p, std::size_t n, std::size_t avail, bool more, bool stopAtFirst,
                           unsigned long long base) {
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && allAscii8(p + i)) {
            i += 8;
            continue;
        }
        const int len = wellFormed(p + i, avail - i);
        if (len > 0) {
            i += static_cast<std::size_t>(len);
            continue;
        }
        if (len < 0 && more) break;  // its rest is in the next part
        if (stopAtFirst) return {i, true};
        note(base + i);
        i += len < 0 ? avail - i : libraryStep(p + i, avail - i);
    }
    return {i, false};
}

ScanEnd InvalidInput::utf16(const Zef16u* u, std::size_t n, bool swap, bool more, bool stopAtFirst,
                            unsigned long long base) {
    std::size_t i = 0;
    while (i < n) {
        const Zef16u c = unit(u, i, swap);
        if (c < 0xD800 || c > 0xDFFF) {
            ++i;
            continue;
        }
        if (c < 0xDC00) {
            if (i + 1 == n && more) break;
            if (i + 1 < n) {
                const Zef16u d = unit(u, i + 1, swap);
                if (d >= 0xDC00 && d <= 0xDFFF) {
                    i += 2;
                    continue;
                }
            }
        }
        if (stopAtFirst) return {i, true};
        note(base + 2 * i);
        ++i;
    }
    return {i, false};
}

std::string InvalidInput::summary(const char* what) const {
    return std::to_string(count_) + " invalid " + what + (count_ == 1 ? " sequence" : " sequences") +
           ", the first at byte offset " + std::to_string(first_);
}

}  // namespace zefs
