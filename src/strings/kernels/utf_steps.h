// src/strings/kernels/utf_steps.h: the one-character steps and the conversion
// loops that every UTF tier compiles (utf_kernels.h declares the tiers).
//
// The steps are inline and templated on the byte order so that each tier's
// loop is compiled with them in its own instruction set; a tier plugs in its
// ASCII runs and block paths (utf_blocks.h), and leaves everything they do
// not take to the steps, which hold every rule.
#pragma once

#include <cstring>

#include "strings/kernels/short_moves.h"
#include "strings/kernels/utf_kernels.h"
#include "strings/utf8_decode.h"
#include "zefch.h"

namespace zef::utf {

// Everything below has internal linkage: each tier's translation unit gets its
// own copy, compiled for its own instruction set, and the linker cannot hand
// an AVX2-built copy to the SSE2 path.
namespace {

// Unaligned little-endian loads (the kernels are for x86).
inline Zef32u load32(const void* p) {
    Zef32u w;
    std::memcpy(&w, p, 4);
    return w;
}
inline unsigned long long load64(const void* p) {
    unsigned long long w;
    std::memcpy(&w, p, 8);
    return w;
}

// The ASCII prefix of a vector block that holds a non-ASCII unit: the first
// k elements of `lanes` (the block converted and spilled to the stack),
// stored with a few overlapping stores rather than one per element.
// k is below N, so only the moves that fit the array are compiled in.
template <typename T, std::size_t N>
inline void storePrefix(T* to, const T (&lanes)[N], Zef32s k) {
    static_assert(sizeof lanes <= 64, "the short moves take up to 64 bytes");
    const Zef8u* from = reinterpret_cast<const Zef8u*>(lanes);
    Zef8u* d = reinterpret_cast<Zef8u*>(to);
    const std::size_t bytes = static_cast<std::size_t>(k) * sizeof(T);
    if (bytes == 0) return;
    if constexpr (sizeof lanes > 16) {
        if (bytes >= 16) {
            if constexpr (sizeof lanes > 32) {
                if (bytes > 32) return kernels::moveUpTo64(from, d, bytes);
            }
            return kernels::move16To32(from, d, bytes);
        }
    }
    kernels::moveBelow16(from, d, bytes);
}

// A UTF-16 buffer may sit at an odd address (callers may pass any), so its
// units are read and written bytewise; the compiler makes each one plain
// 16-bit move.
inline Zef32u load16(const Zef16u* p) {
    Zef16u u;
    std::memcpy(&u, p, 2);
    return u;
}
inline void store16(Zef16u* p, Zef16u u) { std::memcpy(p, &u, 2); }

template <bool Swap>
inline Zef16u order(Zef32u u) {
    return Swap ? static_cast<Zef16u>(((u & 0xFF) << 8) | ((u >> 8) & 0xFF)) : static_cast<Zef16u>(u);
}

// Decodes the sequence at p, which has r >= 1 bytes left, into *value.
// Returns the bytes it takes (1 to 6); a lead byte that does not begin a valid
// shortest-form sequence takes 1 byte and stands for its own value. Returns 0
// when the sequence runs past the end of the source while the bytes present
// could still begin a valid one, so that the caller stops before it and a
// later call, given the rest, decodes it whole.
inline int decodeUtf8(const Zef8u* p, Zef32s r, Zef32u* value) {
    const int n = utf8::decode<utf8::Form::Shortest, utf8::Cut::Wait>(p, r, value);
    if (n > 0) return n;
    if (n == utf8::kCutOff) return 0;
    *value = p[0];
    return 1;
}

// One step of UTF-8 to UTF-16 at src[*i], with *i < n and *o < cap. Writes
// the character and advances both indices, or returns false (nothing
// written) when the character must wait: a surrogate pair with one unit of
// room, or a sequence cut off by the end of the source. The common 2- and
// 3-byte shapes are decoded in line before the general decoder.
template <bool Swap>
inline bool stepTo16(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Zef32s* i, Zef32s* o) {
    const Zef32u b = src[*i];
    const Zef32s left = n - *i;
    if (b < 0x80) {
        store16(dst + (*o)++, order<Swap>(b));
        *i += 1;
        return true;
    }
    if (b >= 0xC2 && b < 0xE0 && left >= 2) {
        const Zef32u c = src[*i + 1];
        if ((c & 0xC0) == 0x80) {
            store16(dst + (*o)++, order<Swap>(((b & 0x1F) << 6) | (c & 0x3F)));
            *i += 2;
            return true;
        }
    } else if ((b & 0xF0) == 0xE0 && left >= 3) {
        const Zef32u c1 = src[*i + 1], c2 = src[*i + 2];
        const Zef32u v = ((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
        if (((c1 & 0xC0) == 0x80) && ((c2 & 0xC0) == 0x80) && v >= 0x800) {
            store16(dst + (*o)++, order<Swap>(v));
            *i += 3;
            return true;
        }
    }
    Zef32u v;
    const int took = decodeUtf8(src + *i, left, &v);
    if (took == 0) return false;
    if (v <= 0xFFFF) {
        store16(dst + (*o)++, order<Swap>(v));
    } else {
        if (cap - *o < 2) return false;
        // Values above 0x10FFFF keep only the low 20 bits of value - 0x10000.
        store16(dst + *o, order<Swap>(0xD800 + (((v - 0x10000) >> 10) & 0x3FF)));
        store16(dst + *o + 1, order<Swap>(0xDC00 + (v & 0x3FF)));
        *o += 2;
    }
    *i += took;
    return true;
}

// One step of UTF-16 to UTF-8 at src[*i], with *i < n. Writes the character's
// whole encoding and advances both indices, or returns false (nothing
// written) when the encoding does not fit in the room left.
template <bool Swap>
inline bool stepTo8(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Zef32s* i, Zef32s* o) {
    const Zef32u u = order<Swap>(load16(src + *i));
    const Zef32s room = cap - *o;
    Zef8u* d = dst + *o;
    if (u < 0x80) {
        if (room < 1) return false;
        d[0] = static_cast<Zef8u>(u);
        *o += 1;
    } else if (u < 0x800) {
        if (room < 2) return false;
        d[0] = static_cast<Zef8u>(0xC0 | (u >> 6));
        d[1] = static_cast<Zef8u>(0x80 | (u & 0x3F));
        *o += 2;
    } else {
        if (u >= 0xD800 && u < 0xDC00 && n - *i >= 2) {
            const Zef32u low = order<Swap>(load16(src + *i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                if (room < 4) return false;
                const Zef32u v = (((u & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
                d[0] = static_cast<Zef8u>(0xF0 | (v >> 18));
                d[1] = static_cast<Zef8u>(0x80 | ((v >> 12) & 0x3F));
                d[2] = static_cast<Zef8u>(0x80 | ((v >> 6) & 0x3F));
                d[3] = static_cast<Zef8u>(0x80 | (v & 0x3F));
                *o += 4;
                *i += 2;
                return true;
            }
        }
        // Also every unpaired surrogate, as its own 3-byte form.
        if (room < 3) return false;
        d[0] = static_cast<Zef8u>(0xE0 | (u >> 12));
        d[1] = static_cast<Zef8u>(0x80 | ((u >> 6) & 0x3F));
        d[2] = static_cast<Zef8u>(0x80 | (u & 0x3F));
        *o += 3;
    }
    *i += 1;
    return true;
}

// The conversion loops of every tier. `ascii` converts a run of ASCII at
// src[*i] (as much of it as it likes, possibly nothing, never a non-ASCII
// unit) and advances the indices; `blocks` (the vector tiers' block paths of
// utf_blocks.h, or nothing) converts what it can from src[*i] on in the same
// way, and gets another try after Blocks::kSteps steps (up to
// Blocks::kMaxSteps while it keeps failing); the steps do the rest.
//
// The main loop runs while the source holds a whole 4-byte form and the
// destination room for a pair, so the common well-formed shapes are taken
// with no bounds tests; anything else (invalid bytes, 5- and 6-byte forms)
// goes through the general step. A single ASCII unit between non-ASCII ones
// (a space between words) is stored directly; the vector run is tried only
// when a second ASCII unit follows. The last few units go through the
// general step alone, which holds every stopping rule.
// How many steps run before the blocks get another try. Where they keep
// failing (emoji text), the steps go on for longer each time.
template <class Blocks>
struct Stretch {
    Zef32s steps = Blocks::kSteps;
    void after(bool blocksProgressed) {
        if (blocksProgressed)
            steps = Blocks::kSteps;
        else if (steps < Blocks::kMaxSteps)
            steps *= 2;
    }
};

template <bool Swap, class Ascii, class Blocks>
inline Counts convertTo16(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, Ascii ascii, Blocks blocks) {
    Zef32s i = 0, o = 0;
    Stretch<Blocks> stretch;
    for (;;) {
        const Zef32s from = i;
        blocks(src, n, dst, cap, &i, &o);
        stretch.after(i != from);
        // k steps can go with no bounds test: none reads more than 4 bytes
        // or writes more than 2 units.
        Zef32s k = (n - i - 3) / 4 < (cap - o) / 2 ? (n - i - 3) / 4 : (cap - o) / 2;
        if (k > stretch.steps) k = stretch.steps;
        if (k < 1) break;
        const Zef8u* s = src + i;
        Zef16u* d = dst + o;
        bool run = false, general = false;
        for (Zef32s step = 0; step < k; ++step) {
            const Zef32u b = s[0];
            if (b < 0x80) {
                store16(d++, order<Swap>(b));
                ++s;
                // Two ASCII bytes in a row: likely a run for the vector path.
                if ((s[0] | s[1]) < 0x80) {
                    run = true;
                    break;
                }
                continue;
            }
            const Zef32u c1 = s[1];
            if ((b & 0xE0) == 0xC0) {
                if (b >= 0xC2 && (c1 & 0xC0) == 0x80) {
                    store16(d++, order<Swap>(((b & 0x1F) << 6) | (c1 & 0x3F)));
                    s += 2;
                    continue;
                }
            } else if ((b & 0xF0) == 0xE0) {
                const Zef32u c2 = s[2];
                const Zef32u v = ((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
                if ((((c1 & 0xC0) ^ 0x80) | ((c2 & 0xC0) ^ 0x80)) == 0 && v >= 0x800) {
                    store16(d++, order<Swap>(v));
                    s += 3;
                    continue;
                }
            } else if ((b & 0xF8) == 0xF0) {
                const Zef32u c2 = s[2], c3 = s[3];
                const Zef32u v = ((b & 0x07) << 18) | ((c1 & 0x3F) << 12) | ((c2 & 0x3F) << 6) | (c3 & 0x3F);
                if ((((c1 & 0xC0) ^ 0x80) | ((c2 & 0xC0) ^ 0x80) | ((c3 & 0xC0) ^ 0x80)) == 0 && v >= 0x10000) {
                    store16(d, order<Swap>(0xD800 + (((v - 0x10000) >> 10) & 0x3FF)));
                    store16(d + 1, order<Swap>(0xDC00 + (v & 0x3FF)));
                    d += 2;
                    s += 4;
                    continue;
                }
            }
            general = true;  // invalid bytes, 5- and 6-byte forms
            break;
        }
        i = static_cast<Zef32s>(s - src);
        o = static_cast<Zef32s>(d - dst);
        if (run) ascii(src, n, dst, cap, &i, &o);
        if (general && !stepTo16<Swap>(src, n, dst, cap, &i, &o)) break;
    }
    while (i < n && o < cap) {
        if (src[i] < 0x80) {
            ascii(src, n, dst, cap, &i, &o);
            if (i >= n || o >= cap) break;
        }
        if (!stepTo16<Swap>(src, n, dst, cap, &i, &o)) break;
    }
    return {i, o};
}

template <bool Swap, class Ascii, class Blocks>
inline Counts convertTo8(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, Ascii ascii, Blocks blocks) {
    Zef32s i = 0, o = 0;
    Stretch<Blocks> stretch;
    for (;;) {
        const Zef32s from = i;
        blocks(src, n, dst, cap, &i, &o);
        stretch.after(i != from);
        // k units can go with no bounds test: none takes more than 4 bytes,
        // and a unit before the last one may look at its successor.
        Zef32s k = n - i - 1 < (cap - o) / 4 ? n - i - 1 : (cap - o) / 4;
        if (k > stretch.steps) k = stretch.steps;
        if (k < 1) break;
        const Zef16u* s = src + i;
        const Zef16u* const end = s + k;
        Zef8u* d = dst + o;
        bool run = false;
        while (s < end) {
            const Zef32u u = order<Swap>(load16(s));
            if (u < 0x80) {
                *d++ = static_cast<Zef8u>(u);
                ++s;
                // Two ASCII units in a row: likely a run for the vector path.
                if (s < end && (order<Swap>(load16(s)) | order<Swap>(load16(s + 1))) < 0x80) {
                    run = true;
                    break;
                }
            } else if (u < 0x800) {
                d[0] = static_cast<Zef8u>(0xC0 | (u >> 6));
                d[1] = static_cast<Zef8u>(0x80 | (u & 0x3F));
                d += 2;
                ++s;
            } else {
                const Zef32u lo = order<Swap>(load16(s + 1));
                if (u - 0xD800 < 0x400 && lo - 0xDC00 < 0x400) {
                    const Zef32u v = (((u & 0x3FF) << 10) | (lo & 0x3FF)) + 0x10000;
                    d[0] = static_cast<Zef8u>(0xF0 | (v >> 18));
                    d[1] = static_cast<Zef8u>(0x80 | ((v >> 12) & 0x3F));
                    d[2] = static_cast<Zef8u>(0x80 | ((v >> 6) & 0x3F));
                    d[3] = static_cast<Zef8u>(0x80 | (v & 0x3F));
                    d += 4;
                    s += 2;
                } else {
                    // Also an unpaired surrogate, as its own 3-byte form.
                    d[0] = static_cast<Zef8u>(0xE0 | (u >> 12));
                    d[1] = static_cast<Zef8u>(0x80 | ((u >> 6) & 0x3F));
                    d[2] = static_cast<Zef8u>(0x80 | (u & 0x3F));
                    d += 3;
                    ++s;
                }
            }
        }
        i = static_cast<Zef32s>(s - src);
        o = static_cast<Zef32s>(d - dst);
        if (run) ascii(src, n, dst, cap, &i, &o);
    }
    while (i < n && o < cap) {
        if (order<Swap>(load16(src + i)) < 0x80) {
            ascii(src, n, dst, cap, &i, &o);
            if (i >= n || o >= cap) break;
        }
        if (!stepTo8<Swap>(src, n, dst, cap, &i, &o)) break;
    }
    return {i, o};
}

// For tiers without block paths.
template <bool>
struct NoBlocks {
    static constexpr Zef32s kSteps = 0x7FFFFFFF;
    static constexpr Zef32s kMaxSteps = 0x7FFFFFFF;
    template <class S, class D>
    void operator()(const S*, Zef32s, D*, Zef32s, Zef32s*, Zef32s*) const {}
};

// A tier's entry: picks the byte order once, outside the loop. `Ascii<Swap>`
// is the tier's run converter, `Blocks<Swap>` its block paths.
template <template <bool> class Ascii, template <bool> class Blocks>
inline Counts to16(const Zef8u* src, Zef32s n, Zef16u* dst, Zef32s cap, bool swap) {
    return swap ? convertTo16<true>(src, n, dst, cap, Ascii<true>{}, Blocks<true>{})
                : convertTo16<false>(src, n, dst, cap, Ascii<false>{}, Blocks<false>{});
}

template <template <bool> class Ascii, template <bool> class Blocks>
inline Counts to8(const Zef16u* src, Zef32s n, Zef8u* dst, Zef32s cap, bool swap) {
    return swap ? convertTo8<true>(src, n, dst, cap, Ascii<true>{}, Blocks<true>{})
                : convertTo8<false>(src, n, dst, cap, Ascii<false>{}, Blocks<false>{});
}

}  // namespace
}  // namespace zef::utf

