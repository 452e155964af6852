// tests/reference/utf_ref.h: naive UTF-8 <-> UTF-16 converters for the tests,
// written from the encoding's definition (lead-byte ranges, continuation
// bytes, shortest forms) with this library's rules for bad input: a lead byte
// that begins no valid sequence stands for its own value, a sequence cut off
// by the end of the source while it could still be valid is left unconsumed,
// and unpaired surrogates are encoded as themselves. Slow and obvious.
#pragma once

#include <cstdint>
#include <vector>

namespace zef::ref {

struct Utf16Result {
    std::vector<uint16_t> units;  // in machine order, or byte-swapped when asked
    int consumed;                 // bytes
};

struct Utf8Result {
    std::vector<uint8_t> bytes;
    int consumed;  // units
};

Utf16Result utf8To16(const uint8_t* src, int srcLen, int dstCap, bool swap);
Utf8Result utf16To8(const uint16_t* src, int srcLen, int dstCap, bool swap);

}  // namespace zef::ref
