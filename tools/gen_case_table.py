#!/usr/bin/env python3
"""Generate src/unicode/case_table.cpp, the 16-bit case-mapping table.

The mapping is the library's own fixed one-unit-to-one-unit case mapping,
written out below as reciprocal pairs and one-way mappings. It is deliberately
not derived from UnicodeData.txt: it differs from the simple case mapping of
any Unicode version (see the notes at the lists), and callers depend on these
exact results.

Layout of the table (three levels):
  stage1[c >> 6]                      offset of a 64-entry block in stage2 (a multiple of 64)
  stage2[stage1[c >> 6] | (c & 63)]   index of a property word in stage3
  stage3[index]                       property word
Property word: bits 22-31 a signed case offset d, bit 21 "lowercase is c + d",
bit 20 "uppercase is c - d"; bits 0-19 are zero.

Usage: tools/gen_case_table.py > src/unicode/case_table.cpp
tests/unicode/case_table_test.cpp runs this script and compares its output with
the committed file.
"""
import sys


def every_second(first, last):
    return list(range(first, last + 1, 2))


def span(first, last):
    return list(range(first, last + 1))


# Reciprocal pairs: offset -> capitals k; lowercase(k) = k + offset and
# uppercase(k + offset) = k.
PAIRS = [
    (+32, span(0x0041, 0x005A) + span(0x00C0, 0x00D6) + span(0x00D8, 0x00DE)
          + span(0x0391, 0x03A1) + span(0x03A3, 0x03AB) + span(0x0410, 0x042F)
          + span(0xFF21, 0xFF3A)),
    (+1, every_second(0x0100, 0x012E) + every_second(0x0132, 0x0136)
         + every_second(0x0139, 0x0147) + every_second(0x014A, 0x0176)
         + every_second(0x0179, 0x017D) + every_second(0x0182, 0x0184)
         + every_second(0x01A0, 0x01A4) + every_second(0x01B3, 0x01B5)
         + every_second(0x01CD, 0x01DB) + every_second(0x01DE, 0x01EE)
         + every_second(0x01FA, 0x0216) + every_second(0x03E2, 0x03EE)
         + every_second(0x0460, 0x0480) + every_second(0x0490, 0x04BE)
         + every_second(0x04C1, 0x04C3) + every_second(0x04D0, 0x04EA)
         + every_second(0x04EE, 0x04F4) + every_second(0x1E00, 0x1E94)
         + every_second(0x1EA0, 0x1EF8)
         + [0x0187, 0x018B, 0x0191, 0x0198, 0x01A7, 0x01AC, 0x01AF, 0x01B8,
            0x01BC, 0x01F4, 0x04C7, 0x04CB, 0x04F8]),
    (-121, [0x0178]),
    (+210, [0x0181]),
    (+206, [0x0186]),
    (+205, [0x0189, 0x018A, 0x0193]),
    (+202, [0x018E, 0x018F]),   # U+018E <-> U+0258; U+01DD stays without an uppercase
    (+203, [0x0190]),
    (+207, [0x0194]),
    (+211, [0x0196, 0x019C]),
    (+209, [0x0197]),
    (+213, [0x019D]),
    (+218, [0x01A9, 0x01AE]),
    (+217, [0x01B1, 0x01B2]),
    (+219, [0x01B7]),
    (+2, [0x01C4, 0x01C7, 0x01CA, 0x01F1]),
    (+38, [0x0386]),
    (+37, span(0x0388, 0x038A)),
    (+64, [0x038C]),
    (+63, [0x038E, 0x038F]),
    (+80, span(0x0401, 0x040C) + [0x040E, 0x040F]),
    (+48, span(0x0531, 0x0556)),
    (-8, span(0x1F08, 0x1F0F) + span(0x1F18, 0x1F1D) + span(0x1F28, 0x1F2F)
         + span(0x1F38, 0x1F3F) + span(0x1F48, 0x1F4D)
         + [0x1F59, 0x1F5B, 0x1F5D, 0x1F5F]
         + span(0x1F68, 0x1F6F) + span(0x1F88, 0x1F8F) + span(0x1F98, 0x1F9F)
         + span(0x1FA8, 0x1FAF) + [0x1FB8, 0x1FB9, 0x1FD8, 0x1FD9, 0x1FE8, 0x1FE9]),
    (-74, [0x1FBA, 0x1FBB]),
    (-9, [0x1FBC, 0x1FCC, 0x1FFC]),
    (-86, span(0x1FC8, 0x1FCB)),
    (-100, [0x1FDA, 0x1FDB]),
    (-112, [0x1FEA, 0x1FEB]),
    (-7, [0x1FEC]),
    (-128, [0x1FF8, 0x1FF9]),
    (-126, [0x1FFA, 0x1FFB]),
    (+16, span(0x2160, 0x216F)),
    (+26, span(0x24B6, 0x24CF)),
]

# One-way lowercase mappings: source -> target (the target keeps no uppercase
# mapping back). The Georgian capitals lowercase, their small letters do not
# uppercase.
LOWER_ONLY = [(0x0130, 0x0069), (0x01C5, 0x01C6), (0x01C8, 0x01C9),
              (0x01CB, 0x01CC), (0x01F2, 0x01F3)] + \
             [(c, c + 48) for c in span(0x10A0, 0x10C5)]

# One-way uppercase mappings: source -> target.
UPPER_ONLY = [(0x0131, 0x0049), (0x017F, 0x0053), (0x01C5, 0x01C4),
              (0x01C8, 0x01C7), (0x01CB, 0x01CA), (0x01F2, 0x01F1),
              (0x03D0, 0x0392), (0x03D1, 0x0398), (0x03D5, 0x03A6),
              (0x03D6, 0x03A0), (0x03F0, 0x039A), (0x03F1, 0x03A1)]

LOWER_FLAG = 1 << 21
UPPER_FLAG = 1 << 20


def fail(message):
    sys.exit("gen_case_table.py: " + message)


def build_mapping():
    """Returns {code unit: (offset, has lowercase, has uppercase)}."""
    lower = {}   # c -> lowercase(c)
    upper = {}   # c -> uppercase(c)

    def put(table, name, c, target):
        if c in table:
            fail("U+%04X has two %s mappings" % (c, name))
        if not (0 <= target <= 0xFFFF):
            fail("U+%04X maps outside 16 bits" % c)
        table[c] = target

    pair_count = 0
    for offset, capitals in PAIRS:
        for k in capitals:
            put(lower, "lowercase", k, k + offset)
            put(upper, "uppercase", k + offset, k)
            pair_count += 1
    for c, target in LOWER_ONLY:
        put(lower, "lowercase", c, target)
    for c, target in UPPER_ONLY:
        put(upper, "uppercase", c, target)
    if (pair_count, len(LOWER_ONLY), len(UPPER_ONLY)) != (661, 43, 12):
        fail("expected 661 pairs, 43 one-way lowercase and 12 one-way uppercase mappings")

    mapping = {}
    for c in set(lower) | set(upper):
        d_lower = lower[c] - c if c in lower else None
        d_upper = c - upper[c] if c in upper else None
        if d_lower is not None and d_upper is not None and d_lower != d_upper:
            fail("U+%04X needs two different offsets" % c)
        d = d_lower if d_lower is not None else d_upper
        if not (-512 <= d <= 511):
            fail("U+%04X: offset %d does not fit in 10 bits" % (c, d))
        mapping[c] = (d, c in lower, c in upper)
    return mapping


def property_word(d, has_lower, has_upper):
    word = ((d & 0x3FF) << 22) | (LOWER_FLAG if has_lower else 0) | (UPPER_FLAG if has_upper else 0)
    return word - (1 << 32) if word & (1 << 31) else word   # as a signed 32-bit value


def build_tables(mapping):
    words = [0]            # index 0: no mapping
    word_index = {0: 0}
    blocks = []            # distinct 64-entry stage-2 blocks, in order of first use
    block_index = {}
    stage1 = []
    for high in range(1024):
        block = []
        for low in range(64):
            c = (high << 6) | low
            word = property_word(*mapping[c]) if c in mapping else 0
            if word not in word_index:
                word_index[word] = len(words)
                words.append(word)
            block.append(word_index[word])
        key = tuple(block)
        if key not in block_index:
            block_index[key] = len(blocks)
            blocks.append(key)
        stage1.append(block_index[key] * 64)
    if any(w == -(1 << 31) for w in words):
        fail("a property word of -2^31 cannot be written as a literal")
    if len(words) > 256:
        fail("more than 256 property words")
    return stage1, blocks, words


def rows(values, per_line, fmt):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(out)


def main():
    mapping = build_mapping()
    stage1, blocks, words = build_tables(mapping)
    lower_count = sum(1 for m in mapping.values() if m[1])
    upper_count = sum(1 for m in mapping.values() if m[2])
    stage2 = [v for block in blocks for v in block]

    print("// src/unicode/case_table.cpp: ZefCaseMappingTable, the 16-bit case mapping shared by")
    print("// case conversion and case-insensitive comparison. Generated: edit")
    print("// tools/gen_case_table.py, not this file; remake with")
    print("//   python3 tools/gen_case_table.py > src/unicode/case_table.cpp")
    print("// %d code units have a lowercase mapping, %d an uppercase one;" % (lower_count, upper_count))
    print("// %d distinct stage-2 blocks, %d property words." % (len(blocks), len(words)))
    print('#include "unicode/case_table.h"')
    print()
    print("namespace zef {")
    print("namespace {")
    print()
    print("const Zef16u kStage1[%d] = {" % len(stage1))
    print(rows(stage1, 12, lambda v: "%d" % v))
    print("};")
    print()
    print("const Zef8u kStage2[%d] = {" % len(stage2))
    print(rows(stage2, 16, lambda v: "%d" % v))
    print("};")
    print()
    print("const Zef32s kStage3[%d] = {" % len(words))
    print(rows(words, 6, lambda v: "%d" % v if v >= 0 else "-%d" % -v))
    print("};")
    print()
    print("}  // namespace")
    print()
    print("const ZefCaseMappingTable kCaseMappingTable = {kStage1, kStage2, kStage3, %d, %d};"
          % (len(blocks), len(words)))
    print()
    print("}  // namespace zef")


if __name__ == "__main__":
    main()
