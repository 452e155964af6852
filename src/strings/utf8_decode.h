// src/strings/utf8_decode.h: the one UTF-8 sequence decoder of the library,
// with the two policies its users differ in. The UTF conversions
// (kernels/utf_steps.h), the matching engine (regexp/engine.cpp) and the
// class parser (regexp/classes.cpp) all decode through it.
//
//   Form::Shortest   an overlong form (a value that a shorter sequence could
//                    carry) is invalid: every property test, class member
//                    and conversion reads characters this way.
//   Form::AnyLength  an overlong form gives its value (what the engine's
//                    wide-character literal compares with).
//   Cut::Invalid     a sequence whose continuation bytes would lie past
//                    `left` is invalid, as any other (the engine, the parser).
//   Cut::Wait        such a sequence is reported as cut off while the bytes
//                    present could still begin a valid one, so that a
//                    conversion in pieces stops before it; when they already
//                    cannot, it is invalid.
//
// Sequences are the lead-byte forms of 1 to 6 bytes (lead payload masks
// 0x1F, 0x0F, 0x07, 0x03, 0x01); 0x80..0xBF, 0xFE and 0xFF never begin one.
// Nothing at or past p + left is read. Tested through the conversions'
// tests (tests/strings/utf_test.cpp) and the engine's and parser's.
#pragma once

#include "zefch.h"

namespace zef::utf8 {

enum class Form { Shortest, AnyLength };
enum class Cut { Invalid, Wait };

// What decode() returns besides a length of 1 to 6.
constexpr int kInvalid = 0;
constexpr int kCutOff = -1;  // only with Cut::Wait

// The smallest value of a sequence with n continuation bytes; below it the
// form is overlong.
constexpr Zef32u kMinValue[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// Decodes the sequence at p (left >= 1 bytes readable). Returns its length
// and stores its value in *value, or returns kInvalid or kCutOff and leaves
// *value alone.
template <Form kForm, Cut kCut>
inline int decode(const Zef8u* p, Zef32s left, Zef32u* value) {
    const Zef32u b = p[0];
    if (b < 0x80) {
        *value = b;
        return 1;
    }
    int n = 0;  // continuation bytes: leading 1-bits minus one
    while (n < 7 && (b & (0x40u >> n))) ++n;
    if (n == 0 || n >= 6) return kInvalid;  // a continuation byte, or 0xFE/0xFF
    Zef32u v = b & (0x3Fu >> n);
    const int have = left - 1 < n ? static_cast<int>(left - 1) : n;
    for (int k = 1; k <= have; ++k) {
        const Zef32u c = p[k];
        if ((c & 0xC0) != 0x80) return kInvalid;
        v = (v << 6) | (c & 0x3F);
    }
    if (have < n) {
        if (kCut == Cut::Invalid) return kInvalid;
        if (kForm == Form::AnyLength) return kCutOff;
        // The largest completion: the bits present followed by all ones.
        const unsigned long long most = ((static_cast<unsigned long long>(v) + 1) << (6 * (n - have))) - 1;
        return most < kMinValue[n] ? kInvalid : kCutOff;
    }
    if (kForm == Form::Shortest && v < kMinValue[n]) return kInvalid;
    *value = v;
    return n + 1;
}

}  // namespace zef::utf8
