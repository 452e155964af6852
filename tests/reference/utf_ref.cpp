// tests/reference/utf_ref.cpp: the naive converters of utf_ref.h.
#include "reference/utf_ref.h"

namespace zef::ref {
namespace {

// Sequence length by lead byte: 00-7F 1, C0-DF 2, E0-EF 3, F0-F7 4, F8-FB 5,
// FC-FD 6; continuation bytes and FE, FF begin nothing (0).
int sequenceLength(uint8_t b) {
    if (b <= 0x7F) return 1;
    if (b >= 0xC0 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF7) return 4;
    if (b >= 0xF8 && b <= 0xFB) return 5;
    if (b >= 0xFC && b <= 0xFD) return 6;
    return 0;
}

bool isContinuation(uint8_t c) { return c >= 0x80 && c <= 0xBF; }

// The value of a complete sequence of `len` bytes, or -1 when it is not the
// shortest form of its value (or has a bad continuation byte).
long long completeValue(const uint8_t* s, int len) {
    static const uint8_t kLeadBase[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    static const long long kShortest[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    long long v = s[0] - kLeadBase[len];
    for (int k = 1; k < len; ++k) {
        if (!isContinuation(s[k])) return -1;
        v = v * 64 + (s[k] - 0x80);
    }
    return v < kShortest[len] ? -1 : v;
}

uint16_t put(uint32_t u, bool swap) {
    return static_cast<uint16_t>(swap ? ((u & 0xFF) << 8) | ((u >> 8) & 0xFF) : u);
}

}  // namespace

Utf16Result utf8To16(const uint8_t* src, int srcLen, int dstCap, bool swap) {
    Utf16Result r{{}, 0};
    int i = 0;
    while (i < srcLen) {
        const int len = sequenceLength(src[i]);
        long long value = src[i];
        int took = 1;
        if (len > 1) {
            if (i + len <= srcLen) {
                const long long v = completeValue(src + i, len);
                if (v >= 0) value = v, took = len;
            } else {
                // Cut off: wait when some completion would be valid. The
                // largest completion (all further bytes 0xBF) is the one
                // least likely to be overlong.
                uint8_t probe[6];
                int k = 0;
                for (; k < srcLen - i; ++k) probe[k] = src[i + k];
                for (; k < len; ++k) probe[k] = 0xBF;
                if (completeValue(probe, len) >= 0) break;
            }
        }
        const int need = value > 0xFFFF ? 2 : 1;
        if (static_cast<int>(r.units.size()) + need > dstCap) break;
        if (need == 1) {
            r.units.push_back(put(static_cast<uint32_t>(value), swap));
        } else {
            const long long w = value - 0x10000;
            r.units.push_back(put(static_cast<uint32_t>(0xD800 + ((w >> 10) & 0x3FF)), swap));
            r.units.push_back(put(static_cast<uint32_t>(0xDC00 + (w & 0x3FF)), swap));
        }
        i += took;
    }
    r.consumed = i;
    return r;
}

Utf8Result utf16To8(const uint16_t* src, int srcLen, int dstCap, bool swap) {
    Utf8Result r{{}, 0};
    int i = 0;
    while (i < srcLen) {
        uint32_t u = put(src[i], swap);
        int took = 1;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < srcLen) {
            const uint32_t next = put(src[i + 1], swap);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                u = 0x10000 + (u - 0xD800) * 0x400 + (next - 0xDC00);
                took = 2;
            }
        }
        std::vector<uint8_t> enc;
        if (u < 0x80) {
            enc = {static_cast<uint8_t>(u)};
        } else if (u < 0x800) {
            enc = {static_cast<uint8_t>(0xC0 + u / 64), static_cast<uint8_t>(0x80 + u % 64)};
        } else if (u < 0x10000) {
            enc = {static_cast<uint8_t>(0xE0 + u / 4096), static_cast<uint8_t>(0x80 + u / 64 % 64),
                   static_cast<uint8_t>(0x80 + u % 64)};
        } else {
            enc = {static_cast<uint8_t>(0xF0 + u / 262144), static_cast<uint8_t>(0x80 + u / 4096 % 64),
                   static_cast<uint8_t>(0x80 + u / 64 % 64), static_cast<uint8_t>(0x80 + u % 64)};
        }
        if (static_cast<int>(r.bytes.size() + enc.size()) > dstCap) break;
        r.bytes.insert(r.bytes.end(), enc.begin(), enc.end());
        i += took;
    }
    r.consumed = i;
    return r;
}

}  // namespace zef::ref
